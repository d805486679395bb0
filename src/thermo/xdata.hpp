// Candidate species selection: XDATA loads the species table for the case elements.
#pragma once

#include "state/equil_state.hpp"
#include "state/input_state.hpp"
#include "state/run_state.hpp"
#include "state/thermo_state.hpp"

namespace kalp {

// The species table of `thermo` for its case elements, from the data file's
// species section and the MOD entries above in.MODIFIED_SPECIES_BASE, listed
// on run.REPORT_UNIT; the first estimates into eq.Y. Reads the ion and minor
// switches of `run`, and sets its MINOR_OPTION and SPECIES_PRINT when the
// table overflows (ENDED or ENDED_SUPPRESSED: the problem is ended).
void XDATA(ThermoState& thermo, RunState& run, const InputState& in, EquilState& eq);

} // namespace kalp
