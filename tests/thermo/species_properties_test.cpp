// The species property functions: against the integrals of the heat capacity
// on hand-made coefficients, and the identities Cp = dH/dT, Cp/T = dS/dT,
// G = H - TS and continuity at 1200 K and 6000 K over every entry of the
// default data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "equil/solver.hpp"
#include "perf/case_parts.hpp"
#include "pyrcal/pyrcal_file.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"
#include "support/scratch_dir.hpp"
#include "thermo/species_properties.hpp"

using namespace kalp;

namespace {

Coefs coefs(const std::vector<double>& v) {
    Coefs c;
    for (int k = 1; k <= 10; ++k) c(k) = static_cast<Real>(v[static_cast<std::size_t>(k - 1)]);
    return c;
}

// Cp in cal/(mol K) at T (K) from the set that applies there.
double cp_of(const Coefs& c, double T) {
    double t = T / 1000, u = 1000 / T;
    if (T < 1200) return c(6) + c(7) * t + c(8) * t * t + c(9) * t * t * t + c(10) * t * t * t * t;
    return c(1) + c(2) * u + c(3) * u * u + c(4) * u * u * u + c(5) * u * u * u * u;
}

// H(T) - H(1200 K) = integral of Cp dT (cal/mol) and S(T) - S(1200 K) =
// integral of Cp/T dT, by Simpson's rule with the set of the integration's
// side of 1200 K.
void integrate(const Coefs& c, double T, double& dh, double& ds) {
    const int n = 2000;
    double a = 1200, h = (T - a) / n;
    // Stay on T's side of 1200 K so that a point at 1200 does not switch sets.
    double side = T < 1200 ? -1e-9 : 0;
    dh = ds = 0;
    for (int k = 0; k <= n; ++k) {
        double x = a + k * h + (k == 0 ? side : 0);
        double w = (k == 0 || k == n) ? 1 : (k % 2 ? 4 : 2);
        double cp = cp_of(c, x);
        dh += w * cp;
        ds += w * cp / x;
    }
    dh *= h / 3;
    ds *= h / 3;
}

// Every entry of data/PYRCAL.DAT, read with the program's reader.
const std::vector<SpeciesRecord>& default_entries() {
    static const std::vector<SpeciesRecord> entries = [] {
        const kalp::testing::ScratchDir scratch;
        return pyrcal::read_data_file(kalp::testing::source_dir() / "data/PYRCAL.DAT",
                                      scratch.dir())
            .entries;
    }();
    return entries;
}

std::string name(const SpeciesRecord& e) {
    return e.NAME1.str() + e.NAME2.str();
}

SpeciesProperties at(const SpeciesRecord& e, double t) {
    return species_properties(e.H1200, e.S1200, e.COEF, static_cast<Real>(t));
}

// The sizes of the terms that make H (cal/mol) and S at t: a bound of their
// rounding in single precision is a few units of 6E-8 of them.
struct Sizes {
    double h, s;
};
Sizes term_sizes(const SpeciesRecord& e, double t) {
    const Basis b = basis_at(static_cast<Real>(t));
    const Real* c = e.COEF.data() + coefficient_offset(b);
    Sizes z{std::fabs(e.H1200), std::fabs(e.S1200)};
    for (int i = 0; i < 5; ++i) {
        z.h += std::fabs(c[i] * b.h[i]);
        z.s += std::fabs(c[i] * b.s[i]);
    }
    z.h *= 1000;
    return z;
}

} // namespace

TEST(SpeciesProperties, MatchTheIntegralsOfTheHeatCapacity) {
    // CO2-like coefficients, both sets.
    const Coefs c = coefs({14.7, -1.2, 0.35, -0.041, 0.0019, 5.1, 12.4, -7.3, 2.05, -0.22});
    const Real h1200 = -83.47f, s1200 = 67.68f;
    for (double T : {300.0, 800.0, 1199.0, 1201.0, 2500.0, 6000.0}) {
        SCOPED_TRACE(T);
        double dh = 0, ds = 0;
        integrate(c, T, dh, ds);
        const SpeciesProperties r = species_properties(h1200, s1200, c, static_cast<Real>(T));
        EXPECT_NEAR(r.cp, cp_of(c, T), 1e-5 * std::fabs(cp_of(c, T)));
        EXPECT_NEAR(r.h, 1000 * h1200 + dh, 0.2);
        EXPECT_NEAR(r.s, s1200 + ds, 2e-4);
    }
}

