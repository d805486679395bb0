// Detonation against the exact Chapman-Jouguet solution of an ideal gas, and
// the report lines of the iteration: the unburned and burned gas tables, the
// final conditions, the carry-over between initial temperatures and the
// no-solution message.
//
// The gas is one species of constant heat capacity (N2 with cp = 7 cal/(mol K))
// whose unburned enthalpy lies q above the products at 298.15 K: a detonation
// of an ideal gas with the same gamma and molecular weight on both sides, for
// which the Chapman-Jouguet velocity and state are known in closed form:
//     D = sqrt(A + c1**2) + sqrt(A),  A = (gamma**2 - 1) * q / 2,
//     P2/P1 = (1 + gamma * M1**2) / (gamma + 1),   M1 = D / c1,
//     RHO2/RHO1 = (gamma + 1) * M1**2 / (1 + gamma * M1**2),
//     T2/T1 = (P2/P1) / (RHO2/RHO1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../equil/fixture.hpp"
#include "perf/case_parts.hpp"
#include "perf/detonation.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"

using namespace kalp;

namespace {

constexpr double CP = 7.0;           // cal/(mol K)
constexpr double MOLWT = 28.0134;    // g/mol
constexpr double Q = 50000.0;        // cal per 100 g above the products at 298.15 K
constexpr double T1 = 298.15;        // K
constexpr double R_CAL = phys::RGAS; // cal/(mol K)
constexpr double J_PER_CAL = 4.184;  //

struct Exact {
    double d_m_s, p_ratio, t2;
};

Exact exact_cj() {
    const double gamma = CP / (CP - R_CAL);
    const double q = Q / 100 * J_PER_CAL * 1000;       // J/kg
    const double r = R_CAL * J_PER_CAL * 1000 / MOLWT; // J/(kg K)
    const double c1 = std::sqrt(gamma * r * T1);
    const double a = (gamma * gamma - 1) * q / 2;
    const double d = std::sqrt(a + c1 * c1) + std::sqrt(a);
    const double m2 = (d / c1) * (d / c1);
    const double p = (1 + gamma * m2) / (gamma + 1);
    const double rho = (gamma + 1) * m2 / (1 + gamma * m2);
    return {d, p, T1 * p / rho};
}

// The gas and the detonation's inputs, on a store of the test's own: the
// chamber pressure and one initial temperature, the unburned gas's molecular
// weight, gram-atoms and enthalpy, and the products' start temperature of a
// case. The case store stays at zero: the report lines, the burned gas page
// and the problems counted come from the parts DETON is given.
class Detonation : public test::EquilFixture {
  protected:
    void SetUp() override {
        own_store();
        EquilFixture::SetUp();
        report_on_file();
        elements({{"N", 14.0067}});
        species({{"N2", {2}, 0.0, 45.77, CP, 1.0}});
        assign_b({100 / 14.0067});
        auto& in = store().input;
        auto& pf = store().perf;
        in.CHAMBER_PRESSURE(1) = phys::PSIA_PER_ATM; // 1 atm
        pf.PRESSURE_INDEX = 1;
        in.DETONATION_COUNT = 1;
        in.DETONATION_TEMPERATURE(1) = Real(T1);
        pf.MIXTURE_MOLWT = Real(MOLWT);
        pf.TOTAL_GRAM_ATOMS = store().eq.B(1);
        store().eq.H_ASSIGNED = Real(Q);
        store().eq.TO = 3500;
    }
    void deton() {
        DETON(solver_of(store()), store().input, store().perf);
        EXPECT_EQ(cs.report.RESULT(result_row::PRESSURE, 1), 0); // the case store untouched
        EXPECT_EQ(cs.run.PROBLEM_COUNT, 0);
    }
    // Lines of FORT.3 from the first one that starts with `head`.
    std::vector<std::string> from(const std::string& head, std::size_t n) {
        const auto all = report();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(head, 0) == 0)
                return {all.begin() + long(i), all.begin() + long(std::min(all.size(), i + n))};
        return {};
    }
    int count(const std::string& needle) {
        int n = 0;
        for (const auto& l : report()) n += l.find(needle) != std::string::npos;
        return n;
    }
};

} // namespace

