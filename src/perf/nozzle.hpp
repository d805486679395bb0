// Nozzle performance: the throat search, the exhaust-pressure, area-ratio and
// frozen expansion points, the c* line, and the closing figures of a
// formulation (velocity increment, air-augmented specific impulse).
#pragma once

namespace kalp {

// One equilibrium solution in the mode and with the start values set by the
// caller; files CBAR (cal/K per 100 g) in row 11 of the new column.
void solve_point();

// Throat search from the chamber solution just made (MODE THROAT trials at the
// chamber entropy). Leaves the throat in the latest column; SET_STATUS = THROAT_UNSETTLED
// when it did not converge.
void solve_throat();

// "(17X,'CSTAR (FT/SEC)=',F14.3)" unless SPECIES_PRINT is SUPPRESSED (NOV).
void write_cstar_line();

// Expansion point i to EXHAUST_PRESSURE(i) at the chamber entropy.
void solve_exhaust_point(int i);

// Start of the area-ratio points: the chamber is the reference point.
void begin_area_ratios();
// Area-ratio point i: exit area per unit mass flow = ATHROAT * AREA_RATIO(i).
void solve_area_ratio_point(int i);

// Expansion point i with the composition frozen at the chamber's.
void solve_frozen_point(int i);

// Closing figures of the formulation, with the return of the proportions to
// their entered units between the velocity increment and the air-augmented
// specific impulse.
void closing_figures();

} // namespace kalp
