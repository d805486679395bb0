// TOY, the correction step: from the solution X of the linear system, the
// change of every active gas
//   D(k) = X(IMOLES) - MU(k) + sum_e pi_e a(k,e) + FT*H(k) - dln P,
//   Y(k) <- ((D - 1)*LAMBDA + 1)*Y(k),
// formed in double from the offsets dpi = pi - PIREF that the system solved
// for and the offset potentials MUOFF = MU - a.PIREF (matrix.cpp):
//   D(k) - 1 = (X(IMOLES) - 1) - MUOFF(k) + sum_e dpi_e a(k,e) + FT*H(k) - dln P;
// whereupon X holds the potentials pi again and they become the next reference;
// with the step fraction LAMBDA chosen so that no gas of more than 1E-8 of the
// gas moles grows by more than twice its amount (LAMBDA (D - 1) <= 2), no
// condensed species falls below zero or takes more than the formulation holds
// of an element; a gas the straight step would take below 1 % of its amount
// falls on along its logarithm instead, 0.01 exp(LAMBDA (D - 1) + 0.99).
// The temperature step is held to 9 % of TO and the pressure step (MODE
// AREA_RATIO) to half of P. Gases below the trace threshold leave the list, a
// condensed species that runs out leaves the solution, and ICONV says whether
// another iteration is needed.
#include <algorithm>
#include <cmath>

#include "equil/constants.hpp"
#include "equil/solver.hpp"
#include "report/record.hpp"

