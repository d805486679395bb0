// The solver against NASA CEA on the same thermodynamic data: the species
// come from data/PYRCAL.DAT (converted from CEA's thermo.inp) through the
// species selection, and every reference number below was produced by
// tests/equil/cea/cea_reference.py (NASA CEA of the Debian package rocketcea
// 1.1.18, thermo.lib of its thermo.inp), deck named in each test.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "equil/sle.hpp"
#include "equil/solver.hpp"
#include "fixture.hpp"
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
        const auto data = std::filesystem::path(KALP_SOURCE_DIR) / "data" / "PYRCAL.DAT";
        ASSERT_TRUE(std::filesystem::exists(data)) << data;
        std::filesystem::copy_file(data, dir_ / "PYRCAL.DAT");
        std::ofstream(dir_ / "INPUT.DAT") << "";
        io_->open_startup_files();
        read_element_section();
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
        XDATA();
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
        EQUIL();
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

// Deck h2o2_tp: H2/O2 at O/F 6, 3000 K, 68 atm.
TEST_F(EquilCea, HydrogenOxygenGivenTemperature) {
    select({"H", "O"}, false);
    if (HasFatalFailure()) return;
    formulation({{{{"H", 2}}, 100.0 / 7, 0.0}, {{{"O", 2}}, 600.0 / 7, 0.0}});
    auto& e = cs.eq;
    e.MODE = Mode::GIVEN_TEMPERATURE;
    e.TO = 3000;
    e.P = 68;
    e.X(23) = 0;
    EQUIL();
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
    EQUIL();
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
    EQUIL();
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
    EQUIL();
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
        SETUP1();
        ASSERT_EQ(e.IMPLE, imple::ALL_SPECIES);
        SLE();
        e.ICONV = Convergence::CONVERGED;
        const int ngin = e.NGIN;
        TOY();
        if (e.NGIN < ngin) ++dropped_before_full_pass;
        ++e.ITER;
        ASSERT_LE(e.ITER, cs.input.ITMAX);
        if (e.ICONV == Convergence::CONVERGED) SETUP1();
        if (e.ICONV == Convergence::CONVERGED) break;
    }
    EXPECT_GT(dropped_before_full_pass, 0);
    EXPECT_NEAR(e.TO, t_ordinary, 0.5);
    EXPECT_NEAR(100 / e.YTOT, mw_ordinary, 1e-4 * mw_ordinary);
    EXPECT_NEAR(100 / e.YTOT, 25.307, 0.001 * 25.307); // CEA, deck ap_al_hp
}
