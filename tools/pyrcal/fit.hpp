// Least-squares fit of the program's two five-coefficient heat-capacity sets
// (below 1200 K in t = T/1000, from 1200 K in u = 1000/T) to a species'
// reference functions, on Cp, H and S together.
#pragma once

#include <array>

#include "pyrcal/model.hpp"

namespace kalp::pyrcal {

struct Fit {
    double h1200 = 0; // kcal/mol
    double s1200 = 0; // cal/(mol K)
    // c[0..4]: the set from 1200 K (COEF 1-5); c[5..9]: below 1200 K (COEF 6-10)
    std::array<double, 10> c{};
    double cp_weight = 0; // weight of the Cp rows that the fit ended with
};

// The program's functions with these values, in double precision and with the
// program's rounded constants (0.18232, 0.8333333, ...).
Props program_props(double h1200, double s1200, const std::array<double, 10>& c, double t_kelvin);

// Fits the species. Rows at T = 200..1200 K (10 K steps) for the set below
// 1200 K and 1200..6000 K (20 K steps) for the set from 1200 K; each row pair
// weighs the H error in units of RT and the S error in units of R, so that
// their sum bounds the error of G/RT; Cp rows weigh less. Points outside the
// species' own NASA range weigh `outside_weight`. H1200 and S1200 are the
// reference values at 1200 K, so H and S are continuous there by
// construction; Cp is not forced to be continuous. When a fitted Cp is not
// positive somewhere in 200-6000 K, the Cp weight is raised and the fit
// repeated.
Fit fit_species(const SpeciesModel& m, double outside_weight = 0.3);

// Smallest Cp of the fitted functions over 200-6000 K (1 K steps).
double min_cp(const Fit& f);

} // namespace kalp::pyrcal
