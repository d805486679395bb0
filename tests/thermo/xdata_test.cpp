// Species selection against small hand-made data files: the loaded table, the
// first estimates, the composition and charge rows, the MOD entries, both
// overflow stages and the exact lines of the species lists in FORT.3.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "support/scratch_io.hpp"
#include "thermo/datafile.hpp"
#include "thermo/xdata.hpp"

using namespace kalp;
namespace fs = std::filesystem;

namespace {

constexpr Real NOT_GIVEN = -1.0E10f;

// One species entry of a fixture data file.
struct Sp {
    std::string name;
    std::vector<std::pair<std::string, double>> pairs; // symbol field text, atoms
    int phase = 0;
    int charge = 0;
    double h = 0;
    double s = 0;
    int elements = -1; // -1: the number of pairs given
};

std::string fixed(double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
    return buf;
}
std::string integer(int v, int w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*d", w, v);
    return buf;
}
std::string padded(std::string s, std::size_t w) {
    s.resize(w, ' ');
    return s;
}

// Coefficients that tell the species apart: c_i = i + h/1000.
double coef(const Sp& sp, int i) {
    return i + sp.h / 1000.0;
}

// The five records of a species entry, column for column.
std::string entry_records(const Sp& sp) {
    std::string r1 = " ";
    for (std::size_t j = 0; j < 4; ++j) {
        bool used = j < sp.pairs.size();
        r1 += padded(used ? sp.pairs[j].first : "", 4);
        r1 += fixed(used ? sp.pairs[j].second : 0.0, 15, 8);
    }
    int elements = sp.elements >= 0 ? sp.elements : static_cast<int>(sp.pairs.size());
    std::string r2 = integer(sp.charge, 12) + integer(sp.phase, 12) + integer(elements, 12) +
                     fixed(sp.h, 15, 8) + fixed(sp.s, 14, 8) + padded(sp.name, 8);
    std::string r3, r4 = integer(7, 12), r5;
    for (int i = 1; i <= 5; ++i) r3 += fixed(coef(sp, i), 15, 8);
    for (int i = 6; i <= 9; ++i) r4 += fixed(coef(sp, i), 15, 8);
    r5 = fixed(coef(sp, 10), 15, 8);
    return r1 + "\n" + r2 + "\n" + r3 + "\n" + r4 + "\n" + r5 + "\n";
}

const std::vector<std::pair<std::string, double>> ELEMENTS = {
    {"H", 1.008}, {"C", 12.011}, {"N", 14.007}, {"O", 15.999}, {"AL", 26.982}, {"CL", 35.453}};

std::string data_file(const std::vector<Sp>& gases, const std::vector<Sp>& condensed,
                      int gas_records = -1, int records = -1) {
    std::string f = integer(static_cast<int>(ELEMENTS.size()), 12) + "\n";
    for (auto& [sym, w] : ELEMENTS) {
        f += ' ';
        f += padded(sym, 2);
        f += fixed(w, 15, 8);
        f += '\n';
    }
    int g = static_cast<int>(gases.size());
    int n = g + static_cast<int>(condensed.size());
    f += integer(gas_records >= 0 ? gas_records : g, 12) + integer(records >= 0 ? records : n, 12) +
         "\n";
    for (auto& sp : gases) f += entry_records(sp);
    for (auto& sp : condensed) f += entry_records(sp);
    return f;
}

// The reference file: gases H2O..HCO+, condensed C(S), H2O(L), ALN(S).
const std::vector<Sp> GASES = {
    {"H2O", {{"H", 2}, {"O", 1}}, 0, 0, -57.798, 45.106},
    {"CO2", {{"C", 1}, {"O", 2}}, 10, 0, -94.054, 51.072},
    {"H2", {{"H", 2}}, 0, 0, 0.0, 31.208},
    {"OH", {{"O", 1}, {"H", 1}}, 20, 0, 9.318, 43.880},
    {"N2", {{"N", 2}}, 0, 0, 0.0, 45.770},
    {"H+", {{"H", 1}}, 20, 1, 367.088, 26.011},
    {"E-", {{" E", 1}}, 20, -1, 0.0, 3.000},
    {"HCO", {{"H", 1}, {"C", 1}, {"O", 1}}, 30, 0, 10.400, 53.300},
    {"HCO+", {{"H", 1}, {"C", 1}, {"O", 1}}, 30, 1, 198.000, 52.500},
};
const std::vector<Sp> CONDENSED = {
    {"C(S)", {{"C", 1}}, 80, 0, 0.0, 5.720},
    {"H2O(L)", {{"H", 2}, {"O", 1}}, 60, 0, -68.315, 16.716},
    {"ALN(S)", {{"AL", 1}, {"N", 1}}, 80, 0, -76.000, 20.000},
};

std::string line(const std::string& name, double h, double s) {
    return "  " + padded(name, 8) + fixed(h, 9, 3) + fixed(s, 9, 3);
}
std::string name_line(const std::string& name) {
    return "  " + padded(name, 8);
}

// A MOD entry as the card reader stores it: the next slot down from 260,
// -1.0E10 for the enthalpy (code 0) or the entropy (code 1).
void mod(std::vector<std::pair<std::string, double>> pairs, int charge, int phase, int code,
         double h, double s, const std::string& name) {
    auto& t = cs.thermo;
    int i = cs.input.MODIFIED_SPECIES_BASE;
    for (int p = 1; p <= 4; ++p) {
        bool used = p <= static_cast<int>(pairs.size());
        t.MODIFIED_SYMBOL(i, p) = Word::from(used ? pairs[p - 1].first : "");
        t.MODIFIED_ATOMS(i, p) = used ? static_cast<Real>(pairs[p - 1].second) : 0;
    }
    t.MODIFIED_CHARGE(i) = charge;
    t.MODIFIED_PHASE(i) = phase;
    t.SPECIES_H1200(i) = code == 0 ? NOT_GIVEN : static_cast<Real>(h);
    t.SPECIES_S1200(i) = code == 1 ? NOT_GIVEN : static_cast<Real>(s);
    std::string n = padded(name, 8);
    t.SPECIES_NAME1(i) = Word::from(n.substr(0, 4));
    t.SPECIES_NAME2(i) = Word::from(n.substr(4, 4));
    for (int c = 1; c <= 10; ++c) t.SPECIES_COEF(i)(c) = code > 1 ? static_cast<Real>(100 + c) : 0;
    cs.input.MODIFIED_SPECIES_BASE = i - 1;
}

class Xdata : public kalp::testing::ScratchIo {
  protected:
    // Start-up as far as the selection needs it: the files, the units, no MOD
    // entries, the element table read. The data file then stands at its
    // species header.
    void start(const std::string& pyrcal) {
        set_io(nullptr);
        io_.reset();
        fs::remove(dir_ / "FORT.3");
        std::ofstream(dir_ / "PYRCAL.DAT") << pyrcal;
        std::ofstream(dir_ / "INPUT.DAT") << "";
        reset_state();
        io_ = std::make_unique<Io>(dir_, console_);
        set_io(io_.get());
        io_->open_startup_files();
        cs.run.REPORT_UNIT = unit::REPORT_FILE;
        cs.input.MODIFIED_SPECIES_BASE = 260;
        read_element_section(cs.thermo);
    }
    void case_elements(std::initializer_list<const char*> symbols) {
        auto& t = cs.thermo;
        t.CASE_ELEMENT_COUNT = 0;
        for (const char* s : symbols) t.CASE_ELEMENT(++t.CASE_ELEMENT_COUNT) = Word(s);
    }
    std::string name(int k) const {
        return cs.thermo.SPECIES_NAME1(k).str() + cs.thermo.SPECIES_NAME2(k).str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k) {
            std::string n = name(k);
            v.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
        }
        return v;
    }
};

