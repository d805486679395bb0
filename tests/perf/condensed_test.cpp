// Condensed phases in equilibrium at every kind of point: over the examples'
// aluminised propellant and a sweep of compositions, no converged chamber,
// throat or exhaust point leaves out a condensed species that would lower the
// free energy (driving force d = sum pi_e a(k,e) - G/RT > 0), and every point
// holds its gram-atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "equil/constants.hpp"
#include "equil/equil.hpp"
#include "equil/solver.hpp"
#include "perf/case_parts.hpp"
#include "perf/run_fixture.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"

using namespace kalp;
using kalp::testing::RunResult;

namespace {

class Condensed : public kalp::testing::WholeRun {
  protected:
    // The largest driving force of an absent condensed species at the last
    // solved point, from that point's element potentials.
    static double largest_absent_driving_force() {
        auto& e = cs.eq;
        const auto& th = cs.thermo;
        const auto b = basis_at(e.TO);
        double best = -1e30;
        for (int k = th.FIRST_CONDENSED; k <= th.SPECIES_COUNT; ++k) {
            if (e.Y(k) > 0) continue;
            eqs::evaluate_species(solver_of(cs), k, b, phys::RGAS * e.TO);
            double d = -e.GRT(k);
            for (int el = 1; el <= th.CASE_ELEMENT_COUNT; ++el)
                d += e.X(e.IMOLES + el) * th.SPECIES_ATOMS(k, el);
            if (d > best) best = d;
        }
        return best;
    }
    // Largest relative imbalance of the case elements over the active species.
    static double largest_imbalance() {
        const auto& e = cs.eq;
        const auto& th = cs.thermo;
        double worst = 0;
        for (int el = 1; el <= th.CASE_ELEMENT_COUNT; ++el) {
            double total = 0;
            for (int i = 1; i <= e.NGIN; ++i)
                total += th.SPECIES_ATOMS(e.LIST(i), el) * e.Y(e.LIST(i));
            for (int c = 1; c <= e.NKIN; ++c)
                total += th.SPECIES_ATOMS(e.CLIST(c), el) * e.Y(e.CLIST(c));
            worst = std::max(worst, std::fabs(total - e.B(el)) / e.B(el));
        }
        return worst;
    }
};

TEST_F(Condensed, NoAbsentPhaseCouldFormAtAnyPoint) {
    const std::string lib = "1\nLIB\n\nAP\n-70.69,1.95\nN ,1.,H ,4.,CL,1.,O ,4.,\nAL\n0.,2.70\n"
                            "AL,1.,\nHTPB\n1.2,.922\nC ,7.3165,H ,10.336,O ,.1063,\n*\n";
    // The point solved last: the chamber (NTH), the throat, or an exhaust point.
    const std::string endings[] = {"NTH\n", "", "EXP\n300.\n0\n", "EXP\n14.696\n0\n"};
    const char* mixes[] = {"68.,18.,14.", "60.,18.,22.", "61.,18.,21.", "70.,10.,20.",
                           "72.,20.,8.",  "55.,25.,20.", "80.,5.,15."};
    for (const char* mix : mixes) {
        for (const auto& ending : endings) {
            const RunResult r = run(lib + "WTS\n" + mix + "\n0\n" + ending + "XEQ\nEND\n");
            ASSERT_EQ(r.status, 0) << r.diagnostics;
            ASSERT_FALSE(r.columns().empty());
            const auto cols = r.columns();
            const auto last = cols.back();
            ASSERT_LE(last.iterations, 50) << mix << " " << last.label;
            EXPECT_LT(largest_absent_driving_force(), 1e-3) << mix << " " << last.label;
            EXPECT_LT(largest_imbalance(), 1e-4) << mix << " " << last.label;
            EXPECT_EQ(cs.perf.SET_STATUS, set_status::SETTLED) << mix << " " << last.label;
        }
    }
}

// Throat-like solutions that start next to their answer, down the isentrope
// across the onset of the alumina melting plateau (about 2327 K): each must
// bring in the solid as soon as it can form, never leaving a supercooled liquid.
TEST_F(Condensed, SolutionsNearTheirAnswerBringInTheSolid) {
    const std::string lib = "1\nLIB\n\nAP\n-70.69,1.95\nN ,1.,H ,4.,CL,1.,O ,4.,\nAL\n0.,2.70\n"
                            "AL,1.,\nHTPB\n1.2,.922\nC ,7.3165,H ,10.336,O ,.1063,\n*\n";
    const RunResult r = run(lib + "WTS\n60.,18.,22.\n0\nXEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    auto& e = cs.eq;
    int solids = 0;
    for (double psia = 640; psia >= 590; psia -= 1.5) {
        e.MODE = Mode::THROAT;
        e.P = static_cast<Real>(psia / phys::PSIA_PER_ATM);
        e.X(1) = 10.0f;
        cs.report.POINT = 1;
        EQUIL(solver_of(cs));
        ASSERT_LE(cs.report.RESULT_ITERATIONS(2), 50) << psia;
        EXPECT_LT(largest_absent_driving_force(), 1e-3) << psia << " psia, " << e.TO << " K";
        EXPECT_LT(largest_imbalance(), 1e-4) << psia;
        for (int c = 1; c <= e.NKIN; ++c)
            if (cs.thermo.SPECIES_NAME2(e.CLIST(c)) == Word("3(a)")) ++solids;
    }
    EXPECT_GT(solids, 0);
}

} // namespace
