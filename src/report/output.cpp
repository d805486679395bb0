// Results table: OUTPUT prints the results block as one page of up to six
// columns (quantity rows, product amounts, gas mole fractions, elapsed seconds)
// and empties the block.
#include "report/output.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string_view>

#include "report/clock.hpp"
#include "report/record.hpp"

namespace kalp {

namespace {

// The page's layouts, parsed once.
struct Layouts {
    const rec::Layout& heading = rec::layout("(18X,6(4X,2A4))");
    const rec::Layout& row = rec::layout("(3A5,6F14.3)");
    const rec::Layout& iterations = rec::layout("(3A5,6I14)");
    const rec::Layout& species = rec::layout("(1X,2A4,6X,6F14.6)");
    // Number densities (particles per cc, 1E19 and more) in the same columns.
    const rec::Layout& number_densities = rec::layout("(1X,2A4,6X,1P6E14.5)");
    const rec::Layout& new_page = rec::layout("('1')");
    const rec::Layout& seconds = rec::layout("(50X,'SECONDS = ',F10.4)");
};
const Layouts& layouts() {
    static const Layouts l;
    return l;
}

constexpr int PAGE_LINES = 40;

// Row labels, 15 characters each (the first is the carriage control), and the
// RESULT row each prints.
struct QuantityRow {
    std::string_view label;
    int row;
};
constexpr QuantityRow QUANTITY_ROWS[] = {
    {" PRESSURE(PSIA)", result_row::PRESSURE},      {" ISP           ", result_row::ISP},
    {" TEMPERATURE(K)", result_row::TEMPERATURE},   {" MOLECULAR WGT ", result_row::MOLWT},
    {" MOLES GAS/100G", result_row::GAS_MOLES},     {" GAMMA         ", result_row::GAMMA},
    {" ENTROPY ( \"  )", result_row::ENTROPY},      {" ENTH KCAL/100G", result_row::ENTHALPY},
    {" GAS  MOL WT   ", result_row::GAS_MOLWT},     {" RHO PROD(#/F3)", result_row::DENSITY_LB},
    {" cp-g  c/100g-K", result_row::HEAT_CAPACITY},
};

// The values of one line: the three label pieces or two name words, and up
// to six columns (two words each in the heading; a row's reals as one span).
class Values {
  public:
    void clear() { n_ = 0; }
    void emplace_back(rec::Out v) {
        if (n_ == static_cast<int>(v_.size())) table_index_fault("table", n_ + 1, n_);
        v_[static_cast<std::size_t>(n_++)] = v;
    }
    operator std::span<const rec::Out>() const { return {v_.data(), static_cast<std::size_t>(n_)}; }