using Names = std::vector<std::string>;

TEST_F(Xdata, CarbonHydrogenOxygenCase) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    auto& t = cs.thermo;

    // N2 and ALN(S) are not made of the case elements; H+, E- and HCO+ are ions.
    EXPECT_EQ(names(), (Names{"H2O", "CO2", "H2", "OH", "HCO", "C(S)", "H2O(L)"}));
    EXPECT_EQ(t.GAS_SPECIES_COUNT, 5);
    EXPECT_EQ(t.FIRST_CONDENSED, 6);
    EXPECT_EQ(t.CONDENSED_SPECIES_COUNT, 2);

    // First estimates by the tens of the phase code: 0, 10, 0, 20, 30 | 80, 60.
    const std::array<Real, 7> y = {1.0f, 0.1f, 1.0f, 0.01f, 0.000001f, 0.01f, 0.0f};
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(cs.eq.Y(k), y[k - 1]) << name(k);

    // Composition rows over the case elements H, C, O.
    const std::array<std::array<Real, 3>, 7> atoms = {
        {{2, 0, 1}, {0, 1, 2}, {2, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}, {2, 0, 1}}};
    for (int k = 1; k <= 7; ++k)
        for (int e = 1; e <= 3; ++e)
            EXPECT_EQ(t.SPECIES_ATOMS(k, e), atoms[k - 1][e - 1]) << name(k) << " element " << e;

    // The data of the entry, as read.
    EXPECT_FLOAT_EQ(t.SPECIES_H1200(2), -94.054f);
    EXPECT_FLOAT_EQ(t.SPECIES_S1200(2), 51.072f);
    for (int c = 1; c <= 10; ++c)
        EXPECT_FLOAT_EQ(t.SPECIES_COEF(2)(c), static_cast<Real>(c - 0.094054));

    EXPECT_EQ(t.PREVIOUS_CASE_ELEMENT_COUNT, 3);
    EXPECT_EQ(t.PREVIOUS_CASE_ELEMENT(2), Word("C"));

    const std::vector<std::string> expected = {
        "1",
        "0   SPECIES CONSIDERED",
        line("H2O", -57.798, 45.106),
        line("CO2", -94.054, 51.072),
        line("H2", 0.0, 31.208),
        line("OH", 9.318, 43.880),
        line("HCO", 10.400, 53.300),
        line("C(S)", 0.0, 5.720),
        line("H2O(L)", -68.315, 16.716),
    };
    EXPECT_EQ(report(), expected);
    EXPECT_EQ(expected[2], "  H2O       -57.798   45.106");

    // A second selection starts from the first record of the rewound file and
    // loads the same table.
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    EXPECT_EQ(names(), (Names{"H2O", "CO2", "H2", "OH", "HCO", "C(S)", "H2O(L)"}));
    EXPECT_EQ(t.GAS_SPECIES_COUNT, 5);
    EXPECT_EQ(report().size(), 2 * expected.size());
}

