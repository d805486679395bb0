// The Chapman-Jouguet state is found by iterating a closed-form pressure
// estimate against three equilibrium solutions per iteration.
//
// With the burned gas state (TO, molecular weight M2, isentropic exponent
// gamma) of the last iteration, momentum conservation across the wave and the
// Chapman-Jouguet condition (the wave moves at the burned gas sound speed
// relative to the products) give, for the burned pressure P2 (atm),
//     Q * P2**2 - (gamma + 1) * P2 + P1 = 0,
//     Q = M2 * T0 * gamma / (M1 * TO * P1),
// whose larger root is the next pressure. The detonation velocity follows
// from mass conservation, UD = C * RHO2 / RHO1, and energy conservation fixes
// the burned gas enthalpy, H = H0 + (UD**2 - C**2) / 2. An equilibrium
// solution at that enthalpy and pressure gives the new TO and M2; two more at
// the same entropy, 3 % above and below in pressure, give gamma from the
// density change across them.
#include "perf/detonation.hpp"

#include <cmath>

#include "equil/equil.hpp"
#include "report/clock.hpp"
#include "report/messages.hpp"
#include "report/output.hpp"
#include "report/record.hpp"
#include "state/physics.hpp"

namespace kalp {

namespace {

constexpr Real SOUND_SPEED_CONSTANT = 299.16f; // sqrt(gas constant) in ft/s, T in K, M in g/mol
constexpr Real HALF_SQUARED_FT_S = 901.1f;     // (ft/s)**2 / 901.1 = half of it in cal/100 g
constexpr Real PRESSURE_STEP = 0.03f;          // relative step either way of the isentropic points
constexpr Real TOLERANCE = 0.0002f;            // relative change of the pressure estimate
constexpr int ITERATION_LIMIT = 10;            // iterations per initial temperature
constexpr Real START_GAMMA = 1.25f;            // isentropic exponent before the first iteration
constexpr Real START_MOLWT_GA = 250.f;         // start molecular weight * gram-atoms per 100 g

constexpr std::string_view HEADER =
    "(/,4X,'PRESSURE (PSI)',2X,'TEMP (K)',4X,'MOLWT',3X,'DENSITY (G/CC)',4X,"
    "'ENTHALPY (CAL/100G)')";
constexpr std::string_view ROW = "(2X,2F13.3,F10.3,E16.6,F17.3)";

} // namespace

void DETON(const Solver& sv, const InputState& in, PerfState& pf) {
    auto& eq = sv.eq;
    auto& rp = sv.report;
    const int unit = sv.run.REPORT_UNIT;

    // Start values, once per formulation; later initial temperatures start
    // from the values the previous one ended with (and so does TO).
    pf.BURNED_MOLWT = START_MOLWT_GA / pf.TOTAL_GRAM_ATOMS;
    const Real p1 = in.CHAMBER_PRESSURE(pf.PRESSURE_INDEX) / phys::PSIA_PER_ATM; // atm
    pf.DET_GAMMA = START_GAMMA;
    eq.P = 0;
    const Real h0 = eq.H_ASSIGNED; // cal per 100 g of the unburned formulation
    eq.MODE = Mode::ASSIGNED_ENTHALPY;
    Real rho = 0;     // burned gas density, g/cc
    Real ud_m_ms = 0; // detonation velocity, m/ms
    // Both solutions of the last iteration converged (a later initial
    // temperature that settles at once keeps the earlier one's).
    bool converged = true;

    for (int m = 1; m <= in.DETONATION_COUNT; ++m) {
        const Real t0 = in.DETONATION_TEMPERATURE(m);
        write_run_date(unit, sv.report);
        pf.UNBURNED_DENSITY = p1 * pf.MIXTURE_MOLWT / (t0 * phys::GAS_CONSTANT_CC_ATM);
        rec::write(unit, "(/,30X,'UNBURNED GAS PARAMETERS')");
        rec::write(unit, HEADER);
        rec::write(unit, ROW,
                   {in.CHAMBER_PRESSURE(pf.PRESSURE_INDEX), t0, pf.MIXTURE_MOLWT,
                    pf.UNBURNED_DENSITY, h0});
        rec::write(unit, "(/,30X,'BURNED GAS PARAMETERS')");
        rec::write(unit, HEADER);
        CLOCK(pf.CASE_START_TIME);

        bool solved = true;
        bool settled = false; // the pressure estimate changed by less than TOLERANCE
        for (int k = 1; k <= ITERATION_LIMIT; ++k) {
            const Real c = SOUND_SPEED_CONSTANT * std::sqrt(pf.DET_GAMMA * eq.TO / pf.BURNED_MOLWT);
            const Real q = pf.BURNED_MOLWT * t0 * pf.DET_GAMMA / (pf.MIXTURE_MOLWT * eq.TO * p1);
            const Real g = pf.DET_GAMMA + 1;
            if (g * g < 4 * q * p1) {
                report_problem(sv.run,
                               "(/,10X,'THERE IS NO SOLUTION TO THIS DETONATION PROBLEM.')");
                rp.POINT = 0;
                solved = false;
                break;
            }
            const Real p2 = (g + std::sqrt(g * g - 4 * q * p1)) / (2 * q);
            if (std::fabs(p2 - eq.P) < TOLERANCE * eq.P) {
                settled = true;
                break;
            }

            eq.P = p2;
            const Real dp = PRESSURE_STEP * eq.P;
            rho = pf.BURNED_MOLWT * eq.P / (eq.TO * phys::GAS_CONSTANT_CC_ATM);
            pf.DET_VELOCITY = c * rho / pf.UNBURNED_DENSITY;
            ud_m_ms = pf.DET_VELOCITY * phys::FT_S_TO_M_MS;
            eq.H_ASSIGNED = (pf.DET_VELOCITY * pf.DET_VELOCITY - c * c) / HALF_SQUARED_FT_S + h0;

            // Burned gas at the enthalpy of the wave: results column 1.
            eq.MODE = Mode::ASSIGNED_ENTHALPY;
            EQUIL(sv);
            converged = rp.RESULT_ITERATIONS(rp.POINT) <= sv.ITMAX;
            const Real t1 = eq.TO, p_wave = eq.P;
            pf.BURNED_MOLWT = 100 / eq.YBAR;

            // The same entropy DP above and DP below in pressure (results
            // column 2): gamma = dln P/dln RHO at constant entropy, as the
            // central difference, whose error goes with the square of the
            // step. The one-sided difference over a 10 % step put the
            // pressure 0.35 % high.
            double ln_rho[2];
            for (int side = 0; side < 2; ++side) {
                rp.POINT = 1;
                eq.P = p_wave + (side == 0 ? dp : -dp);
                eq.TO = t1;
                eq.MODE = Mode::EXHAUST;
                EQUIL(sv);
                converged = converged && rp.RESULT_ITERATIONS(rp.POINT) <= sv.ITMAX;
                ln_rho[side] = std::log(double(eq.P) / (double(eq.YBAR) * double(eq.TO)));
            }
            rp.POINT = 0;
            eq.P = p_wave;
            eq.TO = t1;
            pf.DET_GAMMA = Real(std::log((double(p_wave) + dp) / (double(p_wave) - dp)) /
                                (ln_rho[0] - ln_rho[1]));

            pf.DET_ITERATIONS = k;
            rec::write(
                unit, ROW,
                {rp.RESULT(result_row::PRESSURE, 1), eq.TO, pf.BURNED_MOLWT, rho, eq.H_ASSIGNED});
        }
        if (!solved) {
            pf.SET_STATUS = set_status::POINT_NOT_CONVERGED;
            continue;
        }

        // Not settled: the conditions of the last iteration, said to be so;
        // the formulation's tape record marks them as not converged.
        if (settled && converged) {
            rec::write(unit, "(/,28X,'FINAL DETONATION CONDITIONS',/,8X,'PRESSURE (PSI)',5X,F10.1)",
                       {rp.RESULT(result_row::PRESSURE, 1)});
        } else {
            pf.SET_STATUS = set_status::POINT_NOT_CONVERGED;
            if (!converged)
                report_problem(sv.run,
                               "(/,10X,'THE DETONATION DID NOT SETTLE: A SOLUTION OF ITS LAST "
                               "ITERATION WENT BEYOND',I6,' ITERATIONS.')",
                               {sv.ITMAX});
            else
                report_problem(sv.run,
                               "(/,10X,'THE DETONATION DID NOT SETTLE IN',I3,' ITERATIONS.')",
                               {ITERATION_LIMIT});
            rec::write(unit,
                       "(/,21X,'LAST DETONATION CONDITIONS (NOT SETTLED)',/,8X,'PRESSURE (PSI)',"
                       "5X,F10.1)",
                       {rp.RESULT(result_row::PRESSURE, 1)});
        }
        rec::write(unit, "(8X,'TEMPERATURE (K)',6X,F8.1)", {eq.TO});
        rec::write(unit, "(8X,'MOLECULAR WT  ',8X,F8.2)", {pf.BURNED_MOLWT});
        rec::write(unit,
                   "(/,3X,'UD =',F8.1,' FEET/SEC',' (',F7.4,' METERS/MSEC)',3X,'GAMMA =',F7.3,I4,"
                   "'  ITERATIONS')",
                   {pf.DET_VELOCITY, ud_m_ms, pf.DET_GAMMA, pf.DET_ITERATIONS});
        rec::write(unit, "(/,2X,'BURNED GAS COMPOSITION',/)");
        rp.POINT = 1;
        OUTPUT(sv.run, sv.thermo, in, pf, rp); // column 1: the last solution at the wave enthalpy
    }
    rp.POINT = 0;
}

} // namespace kalp