TEST_F(Detonation, IdealGasMatchesTheExactChapmanJouguetSolution) {
    deton();
    const Exact x = exact_cj();
    const auto& pf = store().perf;
    EXPECT_NEAR(pf.DET_VELOCITY * 0.3048, x.d_m_s, 0.005 * x.d_m_s);
    EXPECT_NEAR(store().report.RESULT(1, 1) / phys::PSIA_PER_ATM, x.p_ratio, 0.015 * x.p_ratio);
    EXPECT_NEAR(store().eq.TO, x.t2, 0.015 * x.t2);
    // The burned gas exponent is that of the ideal gas: the central difference
    // of ln P over ln RHO along its isentrope (RHO ~ P**(1/gamma)) is exact.
    const double gamma = CP / (CP - R_CAL);
    EXPECT_NEAR(pf.DET_GAMMA, gamma, 1e-3);
    EXPECT_EQ(store().report.POINT, 0);
    EXPECT_EQ(store().eq.MODE, Mode::EXHAUST); // every iteration ends with the expansion
}

TEST_F(Detonation, ReportTablesAndFinalConditions) {
    deton();
    const auto& pf = store().perf;
    const int k = store().perf.DET_ITERATIONS;
    EXPECT_GE(k, 2); // P starts at 0: the first iteration cannot converge
    EXPECT_LE(k, 10);
    const std::vector<std::string> want_head = {
        "     COMPUTER RUN DATE   7/ 5/2006",
        "",
        "                              UNBURNED GAS PARAMETERS",
        "",
        "    PRESSURE (PSI)  TEMP (K)    MOLWT   DENSITY (G/CC)    ENTHALPY (CAL/100G)",
        "         14.696      298.150    28.013    0.114503E-02        50000.000",
        "",
        "                              BURNED GAS PARAMETERS",
        "",
        "    PRESSURE (PSI)  TEMP (K)    MOLWT   DENSITY (G/CC)    ENTHALPY (CAL/100G)",
    };
    EXPECT_EQ(from("     COMPUTER RUN DATE", want_head.size()), want_head);
    // One row per iteration, then the final conditions.
    const auto rows = from("    PRESSURE (PSI)  TEMP (K)", 100);
    ASSERT_GE(rows.size(), std::size_t(k) + 16);
    std::vector<std::string> tail(rows.begin() + 6 + k, rows.begin() + 6 + k + 10);
    char ud[128];
    std::snprintf(ud, sizeof ud,
                  "   UD =%8.1f FEET/SEC (%7.4f METERS/MSEC)   GAMMA =%7.3f%4d  ITERATIONS",
                  double(pf.DET_VELOCITY), double(pf.DET_VELOCITY) * 2.54 * 12 / 100000,
                  double(pf.DET_GAMMA), k);
    char p[64], t[64], m[64];
    std::snprintf(p, sizeof p, "        PRESSURE (PSI)     %10.1f",
                  double(store().report.RESULT(1, 1)));
    std::snprintf(t, sizeof t, "        TEMPERATURE (K)      %8.1f", double(store().eq.TO));
    std::snprintf(m, sizeof m, "        MOLECULAR WT          %8.2f", double(pf.BURNED_MOLWT));
    const std::vector<std::string> want_tail = {
        "",
        "                            FINAL DETONATION CONDITIONS",
        p,
        t,
        m,
        "",
        ud,
        "",
        "  BURNED GAS COMPOSITION",
        "",
    };
    EXPECT_EQ(tail, want_tail);
    EXPECT_NEAR(pf.BURNED_MOLWT, MOLWT, 1e-3);
    // The burned gas page: column 1 of the block DETON was given, with the
    // species of its table (no heading, no quantity rows).
    const double n2 = store().report.RESULT_SPECIES(1, 1);
    EXPECT_NEAR(n2, 100 / MOLWT, 1e-4);
    char amount[64];
    std::snprintf(amount, sizeof amount, " N2            %14.6f", n2);
    const std::vector<std::string> want_page = {
        " MOLES/100 GRAM",
        " ",
        amount,
        " ",
        " GAS MOLE FRACS",
        " ",
        " N2                  1.000000",
    };
    const auto page = from(" MOLES/100 GRAM", want_page.size());
    EXPECT_EQ(page, want_page);
}

