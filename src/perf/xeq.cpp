// Case execution driver: XEQ runs every formulation at every chamber pressure
// and product temperature through the chain of equilibrium solutions that the
// condition words ask for: chamber, throat, exhaust pressures, area ratios and
// frozen points (or the detonation solution), printing a results page for
// every six columns.
#include "perf/xeq.hpp"

#include <cmath>

#include "equil/equil.hpp"
#include "io/io.hpp"
#include "perf/case_parts.hpp"
#include "perf/composition.hpp"
#include "perf/detonation.hpp"
#include "perf/nozzle.hpp"
#include "perf/optimise.hpp"
#include "report/clock.hpp"
#include "report/messages.hpp"
#include "report/output.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"
#include "store/tape.hpp"
#include "thermo/species_properties.hpp"
#include "thermo/xdata.hpp"

namespace kalp {

namespace {

constexpr Real START_TEMPERATURE = 3500.0f; // K, first chamber estimate of a case

bool selection_ended() {
    const SpeciesPrint sp = cs.run.SPECIES_PRINT;
    return sp == SpeciesPrint::ENDED_SUPPRESSED || sp == SpeciesPrint::ENDED;
}

// Every selected index must name a library reactant.
bool selection_valid() {
    const auto& in = cs.input;
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) {
        const int k = in.SELECTED(j);
        if (k >= 1 && k <= in.LIBRARY_COUNT) continue;
        const auto layout = "(' SELECTED INGREDIENT',I2,' IS LIBRARY INDEX',I11,': THE LIBRARY "
                            "HOLDS',I3,' REACTANTS')";
        report_problem(cs.run, layout, {j, k, in.LIBRARY_COUNT});
        return false;
    }
    return true;
}

// Every proportion line gives at most one value per selected ingredient:
// otherwise the values would go to other ingredients than the user meant (a
// selection changed after the proportions, or a value too many).
bool proportions_fit() {
    const auto& in = cs.input;
    for (int s = 1; s <= in.FORMULATION_COUNT; ++s) {
        const int n = in.PROPORTION_VALUES(s);
        if (n <= in.SELECTED_COUNT) continue;
        report_problem(cs.run,
                       "(' PROPORTION LINE',I3,' GIVES',I3,' VALUES FOR',I2,' SELECTED "
                       "INGREDIENTS: THE CASE IS NOT RUN.')",
                       {s, n, in.SELECTED_COUNT});
        return false;
    }
    return true;
}

// Case elements: the data-file elements present in a selected ingredient, in
// the order of the element table; with `s` > 0, in an ingredient of
// formulation s whose proportion is not zero (an ingredient given 0 is absent
// from that formulation). False (with the report line) beyond 11, or beyond 10
// with ions, whose electron takes the last place.
bool collect_case_elements(int s = 0) {
    const auto& in = cs.input;
    auto& th = cs.thermo;
    const int limit = cs.run.ION_OPTION ? cap::CASE_ELEMENTS - 1 : cap::CASE_ELEMENTS;
    th.CASE_ELEMENT_COUNT = 0;
    for (int e = 1; e <= th.ELEMENT_COUNT; ++e) {
        bool present = false;
        for (int j = 1; j <= in.SELECTED_COUNT && !present; ++j)
            present =
                in.REACTANT_ATOMS(in.SELECTED(j), e) > 0 && (s == 0 || in.PROPORTION(j, s) != 0);
        if (!present) continue;
        if (++th.CASE_ELEMENT_COUNT > limit) {
            report_problem(cs.run, "('1TOO MANY ELEMENTS')");
            return false;
        }
        th.CASE_ELEMENT(th.CASE_ELEMENT_COUNT) = th.ELEMENT_SYMBOL(e);
        th.CASE_ELEMENT_INDEX(th.CASE_ELEMENT_COUNT) = e;
    }
    return true;
}

bool selection_needed() {
    const auto& th = cs.thermo;
    if (th.CASE_ELEMENT_COUNT != th.PREVIOUS_CASE_ELEMENT_COUNT) return true;
    if (th.SPECIES_REBUILD) return true;
    for (int i = 1; i <= th.CASE_ELEMENT_COUNT; ++i)
        if (!(th.CASE_ELEMENT(i) == th.PREVIOUS_CASE_ELEMENT(i))) return true;
    return cs.run.ION_OPTION != th.PREVIOUS_ION_OPTION;
}

// A new species selection for the case elements in force. False when the
// selection ended the problem.
bool select_species() {
    auto& eq = cs.eq;
    auto& th = cs.thermo;
    XDATA(th, cs.run, cs.input, eq);
    cs.perf.CHAMBER_SAVED = false;
    if (selection_ended()) return false;
    th.SPECIES_REBUILD = false;
    th.PREVIOUS_ION_OPTION = cs.run.ION_OPTION;
    eq.SPECIES_SELECTED_FLAG = true;
    eq.NKIN = 0;
    return true;
}

// A selected ingredient given no density: a note on the console and the
// report that 1.0 g/cc stands for it in the propellant density (the other
// figures do not depend on it).
void note_densities_not_given() {
    const auto& in = cs.input;
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) {
        const int k = in.SELECTED(j);
        if (!in.REACTANT_DENSITY_MISSING(k)) continue;
        report_note(cs.run,
                    "(' NOTE: NO DENSITY WAS GIVEN FOR ',2A4,' (ZERO, NEGATIVE OR LEFT OUT): THE "
                    "PROPELLANT DENSITY TAKES 1.0 G/CC FOR IT.')",
                    {in.REACTANT_NAME1(k), in.REACTANT_NAME2(k)});
    }
}

