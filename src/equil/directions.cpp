// Element potentials that the species in solution do not determine, and the
// amounts of the species outside the solution that they decide.
//
// A combination v of the element potentials with sum_e v_e a(k,e) = 0 for
// every species in solution (K and Cl carried only as KCl, gas and liquid; the
// electron while no charged gas is present) is a null direction of the
// iteration matrix: its rows along v add up to zero, and the solve leaves the
// potentials along v to round-off, which flipped them by units of RT from one
// step to the next. Along v only the species outside the solution change, as
// exp(t c(k)) with c(k) = sum_e v_e a(k,e); the potentials are placed on v
// where those species carry what the balances leave them,
//   sum_k c(k) YBAR exp(z(k) + t c(k)) = sum_e v_e B(e),
// the species of both sides then present together, and each step holds the
// place (v . dpi = 0 in place of the balance row of v's largest element).
// The charged gases of a cold start are placed the same way, on the electron's
// potential, by the charge balance.
#include <algorithm>
#include <cmath>

#include "equil/constants.hpp"
#include "equil/solver.hpp"
#include "state/physics.hpp"

namespace kalp::eqs {

namespace {

constexpr int NEMAX = cap::CASE_ELEMENTS;

// The exponent z = sum_e pi_e a(k,e) - ln P - GRT of gas k, the potentials in X.
double exponent_of(const Solver& sv, int k, double lnp) {
    const auto& e = sv.eq;
    const auto& th = sv.thermo;
    double z = -lnp - double(e.GRT(k));
    for (int el = 1; el <= th.CASE_ELEMENT_COUNT; ++el)
        z += double(e.X(e.IMOLES + el)) * th.SPECIES_ATOMS(k, el);
    return z;
}

} // namespace

double balance_offset(const double* c, const double* z, int n, double r) {
    // h(t) = ln(P(t) + max(-r, 0)) - ln(N(t) + max(r, 0)) with
    // P = sum_{c>0} c e^(z + c t), N = sum_{c<0} |c| e^(z + c t): it rises
    // with t; Newton steps from t = 0, each held to 20 (units of RT).
    bool pos = (r < 0), neg = (r > 0);
    for (int i = 0; i < n; ++i) (c[i] > 0 ? pos : neg) = true;
    if (!pos || !neg) return std::nan("");
    double t = 0;
    for (int step = 0; step < eqc::BALANCE_STEPS; ++step) {
        double top[2] = {-1e300, -1e300};
        for (int i = 0; i < n; ++i) {
            const double w = std::log(std::fabs(c[i])) + z[i] + c[i] * t;
            double& m = top[c[i] > 0 ? 0 : 1];
            m = std::max(m, w);
        }
        // The residual joins the side it adds to, scaled like its sums.
        const double extra[2] = {std::max(-r, 0.0), std::max(r, 0.0)};
        for (int s = 0; s < 2; ++s)
            if (extra[s] > 0) top[s] = std::max(top[s], std::log(extra[s]));
        double sum[2] = {extra[0] * std::exp(-top[0]), extra[1] * std::exp(-top[1])};
        double csum[2] = {0, 0};
        for (int i = 0; i < n; ++i) {
            const int s = c[i] > 0 ? 0 : 1;
            const double w = std::exp(std::log(std::fabs(c[i])) + z[i] + c[i] * t - top[s]);
            sum[s] += w;
            csum[s] += w * c[i];
        }
        const double h = (top[0] + std::log(sum[0])) - (top[1] + std::log(sum[1]));
        const double slope = csum[0] / sum[0] - csum[1] / sum[1];
        if (!(slope > 0) || !std::isfinite(h)) return std::nan("");
        const double d = std::clamp(h / slope, -20.0, 20.0);
        t -= d;
        if (std::fabs(d) < 1e-7) return t;
    }
    return t;
}

int undetermined_directions(const Solver& sv, double v[][NEMAX]) {
    const auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    if (ne < 1) return 0;
    // The atom rows of the species in solution, made orthonormal one by one
    // until they span every element (the first few do, as a rule); what they
    // leave is the null space, found as the part of each unit vector outside
    // their span.
    double basis[NEMAX][NEMAX];
    int rank = 0;
    auto take = [&](const double* row, double(*into)[NEMAX], int& count, int n_other,
                    double(*other)[NEMAX]) {
        double w[NEMAX];
        double norm0 = 0;
        for (int j = 0; j < ne; ++j) {
            w[j] = row[j];
            norm0 += w[j] * w[j];
        }
        if (!(norm0 > 0)) return;
        for (int pass = 0; pass < 2; ++pass) { // twice, for round-off
            for (int m = 0; m < n_other; ++m) {
                double dot = 0;
                for (int j = 0; j < ne; ++j) dot += w[j] * other[m][j];
                for (int j = 0; j < ne; ++j) w[j] -= dot * other[m][j];
            }
            for (int m = 0; m < count; ++m) {
                double dot = 0;
                for (int j = 0; j < ne; ++j) dot += w[j] * into[m][j];
                for (int j = 0; j < ne; ++j) w[j] -= dot * into[m][j];
            }
        }
        double norm = 0;
        for (int j = 0; j < ne; ++j) norm += w[j] * w[j];
        if (!(norm > 1e-18 * norm0)) return;
        norm = std::sqrt(norm);
        for (int j = 0; j < ne; ++j) into[count][j] = w[j] / norm;
        ++count;
    };
    double row[NEMAX];
    auto atoms = [&](int k) {
        for (int j = 0; j < ne; ++j) row[j] = th.SPECIES_ATOMS(k, j + 1);
        return row;
    };
    for (int i = 1; i <= e.NGIN && rank < ne; ++i)
        if (e.Y(e.LIST(i)) >= e.TOL) take(atoms(e.LIST(i)), basis, rank, 0, basis);
    for (int c = 1; c <= e.NKIN && rank < ne; ++c) take(atoms(e.CLIST(c)), basis, rank, 0, basis);
    if (rank == ne) return 0;
    int n = 0;
    for (int j = 0; j < ne && rank + n < ne; ++j) {
        double unit[NEMAX] = {};
        unit[j] = 1;
        take(unit, v, n, rank, basis);
    }
    return n;
}

namespace {

// Along v the driving force d = sum pi_e a(k,e) - GRT of an absent condensed
// species moves by t c(k). Where the gases' place t gives one of them d > 0
// but the amount it would take there, (r - sum c Y(t'))/c(k) at the place t'
// where its d is DRIVING_FORCE_TOLERANCE short of 0, is below TOL (or, when
// the balance along v is even, no gas of the other side reaches TOL there to
// stand beside it), the place is held at t': the scan would bring it in, the
// balance rows (which leave it nothing) take it out again, and the next
// placing bring it in once more. A condensed species that takes its part
// enters as any other. One whose d is above 0 before the placing (the scan
// brings it in whatever the place) does not turn the place to the other side
// of where the potentials stand: Zr/H2(L)/GAP at 1280 K, ZrC holding all the
// carbon and the balance along carbon less zirconium asking for t = -1.5,
// ZrN(cr) (d = +25) turned it to +35 and graphite on to +58, the carbon
// potential swung by tens of RT a step, and ZrN never entered.
double within_condensed_bounds(const Solver& sv, const double* v, double t, const double* c,
                               const double* z, int m, double r) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    if (!has_condensed(sv)) return t;
    const int ne = th.CASE_ELEMENT_COUNT;
    const Basis b = basis_at(e.TO);
    const Real rt = phys::RGAS * e.TO;
    for (int k = th.FIRST_CONDENSED; k <= th.SPECIES_COUNT; ++k) {
        if (e.Y(k) > 0 || e.HELD_OUT(k)) continue;
        double ck = 0;
        for (int el = 1; el <= ne; ++el) ck += v[el - 1] * th.SPECIES_ATOMS(k, el);
        if (std::fabs(ck) < 1e-9) continue;
        evaluate_species(sv, k, b, rt);
        // d at t = 0 (the potentials as they stand), and the places where
        // d is 2 DRIVING_FORCE_TOLERANCE short of 0 and beyond it.
        double d0 = -double(e.GRT(k));
        for (int el = 1; el <= ne; ++el) d0 += double(e.X(e.IMOLES + el)) * th.SPECIES_ATOMS(k, el);
        if (d0 + ck * t <= 0) continue;
        const double margin = 2.0 * double(eqc::DRIVING_FORCE_TOLERANCE);
        const double out = (-d0 - margin) / ck, in = (-d0 + margin) / ck;
        double carried = 0;
        bool partner = false; // a gas of the other side that reaches TOL
        for (int i = 0; i < m; ++i) {
            const double y = std::exp(z[i] + c[i] * out);
            carried += c[i] * y;
            if (c[i] * ck < 0 && y >= double(e.TOL)) partner = true;
        }
        const bool takes_part = (r - carried) / ck >= double(e.TOL) && (r != 0 || partner);
        const double held = takes_part ? in : out;
        if (d0 > 0 && held * t < 0) continue; // favoured already: the scan decides
        t = held;
    }
    return t;
}

} // namespace