TEST_F(Detonation, ASecondInitialTemperatureStartsFromTheFirstOnesValues) {
    auto& in = store().input;
    in.DETONATION_COUNT = 2;
    in.DETONATION_TEMPERATURE(2) = Real(T1);
    deton();
    const int k = store().perf.DET_ITERATIONS;
    // Same gas, same start: the second converges in its first iteration, writes
    // no iteration row, and its final conditions carry the first one's count.
    EXPECT_EQ(count("FINAL DETONATION CONDITIONS"), 2);
    EXPECT_EQ(count("UNBURNED GAS PARAMETERS"), 2);
    char tail[32];
    std::snprintf(tail, sizeof tail, "%4d  ITERATIONS", k);
    EXPECT_EQ(count(tail), 2);
    const auto second = from("                            FINAL", 1000);
    const auto rest = std::vector<std::string>(second.begin() + 1, second.end());
    std::size_t at = 0;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (rest[i] == "                              BURNED GAS PARAMETERS") at = i;
    ASSERT_GT(at, 0u);
    EXPECT_EQ(rest[at + 2].rfind("    PRESSURE (PSI)", 0), 0u);
    EXPECT_EQ(rest[at + 3], "");
    EXPECT_EQ(rest[at + 4], "                            FINAL DETONATION CONDITIONS");
}

TEST_F(Detonation, AnUnburnedGasHotterThanItsProductsHasNoSolution) {
    auto& in = store().input;
    in.DETONATION_COUNT = 2;
    in.DETONATION_TEMPERATURE(1) = 6000; // against the 3500 K start of the products
    in.DETONATION_TEMPERATURE(2) = Real(T1);
    deton();
    EXPECT_EQ(count("THERE IS NO SOLUTION TO THIS DETONATION PROBLEM."), 1);
    EXPECT_EQ(count("FINAL DETONATION CONDITIONS"), 1); // the second one is solved
    const auto first = from("          THERE IS NO SOLUTION", 4);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[1], "     COMPUTER RUN DATE   7/ 5/2006"); // straight to the next
    EXPECT_EQ(store().report.POINT, 0);
    // The formulation's tape record marks it as not converged.
    EXPECT_EQ(store().perf.SET_STATUS, set_status::POINT_NOT_CONVERGED);
    EXPECT_EQ(store().run.PROBLEM_COUNT, 1);
}

// A detonation that has not settled after its ten iterations (here from a
// start molecular weight of 2.5, far from the gas's 28), or whose last
// iteration holds a solution beyond the iteration limit, says so: a line that
// counts as a problem, and the conditions of the last iteration under a
// heading that says they did not settle; its tape status marks it as not
// converged. One that settles keeps its final conditions and status 0.
TEST_F(Detonation, NotSettledSaysSo) {
    struct Case {
        const char* name;
        Real total_gram_atoms;
        int itmax;
        const char* line; // empty: settled
    } cases[] = {
        {"settled", Real(100 / MOLWT * 2), 50, ""},
        {"ten iterations", 100, 50, "          THE DETONATION DID NOT SETTLE IN 10 ITERATIONS."},
        {"solution beyond the limit", Real(100 / MOLWT * 2), 1,
         "          THE DETONATION DID NOT SETTLE: A SOLUTION OF ITS LAST ITERATION WENT BEYOND    "
         " 1 "
         "ITERATIONS."},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        store().perf.TOTAL_GRAM_ATOMS = c.total_gram_atoms;
        store().input.ITMAX = c.itmax;
        deton();
        const bool settled = *c.line == '\0';
        EXPECT_EQ(count("FINAL DETONATION CONDITIONS"), settled ? 1 : 0) << c.name;
        EXPECT_EQ(count("LAST DETONATION CONDITIONS (NOT SETTLED)"), settled ? 0 : 1) << c.name;
        EXPECT_EQ(store().perf.SET_STATUS,
                  settled ? set_status::SETTLED : set_status::POINT_NOT_CONVERGED)
            << c.name;
        EXPECT_EQ(store().run.PROBLEM_COUNT, settled ? 0 : 1) << c.name;
        if (settled) continue;
        const auto at = from(c.line, 4);
        ASSERT_EQ(at.size(), 4u) << c.name;
        EXPECT_EQ(at[2], "                     LAST DETONATION CONDITIONS (NOT SETTLED)") << c.name;
        EXPECT_EQ(at[3].rfind("        PRESSURE (PSI)     ", 0), 0u) << c.name;
        EXPECT_NE(console_.str().find(std::string(c.line).substr(1)), std::string::npos) << c.name;
    }
}