// Detonation temperatures given beside product temperatures: the case solves
// the product temperatures, and a note says that the detonation is not run.
void note_detonation_not_run() {
    const auto& in = cs.input;
    if (!in.TEMPERATURE_OPTION || in.DETONATION_COUNT <= 0) return;
    report_note(cs.run, "(' NOTE: PRODUCT TEMPERATURES ARE GIVEN (TEM): THE CASE SOLVES THEM, AND "
                        "THE DETONATION (DET) IS NOT RUN.')");
}

// Case preparation. False when the case is abandoned.
bool prepare_case() {
    auto& th = cs.thermo;
    auto& eq = cs.eq;
    const auto& in = cs.input;
    th.CASE_ELEMENT_COUNT = 0;
    eq.NPASS = 3;
    cs.tape.TAB_ENTRY_NAMED.fill(false);
    cs.perf.CASE_EXPANDS = in.TEMPERATURE_OPTION
                               ? in.EXHAUST_PRESSURE_COUNT != 0 || in.AREA_RATIO_COUNT != 0
                               : in.DETONATION_COUNT <= 0;
    if (!selection_valid()) return false;
    if (!proportions_fit()) return false;
    if (!OPT_CHECK(in, cs.run)) return false;
    if (!collect_case_elements()) return false;
    // The species are selected for the elements of the first formulation
    // (without an optimisation, whose trials give its proportions): an
    // ingredient that it gives zero takes no part.
    if (in.OPT_VARIABLE_COUNT == 0 && in.FORMULATION_COUNT >= 1 && in.PROPORTION(1, 1) != 0)
        collect_case_elements(1);
    cs.perf.CASE_ELEMENT_COUNT_PLUS1 = th.CASE_ELEMENT_COUNT + 1;

    if (selection_needed()) {
        if (!select_species()) return false;
    } else {
        // Start from the saved chamber state, when this selection has one.
        eq.SPECIES_SELECTED_FLAG = !cs.perf.CHAMBER_SAVED;
        if (selection_ended()) return false;
    }
    note_densities_not_given();
    note_detonation_not_run();
    eq.TO = START_TEMPERATURE;
    return true;
}

// The solver restarts from the composition of the last chamber point.
void restore_chamber_state() {
    auto& eq = cs.eq;
    for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k) eq.Y(k) = eq.Y_CHAMBER(k);
    eq.TO = eq.T_CHAMBER;
    eq.NKIN = eq.NKIN_CHAMBER;
    for (int c = 1; c <= eq.NKIN; ++c) eq.CLIST(c) = eq.CLIST_CHAMBER(c);
}

void solve_given_temperature(int i) {
    auto& eq = cs.eq;
    eq.MODE = Mode::GIVEN_TEMPERATURE;
    eq.TO = cs.input.TEMPERATURE(i);
    eq.X(23) = 0.0f;
    solve_point(solver_of(cs), cs.perf);
}

// After a chamber solution (MODE ASSIGNED_ENTHALPY or GIVEN_TEMPERATURE): the expansion starts from
// the products' enthalpy, and the throat follows.
void after_chamber() {
    auto& eq = cs.eq;
    if (eq.MODE == Mode::GIVEN_TEMPERATURE) eq.H_ASSIGNED = eq.HBAR;
    eq.SPECIES_SELECTED_FLAG = false;
    cs.perf.STAGE = Stage::THROAT;
}

