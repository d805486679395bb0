// SLE: the linear equation solver of the equilibrium iteration and of the
// optimisation of proportions.
//
// Solves GMAT(1..LV,1..LV) * X(1..LV) = GMAT(1..LV,LB) with LB = LV + 1, by
// Gaussian elimination with complete pivoting; rows and columns stay in place
// and ROW_ORDER / COLUMN_ORDER record the elimination order. The caller sets
// cs.eq.LV, cs.eq.LB and cs.eq.GMAT; SLE writes cs.eq.X(1..LV), leaves GMAT
// reduced, and files in cs.eq.PIVOT_LEAST the least ratio of a pivot to the
// largest coefficient of its row as given (round-off, some 1E-7, where a row
// depends on others; 0 for a zero row). A zero pivot is taken as 1: a singular system still returns
// values and is judged by the caller's own tests.
#pragma once

namespace kalp {

void SLE();

} // namespace kalp
