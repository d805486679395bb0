// Test fixture of the equilibrium solver: a fresh case store with the start-up
// constants, the report on a captured console, hand-built species tables, the
// data-file functions in double precision as the reference, and the
// invariants every solved point must satisfy. The tolerances, elements,
// species and gram-atoms go into store() (the case store, or the test's own
// after own_store()); the reference functions and the invariants read the
// case store.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "equil/equil.hpp"
#include "io/io.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"
#include "support/scratch_io.hpp"

namespace kalp::test {

struct Element {
    const char* symbol;
    double weight;
};

// A species with a constant heat capacity cp (cal/(mol K)) from its heat of
// formation hf (kcal/mol) and entropy s298 at 298.15 K; atoms over the case
// elements in order.
struct ConstCp {
    const char* name;
    std::vector<double> atoms;
    double hf, s298, cp;
    double y0 = 0.1; // initial estimate
};

// The data-file functions (enthalpy kcal/mol, entropy and Cp cal/(mol K))
// in double precision.
inline void ref_thermo(int k, double t, double& cp, double& h, double& s) {
    const auto& th = cs.thermo;
    const Coefs& c = th.SPECIES_COEF(k);
    const double h0 = th.SPECIES_H1200(k), s0 = th.SPECIES_S1200(k);
    if (t < 1200) {
        const double x = t / 1000;
        double cc[5];
        for (int i = 0; i < 5; ++i) cc[i] = c(6 + i);
        cp = cc[0] + cc[1] * x + cc[2] * x * x + cc[3] * x * x * x + cc[4] * x * x * x * x;
        h = h0;
        s = s0 + cc[0] * std::log(x / 1.2);
        for (int i = 0; i < 5; ++i)
            h += cc[i] * (std::pow(x, i + 1) - std::pow(1.2, i + 1)) / (i + 1);
        for (int i = 1; i < 5; ++i) s += cc[i] * (std::pow(x, i) - std::pow(1.2, i)) / i;
    } else {
        const double u = t / 1000, y = 1000 / t;
        double cc[5];
        for (int i = 0; i < 5; ++i) cc[i] = c(1 + i);
        cp = cc[0] + cc[1] * y + cc[2] * y * y + cc[3] * y * y * y + cc[4] * y * y * y * y;
        h = h0 + cc[0] * (u - 1.2) + cc[1] * std::log(u / 1.2);
        for (int i = 2; i < 5; ++i)
            h += cc[i] * (std::pow(1 / 1.2, i - 1) - std::pow(y, i - 1)) / (i - 1);
        s = s0 + cc[0] * std::log(u / 1.2);
        for (int i = 1; i < 5; ++i) s += cc[i] * (std::pow(1 / 1.2, i) - std::pow(y, i)) / i;
    }
}
inline double ref_h(int k, double t) {
    double cp, h, s;
    ref_thermo(k, t, cp, h, s);
    return h * 1000; // cal/mol
}
inline double ref_s(int k, double t) {
    double cp, h, s;
    ref_thermo(k, t, cp, h, s);
    return s;
}
// Standard Gibbs energy over RT.
inline double ref_g(int k, double t) {
    return ref_h(k, t) / (phys::RGAS * t) - ref_s(k, t) / phys::RGAS;
}

inline bool is_gas(int k) {
    return k <= cs.thermo.GAS_SPECIES_COUNT;
}

// Mixture enthalpy (cal/100 g) and entropy (cal/K per 100 g) of the
// current composition at TO and P, over every species with Y > 0.
inline double mix_h() {
    double h = 0;
    for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k)
        if (cs.eq.Y(k) > 0) h += cs.eq.Y(k) * ref_h(k, cs.eq.TO);
    return h;
}
inline double gas_moles() {
    double n = 0;
    for (int k = 1; k <= cs.thermo.GAS_SPECIES_COUNT; ++k)
        if (cs.eq.Y(k) > 0) n += cs.eq.Y(k);
    return n;
}
inline double mix_s() {
    const double n = gas_moles();
    double s = 0;
    for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k) {
        const double y = cs.eq.Y(k);
        if (y <= 0) continue;
        s += y * ref_s(k, cs.eq.TO);
        if (is_gas(k)) s -= phys::RGAS * y * std::log(y / n * cs.eq.P);
    }
    return s;
}

class EquilFixture : public kalp::testing::ScratchIo {
  protected:
    void SetUp() override {
        ScratchIo::SetUp();
        auto& run = store().run;
        run.PRESSURE_TOLERANCE = 0.01f;
        run.TEMPERATURE_TOLERANCE = 0.01f;
        run.RATIO_TOLERANCE = 0.0001f;
        run.CHANGE_TOLERANCE = 0.001f;
        run.REPORT_UNIT = unit::CONSOLE;
        store().input.ITMAX = 50;
    }

    // Case elements 1..n with their atomic weights (element table = case
    // elements, in order). With ions the electron is added as the last case
    // element (no table entry needed: it carries no mass).
    void elements(const std::vector<Element>& els, bool ions = false) {
        auto& th = store().thermo;
        int n = 0;
        for (const auto& el : els) {
            ++n;
            th.ELEMENT_SYMBOL(n) = Word(el.symbol);
            th.ATOMIC_WEIGHT(n) = static_cast<Real>(el.weight);
            th.CASE_ELEMENT(n) = Word(el.symbol);
            th.CASE_ELEMENT_INDEX(n) = n;
        }
        th.ELEMENT_COUNT = n;
        if (ions) {
            ++n;
            th.CASE_ELEMENT(n) = Word(" E  ");
            th.CASE_ELEMENT_INDEX(n) = n;
            store().run.ION_OPTION = true;
        }
        th.CASE_ELEMENT_COUNT = n;
    }

