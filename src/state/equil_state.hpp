// Equilibrium solver state: mode and inputs of a point, species amounts,
// active sets, species properties, mixture sums, the linear system, the pass
// state of the set-up pass and the correction step, and the chamber save.
//
// Who sets what around one EQUIL(sv) call is listed in equil/equil.hpp.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

// MODE: the kind of state point EQUIL solves.
enum class Mode : int {
    ASSIGNED_ENTHALPY = 0, // H_ASSIGNED at P: the chamber, the detonation
    EXHAUST = 1,           // at P and the chamber entropy S_CHAMBER
    THROAT = 2,            // at P and S_CHAMBER, with CSTAR and ATHROAT
    AREA_RATIO = 3,        // area per unit mass flow AEXIT at S_CHAMBER; P is found
    GIVEN_TEMPERATURE = 4, // TO at P
    FROZEN = 5,            // the chamber composition Y_CHAMBER at P and S_CHAMBER
};

// ICONV: whether the point needs another iteration.
enum class Convergence : int {
    CONVERGED = 0,
    ITERATE = -1,
};

// IMPLE, the update level of a set-up pass (printed in the solver's trace).
namespace imple {
inline constexpr int INCREMENT = 1;      // active species stepped on from the last pass
inline constexpr int ACTIVE_SPECIES = 2; // active species evaluated afresh
inline constexpr int ALL_SPECIES = 3;    // every species evaluated, the active sets made again
} // namespace imple

// A chamber point: its state is the chamber save of the expansions after it.
inline bool chamber_point(Mode m) {
    return m == Mode::ASSIGNED_ENTHALPY || m == Mode::GIVEN_TEMPERATURE;
}

struct EquilState {
    // ---- Inputs of a point (set by the caller) ----
    Mode MODE = Mode::ASSIGNED_ENTHALPY;
    Real P = 0;                         // atm
    Real TO = 0;                        // K
    Real H_ASSIGNED = 0;                // cal per 100 g
    Real AEXIT = 0;                     // target area per unit mass flow (MODE AREA_RATIO)
    Array1<Real, cap::CASE_ELEMENTS> B; // gram-atoms of case element e per 100 g
    Real BMIN = 0;                      // smallest B over the real elements
    bool SPECIES_SELECTED_FLAG = false; // the species set was just selected
    bool KEEP_CHAMBER = false;          // a chamber point keeps the saved composition

    // ---- Composition and active sets ----
    Array1<Real, cap::SPECIES> Y;                  // moles per 100 g
    Array1<int, cap::SPECIES> LIST;                // active gases, then active condensed
    int NGIN = 0;                                  // active gases
    int NSIN = 0;                                  // active species
    Array1<int, cap::CONDENSED_IN_SOLUTION> CLIST; // condensed species in solution
    int NKIN = 0;                                  // condensed species in solution
    Array1<bool, cap::SPECIES> HELD_OUT;           // reported as held out in this point
    // a gas outside the solution that carries potentials the species in
    // solution leave undetermined, and may not enter alone
    Array1<bool, cap::SPECIES> HELD_BACK;
    bool HELD_BACK_ANY = false;   // some gas is held back
    bool SOLUTION_SHRANK = false; // the last correction step took species out of the solution

    // ---- Species properties at the current temperature ----
    Array1<Real, cap::SPECIES> C;   // cal/(mol K)
    Array1<Real, cap::SPECIES> H;   // cal/mol
    Array1<Real, cap::SPECIES> S;   // cal/(mol K) at 1 atm
    Array1<Real, cap::SPECIES> GRT; // H/RT - S/R

    // ---- Mixture sums and per-gas terms of the last matrix build ----
    Real YBAR = 0;                   // moles of active gases per 100 g
    Real YTOT = 0;                   // YBAR plus the active condensed moles
    Real GASMASS = 0;                // grams of active gases per 100 g
    Real HBAR = 0;                   // cal per 100 g
    Real CBAR = 0;                   // cal/K per 100 g
    Real SBAR = 0;                   // cal/K per 100 g
    Array1<Real, cap::SPECIES> HY;   // Y*H
    Array1<Real, cap::SPECIES> YLN;  // ln Y
    Array1<Real, cap::SPECIES> MU;   // ln(P/YBAR) + GRT + ln Y
    Array1<Real, cap::SPECIES> DLNY; // 1 + change of ln Y of the last correction step
    // MU - sum_e a(k,e) PIREF(e) of each active gas, formed in double
    Array1<Real, cap::SPECIES> MUOFF;
    bool IMBAL = false; // the build rescaled an element in excess (written 0/1 in the trace)
    int MT = 0;         // the element row of the build
    Real SUMAY = 0;
    Real BRAY = 0;
    Real SUMNLN_CHAMBER = 0; // RGAS * sum Y ln Y over the active gases of the last chamber

    // ---- Iteration control ----
    int ITER = 0;
    Convergence ICONV = Convergence::CONVERGED;
    int IMOLES = 0;
    int ITEMP = 0;
    int LV = 0;
    int LB = 0;
    Real TOL = 0;
    Real TOLMAX = 0;
    Real TOLT = 0;
    int IMPLE = 0;     // imple: update level of the pass
    bool TSET = false; // the temperature has settled
    int NPASS = 0;     // passes since the last level-3 pass
    Real TBUILD = 0;
    Real TLAST = 0;
    Real T_FULL = -1;     // TO at the last pass that evaluated every species
    Real T_DRIFT = 1e30f; // largest |TO - T_FULL| of the passes since
    bool IHOT = false;    // TO above 6000 K: properties extended from 6000 K
    Real RT = 0;
    Real RT2 = 0;
    Real TK = 0;      // TO/1000 before the 6000 K clamp of the pass
    bool IRE = false; // the pass re-estimated trace gases or entered a condensed species
    int NRAISE = 0;
    Real LAMBDA = 0;
    Array1<Real, cap::VARIABLES> XOLD;
    Real POTENTIAL_STEP = 1e30f; // largest change of an element potential at the last step
    // Element potentials about which the last system was written: its element
    // columns solve for the offsets from them (the potentials of the last
    // correction step; zero at program start).
    Array1<Real, cap::CASE_ELEMENTS> PIREF;

    // ---- Linear system ----
    Array2<Real, cap::VARIABLES, cap::GMAT_COLUMNS> GMAT;
    Array1<Real, cap::VARIABLES> X;
    Array1<int, cap::VARIABLES> ROW_ORDER;
    Array1<int, cap::GMAT_COLUMNS> COLUMN_ORDER;
    Real PIVOT_LEAST = 0; // least pivot / largest coefficient of its row, last solve

    // ---- Results of a point ----
    bool PHASE_FLAG = false; // condensed phase rule: the gas moles are not free
    bool PHASE_FLAG_PREV = false;
    Real ISP = 0;     // s
    Real CSTAR = 0;   // ft/s
    Real ATHROAT = 0; // throat area per unit mass flow

    // ---- Chamber save ----
    Real T_CHAMBER = 0;
    Real P_CHAMBER = 0;
    Real H_CHAMBER = 0;
    Real YBAR_CHAMBER = 0;
    Real YTOT_CHAMBER = 0;    // total moles of the chamber point (a frozen point's own)
    Real GASMASS_CHAMBER = 0; // grams of gas of the chamber point
    Real S_CHAMBER = 0;
    Array1<Real, cap::SPECIES> Y_CHAMBER;
    int NKIN_CHAMBER = 0;
    Array1<int, cap::CONDENSED_IN_SOLUTION> CLIST_CHAMBER;
};

} // namespace kalp
