// The record layer: formatting report lines and reading data-file entries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "report/record.hpp"

using namespace kalp;

namespace {

// Serves a fixed list of records from memory in an endless cycle, so a timed loop can go on
// reading without touching a file or running out of input.
class Repeat : public rec::RecordSource {
  public:
    explicit Repeat(std::vector<std::string> r) : recs_(std::move(r)) {}
    // The index only grows and the remainder wraps it: with five records, call 6 gives the first
    // again. The list must not be empty, as the remainder would divide by zero.
    std::string next() override { return recs_[i_++ % recs_.size()]; }
    std::string where() const override { return "BENCH"; }

  private:
    std::vector<std::string> recs_;
    std::size_t i_ = 0;
};

} // namespace

// One results-table row: a label and six values in F and 1PE fields.
void BM_FormatResultRow(benchmark::State& state) {
    // Fetched before the loop, so the timing covers formatting alone.
    const rec::Layout& lay = rec::layout("(1X,A8,3F12.4,1P,3E12.4)");
    // Order follows the layout: the label for A8, three reals for F12.4, three for E12.4, where 1P
    // puts one digit before the point (1.2345E-03).
    std::vector<rec::Out> v{
        std::string_view("T, K    "), 3412.57f, 2911.3f, 1645.02f, 1.2345e-3f, 6.02e23f, -4.5e-12f};
    for (auto _ : state) benchmark::DoNotOptimize(rec::format(lay, v));
}
BENCHMARK(BM_FormatResultRow);

// One five-record species entry of the data file.
void BM_ReadSpeciesEntry(benchmark::State& state) {
    const rec::Layout& lay = rec::layout(
        "(1X,A4,F15.8,A4,F15.8,A4,F15.8,A4,F15.8,/,I12,I12,I12,F15.8,F14.8,A4,A4,/,F15.8,F15.8,"
        "F15.8,F15.8,F15.8,/,I12,F15.8,F15.8,F15.8,F15.8,/,F15.8)");
    // One string per record of the layout, whose four slashes make five; a pass taking exactly
    // five starts the next at the first string.
    Repeat src({" C          1.00000000O          2.00000000",
                "           0           0           2   -83.47000000   67.68000000CO2     ",
                "    14.70000000    -1.20000000     0.35000000    -0.04100000     0.00190000",
                "           0     5.10000000    12.40000000    -7.30000000     2.05000000",
                "    -0.22000000"});
    Word sym[4], name[2];
    Real atoms[4], h = 0, s = 0, coef[10];
    int charge = 0, phase = 0, elements = 0, reserved = 0;
    // Pointers in layout order, 26 in all, so each pass overwrites the same variables.
    std::vector<rec::In> items{&sym[0],  &atoms[0], &sym[1],   &atoms[1], &sym[2],   &atoms[2],
                               &sym[3],  &atoms[3], &charge,   &phase,    &elements, &h,
                               &s,       &name[0],  &name[1],  &coef[0],  &coef[1],  &coef[2],
                               &coef[3], &coef[4],  &reserved, &coef[5],  &coef[6],  &coef[7],
                               &coef[8], &coef[9]};
    for (auto _ : state) {
        rec::read(src, lay, items);
        benchmark::DoNotOptimize(coef[9]);
    }
}
BENCHMARK(BM_ReadSpeciesEntry);
