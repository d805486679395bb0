// The solver against NASA CEA on the same thermodynamic data: the species
// come from data/PYRCAL.DAT (converted from CEA's thermo.inp) through the
// species selection, and every reference number below was produced by
// tests/equil/cea/cea_reference.py (NASA CEA of the Debian package rocketcea
// 1.1.18, thermo.lib of its thermo.inp), deck named in each test.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "equil/constants.hpp"
#include "equil/sle.hpp"
#include "equil/solver.hpp"
#include "fixture.hpp"
#include "perf/case_parts.hpp"
#include "state/physics.hpp"
#include "thermo/datafile.hpp"
#include "thermo/xdata.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

struct Reactant {
    std::map<std::string, double> atoms; // element symbol -> atoms per molecule
    double mass;                         // g per 100 g
    double h_kj;                         // kJ/mol at 298.15 K
};

struct Fraction {
    const char* name;
    double cea; // CEA mole fraction over all products
};

class EquilCea : public EquilFixture {
  protected:
    // Case elements in the order of the data file's element table, the
    // species selection over them, and (with ions) the electron as one more
    // case element, as the case driver does.
    void select(const std::vector<std::string>& symbols, bool ions) {
        scratch_->default_data();
        std::ofstream(dir_ / "INPUT.DAT") << "";
        io_->open_startup_files();
        read_element_section(cs.thermo);
        auto& th = cs.thermo;
        th.CASE_ELEMENT_COUNT = 0;
        for (int e = 1; e <= th.ELEMENT_COUNT; ++e)
            for (const auto& s : symbols)
                if (th.ELEMENT_SYMBOL(e) == Word::from(s)) {
                    ++th.CASE_ELEMENT_COUNT;
                    th.CASE_ELEMENT(th.CASE_ELEMENT_COUNT) = th.ELEMENT_SYMBOL(e);
                    th.CASE_ELEMENT_INDEX(th.CASE_ELEMENT_COUNT) = e;
                }
        ASSERT_EQ(th.CASE_ELEMENT_COUNT, int(symbols.size()));
        cs.run.ION_OPTION = ions;
        cs.run.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
        cs.input.MODIFIED_SPECIES_BASE = cap::SPECIES;
        XDATA(cs.thermo, cs.run, cs.input, cs.eq);
        ASSERT_NE(cs.run.SPECIES_PRINT, SpeciesPrint::ENDED_SUPPRESSED);
        ASSERT_NE(cs.run.SPECIES_PRINT, SpeciesPrint::ENDED);
        real_elements_ = th.CASE_ELEMENT_COUNT;
        if (ions) {
            ++th.CASE_ELEMENT_COUNT;
            cs.eq.B(th.CASE_ELEMENT_COUNT) = 0;
        }
        cs.eq.SPECIES_SELECTED_FLAG = true;
        cs.eq.NKIN = 0;
        cs.eq.NPASS = 3;
    }

    // Gram-atoms per 100 g and the assigned enthalpy (cal per 100 g) of the
    // formulation, with the data file's atomic weights.
    void formulation(const std::vector<Reactant>& rs) {
        auto& th = cs.thermo;
        auto& e = cs.eq;
        std::vector<double> b(size_t(real_elements_), 0.0);
        double h = 0;
        for (const auto& r : rs) {
            double mw = 0;
            for (const auto& [sym, n] : r.atoms) mw += n * th.ATOMIC_WEIGHT(table_index(sym));
            const double moles = r.mass / mw;
            h += moles * r.h_kj * 1000 / 4.184;
            for (const auto& [sym, n] : r.atoms) b[size_t(case_index(sym) - 1)] += moles * n;
        }
        for (int i = 1; i <= real_elements_; ++i) e.B(i) = Real(b[size_t(i - 1)]);
        e.BMIN = e.B(1);
        for (int i = 2; i <= real_elements_; ++i) e.BMIN = std::min(e.BMIN, e.B(i));
        e.H_ASSIGNED = Real(h);
    }

