// EQUIL: the equilibrium composition and state of the products at one state
// point, filed as the next column of the results block.
//
// Caller contract (all items in the case store `cs`):
//
// Set before EQUIL():
//   cs.eq.MODE        the kind of point (Mode, state/equil_state.hpp):
//                     ASSIGNED_ENTHALPY at P (chamber, detonation)
//                     EXHAUST at P, entropy S_CHAMBER
//                     THROAT at P, entropy S_CHAMBER (also CSTAR, ATHROAT)
//                     AREA_RATIO: exhaust at area per unit mass flow AEXIT,
//                       entropy S_CHAMBER and H_ASSIGNED; P is found
//                     GIVEN_TEMPERATURE TO at P
//                     FROZEN composition Y_CHAMBER at P, entropy S_CHAMBER
//   cs.eq.P           atm (AREA_RATIO: first estimate)
//   cs.eq.TO          K: first estimate, or the given temperature
//   cs.eq.H_ASSIGNED  cal per 100 g (ASSIGNED_ENTHALPY and AREA_RATIO)
//   cs.eq.AEXIT       AREA_RATIO only: target area per unit mass flow (a
//                     multiple of the throat's ATHROAT)
//   cs.eq.B(1..NE)    gram-atoms of each case element per 100 g (with ions the
//                     electron's B(NE) = 0); cs.eq.BMIN the smallest over the
//                     real elements
//   cs.eq.X(ITEMP)    the temperature-slot preset: 10.0 (or 50.0) marks the
//                     temperature as not settled; ASSIGNED_ENTHALPY: X(1) =
//                     10.0 and X(23) = 10.0; GIVEN_TEMPERATURE: X(23) = 0.0;
//                     EXHAUST, THROAT: X(1) = 10.0; AREA_RATIO: X(2) = 10.0;
//                     FROZEN: none
//   cs.eq.Y, NKIN, CLIST  the starting composition: the previous solution, the
//                     selection's initial estimates (NKIN = 0 after XDATA), or the
//                     chamber save (Y_CHAMBER, NKIN_CHAMBER, CLIST_CHAMBER)
//   cs.eq.SPECIES_SELECTED_FLAG  true until the first chamber point after XDATA
//   cs.eq.KEEP_CHAMBER  true: a chamber point does not replace the saved
//                     composition Y_CHAMBER
//   cs.eq.NPASS       3 at the start of each case execution
//   cs.report.POINT   columns already filled, 0..5
//   also read: the species table and case elements (cs.thermo), cs.input.ITMAX,
//   cs.run.ION_OPTION, DEBUG_PRINT, NUMBER_DENSITY_OPTION, REPORT_UNIT and the
//   four convergence tolerances
//
// Read after EQUIL():
//   cs.report.POINT   one more; column POINT holds this point:
//                     RESULT(1..10,14), RESULT_SPECIES, RESULT_MOLE_FRACTION
//                     (unless NUMBER_DENSITY_OPTION), RESULT_LABEL1/2 and
//                     RESULT_ITERATIONS; RESULT(20,3) = CSTAR after THROAT
//   RESULT_ITERATIONS(POINT) > ITMAX   the point did not converge (this also
//                     covers a point whose numbers became non-finite; no
//                     non-finite value is ever filed)
//   cs.eq.TO, P       final temperature and pressure (atm)
//   cs.eq.Y, NKIN, CLIST, NGIN, LIST   the composition and active sets (FROZEN:
//                     Y = Y_CHAMBER)
//   cs.eq.YBAR, YTOT, GASMASS, HBAR, CBAR, SBAR, ITER
//   cs.eq.PHASE_FLAG, PHASE_FLAG_PREV  condensed phase-rule flag (not FROZEN)
//   cs.eq.ISP, CSTAR, ATHROAT           expansion quantities
//   after a chamber point: T_CHAMBER, P_CHAMBER, H_CHAMBER, YBAR_CHAMBER,
//                     S_CHAMBER, SUMNLN_CHAMBER, and unless KEEP_CHAMBER
//                     Y_CHAMBER, NKIN_CHAMBER, CLIST_CHAMBER
//
// A condensed species that would take the solver beyond 20 condensed species
// in solution or 23 variables (22 while slot 23 is the fixed temperature's
// spare) is held out of the point with one report line.
#pragma once

namespace kalp {

void EQUIL();

} // namespace kalp
