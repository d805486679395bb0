// The examples against NASA CEA: each example of examples/ runs as a user runs
// it, and its report's key figures must stay within the stated tolerances of
// the same problem solved by CEA (rocketcea 1.1.18, reactants given with the
// formulas and heats of formation of the examples; tools/cea_compare.py
// regenerates the figures).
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
         {chamber_t(3676.93), cstar(5889.4), throat_p(577.788), throat_t(3492.61),
          throat_isp(119.9), column_t(2, 2380.23), column_isp(2, 300.0), column_t(3, 1699.97),
          column_isp(3, 283.2), column_m(3, 23.483), column_gamma(3, 1.242)}},
        {"n2o4-mmh",
         4,
         {chamber_t(3292.3), cstar(5726.2), throat_p(287.733), throat_t(3105.72), throat_isp(117.2),
          column_t(2, 1238.09), column_p(2, 1.008), column_isp(2, 323.8), column_t(3, 947.03),
          column_isp(3, 305.9), column_m(3, 22.120), column_gamma(3, 1.299)}},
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
         {chamber_t(883.51), cstar(4007.7), throat_p(161.729), throat_t(758.07), throat_isp(89.9),
          column_t(2, 346.96), column_p(2, 0.4759), column_isp(2, 223.1)}},
        {"given-temperature",
         3,
         {column_mw(0, 25.510), column_h(0, -141.037), column_mw(1, 25.487), column_h(1, -117.285),
          column_mw(2, 25.279), column_h(2, -89.304)}},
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

} // namespace
