// The data-file generator on a small thermo.inp (water vapour, aluminium in two
// condensed phases with its vapour, an ion, the electron, H and O), and the committed
// data/PYRCAL.DAT read back with the program's own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pyrcal/curation.hpp"
#include "pyrcal/figures.hpp"
#include "pyrcal/nasa.hpp"
#include "pyrcal/pyrcal_file.hpp"
#include "thermo/datafile.hpp"
#include "thermo/species_properties.hpp"

using namespace kalp;
using namespace kalp::pyrcal;

namespace {

const std::filesystem::path SRC = KALP_SOURCE_DIR;

std::filesystem::path scratch(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("kalp_pyrcal_" + name);
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

struct Mini {
    NasaDatabase db = read_thermo_inp(SRC / "tests/thermo/fixtures/mini_thermo.inp");
    Curation cur;
    Mini() {
        Rules r;
        r.elements = {"AL", "H", "O"};
        Survey s;
        // Largest amount anywhere, and in the typical formulations.
        s.species = {{"H2O", {0.5, 0.5}},
                     {"AL", {1.0, 2e-2}},
                     {"AL+", {1e-5, 1e-5}},
                     {"AL(cr)", {3.7, 0}},
                     {"AL(L)", {3.7, 0}}};
        cur = curate(db, s, r);
    }
    const Entry& entry(const std::string& nasa) const {
        for (const auto& e : cur.entries)
            if (e.sp->name == nasa) return e;
        throw std::runtime_error("no " + nasa);
    }
};

double g_rt(const SpeciesRecord& e, double t) {
    const auto p = species_properties(e.H1200, e.S1200, e.COEF, static_cast<Real>(t));
    return (p.h - t * p.s) / (RGAS * t);
}

std::vector<std::string> file_lines(const std::filesystem::path& f) {
    std::ifstream in(f);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

} // namespace

TEST(PyrcalGen, ReadsEntriesAndMergesNothingElse) {
    const Mini m;
    ASSERT_EQ(m.db.products.size(), 8u);
    const auto& al_l = m.db.products[7];
    EXPECT_EQ(al_l.name, "AL(L)");
    EXPECT_NE(al_l.phase, 0);
    EXPECT_DOUBLE_EQ(al_l.tmin(), 933.61);
    EXPECT_EQ(m.db.products[0].charge(), -1); // e-
    EXPECT_TRUE(m.db.products[0].is_electron());
    EXPECT_EQ(m.db.products[2].charge(), 1); // AL+
    EXPECT_EQ(m.db.date, "9/09/04");
}

TEST(PyrcalGen, CodesOrderAndChargesFollowTheScheme) {
    const Mini m;
    // Gases first (main products lead, then file order), condensed after.
    std::vector<std::string> names;
    for (const auto& e : m.cur.entries) names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"H2O", "e-", "AL", "AL+", "H", "O", "AL(cr)", "AL(L)"}));
    EXPECT_EQ(m.cur.gas_count, 6);
    struct Case {
        const char* nasa;
        int code, charge;
    };
    for (const Case& c :
         {Case{"H2O", CODE_MAIN, 0}, Case{"e-", CODE_ION, -1}, Case{"AL", CODE_MAJOR, 0},
          Case{"AL+", CODE_ION, 1}, Case{"H", CODE_SECONDARY, 0}, Case{"AL(cr)", CODE_SOLID, 0},
          Case{"AL(L)", CODE_LIQUID, 0}}) {
        EXPECT_EQ(m.entry(c.nasa).code, c.code) << c.nasa;
        EXPECT_EQ(m.entry(c.nasa).charge, c.charge) << c.nasa;
    }
    EXPECT_EQ(m.cur.elements.size(), 3u);
    EXPECT_EQ(m.cur.elements[0].first, "AL");
    EXPECT_NEAR(m.cur.elements[0].second, 26.981538, 1e-7);
}