    int table_index(const std::string& s) const {
        for (int e = 1; e <= cs.thermo.ELEMENT_COUNT; ++e)
            if (cs.thermo.ELEMENT_SYMBOL(e) == Word::from(s)) return e;
        ADD_FAILURE() << s;
        return 1;
    }
    int case_index(const std::string& s) const {
        for (int e = 1; e <= real_elements_; ++e)
            if (cs.thermo.CASE_ELEMENT(e) == Word::from(s)) return e;
        ADD_FAILURE() << s;
        return 1;
    }
    static int species_index(const std::string& name) {
        std::string n = name;
        n.resize(8, ' ');
        for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k)
            if (cs.thermo.SPECIES_NAME1(k) == Word::from(n.substr(0, 4)) &&
                cs.thermo.SPECIES_NAME2(k) == Word::from(n.substr(4, 4)))
                return k;
        return 0;
    }

    void chamber(double psia) {
        auto& e = cs.eq;
        e.MODE = Mode::ASSIGNED_ENTHALPY;
        e.P = Real(psia / phys::PSIA_PER_ATM);
        e.TO = 3500;
        e.X(1) = 10;
        e.X(23) = 10;
        EQUIL(solver_of(cs));
        e.SPECIES_SELECTED_FLAG = false;
    }

    // Mole fractions over all products (the basis of CEA's table) against
    // CEA's, relative rel for fractions of at least 1E-3 and rel_minor for
    // the smaller ones down to 1E-5.
    void expect_fractions(const std::vector<Fraction>& fs, double rel, double rel_minor) {
        const auto& e = cs.eq;
        for (const auto& f : fs) {
            const int k = species_index(f.name);
            ASSERT_GT(k, 0) << f.name;
            const double x = e.Y(k) / e.YTOT;
            const double tol = (f.cea >= 1e-3 ? rel : rel_minor) * f.cea;
            EXPECT_NEAR(x, f.cea, tol) << f.name;
        }
    }

    int real_elements_ = 0;
};

} // namespace

namespace {

// A point at the given temperature (K) and pressure (atm), the temperature
// slot fixed.
void given_temperature(EquilState& e, Real t, Real p) {
    e.MODE = Mode::GIVEN_TEMPERATURE;
    e.TO = t;
    e.P = p;
    e.X(eqc::TEMPERATURE_SPARE) = 0;
}

} // namespace

// Deck h2o2_tp: H2/O2 at O/F 6, 3000 K, 68 atm.
TEST_F(EquilCea, HydrogenOxygenGivenTemperature) {
    select({"H", "O"}, false);
    if (HasFatalFailure()) return;
    formulation({{{{"H", 2}}, 100.0 / 7, 0.0}, {{{"O", 2}}, 600.0 / 7, 0.0}});
    auto& e = cs.eq;
    given_temperature(e, 3000, 68);
    EQUIL(solver_of(cs));
    expect_converged_point();
    EXPECT_EQ(e.TO, 3000.0f);
    EXPECT_NEAR(100.0 / e.YBAR, 13.966, 0.001 * 13.966); // M(1/n)
    expect_fractions({{"H2O", 7.3716e-1},
                      {"H2", 2.4270e-1},
                      {"OH", 1.0257e-2},
                      {"H", 9.3863e-3},
                      {"O2", 2.6809e-4},
                      {"O", 2.2320e-4}},
                     1e-3, 5e-3);
}

