// Results table: OUTPUT prints the results block and empties it.
#pragma once

#include "state/input_state.hpp"
#include "state/perf_state.hpp"
#include "state/report_state.hpp"
#include "state/run_state.hpp"
#include "state/thermo_state.hpp"

namespace kalp {

// The page of the block `rp` (columns 1..POINT) on run.REPORT_UNIT, unless
// SPECIES_PRINT is SUPPRESSED; POINT := 0 and PAGE_COLUMNS := the columns it
// held. The species names and counts are those of `thermo`; of the case
// input the print threshold, and DETONATION_COUNT and TEMPERATURE_OPTION (the
// table of a case that runs the detonation has no heading and no quantity
// rows, and starts its page count at the iteration count of `pf`); the
// elapsed seconds are since pf.CASE_START_TIME.
void OUTPUT(const RunState& run, const ThermoState& thermo, const InputState& in,
            const PerfState& pf, ReportState& rp);

} // namespace kalp