TEST_F(Xdata, IonsTheElectronAndTheChargeRow) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    cs.run.ION_OPTION = true;
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    auto& t = cs.thermo;
    EXPECT_EQ(names(),
              (Names{"H2O", "CO2", "H2", "OH", "H+", "E-", "HCO", "HCO+", "C(S)", "H2O(L)"}));
    EXPECT_EQ(t.GAS_SPECIES_COUNT, 8);
    // Row 4, behind the three case elements, holds the charge; the electron's
    // composition row is all zero.
    const std::vector<std::pair<int, std::array<Real, 4>>> rows = {
        {5, {1, 0, 0, 1}}, {6, {0, 0, 0, -1}}, {8, {1, 1, 1, 1}}};
    for (auto& [k, row] : rows)
        for (int e = 1; e <= 4; ++e)
            EXPECT_EQ(t.SPECIES_ATOMS(k, e), row[e - 1]) << name(k) << " row " << e;
    EXPECT_EQ(t.SPECIES_ATOMS(1, 4), 0.0f);
    EXPECT_EQ(t.SPECIES_ATOMS(10, 4), 0.0f);
}

TEST_F(Xdata, MinorSpeciesSuppressedWithNmi) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    cs.run.ION_OPTION = true;
    cs.run.MINOR_OPTION = MinorOption::SUPPRESSED;
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    // The neutral code-30 species is listed as suppressed; the charged one stays.
    EXPECT_EQ(names(), (Names{"H2O", "CO2", "H2", "OH", "H+", "E-", "HCO+", "C(S)", "H2O(L)"}));
    EXPECT_EQ(cs.thermo.GAS_SPECIES_COUNT, 7);
    EXPECT_EQ(cs.run.MINOR_OPTION, MinorOption::SUPPRESSED);
    auto lines = report();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "    SPECIES SUPPRESSED");
    EXPECT_EQ(lines[2], "  HCO     ");
    EXPECT_EQ(lines[3], "0   SPECIES CONSIDERED");
    EXPECT_EQ(lines.size(), 4u + 9u);
}

