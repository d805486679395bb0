// Results table: the page as written, line by line, for a block filled by hand;
// the page of number densities of a whole run against P/(kT).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "perf/run_fixture.hpp"
#include "perf/scratch_run.hpp"
#include "report/output.hpp"
#include "state/physics.hpp"

using namespace kalp;

namespace {

class Output : public kalp::testing::ScratchRun {
  protected:
    void SetUp() override {
        own_store(); // the case store stays at zero
        ScratchRun::SetUp();
        auto& th = store().thermo;
        th.CASE_ELEMENT_COUNT = 3;
        const char* names[][2] = {
            {"H2O ", "    "}, {"H2  ", "    "}, {"OH  ", "    "}, {"AL2O", "3(L)"}};
        for (int k = 1; k <= 4; ++k) {
            th.SPECIES_NAME1(k) = names[k - 1][0];
            th.SPECIES_NAME2(k) = names[k - 1][1];
        }
        th.SPECIES_COUNT = 4;
        th.GAS_SPECIES_COUNT = 3;
        th.FIRST_CONDENSED = 4;
    }
    // Column p with distinct values in every row, so a misplaced value shows.
    void column(int p, Word l1, Word l2) {
        auto& rp = store().report;
        rp.RESULT_LABEL1(p) = l1;
        rp.RESULT_LABEL2(p) = l2;
        for (int i = 1; i <= 11; ++i) rp.RESULT(i, p) = static_cast<Real>(100 * p + i) + 0.25f;
        rp.RESULT_ITERATIONS(p) = 10 + p;
        rp.RESULT_SPECIES(1, p) = 1.5f * static_cast<Real>(p);  // printed
        rp.RESULT_SPECIES(2, p) = 0.00001f;                     // below the threshold everywhere
        rp.RESULT_SPECIES(3, p) = p == 2 ? 0.00005f : 0.00001f; // reaches it in column 2 only
        rp.RESULT_SPECIES(4, p) = 0.125f;
        for (int k = 1; k <= 3; ++k)
            rp.RESULT_MOLE_FRACTION(k, p) = 0.01f * static_cast<Real>(k + p);
        rp.POINT = p;
    }
    void output() {
        auto& st = store();
        OUTPUT(st.run, st.thermo, st.input, st.perf, st.report);
    }
    // The page without its elapsed-seconds line, which is checked apart.
    std::vector<std::string> page() {
        auto lines = report();
        EXPECT_FALSE(lines.empty());
        if (lines.empty()) return lines;
        EXPECT_EQ(lines.back().substr(0, 60), std::string(50, ' ') + "SECONDS = ");
        EXPECT_EQ(lines.back().size(), 70u);
        lines.pop_back();
        return lines;
    }
};

TEST_F(Output, ThreeColumnsOfQuantitiesSpeciesAndMoleFractions) {
    column(1, " CHA", "MBER");
    column(2, "THR(", "SHF)");
    column(3, "EXH(", "SHF)");
    output();
    EXPECT_EQ(store().report.POINT, 0);
    const std::vector<std::string> want = {
        "                       CHAMBER    THR(SHF)    EXH(SHF)    ",
        " PRESSURE(PSIA)       101.250       201.250       301.250",
        " ISP                  102.250       202.250       302.250",
        " TEMPERATURE(K)       103.250       203.250       303.250",
        " MOLECULAR WGT        104.250       204.250       304.250",
        " MOLES GAS/100G       105.250       205.250       305.250",
        " GAMMA                106.250       206.250       306.250",
        " ENTROPY ( \"  )       107.250       207.250       307.250",
        " ENTH KCAL/100G       108.250       208.250       308.250",
        " GAS  MOL WT          109.250       209.250       309.250",
        " RHO PROD(#/F3)       110.250       210.250       310.250",
        " cp-g  c/100g-K       111.250       211.250       311.250",
        " ITERATIONS                11            12            13",
        " ",
        " MOLES/100 GRAM",
        " ",
        " H2O                 1.500000      3.000000      4.500000",
        " OH                  0.000010      0.000050      0.000010",
        " AL2O3(L)            0.125000      0.125000      0.125000",
        " ",
        " GAS MOLE FRACS",
        " ",
        " H2O                 0.020000      0.030000      0.040000",
        " OH                  0.040000      0.050000      0.060000",
    };
    EXPECT_EQ(page(), want);
}

TEST_F(Output, NumberDensitiesHaveTheirHeadingAndNoMoleFractions) {
    column(1, " CHA", "MBER");
    store().run.NUMBER_DENSITY_OPTION = true;
    store().report.RESULT_SPECIES(1, 1) = 2.5e18f;
    column(2, "EXH(", "SHF)");
    store().report.RESULT_SPECIES(1, 2) = 9.54544e19f;
    output();
    auto lines = page();
    // Heading, 12 rows, empty line, species heading, empty line, H2O, OH, AL2O3(L).
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[14], " PARTICLES/CC  ");
    // In the columns of the quantity rows: 16-29 and 30-43.
    EXPECT_EQ(lines[16], " H2O              2.50000E+18   9.54544E+19");
    EXPECT_EQ(lines[17], " OH               1.00000E-05   5.00000E-05");
    EXPECT_EQ(lines[18], " AL2O3(L)         1.25000E-01   1.25000E-01");
}