  private:
    std::array<rec::Out, 3 + 2 * cap::RESULT_COLUMNS> v_;
    int n_ = 0;
};

// A 15-character label as the three A5 pieces of the row layout.
void add_label(Values& v, std::string_view label) {
    if (label.size() != 15) table_index_fault("label", static_cast<long>(label.size()), 15);
    v.emplace_back(std::string_view(label.data(), 5));
    v.emplace_back(std::string_view(label.data() + 5, 5));
    v.emplace_back(std::string_view(label.data() + 10, 5));
}

void add_label_line(rec::Page& page, std::string_view label) {
    Values v;
    add_label(v, label);
    page.add(layouts().row, v);
}

// Row k of a results table, columns 1..points (points within the table's
// columns, checked by the caller).
template <class Table> const Real* row_of(const Table& table, int k) {
    return &table(k, 1);
}

// The species printed: those whose amount reaches the print threshold in
// any of the columns 1..points (entry k - 1 for species k, 1..count). The
// six columns are compared at once, those past `points` against NaN (never
// reached).
using Printed = std::array<bool, cap::SPECIES>;
void find_printed(Printed& printed, const ReportState& rp, Real print_threshold, int count,
                  int points) {
    static_assert(cap::RESULT_COLUMNS == 6);
    std::array<Real, 6> threshold;
    for (int p = 0; p < 6; ++p)
        threshold[static_cast<std::size_t>(p)] =
            p < points ? print_threshold : std::numeric_limits<Real>::quiet_NaN();
    for (int k = 1; k <= count; ++k) {
        const Real* a = row_of(rp.RESULT_SPECIES, k);
        int any = 0; // without a branch per column
        for (std::size_t p = 0; p < 6; ++p) any |= static_cast<int>(a[p] >= threshold[p]);
        printed[static_cast<std::size_t>(k - 1)] = any != 0;
    }
}

// Adds the species rows of `table` (amounts or mole fractions) for the
// printed species among 1..count, with the page test before every species.
template <class Table>
void add_species_rows(rec::Page& page, const ThermoState& th, const rec::Layout& layout, int count,
                      const Table& table, const Printed& printed, int points, int& lines) {
    const Layouts& lay = layouts();
    const auto n = static_cast<std::size_t>(points);
    for (int k = 1; k <= count; ++k) {
        if (lines >= PAGE_LINES) {
            page.add(lay.new_page);
            lines = 0;
        }
        if (!printed[static_cast<std::size_t>(k - 1)]) continue;
        page.add(layout, {th.SPECIES_NAME1(k), th.SPECIES_NAME2(k),
                          std::span<const Real>(row_of(table, k), n)});
        ++lines;
    }
}

void add_page(rec::Page& page, const RunState& run, const ThermoState& th, const InputState& in,
              const PerfState& pf, const ReportState& rp) {
    const Layouts& lay = layouts();
    const int points = std::max(rp.POINT, 0);
    if (points > cap::RESULT_COLUMNS)
        table_index_fault("table column", points, cap::RESULT_COLUMNS);
    const bool number_density = run.NUMBER_DENSITY_OPTION;
    const auto columns = static_cast<std::size_t>(points);

    int lines = th.CASE_ELEMENT_COUNT + 6;
    if (in.DETONATION_COUNT > 0 && !in.TEMPERATURE_OPTION) {
        // A detonation composition table: no heading and no quantity rows.
        // With product temperatures given the case runs them, not the
        // detonation, and their pages keep their rows.
        lines = pf.DET_ITERATIONS - 2;
    } else {
        Values v;
        for (int p = 1; p <= points; ++p) {
            v.emplace_back(rp.RESULT_LABEL1(p));
            v.emplace_back(rp.RESULT_LABEL2(p));
        }
        page.add(lay.heading, v);
        ++lines;
        for (const auto& q : QUANTITY_ROWS) {
            v.clear();
            add_label(v, q.label);
            v.emplace_back(std::span<const Real>(row_of(rp.RESULT, q.row), columns));
            page.add(lay.row, v);
        }
        v.clear();
        add_label(v, " ITERATIONS    ");
        for (int p = 1; p <= points; ++p) v.emplace_back(rp.RESULT_ITERATIONS(p));
        page.add(lay.iterations, v);
        page.add(lay.species);
    }
    lines += 21;

    const int species = th.SPECIES_COUNT;
    const int gases = number_density ? 0 : th.GAS_SPECIES_COUNT;
    Printed printed;
    find_printed(printed, rp, in.PRINT_THRESHOLD, std::max(species, gases), points);

    add_label_line(page, number_density ? " PARTICLES/CC  " : " MOLES/100 GRAM");
    page.add(lay.species);
    add_species_rows(page, th, number_density ? lay.number_densities : lay.species, species,
                     rp.RESULT_SPECIES, printed, points, lines);

    if (!number_density) {
        page.add(lay.species);
        add_label_line(page, " GAS MOLE FRACS");
        page.add(lay.species);
        lines += 3;
        add_species_rows(page, th, lay.species, gases, rp.RESULT_MOLE_FRACTION, printed, points,
                         lines);
    }

    Real now = 0;
    CLOCK(now);
    page.add(lay.seconds, {now - pf.CASE_START_TIME});
}

} // namespace

void OUTPUT(const RunState& run, const ThermoState& thermo, const InputState& in,
            const PerfState& pf, ReportState& rp) {
    rp.PAGE_COLUMNS = rp.POINT;
    if (run.SPECIES_PRINT == SpeciesPrint::SUPPRESSED) {
        rp.POINT = 0;
        return;
    }
    // The page is put together whole and written at once; a fault on the
    // way still writes the lines before it.
    static rec::Page page;
    page.clear();
    const int unit = run.REPORT_UNIT;
    try {
        add_page(page, run, thermo, in, pf, rp);
    } catch (...) {
        page.write(unit);
        throw;
    }
    page.write(unit);
    rp.POINT = 0;
}

} // namespace kalp
