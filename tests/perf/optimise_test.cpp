// The stepping search of the optimisation, driven with a known objective in
// place of the formulation's solutions: the order of the trials, the reversal,
// the hand-on of the best objective between relations, the finish and its
// end record, and the guards against searches that would never end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "io/io.hpp"
#include "perf/optimise.hpp"
#include "state/case_state.hpp"
#include "store/tape_file.hpp"
#include "support/scratch_io.hpp"

using namespace kalp;
namespace fs = std::filesystem;

namespace {

class Optimise : public kalp::testing::ScratchIo {
  protected:
    void SetUp() override {
        ScratchIo::SetUp();
        cs.run.REPORT_UNIT = unit::REPORT_FILE;
        cs.input.SELECTED_COUNT = 2;
        cs.input.PROPORTION(2, 1) = 25; // an ingredient outside the relations keeps its value
    }

    // Relation v: coefficients of the first ingredients, start, step, limits.
    void relation(int v, std::vector<Real> coef, Real start, Real step, Real lower, Real upper) {
        auto& in = cs.input;
        in.OPT_VARIABLE_COUNT = v;
        for (std::size_t i = 0; i < coef.size(); ++i)
            in.OPT_COEFFICIENT(v, static_cast<int>(i) + 1) = coef[i];
        in.OPT_START(v) = start;
        in.OPT_STEP(v) = step;
        in.OPT_LOWER(v) = lower;
        in.OPT_UPPER(v) = upper;
    }

    // Runs the whole search as the case driver does, with `objective` of the
    // trial proportions as the specific impulse of the last solution. Returns
    // the proportions of every trial run.
    std::vector<std::vector<Real>>
    search(const std::function<Real(const std::vector<Real>&)>& objective) {
        const int n = cs.input.OPT_VARIABLE_COUNT;
        std::vector<std::vector<Real>> trials;
        bool trial = OPT_BEGIN(cs.input, cs.perf, cs.eq, cs.run);
        while (trial) {
            std::vector<Real> p;
            for (int i = 1; i <= n; ++i) p.push_back(cs.input.PROPORTION(i, 1));
            trials.push_back(p);
            cs.eq.ISP = objective(p);
            trial = OPT_JUDGE(cs.input, cs.perf, cs.eq, cs.report, cs.run);
        }
        return trials;
    }
};

using Trials = std::vector<std::vector<Real>>;

} // namespace

TEST_F(Optimise, OneVariableWithItsPeakBelowTheStart) {
    relation(1, {1}, 70, 5, 50, 90);
    const Trials t = search([](const auto& p) { return 100 - std::abs(p[0] - 60); });
    EXPECT_EQ(t, (Trials{{70}, {65}, {60}, {55}}));
    EXPECT_EQ(cs.input.PROPORTION(1, 1), 55); // the best is not restored
    EXPECT_EQ(cs.input.PROPORTION(2, 1), 25);
    EXPECT_EQ(cs.perf.OPT_OBJECTIVE, 100); // the best objective, handed on
}

TEST_F(Optimise, OneVariableFallingBelowTheStartReversesOneStepAboveIt) {
    relation(1, {1}, 70, 5, 50, 90);
    const Trials t = search([](const auto& p) { return p[0]; });
    EXPECT_EQ(t, (Trials{{70}, {65}, {75}, {80}, {85}, {90}}));
}

TEST_F(Optimise, EveryStepOfTheOuterVariableStartsAFullSearchOfTheInner) {
    // p1 + p2 = V1 (100, step 10, 80..120) and p2 = V2 (30, step 5, 10..50);
    // the best mixture is p1 = 70, p2 = 20.
    relation(1, {1, 1}, 100, 10, 80, 120);
    relation(2, {0, 1}, 30, 5, 10, 50);
    const Trials t = search(
        [](const auto& p) { return 1000 - (p[0] - 70) * (p[0] - 70) - (p[1] - 20) * (p[1] - 20); });
    // Worked by hand. V1 = 100: V2 30, 25, then 20 falls and V2 is done with
    // its best handed to V1. V1 = 90 from V2 = 20: 15 falls, so V2 reverses to
    // 25, which falls too. V1 = 80 from V2 = 25: down to 10, which falls; the
    // objective handed to V1 falls below its best and the search ends.
    const Trials want = {
        {70, 30}, {75, 25}, {80, 20},           // V1 = 100
        {70, 20}, {75, 15}, {65, 25},           // V1 = 90
        {55, 25}, {60, 20}, {65, 15}, {70, 10}, // V1 = 80
    };
    EXPECT_EQ(t, want);
}