TEST_F(Xdata, NoListsWithNov) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    cs.run.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
    cs.run.MINOR_OPTION = MinorOption::SUPPRESSED;
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    EXPECT_EQ(cs.thermo.SPECIES_COUNT, 6);
    EXPECT_EQ(cs.run.SPECIES_PRINT, SpeciesPrint::SUPPRESSED);
    EXPECT_TRUE(report().empty());
}

TEST_F(Xdata, EstimateByTensOfThePhaseCode) {
    const std::vector<std::pair<int, Real>> cases = {
        {0, 1.0f},   {9, 1.0f},  {10, 0.1f}, {19, 0.1f},  {20, 0.01f}, {29, 0.01f}, {30, 1e-6f},
        {39, 1e-6f}, {40, 0.0f}, {50, 0.0f}, {69, 0.0f},  {79, 0.0f},  {80, 0.01f}, {89, 0.01f},
        {90, 1.0f},  {99, 1.0f}, {-5, 1.0f}, {-10, 1.0f}, {-25, 1.0f}, {130, 1.0f}};
    std::vector<Sp> gases;
    for (std::size_t i = 0; i < cases.size(); ++i)
        gases.push_back(
            {std::string(1, 'X').append(std::to_string(i)), {{"H", 1}}, cases[i].first});
    start(data_file(gases, {{"C(S)", {{"C", 1}}, 80}}));
    case_elements({"H", "C"});
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    ASSERT_EQ(cs.thermo.SPECIES_COUNT, static_cast<int>(cases.size()) + 1);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cs.eq.Y(static_cast<int>(i) + 1), cases[i].second)
            << "phase code " << cases[i].first;
}

TEST_F(Xdata, PairsInUseSymbolColumnsAndRepeatedElements) {
    std::vector<Sp> gases = {
        // Only the first two pairs count: N and AL are ignored.
        {"CH", {{"C", 1}, {"H", 1}, {"N", 1}, {"AL", 1}}, 0, 0, 1, 1, 2},
        // No pairs in use: accepted for every case, all-zero row.
        {"ZERO", {{"N", 3}}, 0, 0, 2, 2, 0},
        // The symbol one column to the right matches no element.
        {"SHIFTED", {{" C", 1}}, 0, 0, 3, 3},
        // A later pair of the same element overwrites an earlier one.
        {"H3", {{"H", 1}, {"H", 3}}, 0, 0, 4, 4},
    };
    start(data_file(gases, {{"C(S)", {{"C", 1}}, 80}}));
    case_elements({"H", "C"});
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    auto& t = cs.thermo;
    EXPECT_EQ(names(), (Names{"CH", "ZERO", "H3", "C(S)"}));
    EXPECT_EQ(t.SPECIES_ATOMS(1, 1), 1.0f);
    EXPECT_EQ(t.SPECIES_ATOMS(1, 2), 1.0f);
    EXPECT_EQ(t.SPECIES_ATOMS(2, 1), 0.0f);
    EXPECT_EQ(t.SPECIES_ATOMS(2, 2), 0.0f);
    EXPECT_EQ(t.SPECIES_ATOMS(3, 1), 3.0f);
}

// ---- Modified species ----

