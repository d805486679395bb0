// The survey's equilibrium of ideal gases and pure condensed phases, and the
// survey itself, on NASA's hydrogen-oxygen species (water ice and liquid
// water included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pyrcal/equilibrium.hpp"
#include "pyrcal/model.hpp"
#include "pyrcal/nasa.hpp"
#include "pyrcal/survey.hpp"

using namespace kalp::pyrcal;

namespace {

const std::filesystem::path SRC = KALP_SOURCE_DIR;

struct HydrogenOxygen {
    NasaDatabase db = read_thermo_inp(SRC / "tests/thermo/fixtures/ho_thermo.inp");
    std::vector<std::string> gases, condensed; // names, in the system's order

    // Columns H, O; condensed phases inside their NASA range.
    EqSystem at(double t) {
        EqSystem s;
        s.columns = 2;
        gases.clear();
        condensed.clear();
        for (const auto& sp : db.products) {
            std::vector<double> a(2, 0.0);
            for (const auto& [e, n] : sp.formula) a[e == "H" ? 0 : 1] += n;
            if (sp.gas()) {
                const Props p = SpeciesModel(sp).at(t);
                s.gases.push_back({a, (p.h * 1000 - t * p.s) / (RGAS * t)});
                gases.push_back(sp.name);
            } else if (t >= sp.tmin() && t <= sp.tmax()) {
                const Props p = nasa_props(sp, t);
                s.condensed.push_back({a, (p.h * 1000 - t * p.s) / (RGAS * t)});
                condensed.push_back(sp.name);
            }
        }
        return s;
    }
    double gas(const EqState& st, const std::string& name) const {
        return st.gas_x[static_cast<std::size_t>(std::find(gases.begin(), gases.end(), name) -
                                                 gases.begin())];
    }
    double cond(const EqState& st, const std::string& name) const {
        return st.cond_n[static_cast<std::size_t>(
            std::find(condensed.begin(), condensed.end(), name) - condensed.begin())];
    }
};

} // namespace

// NASA CEA, deck h2o2_tp of tests/equil/cea/cea_reference.py: H2/O2 at O/F 6,
// 3000 K, 68 atm.
TEST(PyrcalEquilibrium, MatchesCeaOnHydrogenOxygen) {
    HydrogenOxygen ho;
    const EqSystem s = ho.at(3000);
    const EqState r = equilibrium(s, {100.0 / 7 / 1.00794, 600.0 / 7 / 15.9994}, 68);
    ASSERT_TRUE(r.ok);
    const std::vector<std::pair<std::string, double>> cea = {{"H2O", 7.3716e-1}, {"H2", 2.4270e-1},
                                                             {"OH", 1.0257e-2},  {"H", 9.3863e-3},
                                                             {"O2", 2.6809e-4},  {"O", 2.2320e-4}};
    for (const auto& [name, x] : cea) EXPECT_NEAR(ho.gas(r, name), x, 2e-4 * x) << name;
}

// What the survey rests on: no formulation of the elements gives a gas more
// of the products than the formulation of its own atoms.
TEST(PyrcalEquilibrium, OwnAtomsGiveTheLargestFraction) {
    HydrogenOxygen ho;
    for (const auto& [t, atm, name, h, o] :
         std::vector<std::tuple<double, double, std::string, double, double>>{
             {3500, 1, "OH", 1, 1}, {2500, 10, "HO2", 1, 2}, {1500, 300, "H2O2", 2, 2}}) {
        const EqSystem s = ho.at(t);
        const EqState own = equilibrium(s, {h, o}, atm);
        ASSERT_TRUE(own.ok) << name;
        double best = 0;
        for (double r = 0.05; r < 20; r *= 1.1) {
            const EqState st = equilibrium(s, {r, 1}, atm);
            ASSERT_TRUE(st.ok) << name << " " << r;
            best = std::max(best, ho.gas(st, name));
        }
        EXPECT_LE(best, ho.gas(own, name) * (1 + 1e-6)) << name;
        EXPECT_GT(best, 0.97 * ho.gas(own, name)) << name; // the grid passes near h/o
    }
}

// Where a condensed phase is stable at its own atoms it holds all of them;
// where it is not, the gas does.
TEST(PyrcalEquilibrium, CondensedPhaseHoldsItsOwnAtomsWhereStable) {
    HydrogenOxygen ho;
    const EqState liquid = equilibrium(ho.at(450), {2, 1}, 5000 / 14.696);
    ASSERT_TRUE(liquid.ok);
    EXPECT_NEAR(ho.cond(liquid, "H2O(L)"), 1.0, 1e-5);
    // The gas vanishes: its partial pressures are the vapour's, far below P.
    EXPECT_LT(ho.gas(liquid, "H2O"), 0.2);
    const EqState vapour = equilibrium(ho.at(450), {2, 1}, 0.01 / 14.696);
    ASSERT_TRUE(vapour.ok);
    EXPECT_LT(ho.cond(vapour, "H2O(L)"), 1e-6);
    EXPECT_NEAR(ho.gas(vapour, "H2O"), 1.0, 1e-6);
    const EqState ice = equilibrium(ho.at(250), {2, 1}, 1);
    ASSERT_TRUE(ice.ok);
    EXPECT_NEAR(ho.cond(ice, "H2O(cr)"), 1.0, 1e-5);
}

TEST(PyrcalSurvey, FindsWhatEachSpeciesCanBecome) {
    HydrogenOxygen ho;
    Rules rules;
    rules.elements = {"H", "O"};
    const SurveyRun run = run_survey(ho.db, rules, default_grid(), 2);
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(run.formulations, 3); // those of H and O alone: LOX-LH2 at three ratios
    auto find = [&](const std::string& n) {
        for (const auto& f : run.findings)
            if (f.name == n) return f;
        ADD_FAILURE() << n;
        return SurveyFinding{};
    };
    const SurveyFinding h2o2 = find("H2O2"), ice = find("H2O(cr)"), liq = find("H2O(L)");
    EXPECT_EQ(h2o2.kind, "gas");
    EXPECT_EQ(h2o2.formula, "H 2 O 2");
    EXPECT_GT(h2o2.largest, 1e-6);
    EXPECT_LT(h2o2.typical, h2o2.largest);
    EXPECT_EQ(liq.kind, "condensed");
    // All of 100 g as the phase: 100 / 18.01528 mol.
    EXPECT_NEAR(liq.largest, 100 / 18.01528, 1e-3);
    EXPECT_NEAR(ice.largest, 100 / 18.01528, 1e-3);
    EXPECT_NEAR(find("H2O").largest, 1.0, 1e-6);
}
