// Optimisation of proportions: the search over the right-hand sides of the
// OPT/MOP/VOP relations, one trial formulation at a time.
#pragma once

namespace kalp {

// Starts the search for this chamber pressure and product temperature and
// solves the first trial proportions into formulation 1. False when the search
// has already finished (a non-positive proportion): no trial is to be run.
bool OPT_BEGIN();

// Judges the trial just run. True when new trial proportions are ready to be
// run; false when the search has finished.
bool OPT_JUDGE();

} // namespace kalp
