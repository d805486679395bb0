// Optimisation of proportions (OPT, MOP, VOP): each relation v sets
//     sum over i = 1..n of OPT_COEFFICIENT(v, i) * PROPORTION(i, 1) = OPT_VALUE(v)
// for the first n = OPT_VARIABLE_COUNT selected ingredients. The search steps
// the right-hand sides one at a time, the last relation innermost, and keeps
// a step while the objective (the specific impulse of the last solution, or
// the SOP results entry) does not fall.
#pragma once

#include "state/equil_state.hpp"
#include "state/input_state.hpp"
#include "state/perf_state.hpp"
#include "state/report_state.hpp"
#include "state/run_state.hpp"

namespace kalp {

// The report lines of the search name its problems on the console and the
// report unit of `run` and count them there (report_problem).

// Case preparation, before any report line of the case: false (with a report
// line saying why) when the optimisation input cannot be searched, because
// the innermost relation has a zero step and would repeat its trial forever.
bool OPT_CHECK(const InputState& in, const RunState& run);

// Starts the search for this chamber pressure and product temperature and
// solves the first trial proportions into formulation 1 (SLE on the solver
// state `eq`, whose linear system it takes). False when the search has
// already finished (a non-positive proportion): no trial is to be run.
bool OPT_BEGIN(InputState& in, PerfState& pf, EquilState& eq, const RunState& run);

// Judges the trial just run by the specific impulse ISP of its last point (in
// `eq`) or its SOP entry of the results block `rp`. True when new trial
// proportions are ready to be run; false when the search has finished (its end
// record is written when a tabulation is active).
bool OPT_JUDGE(InputState& in, PerfState& pf, EquilState& eq, const ReportState& rp,
               const RunState& run);

} // namespace kalp
