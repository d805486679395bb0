// Chemical equilibrium of ideal gases and pure condensed phases at assigned
// temperature and pressure, for the survey that decides which species the
// data file holds. Solved on the element potentials: the least Gibbs energy of
// products with element amounts b is the largest b.lambda over the potentials
// lambda (per RT) at which no gas has a partial pressure summing past P and no
// condensed phase has G/RT below a.lambda. That problem is concave in at most
// a few unknowns (one per element), so a barrier method solves it from any
// start, whether the gas holds everything or vanishes under the condensed
// phases.
#pragma once

#include <vector>

namespace kalp::pyrcal {

// One species: its atoms over the system's columns (elements; with charged
// species, the electron count as one more column, NASA's E) and G/RT at the
// temperature, gases at 1 atm.
struct EqSpecies {
    std::vector<double> atoms;
    double g = 0;
};

struct EqSystem {
    int columns = 0;
    int electron = -1; // column of the electron count, -1 when no charged species take part
    std::vector<EqSpecies> gases;
    std::vector<EqSpecies> condensed;
};

struct EqState {
    bool ok = false;            // the element potentials converged
    std::vector<double> lambda; // element potentials over RT
    std::vector<double> gas_x;  // partial pressure of each gas over P
    std::vector<double> cond_n; // moles of each condensed phase for the amounts b
    double value = 0;           // b.lambda, the least G/RT of the products less at most gap
    double gap = 0;             // bound of the shortfall of value
};

// The equilibrium of the products holding b (one entry per column; the
// electron column 0) at p_atm. The partial pressures over P equal the gas
// mole fractions wherever the gas holds any of the products; where the
// condensed phases hold everything they are the vapour pressures over P.
EqState equilibrium(const EqSystem& s, const std::vector<double>& b, double p_atm);

} // namespace kalp::pyrcal
