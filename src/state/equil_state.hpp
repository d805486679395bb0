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

    // Linear system
    Array2<Real, cap::VARIABLES, cap::GMAT_COLUMNS> GMAT;
    Array1<Real, cap::VARIABLES> X;
};

} // namespace kalp