TEST_F(Optimise, AFixedTotalIsNeverVariedAndEndsTheSearchWhenReached) {
    relation(1, {1, 1}, 100, 0, 0, 0); // p1 + p2 = 100
    relation(2, {1, 0}, 70, 5, 50, 90);
    const Trials t = search([](const auto& p) { return 100 - std::abs(p[0] - 60); });
    EXPECT_EQ(t, (Trials{{70, 30}, {65, 35}, {60, 40}, {55, 45}}));
}

TEST_F(Optimise, ANonPositiveProportionFinishesAtOnceWithTheEndRecord) {
    auto& in = cs.input;
    relation(1, {1}, 10, 5, -50, 90);
    in.TAB_COUNT = 1;
    in.TAB_ROW(1) = 2;
    in.TAB_COLUMN(1) = 1;
    cs.tape.TAB_VALUE(1) = 250;
    cs.perf.PROPELLANT_DENSITY = 1.5f;
    const Trials t = search([](const auto& p) { return 100 - p[0]; }); // rises as p falls
    EXPECT_EQ(t, (Trials{{10}, {5}}));                                 // then 0: finished
    EXPECT_EQ(cs.perf.SET_STATUS, set_status::SETTLED);
    tape::rewind();
    const tape::Record end = tape::read("TEST");
    EXPECT_EQ(end.integer(1), 1234);
    EXPECT_EQ(end.real(2), 5.0f); // the proportions as they stand
    EXPECT_EQ(end.real(3), 25.0f);
    EXPECT_EQ(end.real(4), 1.5f);
    EXPECT_EQ(end.real(5), 250.0f);
}

TEST_F(Optimise, TheSopEntryIsTheObjectiveAndOneOutsideTheTableCountsZero) {
    auto& in = cs.input;
    relation(1, {1}, 70, 5, 50, 90);
    in.SOP_OPTION = true;
    in.SOP_ROW = 20;
    in.SOP_COLUMN = 1;
    // The entry follows the proportion; the specific impulse would not.
    Trials t = search([](const auto& p) {
        cs.report.RESULT(20, 1) = 100 - std::abs(p[0] - 60);
        return 0.0f;
    });
    EXPECT_EQ(t, (Trials{{70}, {65}, {60}, {55}}));

    in.SOP_ROW = 21;
    t = search([](const auto& p) { return p[0]; });
    EXPECT_EQ(t, (Trials{{70}, {65}, {60}, {55}, {50}})); // 0 every time: never falls
    const auto lines = report();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " SPECIAL OPTIMIZATION ENTRY ROW   21 COLUMN    1 IS NOT IN THE RESULTS "
                        "TABLE (ROWS 1 TO 20 AND COLUMNS 1 TO 6). ITS VALUE IS TAKEN AS 0.");
}

TEST_F(Optimise, AZeroStepInTheInnermostRelationIsRefused) {
    relation(1, {1, 1}, 100, 10, 80, 120);
    EXPECT_TRUE(OPT_CHECK(cs.input, cs.run));
    relation(2, {1, 0}, 70, 0, 50, 90);
    EXPECT_FALSE(OPT_CHECK(cs.input, cs.run));
    const auto lines = report();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0OPTIMIZATION RELATION 2 IS THE INNERMOST AND HAS A ZERO STEP.");
    EXPECT_EQ(lines[1], " ITS SEARCH WOULD REPEAT ONE TRIAL WITHOUT END. THE CASE IS NOT RUN.");
}

TEST_F(Optimise, ASearchThatCannotMoveIsStoppedAtTheTrialLimit) {
    // A step far below the resolution of a single-precision 70 leaves the value
    // where it is, and an objective that never falls keeps the search going.
    relation(1, {1}, 70, 1e-9f, 50, 90);
    const Trials t = search([](const auto&) { return 1.0f; });
    EXPECT_EQ(t.size(), 19999u);
    const auto lines = report();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0OPTIMIZATION STOPPED AFTER 19999 TRIALS. THE LAST TRIAL STANDS.");
}