// A solved point whose temperature lies outside the data file's fits (below
// 200 K, above 6000 K) holds properties extended beyond them: a note names it,
// so that its figures are not taken for fitted ones.
void name_point_beyond_fits() {
    const auto& rp = cs.report;
    const Real t = rp.RESULT(result_row::TEMPERATURE, rp.POINT);
    const Real p = rp.RESULT(result_row::PRESSURE, rp.POINT);
    if (t < T_FITS_LOWEST)
        report_note(cs.run,
                    "(' NOTE: FORMULATION',I3,', THE POINT AT',F12.3,' PSIA IS SOLVED AT',F9.3,"
                    "' K, BELOW THE DATA FILE''S FITS (FROM',F6.1,' K): ITS PROPERTIES ARE "
                    "EXTENDED TO IT.')",
                    {cs.perf.FORMULATION_INDEX, p, t, T_FITS_LOWEST});
    else if (t > T_DATA_LIMIT)
        report_note(cs.run,
                    "(' NOTE: FORMULATION',I3,', THE POINT AT',F12.3,' PSIA IS SOLVED AT',F9.3,"
                    "' K, BEYOND THE DATA FILE''S FITS (UP TO',F7.1,' K): ITS PROPERTIES ARE "
                    "EXTENDED TO IT.')",
                    {cs.perf.FORMULATION_INDEX, p, t, T_DATA_LIMIT});
}

// Post-solution step. False when the point used more than ITMAX iterations:
// the columns so far are printed with the termination line.
bool post_solution() {
    auto& rp = cs.report;
    if (rp.RESULT_ITERATIONS(rp.POINT) > cs.input.ITMAX) {
        OUTPUT(cs.run, cs.thermo, cs.input, cs.perf, cs.report);
        cs.perf.SET_STATUS = cs.perf.SET_STATUS == set_status::THROAT_UNSETTLED
                                 ? set_status::BOTH
                                 : set_status::POINT_NOT_CONVERGED;
        report_problem(cs.run, "('  THIS CASE TERMINATED BECAUSE THE LAST SET DID NOT CONVERGE')");
        return false;
    }
    name_point_beyond_fits();
    if (rp.POINT >= cap::RESULT_COLUMNS) {
        OUTPUT(cs.run, cs.thermo, cs.input, cs.perf, cs.report);
        write_run_date(cs.run.REPORT_UNIT, cs.report);
    }
    return true;
}

// An exhaust pressure (psia) at or above the chamber pressure has no
// expansion to it: no point is solved there (nor its frozen point).
bool below_chamber(Real psia) {
    return psia < cs.input.CHAMBER_PRESSURE(cs.perf.PRESSURE_INDEX);
}

// At each chamber pressure of a case that expands: the exhaust pressures not
// below it, named once.
void name_exhaust_pressures_not_below() {
    const auto& in = cs.input;
    if (!cs.perf.CASE_EXPANDS) return;
    for (int i = 1; i <= in.EXHAUST_PRESSURE_COUNT; ++i) {
        if (below_chamber(in.EXHAUST_PRESSURE(i))) continue;
        report_problem(cs.run,
                       "(' EXHAUST PRESSURE',F12.4,' PSIA IS NOT BELOW THE CHAMBER PRESSURE',F12.4,"
                       "' PSIA: NO POINT IS SOLVED AT IT.')",
                       {in.EXHAUST_PRESSURE(i), in.CHAMBER_PRESSURE(cs.perf.PRESSURE_INDEX)});
    }
}

// Points solved so far in each stage of the formulation.
struct Cursor {
    int temperature = 0;
    int exhaust = 0;
    int area_ratio = 0;
    int frozen = 0;
};

