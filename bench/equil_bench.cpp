// One equilibrium point (a chamber with its assigned enthalpy) for a
// hydrocarbon/oxygen propellant and an aluminised ammonium-perchlorate
// propellant, with the species of data/PYRCAL.DAT: at 1000 psia from the
// species selection's first estimates, and at 800 psia from the solution at
// 1000 psia (as the next chamber pressure of a case starts).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/run.hpp"
#include "equil/equil.hpp"
#include "io/io.hpp"
#include "perf/case_parts.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"
#include "thermo/xdata.hpp"

using namespace kalp;

namespace {

struct Reactant {
    std::map<std::string, double> atoms;
    double mass;       // g per 100 g
    double h_kcal_mol; // heat of formation
};

struct Case {
    std::vector<std::string> elements; // in the data file's order
    std::vector<Reactant> reactants;
};

const Case HYDROCARBON = {{"H", "C", "O"},
                          {{{{"C", 1}, {"H", 1.9423}}, 100 / 3.6, -5.43}, // RP-1 per CH1.9423
                           {{{"O", 2}}, 260 / 3.6, -3.1}}};               // liquid oxygen
const Case ALUMINISED = {{"H", "C", "N", "O", "AL", "CL"},
                         {{{{"N", 1}, {"H", 4}, {"CL", 1}, {"O", 4}}, 68, -70.69},
                          {{{"AL", 1}}, 18, 0},
                          {{{"C", 4}, {"H", 6}}, 14, 5.0}}};

// The run's files on a scratch directory, the selection for the case and
// its gram-atoms and enthalpy; `fresh` is the state right after selection,
// `solved` the state after one converged chamber point.
struct Prepared {
    std::filesystem::path dir;
    std::ostringstream console;
    std::unique_ptr<Io> io;
    EquilState fresh, solved;
};

std::unique_ptr<Prepared> prepare(const Case& c) {
    auto p = std::make_unique<Prepared>();
    p->dir = std::filesystem::temp_directory_path() /
             ("kalp_bench_" + std::to_string(c.elements.size()));
    std::filesystem::remove_all(p->dir);
    std::filesystem::create_directories(p->dir);
    std::filesystem::copy_file(std::filesystem::path(KALP_SOURCE_DIR) / "data" / "PYRCAL.DAT",
                               p->dir / "PYRCAL.DAT");
    std::ofstream(p->dir / "INPUT.DAT") << "";
    reset_state();
    p->io = std::make_unique<Io>(p->dir, p->console);
    set_io(p->io.get());
    dialog::start_up(); // the start-up values, the element section read
    cs.run.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
    auto& th = cs.thermo;
    for (int e = 1; e <= th.ELEMENT_COUNT; ++e)
        for (const auto& s : c.elements)
            if (th.ELEMENT_SYMBOL(e) == Word::from(s)) {
                ++th.CASE_ELEMENT_COUNT;
                th.CASE_ELEMENT(th.CASE_ELEMENT_COUNT) = th.ELEMENT_SYMBOL(e);
                th.CASE_ELEMENT_INDEX(th.CASE_ELEMENT_COUNT) = e;
            }
    XDATA(cs.thermo, cs.run, cs.input, cs.eq);
    auto& eq = cs.eq;
    double h = 0;
    std::vector<double> b(c.elements.size(), 0.0);
    for (const auto& r : c.reactants) {
        double mw = 0;
        for (const auto& [sym, n] : r.atoms)
            for (int e = 1; e <= th.ELEMENT_COUNT; ++e)
                if (th.ELEMENT_SYMBOL(e) == Word::from(sym)) mw += n * th.ATOMIC_WEIGHT(e);
        const double moles = r.mass / mw;
        h += moles * r.h_kcal_mol * 1000;
        for (const auto& [sym, n] : r.atoms)
            for (int i = 1; i <= th.CASE_ELEMENT_COUNT; ++i)
                if (th.CASE_ELEMENT(i) == Word::from(sym)) b[size_t(i - 1)] += moles * n;
    }
    eq.BMIN = 1e30f;
    for (int i = 1; i <= th.CASE_ELEMENT_COUNT; ++i) {
        eq.B(i) = Real(b[size_t(i - 1)]);
        eq.BMIN = std::min(eq.BMIN, eq.B(i));
    }
    eq.H_ASSIGNED = Real(h);
    eq.NPASS = 3;
    eq.NKIN = 0;
    eq.TO = 3500;
    p->fresh = eq;
    return p;
}

// A chamber point as the case driver asks for it.
void chamber(bool fresh, double psia) {
    auto& e = cs.eq;
    e.MODE = Mode::ASSIGNED_ENTHALPY;
    e.P = Real(psia / phys::PSIA_PER_ATM);
    e.SPECIES_SELECTED_FLAG = fresh;
    e.X(1) = 10;
    e.X(23) = 10;
    cs.report.POINT = 0;
    EQUIL(solver_of(cs));
}

void run_case(benchmark::State& state, const Case& c, bool fresh) {
    auto p = prepare(c);
    chamber(true, 1000);
    if (cs.report.RESULT_ITERATIONS(1) > cs.input.ITMAX) state.SkipWithError("not converged");
    p->solved = cs.eq;
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cs.eq = fresh ? p->fresh : p->solved;
        if (!fresh) {
            // The next formulation's start: the chamber save.
            cs.eq.TO = cs.eq.T_CHAMBER;
        }
        state.ResumeTiming();
        chamber(fresh, fresh ? 1000 : 800);
        iterations = cs.report.RESULT_ITERATIONS(1);
        benchmark::DoNotOptimize(cs.eq.TO);
    }
    state.counters["iterations"] = iterations;
    state.counters["species"] = cs.thermo.SPECIES_COUNT;
    set_io(nullptr);
    p->io.reset();
    std::filesystem::remove_all(p->dir);
}

void BM_HydrocarbonOxygenFresh(benchmark::State& s) {
    run_case(s, HYDROCARBON, true);
}
void BM_HydrocarbonOxygenFromPrevious(benchmark::State& s) {
    run_case(s, HYDROCARBON, false);
}
void BM_AluminisedChlorineFresh(benchmark::State& s) {
    run_case(s, ALUMINISED, true);
}
void BM_AluminisedChlorineFromPrevious(benchmark::State& s) {
    run_case(s, ALUMINISED, false);
}

} // namespace

BENCHMARK(BM_HydrocarbonOxygenFresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HydrocarbonOxygenFromPrevious)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AluminisedChlorineFresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AluminisedChlorineFromPrevious)->Unit(benchmark::kMicrosecond);