    // Species table: gases, then condensed.
    void species(const std::vector<ConstCp>& gases, const std::vector<ConstCp>& condensed = {}) {
        auto& th = store().thermo;
        int k = 0;
        auto put = [&](const ConstCp& s) {
            ++k;
            std::string nm = s.name;
            nm.resize(8, ' ');
            th.SPECIES_NAME1(k) = Word::from(nm.substr(0, 4));
            th.SPECIES_NAME2(k) = Word::from(nm.substr(4, 4));
            th.SPECIES_H1200(k) = static_cast<Real>(s.hf + s.cp * (1200.0 - 298.15) / 1000.0);
            th.SPECIES_S1200(k) = static_cast<Real>(s.s298 + s.cp * std::log(1200.0 / 298.15));
            Coefs c;
            c(1) = static_cast<Real>(s.cp);
            c(6) = static_cast<Real>(s.cp);
            th.SPECIES_COEF(k) = c;
            for (std::size_t e = 0; e < s.atoms.size(); ++e)
                th.SPECIES_ATOMS(k, static_cast<int>(e) + 1) = static_cast<Real>(s.atoms[e]);
            store().eq.Y(k) = static_cast<Real>(s.y0);
        };
        for (const auto& s : gases) put(s);
        th.GAS_SPECIES_COUNT = k;
        th.FIRST_CONDENSED = k + 1;
        for (const auto& s : condensed) put(s);
        th.SPECIES_COUNT = k;
    }

    // Gram-atoms per 100 g from moles of the given species of the table
    // (k, moles) pairs; BMIN over the real elements.
    void assign_b(const std::vector<double>& b) {
        auto& e = store().eq;
        for (std::size_t i = 0; i < b.size(); ++i) e.B(static_cast<int>(i) + 1) = Real(b[i]);
        const int ne = store().thermo.CASE_ELEMENT_COUNT;
        const int real = store().run.ION_OPTION ? ne - 1 : ne;
        e.BMIN = e.B(1);
        for (int i = 2; i <= real; ++i) e.BMIN = std::min(e.BMIN, e.B(i));
    }

    // Invariants of a converged point: it converged, the products hold the
    // assigned gram-atoms to a relative 1E-4, and every active species is at
    // equilibrium with the element potentials of the last step:
    //   gas:        ln(Y/YBAR) + ln P + G/RT = sum_e pi_e a(k,e)
    //   condensed:  G/RT = sum_e pi_e a(k,e)
    // A gas that re-entered the list at the trace threshold gets a Newton step
    // or two before the element potentials settle, and the convergence test
    // looks at the potentials only (a trace gas is seen 20 % off its
    // equilibrium amount): gases below a mole fraction of 1E-4 are left out.
    void expect_converged_point(double potential_tol = 2e-3) {
        const auto& e = cs.eq;
        const auto& th = cs.thermo;
        const int ne = th.CASE_ELEMENT_COUNT;
        const int c = cs.report.POINT;
        ASSERT_GE(c, 1);
        ASSERT_LE(cs.report.RESULT_ITERATIONS(c), cs.input.ITMAX) << "not converged";
        for (int el = 1; el <= ne; ++el) {
            double total = 0, scale = 0;
            for (int k = 1; k <= th.SPECIES_COUNT; ++k) {
                // Trace gases outside the active list carry an estimate only.
                bool active = false;
                for (int i = 1; i <= e.NSIN; ++i) active = active || e.LIST(i) == k;
                if (!active) continue;
                total += th.SPECIES_ATOMS(k, el) * e.Y(k);
                scale += std::fabs(th.SPECIES_ATOMS(k, el) * e.Y(k));
            }
            if (cs.run.ION_OPTION && el == ne)
                EXPECT_NEAR(total, 0.0, 1e-4 * std::max(scale, 1e-6)) << "charge";
            else
                EXPECT_NEAR(total, e.B(el), 1e-4 * e.B(el)) << "element " << el;
        }
        const double n = gas_moles();
        for (int i = 1; i <= e.NSIN; ++i) {
            const int k = e.LIST(i);
            if (e.Y(k) <= 0) continue;
            if (is_gas(k) && e.Y(k) < 1e-4 * n) continue;
            double pi = 0;
            for (int el = 1; el <= ne; ++el) pi += e.X(e.IMOLES + el) * th.SPECIES_ATOMS(k, el);
            double mu = ref_g(k, e.TO);
            if (is_gas(k)) mu += std::log(e.Y(k) / n) + std::log(e.P);
            EXPECT_NEAR(mu, pi, potential_tol)
                << th.SPECIES_NAME1(k).str() << th.SPECIES_NAME2(k).str() << " Y=" << e.Y(k)
                << " column " << c << " MODE " << static_cast<int>(e.MODE);
        }
    }

    // The report lines written so far on the console.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(console_.str());
        std::string l;
        while (std::getline(in, l)) out.push_back(l);
        return out;
    }
};

// Hydrogen-oxygen with constant heat capacities: H2, O2, H2O, H, O, OH.
inline std::vector<ConstCp> hydrogen_oxygen() {
    return {
        {"H2", {2, 0}, 0.0, 31.208, 8.6, 0.1},       {"O2", {0, 2}, 0.0, 49.029, 9.1, 0.1},
        {"H2O", {2, 1}, -57.798, 45.104, 12.5, 1.0}, {"H", {1, 0}, 52.103, 27.392, 4.968, 0.01},
        {"O", {0, 1}, 59.553, 38.468, 5.0, 0.01},    {"OH", {1, 1}, 9.318, 43.914, 8.7, 0.01},
    };
}

} // namespace kalp::test
