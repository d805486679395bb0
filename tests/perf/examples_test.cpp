// The examples against NASA CEA: each example of examples/ runs as a user runs
// it, and its report's key figures must stay within the stated tolerances of
// the same problem solved by CEA (rocketcea 1.1.18, reactants given with the
// formulas and heats of formation of the examples, which come from the
// ingredient library; tools/cea_compare.py regenerates the figures).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "perf/run_fixture.hpp"

using kalp::testing::Column;
using kalp::testing::RunResult;

namespace {

// Tolerances, per cent of the CEA value.
constexpr double FIGURE = 0.2;   // temperatures, c*, specific impulses, molecular weights
constexpr double THROAT_P = 0.3; // throat pressure
constexpr double EXIT_P = 0.5;   // exit pressure of an area ratio (printed to 0.001 psia)

struct Figure {
    const char* what;
    std::function<double(const std::vector<Column>&, const std::vector<double>&)> kalp;
    double cea;
    double tolerance;
};

using Cols = std::vector<Column>;
using Cstar = std::vector<double>;

Figure chamber_t(double v) {
    return {"chamber T", [](const Cols& c, const Cstar&) { return c.at(0).t; }, v, FIGURE};
}
Figure cstar(double v) {
    return {"c*", [](const Cols&, const Cstar& s) { return s.at(0); }, v, FIGURE};
}
Figure throat_p(double v) {
    return {"throat P", [](const Cols& c, const Cstar&) { return c.at(1).p; }, v, THROAT_P};
}
Figure throat_t(double v) {
    return {"throat T", [](const Cols& c, const Cstar&) { return c.at(1).t; }, v, FIGURE};
}
Figure throat_isp(double v) {
    return {"throat Isp", [](const Cols& c, const Cstar&) { return c.at(1).isp; }, v, FIGURE};
}
Figure column_t(std::size_t i, double v) {
    return {"exit T", [i](const Cols& c, const Cstar&) { return c.at(i).t; }, v, FIGURE};
}
Figure column_p(std::size_t i, double v) {
    return {"exit P", [i](const Cols& c, const Cstar&) { return c.at(i).p; }, v, EXIT_P};
}
Figure column_isp(std::size_t i, double v) {
    return {"exit Isp", [i](const Cols& c, const Cstar&) { return c.at(i).isp; }, v, FIGURE};
}
Figure column_mw(std::size_t i, double v) {
    return {"MW", [i](const Cols& c, const Cstar&) { return c.at(i).mw; }, v, FIGURE};
}
// The gas moles' molecular weight, 100 / moles of gas per 100 g.
Figure column_m(std::size_t i, double v) {
    return {"M", [i](const Cols& c, const Cstar&) { return 100.0 / c.at(i).ngas; }, v, FIGURE};
}
Figure column_gamma(std::size_t i, double v) {
    return {"gamma", [i](const Cols& c, const Cstar&) { return c.at(i).gamma; }, v, FIGURE};
}
Figure column_h(std::size_t i, double v) {
    return {"H", [i](const Cols& c, const Cstar&) { return c.at(i).h; }, v, FIGURE};
}

struct Example {
    const char* name;
    std::size_t columns;
    std::vector<Figure> figures;
};

void PrintTo(const Example& e, std::ostream* os) {
    *os << e.name;
}

const std::vector<Example>& examples() {
    static const std::vector<Example> all = {
        {"lox-lh2",
         4,
         {chamber_t(3483.35), cstar(7560.0), throat_p(576.318), throat_t(3291.03),
          throat_isp(154.4), column_t(2, 2035.5), column_isp(2, 381.4), column_t(3, 1659.72),
          column_isp(3, 367.0), column_m(3, 13.458), column_gamma(3, 1.2385)}},
        {"lox-rp1",
         4,
         {chamber_t(3670.15), cstar(5883.6), throat_p(577.773), throat_t(3485.86),
          throat_isp(119.8), column_t(2, 2367.43), column_isp(2, 299.6), column_t(3, 1698.17),
          column_isp(3, 282.9), column_m(3, 23.486), column_gamma(3, 1.2412)}},
        {"n2o4-mmh",
         4,
         {chamber_t(3295.52), cstar(5730.3), throat_p(287.748), throat_t(3109.08),
          throat_isp(117.3), column_t(2, 1241.72), column_p(2, 1.0093), column_isp(2, 324.1),
          column_t(3, 947.91), column_isp(3, 306.0), column_m(3, 22.112), column_gamma(3, 1.2988)}},
        {"ap-al-htpb",
         3,
         {chamber_t(3399.7), column_mw(0, 25.698), cstar(5201.4), throat_p(576.891),
          throat_t(3207.41), throat_isp(106.1), column_t(2, 2141.81), column_isp(2, 264.1)}},
        // On the alumina melting plateau: the throat at the onset of the plateau.
        {"ap-al-htpb-plateau",
         3,
         {chamber_t(2421.93), column_mw(0, 22.431), cstar(4788.3), throat_p(616.13),
          throat_t(2327.01), throat_isp(91.2), column_t(2, 1764.84), column_isp(2, 247.8)}},
        {"hydrazine",
         3,
         {chamber_t(881.12), cstar(4002.4), throat_p(161.774), throat_t(756.3), throat_isp(89.8),
          column_t(2, 346.85), column_p(2, 0.47659), column_isp(2, 222.9)}},
        {"given-temperature",
         3,
         {column_mw(0, 25.475), column_h(0, -140.98), column_mw(1, 25.451), column_h(1, -117.203),
          column_mw(2, 25.244), column_h(2, -89.2)}},
    };
    return all;
}

class Examples : public kalp::testing::WholeRun, public ::testing::WithParamInterface<Example> {};

TEST_P(Examples, StayWithinTheToleranceOfCea) {
    const Example& ex = GetParam();
    const RunResult r = run_example(ex.name);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), ex.columns);
    for (const auto& c : cols) EXPECT_LE(c.iterations, 50) << c.label;
    EXPECT_EQ(r.count("DID NOT CONVERGE"), 0);
    for (const Figure& f : ex.figures) {
        const double k = f.kalp(cols, r.cstar());
        EXPECT_NEAR(k, f.cea, std::fabs(f.cea) * f.tolerance / 100) << ex.name << ": " << f.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cea, Examples, ::testing::ValuesIn(examples()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

// The trace gases of a given-temperature point at their equilibrium amounts:
// LOX/RP-1 products at 2000 K and 1000 psia (examples/given-temperature)
// against CEA's mole fractions (rocketcea 1.1.18, output trace=1e-12). OH,
// dropped below the trace threshold on the way, was brought back by the
// equilibrium check at the threshold and left there by the next step's
// settled potentials: 7.6E-6 against CEA's 2.89E-5.
using GivenTemperatureTraces = kalp::testing::WholeRun;

TEST_F(GivenTemperatureTraces, AgreeWithCea) {
    const RunResult r = run_example("given-temperature");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    const auto moles = r.amounts();
    ASSERT_EQ(moles.size(), 3u);
    struct Trace {
        const char* name;
        double cea; // mole fraction
    } traces[] = {{"OH", 2.8862e-5}, {"H", 6.0108e-5}};
    for (const Trace& t : traces) {
        ASSERT_EQ(moles[0].count(t.name), 1u) << t.name;
        EXPECT_NEAR(moles[0].at(t.name) / cols[0].ngas, t.cea, 0.01 * t.cea) << t.name;
    }
}

} // namespace