void place_undetermined_potentials(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    if (e.HELD_BACK_ANY) e.HELD_BACK.fill(false);
    e.HELD_BACK_ANY = false;
    // The species in solution of a system without a pivot at round-off, none
    // of them gone since, determine every potential.
    if (!(e.PIVOT_LEAST < eqc::SINGULAR_PIVOT) && !e.SOLUTION_SHRANK) return;
    double v[NEMAX][NEMAX];
    const int n = undetermined_directions(sv, v);
    if (n == 0) return;
    Array1<char, cap::SPECIES> in_solution;
    in_solution.fill(0);
    for (int i = 1; i <= e.NGIN; ++i)
        if (e.Y(e.LIST(i)) >= e.TOL) in_solution(e.LIST(i)) = 1;
    const double lnp = std::log(double(e.P));
    const double lnybar = std::log(double(e.YBAR));
    for (int d = 0; d < n; ++d) {
        double c[cap::SPECIES], z[cap::SPECIES];
        int m = 0;
        for (int k = 1; k <= th.GAS_SPECIES_COUNT; ++k) {
            if (in_solution(k) != 0) continue;
            double ck = 0;
            for (int el = 1; el <= ne; ++el) ck += v[d][el - 1] * th.SPECIES_ATOMS(k, el);
            if (std::fabs(ck) < 1e-9) continue;
            c[m] = ck;
            z[m] = exponent_of(sv, k, lnp) + lnybar;
            ++m;
        }
        double r = 0; // the species in solution carry nothing along v
        for (int el = 1; el <= ne; ++el) r += v[d][el - 1] * double(e.B(el));
        double t = balance_offset(c, z, m, r);
        if (!std::isfinite(t)) continue;
        t = within_condensed_bounds(sv, v[d], t, c, z, m, r);
        for (int el = 1; el <= ne; ++el) {
            e.X(e.IMOLES + el) = Real(double(e.X(e.IMOLES + el)) + t * v[d][el - 1]);
            e.PIREF(el) = e.X(e.IMOLES + el);
        }
        // The carriers enter together or not at all: a side of the balance
        // whose carriers all stay below TOL could not take its part, and one
        // of the other side entering alone would be driven out again.
        const double tol = double(e.TOL);
        bool reaches[2] = {false, false};
        double part[2] = {0, 0};
        for (int i = 0; i < m; ++i) {
            const int side = c[i] > 0 ? 0 : 1;
            const double y = std::exp(z[i] + c[i] * t);
            part[side] += y;
            if (y >= tol) reaches[side] = true;
        }
        const bool together = (part[0] < tol || reaches[0]) && (part[1] < tol || reaches[1]);
        if (together) continue;
        for (int k = 1; k <= th.GAS_SPECIES_COUNT; ++k) {
            if (in_solution(k) != 0) continue;
            double ck = 0;
            for (int el = 1; el <= ne; ++el) ck += v[d][el - 1] * th.SPECIES_ATOMS(k, el);
            if (std::fabs(ck) >= 1e-9) {
                e.HELD_BACK(k) = true;
                e.HELD_BACK_ANY = true;
            }
        }
    }
}

bool undetermined_directions_exist(const Solver& sv) {
    double v[NEMAX][NEMAX];
    return undetermined_directions(sv, v) > 0;
}

bool hold_undetermined_potentials(const Solver& sv) {
    auto& e = sv.eq;
    const int ne = sv.thermo.CASE_ELEMENT_COUNT;
    double v[NEMAX][NEMAX];
    const int n = undetermined_directions(sv, v);
    if (n == 0) return false;
    bool used[NEMAX] = {};
    for (int d = 0; d < n; ++d) {
        int best = -1;
        for (int el = 0; el < ne; ++el)
            if (!used[el] && (best < 0 || std::fabs(v[d][el]) > std::fabs(v[d][best]))) best = el;
        used[best] = true;
        const int r = e.IMOLES + best + 1;
        for (int j = 1; j <= e.LB; ++j) e.GMAT(r, j) = 0;
        for (int el = 1; el <= ne; ++el) e.GMAT(r, e.IMOLES + el) = Real(v[d][el - 1]);
    }
    return true;
}

} // namespace kalp::eqs