// The same point from a small explicit set of inputs, outside the case store:
// the species table the selection made, the point's inputs (MODE, P, TO, the
// temperature-slot preset, B, BMIN and the starting amounts Y), the four
// convergence tolerances and ITMAX. It is the point the store gives, to the
// last bit, and CEA's.
TEST_F(EquilCea, HydrogenOxygenFromExplicitInputs) {
    select({"H", "O"}, false);
    if (HasFatalFailure()) return;
    formulation({{{{"H", 2}}, 100.0 / 7, 0.0}, {{{"O", 2}}, 600.0 / 7, 0.0}});

    const auto thermo = std::make_unique<ThermoState>(cs.thermo);
    const auto eq = std::make_unique<EquilState>();
    given_temperature(*eq, 3000, 68);
    for (int el = 1; el <= 2; ++el) eq->B(el) = cs.eq.B(el);
    eq->BMIN = cs.eq.BMIN;
    for (int k = 1; k <= thermo->SPECIES_COUNT; ++k) eq->Y(k) = cs.eq.Y(k);
    RunState run;
    run.PRESSURE_TOLERANCE = 0.01f;
    run.TEMPERATURE_TOLERANCE = 0.01f;
    run.RATIO_TOLERANCE = 0.0001f;
    run.CHANGE_TOLERANCE = 0.001f;
    const int itmax = 50;
    const auto results = std::make_unique<ReportState>();
    EQUIL(Solver{*eq, *thermo, run, itmax, *results});

    ASSERT_EQ(results->POINT, 1);
    ASSERT_LE(results->RESULT_ITERATIONS(1), itmax);
    EXPECT_NEAR(100.0 / eq->YBAR, 13.966, 0.001 * 13.966); // CEA's M(1/n)
    const int h2o = species_index("H2O");
    ASSERT_GT(h2o, 0);
    EXPECT_NEAR(eq->Y(h2o) / eq->YTOT, 7.3716e-1, 1e-3 * 7.3716e-1);

    // The same point through the store.
    auto& e = cs.eq;
    given_temperature(e, 3000, 68);
    EQUIL(solver_of(cs));
    ASSERT_EQ(cs.report.POINT, 1);
    EXPECT_EQ(results->RESULT_ITERATIONS(1), cs.report.RESULT_ITERATIONS(1));
    for (int row = 1; row <= cap::RESULT_ROWS; ++row)
        EXPECT_EQ(results->RESULT(row, 1), cs.report.RESULT(row, 1)) << "row " << row;
    for (int k = 1; k <= thermo->SPECIES_COUNT; ++k)
        EXPECT_EQ(eq->Y(k), e.Y(k)) << thermo->SPECIES_NAME1(k).str();
}

namespace {

// NTO/MMH at O/F 2 (decks nto_mmh_rocket and nto_mmh_frozen).
const std::vector<Reactant> NTO_MMH = {
    {{{"C", 1}, {"H", 6}, {"N", 2}}, 100.0 / 3, 54.2},
    {{{"N", 2}, {"O", 4}}, 200.0 / 3, -19.564},
};

} // namespace