TEST_F(Xdata, ModifiedEntriesSuppressReplaceAndAppend) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    mod({{"H", 2}, {"O", 1}}, 0, 10, 0, 0, 0, "H2OX");      // code 0: suppresses H2O
    mod({{"O", 2}, {"C", 1}}, 0, 0, 1, -90.0, 0, "CO2X");   // code 1: CO2's enthalpy
    mod({{"O", 1}, {"H", 1}}, 0, 15, 2, 8.5, 44.25, "OH*"); // code 2: all of OH
    mod({{"H", 1}, {"O", 2}}, 0, 0, 2, 0.5, 54.75, "HO2");  // new gas
    mod({{"C", 1}}, 0, 90, 2, 2.0, 9.5, "C(L)");          // new condensed (90 is not C(S)'s class)
    mod({{"C", 1}, {"H", 4}}, 0, 0, 1, -17.0, 0, "CH4");  // code 1, no match: never appended
    mod({{"C", 2}, {"H", 2}}, 0, 0, 0, 0, 50.0, "C2H2");  // code 0, no match: listed suppressed
    mod({{"N", 1}, {"O", 1}}, 0, 0, 2, 21.0, 50.0, "NO"); // N not in the case: no part
    mod({{"O", 1}, {"H", 1}}, -1, 0, 2, -30.0, 40.0, "OH-"); // an ion without ION: no part
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    auto& t = cs.thermo;

    EXPECT_EQ(names(), (Names{"CO2", "H2", "OH*", "HCO", "HO2", "C(S)", "H2O(L)", "C(L)"}));
    EXPECT_EQ(t.GAS_SPECIES_COUNT, 5);
    EXPECT_EQ(t.FIRST_CONDENSED, 6);
    EXPECT_EQ(t.CONDENSED_SPECIES_COUNT, 3);

    // Code 1: the file's name, entropy and coefficients with the new enthalpy;
    // the modified entry's phase code (0) gives the estimate.
    EXPECT_FLOAT_EQ(t.SPECIES_H1200(1), -90.0f);
    EXPECT_FLOAT_EQ(t.SPECIES_S1200(1), 51.072f);
    EXPECT_FLOAT_EQ(t.SPECIES_COEF(1)(1), static_cast<Real>(1 - 0.094054));
    EXPECT_EQ(cs.eq.Y(1), 1.0f);
    // Code 2: everything from the entry, its phase code 15 for the estimate.
    EXPECT_FLOAT_EQ(t.SPECIES_H1200(3), 8.5f);
    EXPECT_FLOAT_EQ(t.SPECIES_S1200(3), 44.25f);
    EXPECT_FLOAT_EQ(t.SPECIES_COEF(3)(10), 110.0f);
    EXPECT_EQ(cs.eq.Y(3), 0.1f);
    // Appended gas and condensed entries with their composition.
    EXPECT_EQ(t.SPECIES_ATOMS(5, 1), 1.0f);
    EXPECT_EQ(t.SPECIES_ATOMS(5, 3), 2.0f);
    EXPECT_EQ(cs.eq.Y(5), 1.0f);
    EXPECT_EQ(t.SPECIES_ATOMS(8, 2), 1.0f);
    EXPECT_EQ(cs.eq.Y(8), 1.0f);
    EXPECT_FLOAT_EQ(t.SPECIES_COEF(8)(1), 101.0f);

    const std::vector<std::string> expected = {
        "1",
        "    SPECIES SUPPRESSED",
        name_line("H2O"),
        name_line("C2H2"),
        "0   SPECIES CONSIDERED",
        line("CO2", -90.0, 51.072),
        line("H2", 0.0, 31.208),
        line("OH*", 8.5, 44.25),
        line("HCO", 10.4, 53.3),
        line("HO2", 0.5, 54.75),
        line("C(S)", 0.0, 5.72),
        line("H2O(L)", -68.315, 16.716),
        line("C(L)", 2.0, 9.5),
    };
    EXPECT_EQ(report(), expected);

    // The entries are used afresh by the next selection (their marks are gone).
    const std::array<int, 9> phases = {10, 0, 15, 0, 90, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.MODIFIED_PHASE(260 - i), phases[i]);
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    EXPECT_EQ(names(), (Names{"CO2", "H2", "OH*", "HCO", "HO2", "C(S)", "H2O(L)", "C(L)"}));
    EXPECT_EQ(t.GAS_SPECIES_COUNT, 5);
}

TEST_F(Xdata, ModifiedIonsAndElementsTakePartWhenTheCaseHasThem) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "N", "O"});
    cs.run.ION_OPTION = true;
    mod({{"N", 1}, {"O", 1}}, 0, 0, 2, 21.0, 50.0, "NO");
    mod({{"O", 1}, {"H", 1}}, -1, 0, 2, -30.0, 40.0, "OH-");
    mod({{"H", 1}}, 0, 20, 1, 300.0, 0, "HX"); // neutral: does not match H+
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    // Appending scans upward from the lowest slot: the last card comes first.
    EXPECT_EQ(names(), (Names{"H2O", "H2", "OH", "N2", "H+", "E-", "OH-", "NO", "H2O(L)"}));
    EXPECT_FLOAT_EQ(cs.thermo.SPECIES_H1200(5), 367.088f);
    const std::array<Real, 4> oh_minus = {1, 0, 1, -1}; // H, N, O, charge
    for (int e = 1; e <= 4; ++e) EXPECT_EQ(cs.thermo.SPECIES_ATOMS(7, e), oh_minus[e - 1]);
}

