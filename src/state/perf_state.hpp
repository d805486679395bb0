// Case execution: composition, nozzle, detonation and optimisation items.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

struct PerfState {
    int SET_STATUS = 0;
    Real CASE_START_TIME = 0; // seconds of the day
};

} // namespace kalp