TEST_F(EquilCea, NtoMmhChamberThroatExhaustAndFrozen) {
    select({"H", "C", "N", "O"}, false);
    if (HasFatalFailure()) return;
    formulation(NTO_MMH);
    auto& e = cs.eq;
    chamber(1000);
    expect_converged_point();
    EXPECT_NEAR(mix_h(), e.H_ASSIGNED, 1e-4 * e.CBAR * e.TO);
    EXPECT_NEAR(e.TO, 3358.98, 0.001 * 3358.98);
    EXPECT_NEAR(100.0 / e.YBAR, 22.249, 0.001 * 22.249);
    expect_fractions({{"H2O", 3.7624e-1},
                      {"N2", 3.1870e-1},
                      {"CO", 1.0353e-1},
                      {"H2", 8.4143e-2},
                      {"CO2", 5.7434e-2},
                      {"OH", 3.0188e-2},
                      {"H", 1.4812e-2},
                      {"NO", 6.9330e-3},
                      {"O2", 5.0319e-3},
                      {"O", 2.9053e-3}},
                     1e-3, 5e-3);
    const Real s_ch = e.S_CHAMBER;

    // Throat: the isentrope at CEA's throat pressure, 39.589 bar.
    e.MODE = Mode::THROAT;
    e.P = Real(39.589 / 1.01325);
    e.TO = 3150;
    e.X(1) = 10;
    EQUIL(solver_of(cs));
    expect_converged_point();
    EXPECT_NEAR(mix_s(), s_ch, 5e-3);
    EXPECT_NEAR(e.TO, 3157.53, 0.001 * 3157.53);
    EXPECT_NEAR(100.0 / e.YBAR, 22.478, 0.001 * 22.478);
    // Specific impulse at the throat: CEA's sound speed (its Isp there),
    // 1159.3 m/s.
    EXPECT_NEAR(e.ISP * 9.80665, 1159.3, 0.002 * 1159.3);

    // Exhaust at 1 atm.
    e.MODE = Mode::EXHAUST;
    e.P = Real(1.0132 / 1.01325);
    e.TO = 1800;
    e.X(1) = 10;
    EQUIL(solver_of(cs));
    expect_converged_point();
    EXPECT_NEAR(e.TO, 1803.62, 0.001 * 1803.62);
    EXPECT_NEAR(100.0 / e.YBAR, 23.029, 0.001 * 23.029);
    EXPECT_NEAR(e.ISP * 9.80665, 2820.7, 0.001 * 2820.7);
    expect_fractions({{"H2O", 4.1011e-1},
                      {"N2", 3.3347e-1},
                      {"CO2", 9.0653e-2},
                      {"H2", 8.9659e-2},
                      {"CO", 7.5961e-2},
                      {"H", 1.0995e-4}},
                     1e-3, 5e-3);

    // Frozen at the chamber composition to 1 atm: 1503.46 K, 2710.1 m/s.
    e.MODE = Mode::FROZEN;
    e.P = Real(1.0132 / 1.01325);
    e.TO = 2000;
    EQUIL(solver_of(cs));
    ASSERT_LE(cs.report.RESULT_ITERATIONS(cs.report.POINT), cs.input.ITMAX);
    EXPECT_NEAR(e.TO, 1503.46, 5.0);
    EXPECT_NEAR(e.ISP * 9.80665, 2710.1, 0.002 * 2710.1);
}

namespace {

// AP/Al/PB 68/18/14 (decks ap_al_hp and ap_al_hp_ions).
const std::vector<Reactant> AP_AL_PB = {
    {{{"N", 1}, {"H", 4}, {"CL", 1}, {"O", 4}}, 68, -295.77},
    {{{"AL", 1}}, 18, 0.0},
    {{{"C", 4}, {"H", 6}}, 14, 20.9},
};

const std::vector<Fraction> AP_AL_PB_MAJOR = {
    {"H2", 3.2842e-1},       {"CO", 2.5441e-1},     {"HCL", 1.2418e-1},   {"H2O", 7.8503e-2},
    {"AL2O3(L)", 7.5205e-2}, {"N2", 7.3109e-2},     {"H", 2.9315e-2},     {"ALCL", 8.7514e-3},
    {"CO2", 7.5197e-3},      {"CL", 7.3414e-3},     {"ALOH", 5.1086e-3},  {"OH", 3.2251e-3},
    {"ALOHCL2", 1.0494e-3},  {"ALOHCL", 7.9717e-4}, {"ALCL2", 7.6252e-4}, {"ALOCL", 3.8639e-4},
    {"ALCL3", 2.9026e-4},    {"NO", 1.8140e-4},     {"AL", 1.7198e-4},    {"O", 1.5721e-4},
};

} // namespace

TEST_F(EquilCea, AluminisedChlorineChamberWithCondensedAlumina) {
    select({"H", "C", "N", "O", "AL", "CL"}, false);
    if (HasFatalFailure()) return;
    formulation(AP_AL_PB);
    auto& e = cs.eq;
    chamber(1000);
    expect_converged_point();
    EXPECT_NEAR(mix_h(), e.H_ASSIGNED, 1e-4 * e.CBAR * e.TO);
    EXPECT_NEAR(e.TO, 3375.71, 0.001 * 3375.71);
    EXPECT_NEAR(100.0 / e.YBAR, 27.365, 0.001 * 27.365);         // M(1/n)
    EXPECT_NEAR(cs.report.RESULT(4, 1), 25.307, 0.001 * 25.307); // MW
    ASSERT_EQ(e.NKIN, 1);
    EXPECT_EQ(e.CLIST(1), species_index("AL2O3(L)"));
    expect_fractions(AP_AL_PB_MAJOR, 1e-3, 5e-3);
}