TEST(SpeciesProperties, ReferencePointAndTheChoiceOfSet) {
    // Set 1 and set 2 differ wildly, so each result shows which set was used.
    const Coefs c = coefs({100, 50, 20, 10, 5, 6, 2, 1, 0.5, 0.25});
    const Real h1200 = 25.5f, s1200 = 48.25f;
    const SpeciesProperties at = species_properties(h1200, s1200, c, 1200.0f);
    // At 1200 K the formulas give H1200 and S1200 back. The constants as
    // written leave only the difference 0.18232 - ln 1.2 = -1.6e-6 times a
    // coefficient (c2 for H, c1 for S), and single-precision rounding.
    EXPECT_NEAR(at.h, 1000 * h1200, 1000 * (50 * 1.6e-6 + 1e-5));
    EXPECT_NEAR(at.s, s1200, 100 * 1.6e-6 + 1e-5);
    EXPECT_NEAR(at.cp, 100 + 50 / 1.2 + 20 / 1.44 + 10 / 1.728 + 5 / 2.0736, 1e-4);

    const SpeciesProperties below = species_properties(h1200, s1200, c, 1199.0f);
    double t = 1.199;
    EXPECT_NEAR(below.cp, 6 + 2 * t + t * t + 0.5 * t * t * t + 0.25 * t * t * t * t, 1e-5);
    // One kelvin below 1200 K with Cp of set 2, 11.2224 cal/(mol K) at 1200 K:
    // dH = -Cp x 1 K, dS = -Cp x 1 K / 1200 K (set 1 would give Cp = 166.4).
    EXPECT_NEAR(below.h, 1000 * h1200 - 11.2224, 0.02);
    EXPECT_NEAR(below.s, s1200 - 11.2224 / 1200, 2e-5);
}