// Runs the continuation named by STAGE up to its next solution. False when the
// formulation has no further solution.
bool next_solution(Cursor& c) {
    auto& pf = cs.perf;
    const auto& in = cs.input;
    const auto& run = cs.run;
    for (;;) {
        switch (pf.STAGE) {
        case Stage::NEXT_TEMPERATURE:
            // From the second point on the saved chamber state stays that of the second.
            if (c.temperature >= 2) cs.eq.KEEP_CHAMBER = true;
            if (c.temperature >= in.TEMPERATURE_COUNT) return false;
            solve_given_temperature(++c.temperature);
            return true;
        case Stage::THROAT:
            if (run.NO_THROAT) {
                pf.STAGE = Stage::EXHAUST;
                continue;
            }
            solve_throat(solver_of(cs), in, pf);
            return true;
        case Stage::AFTER_THROAT:
            write_cstar_line(solver_of(cs));
            pf.STAGE = Stage::EXHAUST;
            continue;
        case Stage::EXHAUST:
            if (c.exhaust < in.EXHAUST_PRESSURE_COUNT) {
                if (below_chamber(in.EXHAUST_PRESSURE(++c.exhaust))) {
                    solve_exhaust_point(solver_of(cs), pf, c.exhaust,
                                        in.EXHAUST_PRESSURE(c.exhaust));
                    return true;
                }
                // The point keeps its place among the expansion points,
                // unsolved; the area-ratio points come after it.
                pf.EXPANSION_COUNT = c.exhaust;
                pf.EXPANSION_PRESSURE(c.exhaust) = in.EXHAUST_PRESSURE(c.exhaust);
                pf.EXPANSION_TEMPERATURE(c.exhaust) = 0;
                continue;
            }
            if (in.AREA_RATIO_COUNT == 0 || run.NO_THROAT) {
                pf.STAGE = Stage::FROZEN;
                continue;
            }
            begin_area_ratios(solver_of(cs), pf);
            continue;
        case Stage::AREA_RATIO:
            if (c.area_ratio < in.AREA_RATIO_COUNT) {
                solve_area_ratio_point(solver_of(cs), pf, in.AREA_RATIO(++c.area_ratio));
                return true;
            }
            pf.STAGE = Stage::FROZEN;
            continue;
        case Stage::FROZEN:
            if (!run.FROZEN_OPTION || c.frozen >= pf.EXPANSION_COUNT) return false;
            if (!below_chamber(pf.EXPANSION_PRESSURE(++c.frozen))) continue;
            solve_frozen_point(solver_of(cs), pf, c.frozen);
            return true;
        case Stage::NONE:
            return false;
        }
        return false;
    }
}

// A formulation is run when no proportion is negative, one at least is
// positive, and (by volume) every ingredient present has a density of its
// own; otherwise it is refused with a line naming the ingredient.
bool formulation_valid() {
    const auto& in = cs.input;
    const int s = cs.perf.FORMULATION_INDEX;
    bool any = false;
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) {
        const int k = in.SELECTED(j);
        const Real w = in.PROPORTION(j, s);
        if (w < 0 || !std::isfinite(w)) {
            report_problem(cs.run,
                           w < 0 ? "(' FORMULATION',I3,': THE PROPORTION',F12.4,' OF ',2A4,"
                                   "' IS NEGATIVE: THE FORMULATION IS NOT RUN.')"
                                 : "(' FORMULATION',I3,': THE PROPORTION',F12.4,' OF ',2A4,"
                                   "' IS NOT FINITE: THE FORMULATION IS NOT RUN.')",
                           {s, w, in.REACTANT_NAME1(k), in.REACTANT_NAME2(k)});
            return false;
        }
        any = any || w > 0;
    }
    if (!any) {
        report_problem(cs.run,
                       "(' FORMULATION',I3,': EVERY PROPORTION IS ZERO: THE FORMULATION IS NOT "
                       "RUN.')",
                       {s});
        return false;
    }
    // A volume weighs an ingredient by its own density.
    if (in.PROPORTION_BASIS == ProportionBasis::VOLUME) {
        if (const int j = ingredient_without_density(in, s, false); j != 0) {
            const int k = in.SELECTED(j);
            report_problem(
                cs.run,
                "(' FORMULATION',I3,': ',2A4,' HAS NO DENSITY, AND ITS VOLUME PROPORTION "
                "CANNOT BE WEIGHED: THE FORMULATION IS NOT RUN.')",
                {s, in.REACTANT_NAME1(k), in.REACTANT_NAME2(k)});
            return false;
        }
    }
    return true;
}

// The case elements of the formulation: an ingredient given a proportion of
// zero is absent, and an element that only it holds takes no part in the
// formulation's solutions. When they differ from those of the species
// selection in force, the species are selected again for them (and again for
// the next formulation that holds the others). False when a selection ended
// the problem.
bool formulation_species() {
    auto& th = cs.thermo;
    collect_case_elements(cs.perf.FORMULATION_INDEX);
    cs.perf.CASE_ELEMENT_COUNT_PLUS1 = th.CASE_ELEMENT_COUNT + 1;
    if (!selection_needed()) return true;
    if (!select_species()) return false;
    // The solver starts as at the start of a case.
    cs.eq.NPASS = 3;
    cs.eq.TO = START_TEMPERATURE;
    return true;
}

