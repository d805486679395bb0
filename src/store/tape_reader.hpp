// Reading the results tape as the listing of RED and END reads it, and as the
// tape's companion tools read it: each step takes its records with the checks
// that a damaged tape fails (the diagnostic names the tape and what was being
// read), and leaves what it read in the case state.
#pragma once

#include <optional>
#include <string>

namespace kalp::tape {

inline constexpr int FILE_MARK_OFFSET = 100; // a file mark holds its file number + 100
// Rows per page of an optimisation block in the listing: such a block has no
// formulation count, it ends at its end record.
inline constexpr int OPTIMISATION_PAGE_ROWS = 20;

// Ends the run: the tape is damaged (`why`) while `what`.
[[noreturn]] void damaged(const std::string& what, const std::string& why);

// A file mark where a file must begin (the first record of a tape): its file
// number. Anything else is a damaged tape.
int read_file_mark(const std::string& what);

// The library and tabulation records of a file, the tape standing right after
// its mark: LIBRARY_COUNT, REACTANT_NAME1/2, TAB_COUNT, TAB_NAME1/2.
void read_file_head(const std::string& what);

// The record after a file head or a block: a file mark gives its file number;
// otherwise block heads A and B give SELECTED_COUNT, FORMULATION_COUNT (20, a
// page, for an optimisation block), OPT_VARIABLE_COUNT, SELECTED, P_CHAMBER,
// T_CHAMBER, and LISTED_NAME1/2, the names of the selected ingredients.
std::optional<int> read_block_head(const std::string& what);

// A formulation record of the block, into PROPORTION(1..SELECTED_COUNT, n),
// PROPELLANT_DENSITY and TAB_VALUE(1..TAB_COUNT); its status: 0 to 3, or
// set_status::OPTIMISATION_END. Any other status is a damaged tape.
int read_formulation(int n, const std::string& what);

} // namespace kalp::tape