TEST(SpeciesProperties, ZeroCoefficientsGiveTheReferenceValuesExactly) {
    const Coefs c = coefs({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (Real T : {300.0f, 1199.0f, 1200.0f, 5000.0f}) {
        const SpeciesProperties r = species_properties(-12.5f, 33.25f, c, T);
        EXPECT_EQ(r.h, -12500.0f);
        EXPECT_EQ(r.s, 33.25f);
        EXPECT_EQ(r.cp, 0.0f);
    }
}

// Cp = dH/dT and Cp/T = dS/dT for every entry from 200 to 7000 K: over each
// 50 K step the change of H and of S against the integrals of Cp and of Cp/T
// (Simpson's rule on ten intervals), within 1E-4 of the integral and the
// rounding of the terms that make H and S in single precision. The steps lie
// on one side of 1200 K.
TEST(SpeciesProperties, HeatCapacityIsTheSlopeOfEnthalpyAndEntropyOverTheDataFile) {
    const auto& entries = default_entries();
    ASSERT_GT(entries.size(), 800u);
    const double eps = 6e-8;
    double worst_h = 0, worst_s = 0;
    std::string where_h, where_s;
    for (const auto& e : entries) {
        for (double t0 = 200; t0 < 7000; t0 += 50) {
            const double t1 = t0 + 50;
            if (t0 < 1200 && t1 >= 1200) continue;
            double ih = 0, is = 0;
            for (int k = 0; k <= 10; ++k) {
                const double t = t0 + 5 * k, w = (k == 0 || k == 10) ? 1 : (k % 2 ? 4 : 2);
                const double cp = at(e, t).cp;
                ih += w * cp * 5 / 3;
                is += w * cp / t * 5 / 3;
            }
            const SpeciesProperties a = at(e, t0), b = at(e, t1);
            const Sizes za = term_sizes(e, t0), zb = term_sizes(e, t1);
            const double eh = std::fabs(double(b.h) - a.h - ih) /
                              (1e-4 * std::fabs(ih) + 8 * eps * (za.h + zb.h));
            const double es = std::fabs(double(b.s) - a.s - is) /
                              (1e-4 * std::fabs(is) + 8 * eps * (za.s + zb.s));
            if (eh > worst_h) worst_h = eh, where_h = name(e) + " from " + std::to_string(t0);
            if (es > worst_s) worst_s = es, where_s = name(e) + " from " + std::to_string(t0);
        }
    }
    // In units of the allowance.
    EXPECT_LT(worst_h, 1) << where_h;
    EXPECT_LT(worst_s, 1) << where_s;
}

// H, S and G meet at 1200 K, where each set starts from H1200 and S1200 (to
// the rounded constants, 0.18232 for ln 1.2, times a coefficient), and run on
// without a step past 6000 K, where the heat capacity is held too. The heat
// capacity itself may step at 1200 K: the two sets are fitted apart.
TEST(SpeciesProperties, EnthalpyEntropyAndFreeEnergyAreContinuousAtTheBreaksOverTheDataFile) {
    double worst = 0, worst_cp = 0;
    std::string where, where_cp;
    for (const auto& e : default_entries()) {
        for (double t : {1200.0, 6000.0}) {
            const SpeciesProperties below = at(e, std::nextafter(Real(t), Real(0))),
                                    above = at(e, std::nextafter(Real(t), Real(1e9)));
            const double rt = double(phys::RGAS) * t;
            const double dh = std::fabs(double(above.h) - below.h) / rt;
            const double ds = std::fabs(double(above.s) - below.s) / phys::RGAS;
            const double dg =
                std::fabs((above.h - below.h) / rt - (above.s - below.s) / phys::RGAS);
            const double jump = std::max({dh, ds, dg});
            if (jump > worst) worst = jump, where = name(e) + " at " + std::to_string(t);
            const double dcp = std::fabs(double(above.cp) - below.cp);
            if (t == 6000 && dcp > worst_cp) worst_cp = dcp, where_cp = name(e);
        }
    }
    EXPECT_LT(worst, 1e-3) << where; // in units of RT and R
    EXPECT_LT(worst_cp, 1e-4) << where_cp;
}

// G = H - TS: the solver's G/RT column of every entry against its H and S, in
// double, from 200 K to 7000 K (above 6000 K RT is that of the true
// temperature); H and S are those of the species property functions.
TEST(SpeciesProperties, TheSolversFreeEnergyIsHMinusTSOverTheDataFile) {
    reset_state();
    auto& th = cs.thermo;
    double worst = 0;
    std::string where;
    for (const auto& e : default_entries()) {
        th.SPECIES_H1200(1) = e.H1200;
        th.SPECIES_S1200(1) = e.S1200;
        th.SPECIES_COEF(1) = e.COEF;
        for (double t = 200; t <= 7000; t += 50) {
            eqs::evaluate_species(solver_of(cs), 1, basis_at(Real(t)), phys::RGAS * Real(t));
            const SpeciesProperties p = at(e, t);
            ASSERT_EQ(cs.eq.H(1), p.h) << name(e) << " at " << t;
            ASSERT_EQ(cs.eq.S(1), p.s) << name(e) << " at " << t;
            const double h_rt = double(p.h) / (double(phys::RGAS) * t), s_r = p.s / phys::RGAS;
            // Relative to the terms: G/RT is their difference, in single precision.
            const double err = std::fabs(cs.eq.GRT(1) - (h_rt - s_r)) / (std::fabs(h_rt) + s_r);
            if (err > worst) worst = err, where = name(e) + " at " + std::to_string(t);
        }
    }
    EXPECT_LT(worst, 1e-6) << where;
}