TEST(PyrcalGen, RecordsHaveTheFileColumns) {
    const Mini m;
    const auto recs = format_data_file(to_data_file(m.cur));
    ASSERT_EQ(recs.size(), 1u + 3u + 1u + 8u * 5u);
    EXPECT_EQ(recs[0], "           3");
    EXPECT_EQ(recs[1].substr(0, 3), " AL");
    EXPECT_EQ(recs[1].size(), 18u);
    EXPECT_EQ(recs[4], "           6           8");
    // H2O: record 1 pairs, record 2 counts, H1200, S1200 and the name.
    const std::string& r1 = recs[5];
    EXPECT_EQ(r1.substr(1, 4), "H   ");
    EXPECT_EQ(r1.substr(5, 15), "     2.00000000");
    EXPECT_EQ(r1.substr(20, 4), "O   ");
    EXPECT_EQ(r1.substr(24, 15), "     1.00000000");
    const std::string& r2 = recs[6];
    EXPECT_EQ(r2.substr(0, 36), "           0           0           2");
    EXPECT_NEAR(std::stod(r2.substr(36, 15)), -49.548995, 4e-6);
    EXPECT_NEAR(std::stod(r2.substr(51, 14)), 57.453933, 4e-6);
    EXPECT_EQ(r2.substr(65, 8), "H2O     ");
    EXPECT_EQ(r2.size(), 73u);
    EXPECT_EQ(recs[8].substr(0, 12), "           0"); // reserved integer
    // The electron: the symbol word " E  " and charge -1; AL+: charge +1.
    EXPECT_EQ(recs[10].substr(1, 4), " E  ");
    EXPECT_EQ(recs[11].substr(0, 36), "          -1          35           1");
    EXPECT_EQ(recs[21].substr(0, 36), "           1          35           1");
    // Every real has its decimal point.
    for (const auto& r : recs)
        for (std::size_t p = 0; p < r.size(); p += 1) EXPECT_NE(r[p], '*') << r;
}

TEST(PyrcalGen, FileReadsBackToTheSameRecords) {
    const Mini m;
    const DataFile d = to_data_file(m.cur);
    const auto dir = scratch("roundtrip");
    write_records(format_data_file(d), dir / "PYRCAL.DAT");
    const DataFile back = read_data_file(dir / "PYRCAL.DAT", dir);
    EXPECT_EQ(format_data_file(back), format_data_file(d));
    ASSERT_EQ(back.entries.size(), d.entries.size());
    EXPECT_EQ(back.gas_record_count, 6);
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].NAME1, d.entries[i].NAME1);
        for (int k = 1; k <= 10; ++k)
            EXPECT_NEAR(back.entries[i].COEF(k), d.entries[i].COEF(k),
                        5e-9 + 1e-7 * std::fabs(d.entries[i].COEF(k)));
    }
    std::filesystem::remove_all(dir);
}

TEST(PyrcalGen, AluminiumPhasesKeepTheirOrderOutsideTheirRanges) {
    const Mini m;
    const DataFile d = to_data_file(m.cur);
    const SpeciesRecord &cr = d.entries[6], &liq = d.entries[7];
    // Below the melting point (933.61 K) the solid is stable, above it the
    // liquid; neither out-of-range phase beats the other.
    for (double t = 300; t < 930; t += 10) EXPECT_GT(g_rt(liq, t) - g_rt(cr, t), -0.05) << t;
    for (double t = 940; t <= 6000; t += 20) EXPECT_GT(g_rt(cr, t) - g_rt(liq, t), -0.05) << t;
    EXPECT_NEAR(g_rt(cr, 933.61), g_rt(liq, 933.61), 5e-3);
    // Inside the NASA ranges the fit follows NASA within 2E-3 RT.
    const Entry &ecr = m.entry("AL(cr)"), &el = m.entry("AL(L)");
    for (double t = 300; t <= 6000; t += 50) {
        const Entry& e = t < 933.61 ? ecr : el;
        const SpeciesRecord& r = t < 933.61 ? cr : liq;
        const Props p = e.model.at(t);
        EXPECT_NEAR(g_rt(r, t), (p.h * 1000 - t * p.s) / (RGAS * t), 2e-3) << t;
    }
    // Cp > 0 everywhere.
    for (const auto& e : d.entries)
        for (double t = 200; t <= 6000; t += 25)
            EXPECT_GT(species_properties(e.H1200, e.S1200, e.COEF, static_cast<Real>(t)).cp, 0);
}

TEST(PyrcalGen, WaterVapourMatchesNasaAt1200KAndElsewhere) {
    const Mini m;
    const Entry& w = m.entry("H2O");
    EXPECT_NEAR(w.fit.h1200, -49.548995, 5e-7);
    EXPECT_NEAR(w.fit.s1200, 57.453933, 5e-7);
    const SpeciesRecord r = to_data_file(m.cur).entries[0];
    for (double t = 300; t <= 6000; t += 100)
        EXPECT_NEAR(g_rt(r, t), (w.model.at(t).h * 1000 - t * w.model.at(t).s) / (RGAS * t), 1e-3)
            << t;
}