// One formulation, from its composition to its closing figures. False when the
// run of the case is abandoned (a species selection that ended the problem).
bool run_formulation() {
    auto& eq = cs.eq;
    auto& pf = cs.perf;
    auto& th = cs.thermo;
    const auto& in = cs.input;

    pf.SET_STATUS = set_status::SETTLED;
    cs.report.PAGE_COLUMNS = 0;
    if (!formulation_valid()) {
        if (in.TAB_COUNT != 0) write_not_run_record();
        return true;
    }
    if (!formulation_species()) return false;

    eq.P = pf.CHAMBER_ATM;
    if (!eq.SPECIES_SELECTED_FLAG) restore_chamber_state();
    CLOCK(pf.CASE_START_TIME);
    eq.KEEP_CHAMBER = false;
    pf.EXPANSION_COUNT = 0;

    // The composition step sees the real elements only; the solver sees the
    // electron as one more element.
    if (cs.run.ION_OPTION) th.CASE_ELEMENT_COUNT = pf.CASE_ELEMENT_COUNT_PLUS1 - 1;
    PROPEL(solver_of(cs), cs.input, pf);
    if (cs.run.ION_OPTION) th.CASE_ELEMENT_COUNT = pf.CASE_ELEMENT_COUNT_PLUS1;

    Cursor c;
    pf.STAGE = Stage::NONE;
    bool solved = true;
    if (in.TEMPERATURE_OPTION) {
        if (in.EXHAUST_PRESSURE_COUNT != 0 || in.AREA_RATIO_COUNT != 0) {
            solve_given_temperature(pf.TEMPERATURE_INDEX);
            after_chamber();
        } else {
            // Every given temperature in one pass, one column each.
            solve_given_temperature(++c.temperature);
            pf.STAGE = Stage::NEXT_TEMPERATURE;
        }
    } else if (in.DETONATION_COUNT > 0) {
        DETON(solver_of(cs), in, pf);
        solved = false;
    } else {
        eq.MODE = Mode::ASSIGNED_ENTHALPY;
        eq.X(1) = 10.0f;
        eq.X(23) = 10.0f;
        solve_point(solver_of(cs), pf);
        after_chamber();
    }

    bool failed = false;
    if (solved) {
        for (;;) {
            if (!post_solution()) {
                failed = true;
                break;
            }
            if (!next_solution(c)) break;
        }
    }
    if (!failed && cs.report.POINT > 0) OUTPUT(cs.run, cs.thermo, cs.input, cs.perf, cs.report);

    closing_figures(cs.input, pf, cs.report, cs.run);
    if (in.TAB_COUNT != 0) {
        write_formulation_record();
        pf.SET_STATUS = set_status::SETTLED;
    }
    return true;
}

} // namespace

void XEQ() {
    rec::write(unit::CONSOLE, "(' KALP IS NOW EXECUTING')");
    if (!prepare_case()) return;

    auto& in = cs.input;
    auto& pf = cs.perf;
    for (pf.PRESSURE_INDEX = 1; pf.PRESSURE_INDEX <= in.CHAMBER_PRESSURE_COUNT;
         ++pf.PRESSURE_INDEX) {
        pf.CHAMBER_ATM = in.CHAMBER_PRESSURE(pf.PRESSURE_INDEX) / phys::PSIA_PER_ATM;
        name_exhaust_pressures_not_below();
        for (pf.TEMPERATURE_INDEX = 1; pf.TEMPERATURE_INDEX <= in.TEMPERATURE_COUNT;
             ++pf.TEMPERATURE_INDEX) {
            if (in.TAB_COUNT != 0) write_block_header();
            bool trial = in.OPT_VARIABLE_COUNT == 0 || OPT_BEGIN(in, pf, cs.eq, cs.run);
            while (trial) {
                for (pf.FORMULATION_INDEX = 1; pf.FORMULATION_INDEX <= in.FORMULATION_COUNT;
                     ++pf.FORMULATION_INDEX)
                    if (!run_formulation()) return;
                trial = in.OPT_VARIABLE_COUNT != 0 && OPT_JUDGE(in, pf, cs.eq, cs.report, cs.run);
            }
            // A given-temperature pass has already covered every temperature.
            if (cs.eq.MODE == Mode::GIVEN_TEMPERATURE) break;
        }
    }
    rec::write(unit::CONSOLE, "(' KALP IS THROUGH EXECUTING AND IS READY FOR ANOTHER CASE')");
}

} // namespace kalp