TEST_F(Xdata, PhaseClassesOfAMatch) {
    struct Case {
        int file, modified;
        bool match;
    };
    const std::vector<Case> cases = {{81, 76, true},  {76, 81, true},  {80, 75, true},
                                     {50, 49, false}, {49, 10, true},  {0, 49, true},
                                     {85, 85, true},  {85, 80, false}, {60, 60, true},
                                     {60, 61, false}, {84, 80, false}, {49, 50, false}};
    for (const Case& c : cases) {
        start(data_file({{"H", {{"H", 1}}, c.file, 0, 52.1, 27.4}}, {{"C(S)", {{"C", 1}}, 80}}));
        case_elements({"H", "C"});
        mod({{"H", 1}}, 0, c.modified, 1, 123.0, 0, "HX");
        XDATA(cs.thermo, cs.run, cs.input, cs.eq);
        EXPECT_EQ(cs.thermo.SPECIES_H1200(1), c.match ? 123.0f : 52.1f)
            << "file " << c.file << ", modified " << c.modified;
    }
}

TEST_F(Xdata, SuppressionUnderNovWritesTheHeadingOnly) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    cs.run.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
    mod({{"H", 2}}, 0, 0, 0, 0, 0, "H2");
    mod({{"C", 1}}, 0, 80, 0, 0, 0, "C(S)");
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    EXPECT_EQ(names(), (Names{"H2O", "CO2", "OH", "HCO", "H2O(L)"}));
    EXPECT_EQ(report(), (std::vector<std::string>{"    SPECIES SUPPRESSED"}));
}

TEST_F(Xdata, PairsOfAModifiedEntryEndAtTheFirstCountNotPositive) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    // Pair 2 holds no count; the stale symbol behind it is not part of the entry.
    mod({{"H", 2}, {"N", -1}}, 0, 0, 2, 1.0, 30.0, "H2X");
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    EXPECT_EQ(cs.thermo.MODIFIED_ELEMENT_COUNT(260), 1);
    EXPECT_EQ(names(), (Names{"H2O", "CO2", "H2X", "OH", "HCO", "C(S)", "H2O(L)"}));
}

TEST_F(Xdata, NegativePhaseCodeOfAModifiedEntry) {
    // A code-0 entry that matches nothing is appended and suppressed once,
    // whatever its phase code; the code is kept for the next selection.
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "O"});
    mod({{"C", 2}, {"H", 2}}, 0, -5, 0, 0, 50.0, "C2H2");
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    auto lines = report();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "    SPECIES SUPPRESSED");
    EXPECT_EQ(lines[2], name_line("C2H2"));
    EXPECT_EQ(lines[3], "0   SPECIES CONSIDERED");
    EXPECT_EQ(cs.thermo.SPECIES_COUNT, 7);
    EXPECT_EQ(cs.thermo.MODIFIED_PHASE(260), -5);
}

// ---- Degenerate species headers ----

TEST_F(Xdata, HeaderWithoutCondensedEntries) {
    std::vector<Sp> gases = {{"H2", {{"H", 2}}, 0}, {"H", {{"H", 1}}, 0}};
    for (int gas_records : {2, 5}) {
        start(data_file(gases, {}, gas_records, 2));
        case_elements({"H", "C"});
        mod({{"H", 3}}, 0, 0, 2, 1.0, 1.0, "H3");
        mod({{"C", 1}}, 0, 80, 2, 1.0, 1.0, "C(S)");
        XDATA(cs.thermo, cs.run, cs.input, cs.eq);
        EXPECT_EQ(names(), (Names{"H2", "H", "H3", "C(S)"})) << gas_records;
        EXPECT_EQ(cs.thermo.GAS_SPECIES_COUNT, 3) << gas_records;
        EXPECT_EQ(cs.thermo.FIRST_CONDENSED, 4) << gas_records;
        EXPECT_EQ(cs.thermo.CONDENSED_SPECIES_COUNT, 1) << gas_records;
    }
    // No gaseous entries: the modified gas comes first.
    start(data_file({}, {{"C(S)", {{"C", 1}}, 80}}));
    case_elements({"H", "C"});
    mod({{"H", 3}}, 0, 0, 2, 1.0, 1.0, "H3");
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    EXPECT_EQ(names(), (Names{"H3", "C(S)"}));
    EXPECT_EQ(cs.thermo.GAS_SPECIES_COUNT, 1);
}