// A case that runs the detonation prints its table without the heading and
// the quantity rows; with product temperatures given as well the case runs
// them and not the detonation, and their pages keep their rows.
TEST_F(Output, DetonationTableStartsWithTheSpeciesHeading) {
    for (const bool temperatures : {false, true}) {
        TearDown();
        SetUp();
        column(1, " CHA", "MBER");
        store().input.DETONATION_COUNT = 1;
        store().input.TEMPERATURE_OPTION = temperatures;
        store().perf.DET_ITERATIONS = 4;
        output();
        auto lines = page();
        ASSERT_GE(lines.size(), 3u);
        if (temperatures) {
            EXPECT_EQ(lines[0], "                       CHAMBER    ");
            EXPECT_EQ(lines[1], " PRESSURE(PSIA)       101.250");
        } else {
            EXPECT_EQ(lines[0], " MOLES/100 GRAM");
            EXPECT_EQ(lines[2], " H2O                 1.500000");
        }
    }
}

TEST_F(Output, NoOutputWritesNothingAndEmptiesTheBlock) {
    column(1, " CHA", "MBER");
    store().run.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
    output();
    EXPECT_EQ(store().report.POINT, 0);
    EXPECT_TRUE(report().empty());
}

// The page test counts every species, printed or not: 10 elements start the
// count at 16, the heading and rows add 1 + 21, and the third species (a
// skipped one) finds 40 and starts a new page before it.
TEST_F(Output, PageTestCountsUnprintedSpecies) {
    auto& th = store().thermo;
    th.CASE_ELEMENT_COUNT = 10;
    th.SPECIES_COUNT = 4;
    column(1, " CHA", "MBER");
    store().report.RESULT_SPECIES(2, 1) = 1.0f; // printed: lines 38 -> 39 -> 40 after H2
    output();
    auto lines = page();
    // heading + 12 rows + empty + species heading + empty = 16 lines, then H2O, H2.
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[16].substr(0, 9), " H2O     ");
    EXPECT_EQ(lines[17].substr(0, 9), " H2      ");
    EXPECT_EQ(lines[18], "1");
    EXPECT_EQ(lines[19].substr(0, 9), " AL2O3(L)");
}

} // namespace

namespace {

using kalp::testing::RunResult;

// The species lines of the first section headed `heading` (across a new
// page): name and the value of each column, as printed.
std::map<std::string, std::vector<double>> section(const RunResult& r, const std::string& heading) {
    std::map<std::string, std::vector<double>> out;
    const int at = r.find(heading);
    EXPECT_GE(at, 0) << heading;
    if (at < 0) return out;
    for (auto i = static_cast<std::size_t>(at) + 2; i < r.report.size(); ++i) {
        const std::string& l = r.report[i];
        if (l == "1") continue; // a new page
        if (l.size() < 29 || l[1] == ' ') break;
        std::string name = l.substr(1, 8);
        name.erase(name.find_last_not_of(' ') + 1);
        for (std::size_t p = 15; p + 14 <= l.size(); p += 14)
            out[name].push_back(std::atof(l.substr(p, 14).c_str()));
    }
    return out;
}

class NumberDensityPage : public kalp::testing::WholeRun {};

// The lox-lh2 chamber (1000 psia) in particles per cc: the gas holds
// P/(kT) in all, each species its mole fraction of that.
TEST_F(NumberDensityPage, LoxLh2ChamberHoldsPOverKtInItsMoleFractions) {
    const std::string input = slurp(source() / "examples" / "lox-lh2" / "INPUT.DAT");
    const RunResult moles = run(input);
    ASSERT_EQ(moles.status, 0) << moles.diagnostics;
    const auto at = input.find("XEQ\n");
    ASSERT_NE(at, std::string::npos);
    const RunResult pcc = run(std::string(input).insert(at, "PCC\n"));
    ASSERT_EQ(pcc.status, 0) << pcc.diagnostics;

    const double t = moles.columns().at(0).t;
    ASSERT_EQ(pcc.columns().at(0).t, t);
    const double pascal = 1000.0 / phys::PSIA_PER_ATM * 101325.0;
    const double boltzmann = 1.380649e-23;                 // J/K
    const double per_cc = pascal / (boltzmann * t) * 1e-6; // 1.434E20
    EXPECT_NEAR(per_cc, 1.434e20, 0.001e20);

    const auto fractions = section(moles, " GAS MOLE FRACS");
    const auto density = section(pcc, " PARTICLES/CC  ");
    ASSERT_GE(fractions.size(), 5u);
    double gas = 0;
    for (const auto& [name, x] : fractions) {
        ASSERT_EQ(density.count(name), 1u) << name;
        const double n = density.at(name).at(0);
        gas += n;
        if (x.at(0) >= 0.01) {
            EXPECT_NEAR(n, per_cc * x[0], per_cc * x[0] * 1e-3) << name;
        }
    }
    EXPECT_NEAR(gas, per_cc, per_cc * 1e-4);
    // Every species present reaches the print threshold, those left off the
    // page of moles per 100 g too.
    EXPECT_GT(density.size(), fractions.size());
    EXPECT_EQ(pcc.count("*"), 0);
}

} // namespace