namespace kalp {

namespace {

void trace_toy(const Solver& sv) {
    const auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int unit = sv.run.REPORT_UNIT;
    rec::write(unit, "(10X,'TOY')");
    if (!eqs::has_condensed(sv)) return;
    for (int k0 = th.FIRST_CONDENSED; k0 <= th.SPECIES_COUNT; k0 += 8) {
        rec::Out v[16];
        int n = 0;
        for (int k = k0; k <= th.SPECIES_COUNT && k < k0 + 8; ++k) {
            v[n++] = th.SPECIES_NAME1(k);
            v[n++] = e.Y(k);
        }
        rec::write(unit, "(8(1X,A4,'=',F8.5))", std::span<const rec::Out>(v, size_t(n)));
    }
}

} // namespace

void TOY(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const auto& run = sv.run;
    const int ne = th.CASE_ELEMENT_COUNT;
    const int im = e.IMOLES, it = e.ITEMP;
    const bool condensed = eqs::has_condensed(sv);

    e.LAMBDA = 1.0f;
    int limiting = 0;
    const Real ft = e.X(it) / e.RT2; // before the slot is touched
    Real dp = 0, dlnp = 0;
    if (im == 1) e.X(it) = 0; // fixed temperature
    if (e.MODE == Mode::AREA_RATIO) {
        dlnp = e.X(1) / e.P;
        dp = e.X(1);
        const Real half = e.P / 2.0f;
        if (dp > half) dp = half;
        if (dp < -half) dp = -half;
    }
    if (std::fabs(e.X(it) / e.TO) >= eqc::T_STEP_RATIO)
        e.X(it) = std::copysign(eqc::T_STEP_RATIO * e.TO, e.X(it));

    Real largest_change = 0;     // largest |dln Y| of an active gas above the trace level
    double change[cap::SPECIES]; // D - 1 of the gas at each list place
    const eqs::Active a(sv);
    const int ngin = e.NGIN;
    Real* const x = e.X.data(); // X(i) at [i - 1]; IMOLES+1..IMOLES+NE+NKIN within it
    if (im < 1 || im + ne + e.NKIN > cap::VARIABLES)
        table_index_fault("table", im + ne + e.NKIN, cap::VARIABLES);
    eqs::with_element_count(ne, [&](auto count) {
        constexpr int n = decltype(count)::value;
        double dpi[n > 0 ? n : 1];
        for (int el = 0; el < n; ++el) dpi[el] = x[im + el];
        const double x_moles = double(x[im - 1]) - 1.0;
        const double change_floor = double(eqc::SPECIES_CHANGE_FLOOR) * double(e.YBAR);
        const double rise_floor = double(eqc::RISE_FLOOR) * double(e.YBAR);
        const double ln_change_floor = std::log(change_floor);
        const double ft_d = ft, dlnp_d = dlnp;
        Real lambda = e.LAMBDA;
        double largest_d = 0; // largest_change, in double for the comparisons
        for (int i = 1; i <= ngin; ++i) {
            const int k = a.LIST(i);
            const Real* ak = a.ATOMS(k);
            double sum = 0;
            for (int el = 0; el < n; ++el) sum += dpi[el] * ak[el];
            const double dm1 = x_moles - double(a.MUOFF(k)) + sum + ft_d * a.H(k) - dlnp_d;
            change[i - 1] = dm1;
            const Real d = Real(1.0 + dm1);
            a.DLNY(k) = d;
            const double y = a.Y(k);
            // A gas counts from 1E-4 of the gas moles on, or when the step says
            // it is on its way there (exp(D - 1) Y beyond it: one that entered
            // with TOL far below its amount grows only (1 + (D - 1) LAMBDA)-fold
            // a step).
            // (The test on the amount is made only for a change that would be
            // the largest so far.)
            if (std::fabs(dm1) > largest_d &&
                (y >= change_floor || (y > 0 && dm1 >= ln_change_floor - double(a.YLN(k)))))
                largest_d = double(Real(std::fabs(dm1)));
            // Only a rise holds the step back: a falling gas goes on along its
            // logarithm below 1 % (the update below). Held to 1 % a step
            // instead, the ions and trace gases of a cold start, falling
            // towards 1E-30, and the gases a cold given temperature leaves
            // out, held every amount to a few per cent of its correction for
            // tens of iterations. A rise beyond LAMBDA (D - 1) = 2 is held:
            // a step about a composition far from the point can ask a gas for
            // a hundredfold, which the next one would take back.
            if (dm1 > eqc::RISE_MOST && y > rise_floor)
                lambda = std::min(lambda, Real(eqc::RISE_MOST / dm1));
        }
        e.LAMBDA = lambda;
        largest_change = Real(largest_d);
        // X holds the potentials again; they are the reference of the next
        // build.
        Real* const piref = e.PIREF.data();
        for (int el = 0; el < n; ++el) {
            x[im + el] = piref[el] + x[im + el];
            piref[el] = x[im + el];
        }
    });
    if (condensed && e.NKIN >= 1) {
        for (int c = 1; c <= e.NKIN; ++c) {
            const int k = e.CLIST(c);
            const Real xn = e.X(im + ne + c);
            if (xn <= 0) {
                const Real l = e.Y(k) / (e.Y(k) - xn);
                if (l < e.LAMBDA) {
                    e.LAMBDA = l;
                    limiting = c;
                }
            } else {
                // No more than the formulation holds of each of its elements
                // (a step about gases far from the point asked an alumina
                // just entered for hundreds of moles).
                Real most = xn;
                for (int el = 1; el <= ne; ++el) {
                    const Real atoms = th.SPECIES_ATOMS(k, el);
                    if (atoms > 0) most = std::min(most, e.B(el) / atoms);
                }
                if (xn > most && most > e.Y(k)) {
                    const Real l = (most - e.Y(k)) / (xn - e.Y(k));
                    if (l < e.LAMBDA) e.LAMBDA = l;
                }
            }
        }
    }

    // Gases, rebuilt in place in list order.
    const int ngin_before = e.NGIN;
    int kept = 0;
    const Real lambda = e.LAMBDA, tol = e.TOL;
    const double shrink = eqc::GAS_SHRINK, kept_part = 1.0 - shrink;
    // Every gas is written at the next place and the place taken when it stays
    // (kept <= i - 1: a place already read).
    int* const list = e.LIST.data();
    const int first = ngin_before >= 1 ? a.LIST(1) : 0;
    for (int i = 1; i <= ngin_before; ++i) {
        const int k = a.LIST(i);
        const double step = change[i - 1] * double(lambda);
        double f = step + 1.0;
        if (f < kept_part) f = kept_part * std::exp(step + shrink);
        const Real y = Real(f * double(a.Y(k)));
        const bool stays = y >= tol || (run.ION_OPTION && eqs::ionic(sv, k) && y >= eqc::ION_FLOOR);
        a.Y(k) = stays ? y : 0.0f;
        list[kept] = k;
        kept += static_cast<int>(stays);
    }
    if (kept == 0 && ngin_before >= 1) list[0] = first; // an emptied list keeps its first entry
    e.NGIN = kept == 0 && ngin_before >= 1 ? 1 : kept;
    e.SOLUTION_SHRANK = kept < ngin_before;

    // Condensed species in solution; the limiting one leaves it.
    if (condensed && e.NKIN >= 1) {
        for (int c = 1; c <= e.NKIN; ++c) {
            const int k = e.CLIST(c);
            e.Y(k) = e.Y(k) + e.LAMBDA * (e.X(im + ne + c) - e.Y(k));
            if (c == limiting) {
                e.Y(k) = 0;
                e.ICONV = Convergence::ITERATE;
            }
        }
    }
    // Close up the condensed part behind the new gas list, so that LIST,
    // NSIN and CLIST describe the same species at the next matrix build.
    {
        int n = 0;
        for (int c = 1; c <= e.NKIN; ++c) {
            const int k = e.CLIST(c);
            if (e.Y(k) > 0) e.CLIST(++n) = k;
        }
        if (n < e.NKIN) e.SOLUTION_SHRANK = true;
        e.NKIN = n;
        e.NSIN = e.NGIN;
        for (int c = 1; c <= e.NKIN; ++c) e.LIST(++e.NSIN) = e.CLIST(c);
    }

    if (run.DEBUG_PRINT) trace_toy(sv);

    // The potentials and the condensed amounts against those of the step
    // before (XOLD(i) at [i - 1], within the table as X is).
    Real* const xold = e.XOLD.data();
    Real potential_step = 0;
    bool moved = false;
    for (int i = im; i < im + ne; ++i) {
        const Real change = std::fabs(xold[i] - x[i]);
        potential_step = std::max(potential_step, change);
        moved = moved || change >= run.CHANGE_TOLERANCE;
        xold[i] = x[i];
    }
    for (int i = im + ne; i < im + ne + e.NKIN; ++i) {
        moved = moved || std::fabs(xold[i] - x[i]) >= run.CHANGE_TOLERANCE;
        xold[i] = x[i];
    }
    e.POTENTIAL_STEP = potential_step;
    if (moved) e.ICONV = Convergence::ITERATE;
    if (!e.TSET) {
        e.ICONV = Convergence::ITERATE;
    } else if (std::fabs(e.X(it)) >= run.TEMPERATURE_TOLERANCE) {
        e.ICONV = Convergence::ITERATE;
    } else if (std::fabs(x[im - 1] - 1.0f) >= run.RATIO_TOLERANCE) {
        e.ICONV = Convergence::ITERATE;
    } else if (im == 3 && std::fabs(e.X(1)) >= run.PRESSURE_TOLERANCE) {
        e.ICONV = Convergence::ITERATE;
    } else if (!(largest_change < run.CHANGE_TOLERANCE)) {
        // The potentials and the total moles can be settled while a gas is
        // still on its way (one whose element potential a condensed species
        // holds fixed): every active gas must have arrived too.
        e.ICONV = Convergence::ITERATE;
    }

    e.TO = e.TO + e.X(it);
    e.P = e.P + dp;
}

} // namespace kalp