TEST(PyrcalGen, ShortNamesAreUniqueAndRecognisable) {
    struct Case {
        std::vector<std::string> in, out;
    };
    for (const Case& c : {
             Case{{"C2H2,acetylene", "C2H2,vinylidene"}, {"C2H2,ace", "C2H2,vin"}},
             Case{{"CH2CO,ketene"}, {"CH2CO"}},
             Case{{"SiO2(a-qz)", "SiO2(b-qz)", "SiO2(b-crt)"},
                  {"SiO2(aq)", "SiO2(bq)", "SiO2(bc)"}},
             Case{{"CaCO3(cr)", "Fe.947O(cr)", "Fe.947O(L)"}, {"CaCO3(c)", "Fe.947Oc", "Fe.947OL"}},
             Case{{"Cr2O3(I')", "Cr2O3(I)"}, {"Cr2O3I", "Cr2O3(I)"}},
             Case{{"NH4CL(II)", "NH4CL(III)"}, {"NH4CLII", "NH4CLIII"}},
             Case{{"Li3ALF6(IV)", "Li3ALF6(III)"}, {"Li3ALF64", "Li3ALF63"}},
             Case{{"AL(OH)2CL"}, {"ALO2H2CL"}},
             Case{{"H2O"}, {"H2O"}},
         }) {
        const auto got = short_names(c.in);
        EXPECT_EQ(got, c.out);
    }
}

// AlH gas and aluminium nitride (NASA's ALN(L) entry melts by 16.25 kcal/mol
// at 2700 K inside itself; from 1800 K it continues ALN(cr)).
struct FitFixture {
    NasaDatabase db = read_thermo_inp(SRC / "tests/thermo/fixtures/fit_thermo.inp");
    const NasaSpecies& sp(const std::string& name) const {
        for (const auto& s : db.products)
            if (s.name == name) return s;
        throw std::runtime_error("no " + name);
    }
};

double g_rt(const Props& p, double t) {
    return (p.h * 1000.0 - t * p.s) / (RGAS * t);
}

TEST(PyrcalGen, FitComesToTheMinimaxOfGAndH) {
    const FitFixture fx;
    const SpeciesModel m(fx.sp("ALH"));
    const Fit f = fit_species(m);
    // Largest of |dG/RT| / 1E-3 and |dH| / 0.05 kcal/mol over 1200-6000 K (5 K
    // steps). A linear program over the same points gives 1.4857 as the least
    // value any set of five coefficients can reach, and 0.0612 kcal/mol as the
    // least |dH| alone; a least-squares fit on H and S comes to about 2.8.
    double ratio = 0;
    for (int t = 1200; t <= 6000; t += 5) {
        const Props pf = program_props(f.h1200, f.s1200, f.c, t), pn = m.at(t);
        ratio = std::max(
            {ratio, std::fabs(g_rt(pf, t) - g_rt(pn, t)) / 1e-3, std::fabs(pf.h - pn.h) / 0.05});
    }
    EXPECT_GT(ratio, 1.4857 - 1e-3);
    EXPECT_LT(ratio, 1.52);
    FitOptions h_only;
    h_only.g_tol = h_only.cp_tol = 1e9;
    const Fit fh = fit_species(m, h_only);
    double dh = 0;
    for (int t = 1200; t <= 6000; t += 5)
        dh = std::max(dh, std::fabs(program_props(fh.h1200, fh.s1200, fh.c, t).h - m.at(t).h));
    EXPECT_NEAR(dh, 0.0612, 0.001);
    // Below 1200 K the fit is far inside the tolerances.
    for (int t = 300; t < 1200; t += 5)
        EXPECT_LT(std::fabs(g_rt(program_props(f.h1200, f.s1200, f.c, t), t) - g_rt(m.at(t), t)),
                  1e-4)
            << t;
}

