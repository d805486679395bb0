// EQUIL: the equilibrium composition and state of the products at one state
// point, filed as the next column of the results block.
//
// EQUIL takes the parts of the case state it reads and writes (Solver below);
// the caller owns them (the case driver passes those of the case store).
//
// Set before EQUIL(sv):
//   sv.eq.MODE        the kind of point (Mode, state/equil_state.hpp):
//                     ASSIGNED_ENTHALPY at P (chamber, detonation)
//                     EXHAUST at P, entropy S_CHAMBER
//                     THROAT at P, entropy S_CHAMBER (also CSTAR, ATHROAT)
//                     AREA_RATIO: exhaust at area per unit mass flow AEXIT,
//                       entropy S_CHAMBER and H_ASSIGNED; P is found
//                     GIVEN_TEMPERATURE TO at P
//                     FROZEN composition Y_CHAMBER at P, entropy S_CHAMBER
//   sv.eq.P           atm (AREA_RATIO: first estimate)
//   sv.eq.TO          K: first estimate, or the given temperature
//   sv.eq.H_ASSIGNED  cal per 100 g (ASSIGNED_ENTHALPY and AREA_RATIO)
//   sv.eq.AEXIT       AREA_RATIO only: target area per unit mass flow (a
//                     multiple of the throat's ATHROAT)
//   sv.eq.B(1..NE)    gram-atoms of each case element per 100 g (with ions the
//                     electron's B(NE) = 0); sv.eq.BMIN the smallest over the
//                     real elements
//   sv.eq.X(ITEMP)    the temperature-slot preset: 10.0 (or 50.0) marks the
//                     temperature as not settled; ASSIGNED_ENTHALPY: X(1) =
//                     10.0 and X(23) = 10.0; GIVEN_TEMPERATURE: X(23) = 0.0;
//                     EXHAUST, THROAT: X(1) = 10.0; AREA_RATIO: X(2) = 10.0;
//                     FROZEN: none
//   sv.eq.Y, NKIN, CLIST  the starting composition: the previous solution, the
//                     selection's initial estimates (NKIN = 0 after XDATA), or the
//                     chamber save (Y_CHAMBER, NKIN_CHAMBER, CLIST_CHAMBER)
//   sv.eq.SPECIES_SELECTED_FLAG  true until the first chamber point after XDATA
//   sv.eq.KEEP_CHAMBER  true: a chamber point does not replace the saved
//                     composition Y_CHAMBER
//   sv.eq.NPASS       3 at the start of each case execution
//   sv.report.POINT   columns already filled, 0..5
//   read only: sv.thermo (the species table and the case elements), sv.ITMAX,
//   and of sv.run ION_OPTION, DEBUG_PRINT, NUMBER_DENSITY_OPTION, REPORT_UNIT
//   (the trace and held-out lines) and the four convergence tolerances
//
// Read after EQUIL(sv):
//   sv.report.POINT   one more; column POINT holds this point:
//                     RESULT(1..10,14), RESULT_SPECIES, RESULT_MOLE_FRACTION
//                     (unless NUMBER_DENSITY_OPTION), RESULT_LABEL1/2 and
//                     RESULT_ITERATIONS; RESULT(20,3) = CSTAR after THROAT
//   RESULT_ITERATIONS(POINT) > ITMAX   the point did not converge (this also
//                     covers a point whose numbers became non-finite; no
//                     non-finite value is ever filed)
//   sv.eq.TO, P       final temperature and pressure (atm)
//   sv.eq.Y, NKIN, CLIST, NGIN, LIST   the composition and active sets (FROZEN:
//                     Y = Y_CHAMBER)
//   sv.eq.YBAR, YTOT, GASMASS, HBAR, CBAR, SBAR, ITER
//   sv.eq.PHASE_FLAG, PHASE_FLAG_PREV  condensed phase-rule flag (not FROZEN)
//   sv.eq.ISP, CSTAR, ATHROAT           expansion quantities
//   after a chamber point: T_CHAMBER, P_CHAMBER, H_CHAMBER, YBAR_CHAMBER,
//                     S_CHAMBER, SUMNLN_CHAMBER, and unless KEEP_CHAMBER
//                     Y_CHAMBER, NKIN_CHAMBER, CLIST_CHAMBER
//
// A condensed species that would take the solver beyond 20 condensed species
// in solution or 23 variables (22 while slot 23 is the fixed temperature's
// spare) is held out of the point with one report line.
#pragma once

#include "state/equil_state.hpp"
#include "state/report_state.hpp"
#include "state/run_state.hpp"
#include "state/thermo_state.hpp"

namespace kalp {

// The parts of the case state one equilibrium solution reads and writes, each
// under its own name; every routine of the solver takes them.
struct Solver {
    EquilState& eq;            // the point: inputs, composition, system, results, chamber save
    const ThermoState& thermo; // the species table and the case elements
    const RunState& run;       // switches, report unit, convergence tolerances
    const int& ITMAX;          // iterations of a point at most
    ReportState& report;       // POINT and the results column the point is filed in
};

void EQUIL(const Solver& sv);

} // namespace kalp
