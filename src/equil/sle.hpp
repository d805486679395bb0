// SLE: the linear equation solver of the equilibrium iteration and of the
// optimisation of proportions.
//
// Solves GMAT(1..LV,1..LV) * X(1..LV) = GMAT(1..LV,LB) with LB = LV + 1, by
// Gaussian elimination with complete pivoting; rows and columns stay in place
// and ROW_ORDER / COLUMN_ORDER record the elimination order, all items of the
// solver state it is given. The caller sets LV, LB and GMAT; SLE writes
// X(1..LV), leaves GMAT reduced, and files in PIVOT_LEAST the least ratio of a
// pivot to the largest coefficient of its row as given (round-off, some 1E-7,
// where a row depends on others; 0 for a zero row). A zero pivot is taken as
// 1: a singular system still returns values and is judged by the caller's own
// tests.
#pragma once

#include "state/equil_state.hpp"

namespace kalp {

void SLE(EquilState& eq);

} // namespace kalp