// ---- Overflow of the species table ----

std::vector<Sp> numbered(const std::string& prefix, int n, int phase) {
    std::vector<Sp> v;
    for (int i = 1; i <= n; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%03d", prefix.c_str(), i);
        v.push_back({buf, {{"H", 1}}, phase, 0, static_cast<double>(i), 10.0 + i});
    }
    return v;
}

std::vector<std::string> considered_list(int first_page_room, const Names& species) {
    std::vector<std::string> v;
    int room = first_page_room;
    for (std::size_t i = 0; i < species.size(); ++i) {
        if (room == 0) {
            v.push_back("1");
            room = 40;
        }
        v.push_back(species[i]);
        --room;
    }
    return v;
}

TEST_F(Xdata, FirstOverflowSuppressesMinorSpeciesAndRestarts) {
    // 250 gases, 40 minor gases and one condensed species: 291 for 260 slots.
    std::vector<Sp> gases = numbered("G", 250, 0);
    for (auto& sp : numbered("M", 40, 30)) gases.push_back(sp);
    for (SpeciesPrint print : {SpeciesPrint::ALL, SpeciesPrint::SUPPRESSED}) {
        start(data_file(gases, {{"C(S)", {{"C", 1}}, 80, 0, 0.0, 5.72}}));
        case_elements({"H", "C"});
        cs.run.SPECIES_PRINT = print;
        XDATA(cs.thermo, cs.run, cs.input, cs.eq);
        auto& t = cs.thermo;
        ASSERT_EQ(t.SPECIES_COUNT, 251);
        EXPECT_EQ(t.GAS_SPECIES_COUNT, 250);
        EXPECT_EQ(name(251), "C(S)    ");
        EXPECT_EQ(cs.run.MINOR_OPTION, MinorOption::SUPPRESSED_BY_SELECTION);
        EXPECT_EQ(cs.run.SPECIES_PRINT, print);

        // The lists are printed even under NOV.
        std::vector<std::string> expected;
        if (print == SpeciesPrint::ALL) expected.push_back("1");
        expected.push_back("1MORE SPECIES WERE CONSIDERED THAN ALLOWED FOR BY THE PROGRAM.");
        expected.push_back(" THE SPECIES SUPPRESSED FLAG HAS BEEN SET.");
        expected.push_back("    SPECIES SUPPRESSED");
        // The suppressed list's page is full at 40 lines, the overflow lines
        // counting as two and the heading as one.
        for (int i = 1; i <= 40; ++i) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "M%03d", i);
            expected.push_back(name_line(buf));
            if (i == 37) expected.push_back("1");
        }
        expected.push_back("0   SPECIES CONSIDERED");
        Names rows;
        for (int k = 1; k <= 250; ++k) rows.push_back(line(name(k), k, 10.0 + k));
        rows.push_back(line("C(S)", 0.0, 5.72));
        for (auto& l : considered_list(34, rows)) expected.push_back(l);
        EXPECT_EQ(report(), expected) << "SPECIES_PRINT " << static_cast<int>(print);

        // The next selection allows minor species again, and overflows again.
        XDATA(cs.thermo, cs.run, cs.input, cs.eq);
        EXPECT_EQ(cs.thermo.SPECIES_COUNT, 251);
        EXPECT_EQ(cs.run.MINOR_OPTION, MinorOption::SUPPRESSED_BY_SELECTION);
        EXPECT_EQ(report().size(), 2 * expected.size());
    }
}

