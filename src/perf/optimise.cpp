#include "perf/optimise.hpp"

#include "equil/sle.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "store/tape.hpp"

namespace kalp {

namespace {

// Trials of one search (one chamber pressure and product temperature). An
// optimisation block of the tape is read back with at most 20000 records, its
// end record included; a search that has not ended by then (a step too small
// to change its value, or a negative step that never meets its limit) is
// stopped there.
constexpr int OPT_TRIAL_LIMIT = 19999;

bool sop_entry_ok(const InputState& in) {
    return in.SOP_ROW >= 1 && in.SOP_ROW <= cap::RESULT_ROWS && in.SOP_COLUMN >= 1 &&
           in.SOP_COLUMN <= cap::RESULT_COLUMNS;
}

// The end of a search: the end record of the tabulation block, with the
// proportions as they stand.
void finish(const InputState& in, PerfState& pf) {
    if (in.TAB_COUNT != 0) write_optimisation_end();
    pf.SET_STATUS = set_status::SETTLED;
}

// Solves the relations for the proportions of the first n ingredients.
bool trial_solve(InputState& in, PerfState& pf, EquilState& eq, const RunState& run) {
    if (pf.OPT_TRIALS >= OPT_TRIAL_LIMIT) {
        report_problem(run, "('0OPTIMIZATION STOPPED AFTER',I6,' TRIALS. THE LAST TRIAL STANDS.')",
                       {pf.OPT_TRIALS});
        finish(in, pf);
        return false;
    }
    const int n = in.OPT_VARIABLE_COUNT;
    eq.LV = n;
    eq.LB = n + 1;
    for (int v = 1; v <= n; ++v) {
        for (int i = 1; i <= n; ++i) eq.GMAT(v, i) = in.OPT_COEFFICIENT(v, i);
        eq.GMAT(v, eq.LB) = pf.OPT_VALUE(v);
    }
    SLE(eq);
    for (int i = 1; i <= n; ++i) {
        if (eq.X(i) <= 0) {
            finish(in, pf);
            return false;
        }
        in.PROPORTION(i, 1) = eq.X(i);
    }
    pf.OPT_TRIALS += 1;
    return true;
}

// The SOP entry of the trial just run: a results entry of its last page (row
// 20, the figures of the formulation, in any column). An entry beyond the
// page's columns matches no result of the trial: it is named once a search,
// and taken as 0, as an entry outside the table is.
Real sop_objective(const InputState& in, PerfState& pf, const ReportState& rp,
                   const RunState& run) {
    if (!sop_entry_ok(in)) return 0;
    const int columns = rp.PAGE_COLUMNS;
    if (in.SOP_ROW != result_row::FIGURES && in.SOP_COLUMN > columns) {
        if (!pf.SOP_ENTRY_NAMED)
            report_problem(run,
                           "(' SPECIAL OPTIMIZATION ENTRY ROW',I5,' COLUMN',I5,' MATCHES NO RESULT "
                           "OF THE TRIAL, WHOSE LAST PAGE HOLDS',I2,' COLUMNS. ITS VALUE IS TAKEN "
                           "AS 0.')",
                           {in.SOP_ROW, in.SOP_COLUMN, columns});
        pf.SOP_ENTRY_NAMED = true;
        return 0;
    }
    return rp.RESULT(in.SOP_ROW, in.SOP_COLUMN);
}

} // namespace

bool OPT_CHECK(const InputState& in, const RunState& run) {
    const int n = in.OPT_VARIABLE_COUNT;
    if (n <= 0 || in.OPT_STEP(n) != 0) return true;
    report_problem(run,
                   "('0OPTIMIZATION RELATION',I2,' IS THE INNERMOST AND HAS A ZERO STEP.',/,"
                   "' ITS SEARCH WOULD REPEAT ONE TRIAL WITHOUT END. THE CASE IS NOT RUN.')",
                   {n});
    return false;
}

bool OPT_BEGIN(InputState& in, PerfState& pf, EquilState& eq, const RunState& run) {
    for (int v = 1; v <= in.OPT_VARIABLE_COUNT; ++v) {
        pf.OPT_VALUE(v) = in.OPT_START(v);
        pf.OPT_DOWN_STEPS(v) = 0;
        pf.OPT_DIRECTION(v) = OptDirection::DOWN;
        pf.OPT_BEST(v) = 0;
    }
    pf.OPT_TRIALS = 0;
    pf.SOP_ENTRY_NAMED = false;
    if (in.SOP_OPTION && !sop_entry_ok(in))
        report_problem(run,
                       "(' SPECIAL OPTIMIZATION ENTRY ROW',I5,' COLUMN',I5,' IS NOT IN THE RESULTS "
                       "TABLE (ROWS 1 TO 20 AND COLUMNS 1 TO 6). ITS VALUE IS TAKEN AS 0.')",
                       {in.SOP_ROW, in.SOP_COLUMN});
    return trial_solve(in, pf, eq, run);
}

bool OPT_JUDGE(InputState& in, PerfState& pf, EquilState& eq, const ReportState& rp,
               const RunState& run) {
    pf.OPT_CURRENT = in.OPT_VARIABLE_COUNT;
    // The objective: the specific impulse of the last point, or the SOP entry.
    pf.OPT_OBJECTIVE = eq.ISP;
    if (in.SOP_OPTION) pf.OPT_OBJECTIVE = sop_objective(in, pf, rp, run);

    enum class Next { JUDGE, STEP, NO_IMPROVEMENT, DONE };
    Next next = Next::JUDGE;
    // Each relation passes through at most judge, two steps and done, and the
    // relation index only falls: the loop ends.
    for (;;) {
        const int v = pf.OPT_CURRENT;
        switch (next) {
        case Next::JUDGE:
            if (pf.OPT_OBJECTIVE >= pf.OPT_BEST(v)) {
                pf.OPT_BEST(v) = pf.OPT_OBJECTIVE;
                next = Next::STEP;
            } else {
                next = Next::NO_IMPROVEMENT;
            }
            break;
        case Next::STEP:
            if (pf.OPT_DIRECTION(v) == OptDirection::UP) {
                pf.OPT_VALUE(v) += in.OPT_STEP(v);
                if (pf.OPT_VALUE(v) <= in.OPT_UPPER(v)) return trial_solve(in, pf, eq, run);
            } else {
                pf.OPT_VALUE(v) -= in.OPT_STEP(v);
                pf.OPT_DOWN_STEPS(v) += 1;
                if (pf.OPT_VALUE(v) >= in.OPT_LOWER(v)) return trial_solve(in, pf, eq, run);
            }
            next = Next::NO_IMPROVEMENT;
            break;
        case Next::NO_IMPROVEMENT:
            if (pf.OPT_DIRECTION(v) == OptDirection::UP || pf.OPT_DOWN_STEPS(v) > 1) {
                next = Next::DONE;
            } else {
                // Reverse: the first upward trial lies one step above the
                // value the downward search started from.
                pf.OPT_DIRECTION(v) = OptDirection::UP;
                pf.OPT_VALUE(v) += in.OPT_STEP(v);
                next = Next::STEP;
            }
            break;
        case Next::DONE:
            pf.OPT_OBJECTIVE = pf.OPT_BEST(v); // judged by the next outer relation
            pf.OPT_DOWN_STEPS(v) = 0;
            pf.OPT_DIRECTION(v) = OptDirection::DOWN;
            pf.OPT_BEST(v) = 0;
            pf.OPT_CURRENT -= 1;
            if (pf.OPT_CURRENT <= 0) {
                finish(in, pf);
                return false;
            }
            // A relation with a zero step (a fixed total) is never varied.
            next = in.OPT_STEP(pf.OPT_CURRENT) == 0 ? Next::DONE : Next::JUDGE;
            break;
        }
    }
}

} // namespace kalp
