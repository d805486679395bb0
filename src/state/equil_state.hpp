// Equilibrium solver state: mode and inputs of a point, species amounts,
// active sets, mixture sums and the linear system.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

struct EquilState {
    int MODE = 0;
    Real P = 0;  // atm
    Real TO = 0; // K
    Real H_ASSIGNED = 0;
    Array1<Real, cap::SPECIES> Y; // moles per 100 g
    int NKIN = 0;
    Array1<int, cap::CONDENSED_IN_SOLUTION> CLIST; // condensed species in solution
    Array1<int, cap::SPECIES> LIST;                // active gases, then active condensed
    int NGIN = 0;                                  // active gases
    int NSIN = 0;                                  // active species
    Array1<Real, cap::CASE_ELEMENTS> B;            // gram-atoms per 100 g of case element e
    Real BMIN = 0;
    Real AEXIT = 0;                // area per unit mass flow wanted in MODE 3
    int SPECIES_SELECTED_FLAG = 0; // 1 from a new selection to the first chamber point
    int KEEP_CHAMBER = 0;          // 1: a chamber point keeps the saved composition
    int NPASS = 0;                 // passes since the last full pass
    int ITER = 0;

    // Mixture sums of the solved point (per 100 g)
    Real YBAR = 0;    // moles of gas
    Real YTOT = 0;    // moles in all
    Real GASMASS = 0; // grams of gas
    Real HBAR = 0;    // cal
    Real CBAR = 0;    // cal/K
    Real SBAR = 0;    // cal/K
    int PHASE_FLAG = 0;
    int PHASE_FLAG_PREV = 0;

    // Last chamber point (MODE 0 or 4)
    Real T_CHAMBER = 0;
    Real P_CHAMBER = 0;
    Real H_CHAMBER = 0;
    Real YBAR_CHAMBER = 0;
    Real S_CHAMBER = 0;
    Array1<Real, cap::SPECIES> Y_CHAMBER;
    int NKIN_CHAMBER = 0;
    Array1<int, cap::CONDENSED_IN_SOLUTION> CLIST_CHAMBER;

    // Expansion quantities
    Real ISP = 0;     // s
    Real CSTAR = 0;   // ft/s
    Real ATHROAT = 0; // throat area per unit mass flow

    // Linear system
    Array2<Real, cap::VARIABLES, cap::GMAT_COLUMNS> GMAT;
    Array1<Real, cap::VARIABLES> X;
};

} // namespace kalp
