// SLE: the linear equation solver of the equilibrium iteration and of the
// optimisation of proportions.
//
// Solves GMAT(1..LV,1..LV) * X(1..LV) = GMAT(1..LV,LB) with LB = LV + 1, by
// Gaussian elimination with complete pivoting; rows and columns stay in place
// and ROW_ORDER / COLUMN_ORDER record the elimination order. The caller sets
// cs.eq.LV, cs.eq.LB and cs.eq.GMAT; SLE writes cs.eq.X(1..LV) and leaves GMAT
// reduced. A zero pivot is taken as 1: a singular system still returns values
// and is judged by the caller's own tests.
#pragma once

namespace kalp {

void SLE();

} // namespace kalp
