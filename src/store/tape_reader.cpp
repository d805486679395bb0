/*
 * Turns the tape's records into case state, one step per call, in the order the records lie on the
 * tape. A file mark comes first, then the library and tabulation records, then blocks of two heads
 * followed by formulations. Later steps lean on counts left by earlier ones: the library count
 * bounds the selected ingredients, and the selected and tabulation counts fix where a
 * formulation's items lie. Counts are checked before they are stored or used as loop limits.
 */
#include "store/tape_reader.hpp"

#include <cstdint>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "store/tape_file.hpp"

namespace kalp::tape {

namespace {

// A count read from the tape, checked against the table it fills.
int checked_count(const Record& r, int item, int lo, int hi, const std::string& what,
                  const char* name) {
    const int v = r.integer(item);
    if (v < lo || v > hi)
        damaged(what, std::string(name) + " " + std::to_string(v) + " OUTSIDE " +
                          std::to_string(lo) + " TO " + std::to_string(hi));
    return v;
}

} // namespace

void damaged(const std::string& what, const std::string& why) {
    fatal("UNIT 9 (FORT.9): DAMAGED TAPE (" + why + ") WHILE " + what);
}

int read_file_mark(const std::string& what) {
    const int v = read(what).integer(1);
    // In 64 bits: a damaged tape may hold any first integer.
    if (std::int64_t{v} <= FILE_MARK_OFFSET)
        damaged(what, "A FILE MARK EXPECTED, " + std::to_string(v));
    return v - FILE_MARK_OFFSET;
}

void read_file_head(const std::string& what) {
    auto& in = cs.input;
    const Record lib = read(what);
    in.LIBRARY_COUNT = checked_count(lib, 1, 0, cap::REACTANTS, what, "LIBRARY COUNT");
    // Item 1 is the count, so name k takes items 2k and 2k+1: items 2 and 3 for the first.
    for (int k = 1; k <= in.LIBRARY_COUNT; ++k) {
        in.REACTANT_NAME1(k) = lib.word(2 * k);
        in.REACTANT_NAME2(k) = lib.word(2 * k + 1);
    }
    const Record tab = read(what);
    in.TAB_COUNT = checked_count(tab, 1, 0, cap::TAB_ENTRIES, what, "TABULATION COUNT");
    for (int i = 1; i <= in.TAB_COUNT; ++i) {
        in.TAB_NAME1(i) = tab.word(2 * i);
        in.TAB_NAME2(i) = tab.word(2 * i + 1);
    }
}

std::optional<int> read_block_head(const std::string& what) {
    auto& in = cs.input;
    const Record head_a = read(what);
    const int v = head_a.integer(1);
    // Tested before the count check, since a mark and a selected count share item 1: 103 returns
    // file 3.
    if (v >= FILE_MARK_OFFSET) return v - FILE_MARK_OFFSET;
    in.SELECTED_COUNT = checked_count(head_a, 1, 1, cap::SELECTED, what, "BLOCK HEAD");
    const int s = in.SELECTED_COUNT;
    const Record head_b = read(what);
    in.FORMULATION_COUNT =
        checked_count(head_b, 1, 0, cap::FORMULATIONS, what, "FORMULATION COUNT");
    in.OPT_VARIABLE_COUNT =
        checked_count(head_b, 2, 0, cap::OPT_VARIABLES, what, "OPTIMIZATION COUNT");
    // These index the library, so the bound keeps the name lookup below within the names read.
    for (int j = 1; j <= s; ++j)
        in.SELECTED(j) =
            checked_count(head_b, 2 + j, 1, in.LIBRARY_COUNT, what, "SELECTED INGREDIENT");
    cs.eq.P_CHAMBER = head_b.real(3 + s);
    cs.eq.T_CHAMBER = head_b.real(4 + s);
    if (in.OPT_VARIABLE_COUNT > 0) in.FORMULATION_COUNT = OPTIMISATION_PAGE_ROWS;
    for (int j = 1; j <= s; ++j) {
        cs.tape.LISTED_NAME1(j) = in.REACTANT_NAME1(in.SELECTED(j));
        cs.tape.LISTED_NAME2(j) = in.REACTANT_NAME2(in.SELECTED(j));
    }
    return std::nullopt;
}

int read_formulation(int n, const std::string& what) {
    auto& in = cs.input;
    const int s = in.SELECTED_COUNT;
    const Record f = read(what);
    const int status = f.integer(1);
    // With two ingredients, items 2 and 3 are proportions, 4 the density, and tabulated values
    // start at 5. An end record must hold them all too, as its status is checked last.
    for (int j = 1; j <= s; ++j) in.PROPORTION(j, n) = f.real(1 + j);
    in.PROPORTION_VALUES(n) = s;
    cs.perf.PROPELLANT_DENSITY = f.real(2 + s);
    for (int i = 1; i <= in.TAB_COUNT; ++i) cs.tape.TAB_VALUE(i) = f.real(2 + s + i);
    if ((status < set_status::SETTLED || status > set_status::BOTH) &&
        status != set_status::OPTIMISATION_END)
        damaged(what, "FORMULATION STATUS " + std::to_string(status));
    return status;
}

} // namespace kalp::tape
