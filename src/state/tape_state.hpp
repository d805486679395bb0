// Stored-results tape bookkeeping: file numbers, the header and use flags, the
// tabulated values of the current formulation and the ingredient names of the
// block being listed.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

struct TapeState {
    int NEXT_FILE = 0;  // number of the next file to be written (1 at start-up)
    int FIRST_FILE = 0; // file range of a STO or RED card
    int LAST_FILE = 0;
    int FILE_MARK = 0;             // value of the last file mark written
    int LISTED_FILE = 0;           // file being listed
    bool TAPE_USED = false;        // TAB, STO or RED given: END rewinds the tape
    bool TAPE_HEADER_DONE = false; // false: the next case starts a new file; true: it continues it
    Array1<Real, cap::TAB_ENTRIES> TAB_VALUE; // tabulated values of the current formulation
    // True once tabulation entry i has been named, in the case running, as
    // matching no result (it is named once a case).
    Array1<bool, cap::TAB_ENTRIES> TAB_ENTRY_NAMED;
    Array1<Word, cap::SELECTED> LISTED_NAME1, LISTED_NAME2;

    // Once FORT.9 has been connected in this run (its first use opens it).
    bool TAPE_CONNECTED = false;
};

} // namespace kalp
