// The one case-state store of the run. Each group belongs to the subsystem that
// describes its items; every other subsystem reads or writes them under the
// same names. All of it is zero before start-up sets its values.
#pragma once

#include "state/equil_state.hpp"
#include "state/input_state.hpp"
#include "state/perf_state.hpp"
#include "state/report_state.hpp"
#include "state/run_state.hpp"
#include "state/tape_state.hpp"
#include "state/thermo_state.hpp"

namespace kalp {

struct CaseState {
    RunState run;       // start-up, units, dialog items, switches
    InputState input;   // library, proportions, conditions, cards
    ThermoState thermo; // element table, case elements, species table
    EquilState eq;      // equilibrium solver
    PerfState perf;     // case driver, nozzle, detonation, optimisation
    ReportState report; // results block, run date
    TapeState tape;     // stored-results tape
};

// The store. reset_state() returns every item to zero, the state before
// start-up.
extern CaseState cs;
void reset_state();

} // namespace kalp
