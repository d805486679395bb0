#include "perf/nozzle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "equil/equil.hpp"
#include "perf/composition.hpp"
#include "report/messages.hpp"
#include "report/output.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"

namespace kalp {

namespace {

constexpr int THROAT_TRIALS = 10; // trials after the first
constexpr int AVERAGED_TRIAL = 9; // from here the mean of trials 3.. is taken
constexpr int MAX_TRIED = THROAT_TRIALS + 1;
constexpr int SEARCH_SOLVES = 40;  // bound of the least-area search
constexpr Real LOCAL_SPAN = 0.1f;  // ln P span beyond which the exponents are not local
constexpr Real MIN_SPAN = 0.01f;   // ln P span below which a chord gives no exponents
constexpr Real PROBE_STEP = 0.03f; // relative pressure step of the local probe
constexpr Real THROAT_RELATIVE_TOLERANCE = 0.001f; // least throat tolerance, per pressure
// The condensed branch's acceptance (0.1 atm) and the phase-flag step (0.5 atm),
// held to these parts of the pressure at low pressures.
constexpr Real CONDENSED_ACCEPT = 0.1f, CONDENSED_ACCEPT_RELATIVE = 0.003f;
constexpr Real FLAG_STEP = 0.5f, FLAG_STEP_RELATIVE = 0.0135f;

// The throat search's tolerance on the pressure, atm: PRESSURE_TOLERANCE, or
// 0.1 % of the pressure where that is less (below some 10 atm): at a chamber of
// 1 psia, 0.01 atm is 15 % of the pressure, and the first trial stood as the
// throat, 7 % low.
Real throat_tolerance(const Solver& sv, Real p) {
    return std::min(sv.run.PRESSURE_TOLERANCE, THROAT_RELATIVE_TOLERANCE * p);
}

// Throat reference point: the previous solved point of the search.
struct ThroatRef {
    Real p, t, h, ybar;
};

// The throat search did not settle: the throat column holds its last trial (or
// the least-area point of a bracket that did not close), and the formulation
// goes on from it, marked on the tape ("*") and named on the report.
void throat_unsettled(const Solver& sv, PerfState& pf, int column) {
    pf.SET_STATUS = set_status::THROAT_UNSETTLED;
    report_problem(sv.run,
                   "(' FORMULATION',I3,': THE THROAT SEARCH DID NOT SETTLE; THE THROAT "
                   "COLUMN HOLDS ITS TRIAL AT',F12.3,' PSIA.')",
                   {pf.FORMULATION_INDEX, sv.report.RESULT(result_row::PRESSURE, column)});
}

// Keeps an isentropic point as the one before the last solved: an exhaust
// point starts from the chord between the two. Pressure (atm), temperature (K),
// moles per 100 g.
void remember_isentrope_point(PerfState& pf, Real p, Real t, const Real* y, int species) {
    pf.ISENTROPE_P_BEFORE = p;
    pf.ISENTROPE_T_BEFORE = t;
    std::copy_n(y, species, pf.ISENTROPE_Y_BEFORE.data());
}

bool result_entry_ok(int row, int column) {
    return row >= 1 && row <= cap::RESULT_ROWS && column >= 1 && column <= cap::RESULT_COLUMNS;
}

} // namespace

void solve_point(const Solver& sv, PerfState& pf) {
    const bool chamber = chamber_point(sv.eq.MODE);
    EQUIL(sv);
    if (chamber) {
        pf.CHAMBER_SAVED = true;
        pf.ISENTROPE_P_BEFORE = 0;
    }
    auto& rp = sv.report;
    if (rp.POINT >= 1 && rp.POINT <= cap::RESULT_COLUMNS)
        rp.RESULT(result_row::HEAT_CAPACITY, rp.POINT) = sv.eq.CBAR;
}

namespace {

// One throat trial at the pressure and start temperature in P and TO (MODE THROAT at
// the chamber entropy), filed in column `column`. Returns the throat area per
// unit mass flow, or a huge value when the trial did not converge.
//
// A trial that the solver accepts after a single correction step carries the
// mixture sums (gas moles, enthalpy) of the composition it started from, those
// of its only matrix build. With `settle` such a trial is solved once more
// from its own composition: on a melting plateau a tenth of a psia turns some
// 3E-4 mol of liquid alumina solid, and the lag puts ATHROAT 1.5E-4 off, as
// much as the area changes over a psia there.
Real throat_trial(const Solver& sv, const InputState& in, PerfState& pf, int column,
                  bool settle = false) {
    auto& eq = sv.eq;
    auto& rp = sv.report;
    eq.MODE = Mode::THROAT;
    rp.POINT = column - 1; // every trial overwrites the throat column
    eq.X(1) = 10.0f;       // the temperature is not settled at the start of a trial
    solve_point(sv, pf);
    if (settle && rp.RESULT_ITERATIONS(rp.POINT) == 1) {
        rp.POINT = column - 1;
        eq.X(1) = 10.0f;
        solve_point(sv, pf);
    }
    if (sv.run.DEBUG_PRINT) {
        // Trace page of the trial; the block keeps its columns.
        const int kept = rp.POINT;
        OUTPUT(sv.run, sv.thermo, in, pf, rp);
        rp.POINT = kept;
    }
    const bool converged = rp.RESULT_ITERATIONS(rp.POINT) <= sv.ITMAX;
    return converged && eq.ATHROAT > 0 ? eq.ATHROAT : std::numeric_limits<Real>::max();
}

// Trials of the search, by pressure (atm), with their throat areas.
struct Tried {
    Array1<Real, MAX_TRIED> p, area;
    int count = 0;
    void add(Real pressure, Real a) {
        if (count < MAX_TRIED) {
            ++count;
            p(count) = pressure;
            area(count) = a;
        }
    }
};

// With condensed products the sonic estimate can miss the throat (on a melting
// plateau the gas moles change along the isentrope), so the throat is found as
// the pressure of least area per unit mass flow, A = n R T / (P v) being
// smallest where the mass flux P v / (n R T) peaks. From the least-area trial,
// steps of 1.5 % in pressure bracket the least area (steps large enough for the
// trend to stand above the scatter that the entropy tolerance gives A), then a
// golden-section search closes the bracket to PRESSURE_TOLERANCE. True when the
// bracket closed; the throat column then holds the least-area point.
bool least_area_throat(const Solver& sv, const InputState& in, PerfState& pf, const Tried& tried,
                       int column) {
    auto& eq = sv.eq;
    int best = 1;
    for (int i = 2; i <= tried.count; ++i)
        if (tried.area(i) < tried.area(best)) best = i;
    int solves = 0;
    const Real t_start = eq.TO;
    auto area_at = [&](Real p) {
        ++solves;
        eq.P = p;
        eq.TO = t_start;
        return throat_trial(sv, in, pf, column, true);
    };
    constexpr Real STEP = 0.015f;
    // The least-area trial again, settled: the trials of the sonic estimate
    // may carry the lag of a single correction step.
    Real mid = tried.p(best), amid = area_at(mid);
    Real lo = mid * (1 - STEP), alo = area_at(lo);
    Real hi = mid * (1 + STEP), ahi = area_at(hi);
    while (alo < amid && solves < SEARCH_SOLVES) {
        hi = mid;
        ahi = amid;
        mid = lo;
        amid = alo;
        lo = mid * (1 - STEP);
        alo = area_at(lo);
    }
    while (ahi < amid && solves < SEARCH_SOLVES) {
        lo = mid;
        alo = amid;
        mid = hi;
        amid = ahi;
        hi = mid * (1 + STEP);
        ahi = area_at(hi);
    }
    // Golden section: the new point goes into the larger part of the bracket.
    constexpr Real GOLD = 0.381966f;
    const Real tol = throat_tolerance(sv, mid);
    while (hi - lo > tol && solves < SEARCH_SOLVES) {
        const bool upper = hi - mid > mid - lo;
        const Real p = upper ? mid + GOLD * (hi - mid) : mid - GOLD * (mid - lo);
        const Real a = area_at(p);
        if (a < amid) {
            (upper ? lo : hi) = mid;
            mid = p;
            amid = a;
        } else {
            (upper ? hi : lo) = p;
        }
    }
    const bool closed = hi - lo <= tol && amid < std::numeric_limits<Real>::max();
    area_at(mid); // the throat column holds the least-area point
    return closed;
}

} // namespace

void solve_throat(const Solver& sv, const InputState& in, PerfState& pf) {
    auto& eq = sv.eq;
    const Real rgas = phys::RGAS;

    pf.STAGE = Stage::AFTER_THROAT;
    Real pavg = 0;
    pf.SET_STATUS = set_status::SETTLED;
    ThroatRef ref{eq.P, eq.TO, eq.HBAR, eq.YBAR};
    remember_isentrope_point(pf, eq.P, eq.TO, eq.Y.data(), sv.thermo.SPECIES_COUNT);
    const int column = sv.report.POINT + 1;
    // Isentropic ideal-gas start: p* ~ 0.55 pc, T* = Tc * 0.55^(R n / Cp).
    eq.P = 0.55f * eq.P;
    eq.TO = eq.T_CHAMBER * std::pow(0.55f, eq.YBAR * rgas / eq.CBAR);
    Real pnew = eq.P, tnew = eq.TO;
    Tried tried;
    bool condensed_branch = false;
    bool probed = false;
    Real gx = 0, gn = 0; // dlnT/dlnP and dln n/dlnP along the isentrope
    bool have_exponents = false;
    int flag_changes = 0;

    for (int n = 0;; ++n) {
        tried.add(eq.P, throat_trial(sv, in, pf, column));

        bool accept = false; // estimate close enough: keep the older reference point
        bool averaged = false;
        bool gas_estimate = false;
        if (n >= 3) {
            // Mean of the trial pressures of iterations 3..n.
            pavg = (static_cast<Real>(n - 3) * pavg + eq.P) / static_cast<Real>(n - 2);
            if (n == AVERAGED_TRIAL) {
                pnew = pavg;
                averaged = true;
            }
        }
        if (!averaged) {
            if (eq.PHASE_FLAG != eq.PHASE_FLAG_PREV) {
                pnew = eq.P + std::min(FLAG_STEP, FLAG_STEP_RELATIVE * eq.P);
                tnew = eq.TO;
                // A flag that changes back and forth: the throat lies where a
                // phase appears, so the sonic estimates cannot settle.
                if (++flag_changes >= 2) {
                    if (!least_area_throat(sv, in, pf, tried, column))
                        throat_unsettled(sv, pf, column);
                    return;
                }
            } else if (eq.PHASE_FLAG) {
                // Condensed products: sonic point with the gas moles held fixed,
                // A = dH/dP along the isentrope.
                condensed_branch = true;
                const Real a = (ref.h - eq.HBAR) / (ref.p - eq.P);
                pnew = 2 * (eq.H_ASSIGNED - eq.HBAR + a * eq.P) / (3 * a);
                tnew = eq.TO;
                accept = std::fabs(pnew - eq.P) <=
                         std::min(CONDENSED_ACCEPT, CONDENSED_ACCEPT_RELATIVE * eq.P);
            } else {
                gas_estimate = true;
                // Gas products: sonic condition with the equilibrium isentropic
                // exponent gs = 1/(1 - dlnT/dlnP - dln n/dlnP).
                // f = (H0 - h) - gs n R T / 2 = kinetic energy - a^2/2 (cal/100 g);
                // one Newton step in ln P, df/dlnP = -n R T (1 + gs GX / 2).
                // The exponents come from the chord to the reference point;
                // over a chord shorter than MIN_SPAN in ln P the scatter of the
                // solutions would swamp them, and the last ones are kept.
                const Real dlp = std::log(ref.p / eq.P);
                if (std::fabs(dlp) >= MIN_SPAN || !have_exponents) {
                    gx = std::log(ref.t / eq.TO) / dlp;
                    gn = std::log(ref.ybar / eq.YBAR) / dlp;
                    have_exponents = true;
                }
                const Real gs = 1 / (1 - gx - gn);
                const Real nrt = eq.YBAR * rgas * eq.TO;
                const Real f = eq.H_ASSIGNED - eq.HBAR - gs * nrt / 2;
                const Real dlnp = f / (nrt * (1 + gs * gx / 2));
                pnew = eq.P * std::exp(dlnp);
                tnew = eq.TO * std::exp(gx * dlnp);
                accept = std::fabs(tnew - eq.TO) <= 10;
            }
        }
        const Real tol = throat_tolerance(sv, eq.P);
        if (std::fabs(pnew - eq.P) <= tol && gas_estimate && !probed &&
            std::fabs(std::log(ref.p / eq.P)) > LOCAL_SPAN) {
            // Converged on exponents taken over a long chord from a distant
            // reference point (the chamber, say): take them again locally,
            // between this point and a probe 3 % below it, and go on.
            probed = true;
            ref = ThroatRef{eq.P, eq.TO, eq.HBAR, eq.YBAR};
            pnew = eq.P * (1 - PROBE_STEP);
            tnew = eq.TO;
        } else {
            if (!accept) ref = ThroatRef{eq.P, eq.TO, eq.HBAR, eq.YBAR};
            if (std::fabs(pnew - eq.P) <= tol) {
                // Settled with condensed products (the phase-rule flag set):
                // the estimate holds the gas moles fixed, which they are not
                // on a melting plateau, so the settled point need not be the
                // least-area one. The least-area search confirms it.
                if (eq.PHASE_FLAG && !least_area_throat(sv, in, pf, tried, column))
                    throat_unsettled(sv, pf, column);
                return;
            }
        }

        eq.P = pnew;
        eq.TO = tnew;
        if (n + 1 > THROAT_TRIALS) {
            // The last trial stands as the throat, or the least-area point.
            if (!condensed_branch || !least_area_throat(sv, in, pf, tried, column))
                throat_unsettled(sv, pf, column);
            return;
        }
    }
}

void write_cstar_line(const Solver& sv) {
    if (sv.run.SPECIES_PRINT == SpeciesPrint::SUPPRESSED) return;
    rec::write(sv.run.REPORT_UNIT, "(17X,'CSTAR (FT/SEC)=',F14.3)", {sv.eq.CSTAR});
}

void solve_exhaust_point(const Solver& sv, PerfState& pf, int i, Real psia) {
    auto& eq = sv.eq;
    eq.MODE = Mode::EXHAUST;
    pf.STAGE = Stage::EXHAUST;
    const Real tprev = eq.TO, pprev = eq.P;
    eq.P = psia / phys::PSIA_PER_ATM;
    // Isentropic estimate from the previous solution: T = Tprev (P/Pprev)^x,
    // with the equilibrium exponent x = dlnT/dlnP of the chord from the point
    // before it, or the frozen one nR/Cp where there is no such chord (the
    // frozen exponent starts an exhaust 50-400 K too cold, the recombination
    // that warms it left out).
    Real x = eq.YBAR * phys::RGAS / eq.CBAR;
    const Real pb = pf.ISENTROPE_P_BEFORE, tb = pf.ISENTROPE_T_BEFORE;
    const bool chord = pb > pprev && tb > 0 && tprev > 0 && std::log(pb / pprev) >= MIN_SPAN;
    if (chord) x = std::log(tb / tprev) / std::log(pb / pprev);
    eq.TO = tprev * std::pow(eq.P / pprev, x);
    const int ns = sv.thermo.SPECIES_COUNT;
    Array1<Real, cap::SPECIES> yprev;
    std::copy_n(eq.Y.data(), ns, yprev.data());
    if (chord && !eq.PHASE_FLAG && !eq.PHASE_FLAG_PREV) {
        // The gases carried on along the chord too, ln Y linear in ln P (each
        // change held to a factor of 1E-6 to 10): at the previous point's
        // amounts the trace gases of a cooler exhaust stood orders of
        // magnitude off, and the first steps overshot the temperature.
        const Real r = std::log(eq.P / pprev) / std::log(pprev / pb);
        constexpr Real LEAST = -13.8155f, MOST = 2.302585f; // ln 1E-6, ln 10
        for (int g = 1; g <= eq.NGIN; ++g) {
            const int k = eq.LIST(g);
            const Real y = eq.Y(k), yb = pf.ISENTROPE_Y_BEFORE(k);
            if (y > 0 && yb > 0)
                eq.Y(k) = y * std::exp(std::clamp(r * std::log(y / yb), LEAST, MOST));
        }
    }
    eq.X(1) = 10.0f;
    solve_point(sv, pf);
    remember_isentrope_point(pf, pprev, tprev, yprev.data(), ns);
    pf.EXPANSION_COUNT = i;
    pf.EXPANSION_PRESSURE(i) = psia;
    pf.EXPANSION_TEMPERATURE(i) = eq.TO;
}

void begin_area_ratios(const Solver& sv, PerfState& pf) {
    pf.HREF = sv.eq.H_CHAMBER;
    pf.TREF = sv.eq.T_CHAMBER;
    pf.STAGE = Stage::AREA_RATIO;
}

void solve_area_ratio_point(const Solver& sv, PerfState& pf, Real area_ratio) {
    auto& eq = sv.eq;
    if (eq.PHASE_FLAG || eq.PHASE_FLAG_PREV) {
        pf.HREF = eq.HBAR;
        pf.TREF = eq.TO;
    } else {
        // Start 10 % cooler on the isentrope: P = P (T/Tref)^(Cp/(n R)), with the
        // mean heat capacity since the reference point.
        const Real cpa = (pf.HREF - eq.HBAR) / (pf.TREF - eq.TO);
        const Real gx2 = cpa / (phys::RGAS * eq.YBAR);
        pf.TREF = eq.TO;
        eq.TO = 0.9f * eq.TO;
        pf.HREF = eq.HBAR;
        eq.P = eq.P * std::pow(eq.TO / pf.TREF, gx2);
    }
    eq.MODE = Mode::AREA_RATIO;
    eq.AEXIT = eq.ATHROAT * area_ratio;
    eq.X(2) = 10.0f;
    solve_point(sv, pf);
    pf.EXPANSION_COUNT += 1;
    pf.EXPANSION_PRESSURE(pf.EXPANSION_COUNT) =
        sv.report.RESULT(result_row::PRESSURE, sv.report.POINT);
    pf.EXPANSION_TEMPERATURE(pf.EXPANSION_COUNT) = eq.TO;
}

void solve_frozen_point(const Solver& sv, PerfState& pf, int i) {
    auto& eq = sv.eq;
    eq.MODE = Mode::FROZEN;
    pf.STAGE = Stage::FROZEN;
    eq.P = pf.EXPANSION_PRESSURE(i) / phys::PSIA_PER_ATM;
    eq.TO = pf.EXPANSION_TEMPERATURE(i);
    solve_point(sv, pf);
}

void closing_figures(InputState& in, const PerfState& pf, ReportState& rp, const RunState& run) {
    if (in.DVE_OPTION) {
        rp.RESULT(result_row::FIGURES, result_row::VELOCITY_INCREMENT_COLUMN) = 0;
        if (const int j = ingredient_without_density(in, pf.FORMULATION_INDEX, true); j != 0) {
            const int k = in.SELECTED(j);
            report_problem(run,
                           "(' DVE: ',2A4,' HAS NO DENSITY: NO VELOCITY INCREMENT FOR FORMULATION',"
                           "I3,'.')",
                           {in.REACTANT_NAME1(k), in.REACTANT_NAME2(k), pf.FORMULATION_INDEX});
        } else if (result_entry_ok(in.DVE_ROW, in.DVE_COLUMN)) {
            // Rocket equation: dV = Isp g0 ln((rho_p + W/V) / (W/V)), ft/s.
            rp.RESULT(result_row::FIGURES, result_row::VELOCITY_INCREMENT_COLUMN) =
                rp.RESULT(in.DVE_ROW, in.DVE_COLUMN) * phys::G0 *
                std::log((pf.PROPELLANT_DENSITY * phys::LB_FT3_PER_G_CC + in.DVE_RATIO) /
                         in.DVE_RATIO);
        } else {
            report_problem(run,
                           "(' DVE ENTRY (ROW',I6,', COLUMN',I6,') IS OUTSIDE THE RESULTS "
                           "TABLE: NO VELOCITY INCREMENT')",
                           {in.DVE_ROW, in.DVE_COLUMN});
        }
    }
    RESTORE_PROPORTIONS(in, pf);
    if (in.AAG_OPTION) {
        // The last ingredient is the air: R = air / propellant.
        const Real m = in.PROPORTION(in.SELECTED_COUNT, pf.FORMULATION_INDEX);
        const Real r = m / (pf.TOTAL_MASS - m);
        if (result_entry_ok(in.AAG_ROW, in.AAG_COLUMN)) {
            rp.RESULT(result_row::FIGURES, result_row::AAG_ISP_COLUMN) =
                (r + 1) * rp.RESULT(in.AAG_ROW, in.AAG_COLUMN) - in.AAG_VELOCITY * r;
        } else {
            report_problem(run,
                           "(' AAG ENTRY (ROW',I6,', COLUMN',I6,') IS OUTSIDE THE RESULTS "
                           "TABLE: NO AIR-AUGMENTED ISP')",
                           {in.AAG_ROW, in.AAG_COLUMN});
        }
    }
}

} // namespace kalp
