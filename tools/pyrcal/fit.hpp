// Least-squares fit of the program's two five-coefficient heat-capacity sets
// (below 1200 K in t = T/1000, from 1200 K in u = 1000/T) to a species'
// reference functions, on Cp, H and S together.
#pragma once

#include <array>
#include <functional>

#include "pyrcal/model.hpp"

namespace kalp::pyrcal {

struct Fit {
    double h1200 = 0; // kcal/mol
    double s1200 = 0; // cal/(mol K)
    // c[0..4]: the set from 1200 K (COEF 1-5); c[5..9]: below 1200 K (COEF 6-10)
    std::array<double, 10> c{};
    double cp_tol = 0; // tightest Cp tolerance that the fit ended with, cal/(mol K)
};

// What the fit aims at: the largest of |dG/RT| / g_tol, |dH| / h_tol and
// |dCp| / cp_tol over the fitted range is made as small as it can be.
struct FitOptions {
    double g_tol = 1e-3;  // G/RT
    double h_tol = 0.05;  // kcal/mol
    double cp_tol = 0.75; // cal/(mol K): a soft bound, tightened where Cp is not positive
    // Outside a species' own NASA range every tolerance is wider by
    // 1 / outside_weight, below 300 K (where no equilibrium is sought) by
    // 1 / below_300_weight.
    double outside_weight = 0.3;
    double below_300_weight = 0.3;
    // Where set, the widening outside the own range at T, in place of
    // 1 / outside_weight.
    std::function<double(double)> outside_scale;
    // H1200 and S1200 fitted with the set that holds the own range, when
    // that range lies on one side of 1200 K, instead of taken from the
    // functions at 1200 K.
    bool free_reference = false;
    // Where positive, outside the own range a fitted G/RT above the
    // reference (the side on which the phase is less stable) may stray this
    // many times further than below it.
    double above_widen = 0;
    // H and S of the two sets held equal at 1200 K as the program evaluates
    // them.
    bool continuous = false;
    int iterations = 100; // of the reweighting toward the minimax
};

// The program's functions with these values, in double precision and with the
// program's rounded constants (0.18232, 0.8333333, ...).
Props program_props(double h1200, double s1200, const std::array<double, 10>& c, double t_kelvin);

// Fits the species. Rows at T = 200..1200 K (10 K steps) for the set below
// 1200 K and 1200..6000 K (20 K steps) for the set from 1200 K, each with the
// error of G/RT, H and Cp over its tolerance; the coefficients minimise the
// largest of these (a minimax, reached by reweighted least squares). H1200
// and S1200 are the reference values at 1200 K, so H and S are continuous
// there by construction; Cp is not forced to be continuous. Where a fitted
// Cp is not positive (1 K steps), the Cp tolerance of the rows around that
// point is tightened and the set fitted again.
Fit fit_species(const SpeciesModel& m, const FitOptions& options = {});

// Smallest Cp of the fitted functions over 200-6000 K (1 K steps).
double min_cp(const Fit& f);

} // namespace kalp::pyrcal
