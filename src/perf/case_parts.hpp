// The parts of the case store that the routines of a case take: the case
// driver (XEQ) and the dialog own the store and pass them down.
#pragma once

#include "equil/equil.hpp"
#include "state/case_state.hpp"

namespace kalp {

// The solver's parts of `store`.
inline Solver solver_of(CaseState& store) {
    return {store.eq, store.thermo, store.run, store.input.ITMAX, store.report};
}

} // namespace kalp