TEST_F(EquilCea, AluminisedChlorineChamberWithIons) {
    select({"H", "C", "N", "O", "AL", "CL"}, true);
    if (HasFatalFailure()) return;
    formulation(AP_AL_PB);
    auto& e = cs.eq;
    chamber(1000);
    expect_converged_point();
    EXPECT_NEAR(e.TO, 3375.67, 0.001 * 3375.67);
    EXPECT_NEAR(100.0 / e.YBAR, 27.365, 0.001 * 27.365);
    expect_fractions(AP_AL_PB_MAJOR, 1e-3, 5e-3);
    // The charged species, a few parts in 1E8 to 1E6 of the products.
    expect_fractions({{"e-", 5.8240e-8}, {"AL+", 3.4799e-6}, {"CL-", 3.3756e-6}}, 0.02, 0.02);
}

// Every pass a full (level-3) pass: a gas dropped by a correction step right
// before such a pass must not be left in the condensed part of the active
// list (left there, it is summed into YTOT, CBAR and HBAR as if condensed:
// 24.455 g/mol came out). The chamber is the same point as with the ordinary
// choice of levels.
TEST_F(EquilCea, FullPassesAfterDroppedGasesGiveTheSamePoint) {
    select({"H", "C", "N", "O", "AL", "CL"}, false);
    if (HasFatalFailure()) return;
    formulation(AP_AL_PB);
    auto& e = cs.eq;
    const auto estimates = e.Y;
    chamber(1000);
    expect_converged_point();
    const Real t_ordinary = e.TO, mw_ordinary = cs.report.RESULT(4, 1);

    // The same chamber from the selection's estimates, with EQUIL's loop
    // driven here and every pass made the eighth.
    e.Y = estimates;
    e.NKIN = 0;
    cs.report.POINT = 0;
    e.MODE = Mode::ASSIGNED_ENTHALPY;
    e.P = Real(1000 / phys::PSIA_PER_ATM);
    e.TO = 3500;
    e.X(1) = 10;
    e.X(23) = 10;
    e.TOLMAX = e.TOL = 1e-4f;
    e.TOLT = 1.1e-4f;
    e.ITER = 0;
    e.ICONV = Convergence::ITERATE;
    int dropped_before_full_pass = 0;
    for (;;) {
        e.IMOLES = e.ITER == 0 ? 1 : 2;
        e.ITEMP = e.ITER == 0 ? 23 : 1;
        if (e.ITER <= 1) e.X(e.ITEMP) = 50;
        e.LV = e.IMOLES + cs.thermo.CASE_ELEMENT_COUNT + e.NKIN;
        e.LB = e.LV + 1;
        e.NPASS = 7;
        SETUP1(solver_of(cs));
        ASSERT_EQ(e.IMPLE, imple::ALL_SPECIES);
        SLE(cs.eq);
        e.ICONV = Convergence::CONVERGED;
        const int ngin = e.NGIN;
        TOY(solver_of(cs));
        if (e.NGIN < ngin) ++dropped_before_full_pass;
        ++e.ITER;
        ASSERT_LE(e.ITER, cs.input.ITMAX);
        if (e.ICONV == Convergence::CONVERGED) SETUP1(solver_of(cs));
        if (e.ICONV == Convergence::CONVERGED) break;
    }
    EXPECT_GT(dropped_before_full_pass, 0);
    EXPECT_NEAR(e.TO, t_ordinary, 0.5);
    EXPECT_NEAR(100 / e.YTOT, mw_ordinary, 1e-4 * mw_ordinary);
    EXPECT_NEAR(100 / e.YTOT, 25.307, 0.001 * 25.307); // CEA, deck ap_al_hp
}

