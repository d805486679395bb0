// Results table: OUTPUT prints the results block as one page of up to six
// columns (quantity rows, product amounts, gas mole fractions, elapsed seconds)
// and empties the block.
#include "report/output.hpp"

#include <array>
#include <span>
#include <string_view>

#include "report/clock.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"

namespace kalp {

namespace {

constexpr std::string_view ROW_LAYOUT = "(3A5,6F14.3)";
constexpr std::string_view SPECIES_LAYOUT = "(1X,2A4,6X,6F14.6)";
constexpr int PAGE_LINES = 40;

// Row labels, 15 characters each (the first is the carriage control), and the
// RESULT row each prints.
struct QuantityRow {
    std::string_view label;
    int row;
};
constexpr QuantityRow QUANTITY_ROWS[] = {
    {" PRESSURE(PSIA)", 1},  {" ISP           ", 2},  {" TEMPERATURE(K)", 3},
    {" MOLECULAR WGT ", 4},  {" MOLES GAS/100G", 5},  {" GAMMA         ", 6},
    {" ENTROPY ( \"  )", 7}, {" ENTH KCAL/100G", 8},  {" GAS  MOL WT   ", 9},
    {" RHO PROD(#/F3)", 10}, {" cp-g  c/100g-K", 11},
};

// The values of one line: the three label pieces or two name words, and up
// to six columns (two words each in the heading).
class Values {
  public:
    void clear() { n_ = 0; }
    void emplace_back(rec::Out v) {
        if (n_ == static_cast<int>(v_.size())) table_index_fault("table", n_ + 1, n_);
        v_[static_cast<std::size_t>(n_++)] = v;
    }
    operator std::span<const rec::Out>() const { return {v_.data(), static_cast<std::size_t>(n_)}; }

  private:
    std::array<rec::Out, 3 + 2 * cap::RESULT_COLUMNS> v_{};
    int n_ = 0;
};

// A 15-character label as the three A5 pieces of the row layout.
void add_label(Values& v, std::string_view label) {
    v.emplace_back(label.substr(0, 5));
    v.emplace_back(label.substr(5, 5));
    v.emplace_back(label.substr(10, 5));
}

void write_label_line(int unit, std::string_view label) {
    Values v;
    add_label(v, label);
    rec::write(unit, ROW_LAYOUT, v);
}

// True when species k reaches the print threshold in any column.
bool printed(int k, int points) {
    for (int p = 1; p <= points; ++p)
        if (cs.report.RESULT_SPECIES(k, p) >= cs.input.PRINT_THRESHOLD) return true;
    return false;
}

// Writes the species rows of `table` (amounts or mole fractions) for species
// 1..count, with the page test before every species.
template <class Table>
void write_species_rows(int unit, int count, const Table& table, int points, int& lines) {
    const auto& th = cs.thermo;
    for (int k = 1; k <= count; ++k) {
        if (lines >= PAGE_LINES) {
            rec::write(unit, "('1')");
            lines = 0;
        }
        if (!printed(k, points)) continue;
        Values v;
        v.emplace_back(th.SPECIES_NAME1(k));
        v.emplace_back(th.SPECIES_NAME2(k));
        for (int p = 1; p <= points; ++p) v.emplace_back(table(k, p));
        rec::write(unit, SPECIES_LAYOUT, v);
        ++lines;
    }
}

} // namespace

void OUTPUT() {
    auto& rp = cs.report;
    if (cs.run.SPECIES_PRINT == 88) {
        rp.POINT = 0;
        return;
    }
    const int unit = cs.run.REPORT_UNIT;
    const int points = rp.POINT;
    const bool number_density = cs.run.NUMBER_DENSITY_OPTION == 1;

    int lines = cs.thermo.CASE_ELEMENT_COUNT + 6;
    if (cs.input.DETONATION_COUNT > 0) {
        // A detonation composition table: no heading and no quantity rows.
        lines = cs.input.COMMENT_LINE_COUNT - 2;
    } else {
        Values v;
        for (int p = 1; p <= points; ++p) {
            v.emplace_back(rp.RESULT_LABEL1(p));
            v.emplace_back(rp.RESULT_LABEL2(p));
        }
        rec::write(unit, "(18X,6(4X,2A4))", v);
        ++lines;
        for (const auto& q : QUANTITY_ROWS) {
            v.clear();
            add_label(v, q.label);
            for (int p = 1; p <= points; ++p) v.emplace_back(rp.RESULT(q.row, p));
            rec::write(unit, ROW_LAYOUT, v);
        }
        v.clear();
        add_label(v, " ITERATIONS    ");
        for (int p = 1; p <= points; ++p) v.emplace_back(rp.RESULT_ITERATIONS(p));
        rec::write(unit, "(3A5,6I14)", v);
        rec::write(unit, SPECIES_LAYOUT);
    }
    lines += 21;

    write_label_line(unit, number_density ? " PARTICLES/CC  " : " MOLES/100 GRAM");
    rec::write(unit, SPECIES_LAYOUT);
    write_species_rows(unit, cs.thermo.SPECIES_COUNT, rp.RESULT_SPECIES, points, lines);

    if (!number_density) {
        rec::write(unit, SPECIES_LAYOUT);
        write_label_line(unit, " GAS MOLE FRACS");
        rec::write(unit, SPECIES_LAYOUT);
        lines += 3;
        write_species_rows(unit, cs.thermo.GAS_SPECIES_COUNT, rp.RESULT_MOLE_FRACTION, points,
                           lines);
    }

    Real now = 0;
    CLOCK(now);
    rec::write(unit, "(50X,'SECONDS = ',F10.4)", {now - cs.perf.CASE_START_TIME});
    rp.POINT = 0;
}

} // namespace kalp
