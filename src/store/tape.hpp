// Stored-results tape (unit 9, FORT.9): the writers that the case driver calls
// while a tabulation is active, the STO and RED words, the closing step that
// END enters with a tabulation pending, and the positioning that TAB asks for.
//
// A tape holds numbered files. A file is a file mark (number + 100), the
// library record and the tabulation record, then one block per chamber
// pressure and product temperature of every case written into it: block head
// A (the selected count), block head B (formulation count, optimisation count,
// the selected library indexes, chamber pressure in psia, product temperature
// in K), then one formulation record per formulation (status, proportions in
// entered units, density, tabulated values); an optimisation block ends with a
// record of status 1234. Closing the tape writes the mark of the next file.
#pragma once

namespace kalp {

// Case driver, at each chamber pressure and product temperature (TAB_COUNT != 0):
// a new file's mark, library and tabulation records when TAPE_HEADER_DONE is false,
// then the two block heads.
void write_block_header();
// Case driver, at the end of each formulation (TAB_COUNT != 0): gathers
// TAB_VALUE from the results block and writes the formulation record with
// SET_STATUS; SET_STATUS is then SETTLED.
void write_formulation_record();
// Case driver, for a formulation that was not run (TAB_COUNT != 0): its
// record with status 2, the proportions as entered, density and tabulated
// values 0, so that the block keeps one record per formulation.
void write_not_run_record();
// Optimisation finish (TAB_COUNT != 0): the end record, status 1234, with the
// proportions of formulation 1 as they stand and the last trial's values.
void write_optimisation_end();

void STO();
void RED();
// END with TAB_PENDING > 0: close the tape, list its files (the program then stops).
void close_tape_at_end();
// Rewinds the tape when it has been used (UNLOAD at the end of the run).
void unload_tape();

// TAB with FIRST_FILE > NEXT_FILE: positions the tape right after the mark of
// file FIRST_FILE (NEXT_FILE becomes FIRST_FILE), without listing.
void position_tape();
// TAB on a tape that holds nothing yet (NEXT_FILE <= 1): FIRST_FILE = 0 and
// the tape is rewound, so the first file gets mark 101.
void rewind_tape();

} // namespace kalp
