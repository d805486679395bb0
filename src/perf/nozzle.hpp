// Nozzle performance: the throat search, the exhaust-pressure, area-ratio and
// frozen expansion points, the c* line, and the closing figures of a
// formulation (velocity increment, air-augmented specific impulse).
//
// Each point is one EQUIL on the solver's parts `sv` (equil/equil.hpp); the
// driver's items of the formulation (stage, expansion points, status) are in
// `pf`. The lines these routines write (the trace pages of the throat trials
// under PAN, a throat search that did not settle) go to sv.run.REPORT_UNIT and
// print the results block sv.report.
#pragma once

#include "equil/equil.hpp"
#include "state/input_state.hpp"
#include "state/perf_state.hpp"

namespace kalp {

// One equilibrium solution in the mode and with the start values set by the
// caller; files CBAR (cal/K per 100 g) in row 11 of the new column; after a
// chamber point CHAMBER_SAVED.
void solve_point(const Solver& sv, PerfState& pf);

// Throat search from the chamber solution just made (MODE THROAT trials at the
// chamber entropy). Leaves the throat in the latest column; SET_STATUS =
// THROAT_UNSETTLED, with a report line, when it did not settle. Under PAN each
// trial prints its page (OUTPUT, at the print threshold of `in`).
void solve_throat(const Solver& sv, const InputState& in, PerfState& pf);

// "(17X,'CSTAR (FT/SEC)=',F14.3)" unless SPECIES_PRINT is SUPPRESSED (NOV).
void write_cstar_line(const Solver& sv);

// Expansion point i to the exhaust pressure `psia` at the chamber entropy.
void solve_exhaust_point(const Solver& sv, PerfState& pf, int i, Real psia);

// Start of the area-ratio points: the chamber is the reference point.
void begin_area_ratios(const Solver& sv, PerfState& pf);
// The next area-ratio point: exit area per unit mass flow = ATHROAT * area_ratio.
void solve_area_ratio_point(const Solver& sv, PerfState& pf, Real area_ratio);

// Expansion point i (EXPANSION_PRESSURE(i), EXPANSION_TEMPERATURE(i)) with the
// composition frozen at the chamber's.
void solve_frozen_point(const Solver& sv, PerfState& pf, int i);

// Closing figures of the formulation into row 20 of the results block, with
// the return of the proportions to their entered units between the velocity
// increment and the air-augmented specific impulse; an entry it cannot take
// is named on the report unit of `run`.
void closing_figures(InputState& in, const PerfState& pf, ReportState& rp, const RunState& run);

} // namespace kalp