TEST(PyrcalGen, TransitionInsideAnEntryStartsThePhase) {
    const FitFixture fx;
    std::string note_l, note_cr;
    const NasaSpecies& nasa_l = fx.sp("ALN(L)");
    const SpeciesModel liq = condensed_model(nasa_l, fx.db, &note_l);
    const SpeciesModel cr = condensed_model(fx.sp("ALN(cr)"), fx.db, &note_cr);
    EXPECT_DOUBLE_EQ(liq.range_lo(), 2700.0);
    EXPECT_NE(note_l.find("fault of the source data: H jumps by 16.253 kcal/mol"),
              std::string::npos)
        << note_l;
    // The entry's part below its jump continues the crystal: ALN(cr) holds
    // 1800-2700 K with those functions, and melts at NASA's 2700 K.
    EXPECT_DOUBLE_EQ(cr.range_hi(), 2700.0);
    EXPECT_NE(note_cr.find("continued by ALN(L)"), std::string::npos) << note_cr;
    for (double t = 1850; t < 2700; t += 50) {
        const Dimless d = nasa_eval(nasa_l.intervals.front(), t);
        EXPECT_NEAR(cr.at(t).h, RGAS * t * d.h / 1000.0, 0.05 * RGAS * t / 1000.0) << t;
        EXPECT_NEAR(cr.at(t).cp, RGAS * d.cp, 1e-9) << t;
    }
    // The liquid's own functions from 2700 K.
    const Props at = nasa_props(nasa_l, 2700.0);
    EXPECT_NEAR(liq.at(2700.0).h, at.h, 1e-9);
    EXPECT_NEAR(at.cp, 8.058201866 * RGAS, 1e-9);
    // Fitted as the file holds them, the crystal is stable up to 2700 K and
    // the liquid above it; each within 2E-3 RT of NASA's functions where it
    // holds the range (the crystal up to 2700 K, the liquid from there).
    const Fit fl = fit_condensed(liq, fx.db, nullptr), fc = fit_condensed(cr, fx.db, nullptr);
    auto g_fit = [](const Fit& f, double t) {
        return g_rt(program_props(f.h1200, f.s1200, f.c, t), t);
    };
    for (double t = 300; t < 2700; t += 10) {
        EXPECT_GT(g_fit(fl, t) - g_fit(fc, t), 0) << t;
        EXPECT_NEAR(g_fit(fc, t), g_rt(cr.at(t), t), 2e-3) << t;
    }
    for (double t = 2710; t <= 6000; t += 10) {
        EXPECT_LT(g_fit(fl, t) - g_fit(fc, t), 0) << t;
        EXPECT_NEAR(g_fit(fl, t), g_rt(liq.at(t), t), 2e-3) << t;
    }
}

TEST(PyrcalData, CommittedFileReadsBackCompletely) {
    const auto file = SRC / "data/PYRCAL.DAT";
    const auto dir = scratch("committed");
    const DataFile d = read_data_file(file, dir);
    std::filesystem::remove_all(dir);
    // Every record of the file is reproduced from the values read.
    EXPECT_EQ(format_data_file(d), file_lines(file));
    EXPECT_GE(d.elements.size(), 30u);
    EXPECT_LE(d.elements.size(), 55u);
    ASSERT_EQ(static_cast<int>(d.entries.size()), d.record_count);
    EXPECT_GT(d.gas_record_count, 0);
    EXPECT_LT(d.gas_record_count, d.record_count);
    std::set<std::string> symbols;
    for (const auto& [s, w] : d.elements) {
        symbols.insert(s.str());
        EXPECT_GT(w, 0);
        for (char ch : s.c) EXPECT_TRUE(ch == ' ' || (ch >= 'A' && ch <= 'Z')) << s.str();
    }
    std::set<std::string> names;
    for (int k = 0; k < d.record_count; ++k) {
        const SpeciesRecord& e = d.entries[static_cast<std::size_t>(k)];
        const std::string name = e.NAME1.str() + e.NAME2.str();
        EXPECT_TRUE(names.insert(name).second) << name;
        const bool gas = k < d.gas_record_count;
        if (gas)
            EXPECT_LT(e.PHASE_CODE, 50) << name;
        else
            EXPECT_TRUE(e.PHASE_CODE >= 75 && e.PHASE_CODE <= 79) << name;
        if (e.SYMBOL(1) == Word(" E  ")) {
            EXPECT_EQ(e.CHARGE, -1);
            continue;
        }
        EXPECT_GE(e.ELEMENTS, 1);
        for (int j = 1; j <= e.ELEMENTS; ++j) EXPECT_TRUE(symbols.count(e.SYMBOL(j).str())) << name;
        for (double t : {200.0, 298.15, 1199.0, 1200.0, 3000.0, 6000.0})
            EXPECT_GT(species_properties(e.H1200, e.S1200, e.COEF, static_cast<Real>(t)).cp, 0)
                << name;
    }
    // The capacity of the species table with the typical composite propellant.
    EXPECT_LE(selected_count(d, {"C", "H", "O", "N", "CL", "AL"}, true), 240);
}