namespace {

// Product families that need species beyond the propellants of the
// examples, each at one given temperature, against NASA CEA
// (tests/equil/cea/cea_reference.py, the tp decks named here).
struct FamilyCase {
    const char* deck;
    std::vector<std::string> elements;
    bool ions;
    std::vector<Reactant> reactants;
    double kelvin, psia;
    double mw;                       // CEA's MW, g per mole of all products
    double m_n;                      // CEA's M(1/n), g per mole of gas
    std::vector<Fraction> fractions; // CEA's mole fractions of at least 1E-2 (and the ions)
};

const std::map<std::string, double> KNO3 = {{"K", 1}, {"N", 1}, {"O", 3}};
const std::map<std::string, double> AP = {{"N", 1}, {"H", 4}, {"CL", 1}, {"O", 4}};

const std::vector<FamilyCase> FAMILIES = {
    {"s_lh2",
     {"H", "S"},
     false,
     {{{{"S", 1}}, 30, 0}, {{{"H", 2}}, 70, 0}},
     1000,
     1000,
     2.880,
     2.880,
     {{"H2", 9.7306e-1}, {"H2S", 2.6944e-2}}},
    {"kno3_lf2",
     {"K", "N", "O", "F"},
     false,
     {{KNO3, 50, 0}, {{{"F", 2}}, 50, 0}},
     2000,
     1000,
     30.800,
     34.505,
     {{"F", 4.6889e-1},
      {"F2", 7.9121e-2},
      {"KF", 3.3889e-2},
      {"NOF", 2.9194e-2},
      {"N2", 6.0394e-2},
      {"O2", 2.1179e-1},
      {"KF(L)", 1.0736e-1}}},
    {"be_lf2",
     {"BE", "F"},
     false,
     {{{{"BE", 1}}, 30, 0}, {{{"F", 2}}, 70, 0}},
     3000,
     1000,
     30.151,
     48.819,
     {{"Be", 2.6968e-2}, {"BeF", 7.7675e-2}, {"BeF2", 5.0929e-1}, {"Be(L)", 3.8240e-1}}},
    {"b_lf2_lox",
     {"B", "O", "F"},
     false,
     {{{{"B", 1}}, 20, 0}, {{{"F", 2}}, 40, 0}, {{{"O", 2}}, 40, 0}},
     2500,
     1000,
     51.910,
     53.751,
     {{"BF3", 1.5275e-1},
      {"BOF", 5.0320e-1},
      {"BO2", 2.7941e-2},
      {"B2O3", 4.2069e-2},
      {"B3O3F3", 3.8747e-2},
      {"O2", 1.9262e-1},
      {"B2O3(L)", 3.4241e-2}}},
    {"mg_s",
     {"MG", "S"},
     false,
     {{{{"MG", 1}}, 40, 0}, {{{"S", 1}}, 60, 0}},
     2000,
     1000,
     56.973,
     913.546,
     {{"S2", 5.8769e-2}, {"MgS(cr)", 9.3764e-1}}},
    {"al_ch4",
     {"C", "H", "AL"},
     false,
     {{{{"AL", 1}}, 50, 0}, {{{"C", 1}, {"H", 4}}, 50, 0}},
     1500,
     1000,
     14.400,
     18.201,
     {{"CH4", 1.0623e-1}, {"H2", 6.8478e-1}, {"AL4C3(c)", 6.6714e-2}, {"C(gr)", 1.4210e-1}}},
    {"kno3_lh2",
     {"H", "N", "O", "K"},
     false,
     {{KNO3, 50, 0}, {{{"H", 2}}, 50, 0}},
     800,
     1000,
     4.000,
     4.080,
     {{"H2", 9.2485e-1}, {"H2O", 3.9561e-2}, {"NH3", 1.1833e-2}, {"KOH(L)", 1.9780e-2}}},
    {"n2o4_lf2",
     {"N", "O", "F"},
     false,
     {{{{"N", 2}, {"O", 4}}, 50, 0}, {{{"F", 2}}, 50, 0}},
     800,
     1000,
     50.851,
     50.851,
     {{"F2", 8.9394e-2},
      {"NF3", 1.7541e-1},
      {"NOF", 2.3658e-1},
      {"NOF3", 1.2783e-1},
      {"NO2F", 1.2782e-2},
      {"O2", 3.5759e-1}}},
    // AP/Al/PB products cooled to 300 K: gibbsite, ammonium chloride.
    {"ap_al_htpb_300",
     {"H", "C", "N", "O", "AL", "CL"},
     false,
     {{AP, 68, 0}, {{{"AL", 1}}, 18, 0}, {{{"C", 4}, {"H", 6}}, 14, 0}},
     300,
     1000,
     45.321,
     371.762,
     {{"CO2", 1.2190e-1},
      {"AL(OH)3a", 2.3460e-1},
      {"AL2O3(a)", 3.3873e-2},
      {"C(gr)", 3.4731e-1},
      {"NH4CLII", 2.6231e-1}}},
    // H2/O2 at O/F 6, 6000 K and 1 atm with ions.
    {"lox_lh2_6000_ions",
     {"H", "O"},
     true,
     {{{{"H", 2}}, 100.0 / 7, 0}, {{{"O", 2}}, 600.0 / 7, 0}},
     6000,
     14.696,
     5.139,
     5.139,
     {{"H", 7.2282e-1}, {"O", 2.7340e-1}, {"e-", 5.8117e-5}, {"H+", 4.3138e-5}, {"O+", 1.4116e-5}}},
    // Nitrogen over aluminium nitride below its melting point (CEA names
    // the phase ALN(L): NASA's entry holds the crystal from 1800 K).
    {"al_n2_2650",
     {"N", "AL"},
     false,
     {{{{"AL", 1}}, 60, 0}, {{{"N", 2}}, 40, 0}},
     2650,
     1000,
     39.373,
     316.280,
     {{"N2", 1.2445e-1}, {"ALN(cr)", 8.7551e-1}}},
    // Water partly condensed: 500 K and 1000 psia, 275 K and 14.696 psia.
    {"lox_lh2_500",
     {"H", "O"},
     false,
     {{{{"H", 2}}, 100.0 / 7, 0}, {{{"O", 2}}, 600.0 / 7, 0}},
     500,
     1000,
     14.111,
     38.464,
     {{"H2", 2.4402e-1}, {"H2O", 1.2285e-1}, {"H2O(L)", 6.3313e-1}}},
    {"lox_lh2_275",
     {"H", "O"},
     false,
     {{{{"H", 2}}, 100.0 / 7, 0}, {{{"O", 2}}, 600.0 / 7, 0}},
     275,
     14.696,
     14.111,
     57.430,
     {{"H2", 2.4402e-1}, {"H2O", 1.6949e-3}, {"H2O(L)", 7.5429e-1}}},
};

void PrintTo(const FamilyCase& c, std::ostream* os) {
    *os << c.deck;
}

class EquilCeaFamily : public EquilCea, public ::testing::WithParamInterface<FamilyCase> {};

} // namespace

// The temperature is given; molecular weights within 0.5 %, the products
// listed within 3 %.
TEST_P(EquilCeaFamily, AgreesWithCea) {
    const FamilyCase& c = GetParam();
    select(c.elements, c.ions);
    if (HasFatalFailure()) return;
    formulation(c.reactants);
    auto& e = cs.eq;
    e.MODE = Mode::GIVEN_TEMPERATURE;
    e.TO = Real(c.kelvin);
    e.P = Real(c.psia / 14.696);
    e.X(23) = 0;
    EQUIL(solver_of(cs));
    expect_converged_point();
    EXPECT_EQ(e.TO, Real(c.kelvin));
    EXPECT_NEAR(100.0 / e.YTOT, c.mw, 0.005 * c.mw);
    EXPECT_NEAR(100.0 / e.YBAR, c.m_n, 0.005 * c.m_n);
    expect_fractions(c.fractions, 0.03, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Families, EquilCeaFamily, ::testing::ValuesIn(FAMILIES),
                         [](const ::testing::TestParamInfo<FamilyCase>& i) {
                             return std::string(i.param.deck);
                         });