TEST_F(Xdata, SecondOverflowEndsTheProblem) {
    // 260 gases and one minor gas. The minor gas is counted before the
    // minor-species test, so it overflows the table with NMI, and again in the
    // pass restarted with minor species suppressed.
    std::vector<Sp> gases = numbered("G", 260, 0);
    gases.push_back({"M001", {{"H", 1}}, 30});
    using enum SpeciesPrint;
    constexpr MinorOption WITH_MINOR = MinorOption::INCLUDED, NO_MINOR = MinorOption::SUPPRESSED;
    struct Case {
        SpeciesPrint print;
        MinorOption minor;
        SpeciesPrint print_after;
    };
    const std::vector<Case> cases = {{ALL, WITH_MINOR, ENDED},
                                     {SUPPRESSED, WITH_MINOR, ENDED_SUPPRESSED},
                                     {ALL, NO_MINOR, ENDED},
                                     {SUPPRESSED, NO_MINOR, ENDED_SUPPRESSED}};
    for (const Case& c : cases) {
        start(data_file(gases, {{"C(S)", {{"C", 1}}, 80, 0, 0.0, 5.72}}));
        case_elements({"H", "C"});
        cs.run.SPECIES_PRINT = c.print;
        cs.run.MINOR_OPTION = c.minor;
        XDATA(cs.thermo, cs.run, cs.input, cs.eq);
        auto& t = cs.thermo;
        std::string label = "SPECIES_PRINT " + std::to_string(static_cast<int>(c.print)) +
                            " MINOR " + std::to_string(static_cast<int>(c.minor));
        EXPECT_EQ(cs.run.SPECIES_PRINT, c.print_after) << label;
        EXPECT_EQ(cs.run.MINOR_OPTION,
                  c.minor == WITH_MINOR ? MinorOption::SUPPRESSED_BY_SELECTION : NO_MINOR)
            << label;
        ASSERT_EQ(t.SPECIES_COUNT, 260) << label;
        EXPECT_EQ(t.PREVIOUS_CASE_ELEMENT_COUNT, 2) << label;

        const std::string more = "1MORE SPECIES WERE CONSIDERED THAN ALLOWED FOR BY THE PROGRAM.";
        std::vector<std::string> expected;
        if (c.print == ALL) expected.push_back("1");
        if (c.minor == WITH_MINOR) {
            expected.push_back(more);
            expected.push_back(" THE SPECIES SUPPRESSED FLAG HAS BEEN SET.");
            expected.push_back("    SPECIES SUPPRESSED");
        } else if (c.print == ALL) {
            expected.push_back("    SPECIES SUPPRESSED");
        }
        expected.push_back(more);
        expected.push_back(" THIS PROBLEM IS TERMINATED.");
        expected.push_back("0   SPECIES CONSIDERED");
        Names rows;
        for (int k = 1; k <= 260; ++k) rows.push_back(line(name(k), k, 10.0 + k));
        for (auto& l : considered_list(36, rows)) expected.push_back(l);
        EXPECT_EQ(report(), expected) << label;

        // The next selection turns 99 back into 0 (a new page) and 66 into 88.
        std::size_t before = report().size();
        case_elements({"C"});
        XDATA(cs.thermo, cs.run, cs.input, cs.eq);
        EXPECT_EQ(names(), (Names{"C(S)"})) << label;
        EXPECT_EQ(cs.run.SPECIES_PRINT, c.print) << label;
        // A new page, the heading under NMI, the list of one species.
        EXPECT_EQ(report().size() - before, c.print == ALL ? (c.minor == NO_MINOR ? 4u : 3u) : 0u)
            << label;
    }
}

TEST_F(Xdata, OverflowWhileAppendingModifiedEntries) {
    // 257 gases and two new modified gases for 258 slots (two slots hold the
    // entries): both overflows come while the entries are appended.
    start(data_file(numbered("G", 257, 0), {{"C(S)", {{"C", 1}}, 80}}));
    case_elements({"H", "C"});
    mod({{"H", 3}}, 0, 0, 2, 1.0, 1.0, "H3");
    mod({{"H", 4}}, 0, 0, 2, 1.0, 1.0, "H4");
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    EXPECT_EQ(cs.run.SPECIES_PRINT, SpeciesPrint::ENDED);
    EXPECT_EQ(cs.thermo.SPECIES_COUNT, 258);
    EXPECT_EQ(cs.thermo.MODIFIED_PHASE(260), 0);
    EXPECT_EQ(cs.thermo.MODIFIED_PHASE(259), 0);
    // The entries in the top slots are intact.
    EXPECT_EQ(cs.thermo.SPECIES_NAME1(260), Word("H3"));
    EXPECT_EQ(cs.thermo.SPECIES_NAME1(259), Word("H4"));
}

// ---- Capacities ----

TEST_F(Xdata, NoChargeRowBehindElevenCaseElements) {
    start(data_file(GASES, CONDENSED));
    case_elements({"H", "C", "N", "O", "AL", "CL", "H", "C", "N", "O", "AL"});
    cs.run.ION_OPTION = true;
    EXPECT_THROW(XDATA(cs.thermo, cs.run, cs.input, cs.eq), RunEnd);
}

} // namespace
