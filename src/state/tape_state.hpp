// Stored-results tape bookkeeping.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

struct TapeState {
    int NEXT_FILE = 0;
    int FIRST_FILE = 0;
    int LAST_FILE = 0;
    int FILE_MARK = 0;
    int TAPE_USED = 0;        // -1 true, 0 false
    int TAPE_HEADER_DONE = 0; // -1: the next case continues the current file
};

} // namespace kalp
