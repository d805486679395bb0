// Least-squares fit of the two heat-capacity sets.
#include "pyrcal/fit.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "thermo/species_properties.hpp"

namespace kalp::pyrcal {

namespace {

// Smallest Cp the fit accepts anywhere in 200-6000 K, cal/(mol K).
constexpr double CP_FLOOR = 0.01;

// A row of the least-squares system: the five coefficients of a set, and,
// when the reference values are fitted too, H1200 and S1200; or, when both
// sets are fitted together, the ten coefficients and the reference values.
constexpr std::size_t MAX_COLUMNS = 12;
using Row = std::array<double, MAX_COLUMNS>;

// The program's terms of one set at T (thermo/species_properties.hpp), in
// double: the fit's basis functions.
using Basis = BasisOf<double>;
Basis terms(double t_kelvin, bool high) {
    return set_terms(t_kelvin, high);
}

double dot(const double* a, const double* c, std::size_t n = 5) {
    double r = 0;
    for (std::size_t i = 0; i < n; ++i) r += a[i] * c[i];
    return r;
}

// Least squares min |A x - b| by Householder reflections (A is m x n).
Row solve_ls(std::vector<Row> a, std::vector<double> b, std::size_t n) {
    const std::size_t m = a.size();
    for (std::size_t k = 0; k < n; ++k) {
        double norm = 0;
        for (std::size_t i = k; i < m; ++i) norm += a[i][k] * a[i][k];
        norm = std::sqrt(norm);
        if (norm == 0) throw std::runtime_error("singular least-squares system");
        const double alpha = a[k][k] > 0 ? -norm : norm;
        std::vector<double> v(m, 0.0);
        v[k] = a[k][k] - alpha;
        for (std::size_t i = k + 1; i < m; ++i) v[i] = a[i][k];
        double vv = 0;
        for (std::size_t i = k; i < m; ++i) vv += v[i] * v[i];
        if (vv == 0) continue;
        for (std::size_t j = k; j < n; ++j) {
            double s = 0;
            for (std::size_t i = k; i < m; ++i) s += v[i] * a[i][j];
            s = 2 * s / vv;
            for (std::size_t i = k; i < m; ++i) a[i][j] -= s * v[i];
        }
        double s = 0;
        for (std::size_t i = k; i < m; ++i) s += v[i] * b[i];
        s = 2 * s / vv;
        for (std::size_t i = k; i < m; ++i) b[i] -= s * v[i];
    }
    Row x{};
    for (std::size_t ku = n; ku-- > 0;) {
        double s = b[ku];
        for (std::size_t j = ku + 1; j < n; ++j) s -= a[ku][j] * x[j];
        x[ku] = s / a[ku][ku];
    }
    return x;
}

// One fitted quantity at one temperature: the basis row, the reference
// value and the tolerance that scales the error.
struct Target {
    Row a;
    double b;
    double tol;
    double tol_above; // where the fitted value lies above b (0: tol)
    double limit;     // with tol_above: how far below b the fitted value may lie at most
    double t;         // K
    bool cp;          // a Cp row
    bool high;        // of the set from 1200 K
};

// The rows of one set over [t_from, t_to] K in steps of `step` K: the error
// of G/RT, of H (kcal/mol) and of Cp (cal/(mol K)), each over its tolerance.
// Outside the species' own range and below 300 K the tolerances are wider.
// The set's five coefficients are the columns from `offset`; where `ref` is
// not negative, H1200 and S1200 are the columns `ref` and `ref` + 1 (and
// h1200 and s1200 are then 0).
std::vector<Target> set_targets(const SpeciesModel& m, bool high, double t_from, double t_to,
                                double step, double h1200, double s1200, const FitOptions& o,
                                double cp_tol, std::size_t offset, int ref) {
    std::vector<Target> rows;
    const int n = static_cast<int>(std::lround((t_to - t_from) / step));
    for (int k = 0; k <= n; ++k) {
        const double t_k = t_from + step * k;
        const Props p = m.at(t_k);
        const Basis f = terms(t_k, high);
        const double outside = o.outside_scale ? o.outside_scale(t_k) : 1.0 / o.outside_weight;
        const double wide =
            (m.in_range(t_k) ? 1.0 : outside) * (t_k < T_MEASURED ? 1.0 / o.below_300_weight : 1.0);
        const double rt = RGAS * t_k / 1000.0; // kcal/mol
        Target g{}, h{}, c{};
        for (std::size_t i = 0; i < 5; ++i) {
            g.a[offset + i] = f.h[i] / rt - f.s[i] / RGAS;
            h.a[offset + i] = f.h[i];
            c.a[offset + i] = f.cp[i];
        }
        if (ref >= 0) {
            const auto r = static_cast<std::size_t>(ref);
            g.a[r] = 1.0 / rt;
            g.a[r + 1] = -1.0 / RGAS;
            h.a[r] = 1.0;
        }
        g.b = (p.h - h1200) / rt - (p.s - s1200) / RGAS;
        h.b = p.h - h1200;
        c.b = p.cp;
        g.tol = o.g_tol * wide;
        if (!m.in_range(t_k) && o.above_widen > 0) {
            g.tol_above = g.tol * o.above_widen;
            g.limit = g.tol;
        }
        h.tol = o.h_tol * wide;
        c.tol = cp_tol * wide;
        g.t = h.t = c.t = t_k;
        g.cp = h.cp = false;
        c.cp = true;
        g.high = h.high = c.high = high;
        rows.push_back(g);
        rows.push_back(h);
        rows.push_back(c);
    }
    return rows;
}

// The coefficients that minimise the largest scaled error of the rows, by
// Lawson's iteration: weighted least squares whose weights are multiplied by
// the scaled errors of the previous solution, so that weight gathers on the
// rows with the largest errors. Returns the best iterate.
Row minimax(const std::vector<Target>& rows, int iterations, std::size_t n) {
    const std::size_t m = rows.size();
    std::vector<double> w(m, 1.0 / static_cast<double>(m));
    // The tolerance of each row on the side where the last iterate lies.
    std::vector<double> tol(m);
    for (std::size_t i = 0; i < m; ++i) tol[i] = rows[i].tol;
    Row best{};
    double best_err = 1e300;
    for (int it = 0; it < iterations; ++it) {
        std::vector<Row> a(m);
        std::vector<double> b(m);
        for (std::size_t i = 0; i < m; ++i) {
            const double s = std::sqrt(w[i]) / tol[i];
            for (std::size_t j = 0; j < n; ++j) a[i][j] = s * rows[i].a[j];
            b[i] = s * rows[i].b;
        }
        const Row x = solve_ls(std::move(a), std::move(b), n);
        std::vector<double> e(m);
        double emax = 0;
        for (std::size_t i = 0; i < m; ++i) {
            const double r = dot(rows[i].a.data(), x.data(), n) - rows[i].b;
            if (rows[i].tol_above > 0) tol[i] = r > 0 ? rows[i].tol_above : rows[i].tol;
            e[i] = std::fabs(r) / tol[i];
            emax = std::max(emax, e[i]);
        }
        if (emax < best_err) best_err = emax, best = x;
        if (emax == 0) break;
        double sum = 0;
        for (std::size_t i = 0; i < m; ++i) {
            // A small floor keeps every row able to regain weight.
            w[i] = std::max(w[i] * e[i] / emax, 1e-14);
            sum += w[i];
        }
        for (auto& wi : w) wi /= sum;
    }
    return best;
}

} // namespace

Props program_props(double h1200, double s1200, const std::array<double, 10>& c, double t_k) {
    const Basis f = terms(t_k, t_k >= T_SPLIT);
    const double* k = c.data() + coefficient_offset(f);
    const PropertiesOf<double> p = properties_at(
        f, [k](int i) { return k[i]; }, h1200, s1200);
    return {p.cp, p.h / 1000.0, p.s};
}

double min_cp(const Fit& f) {
    double lo = 1e300;
    for (int t = static_cast<int>(T_LOW); t <= static_cast<int>(T_HIGH); ++t)
        lo = std::min(lo, program_props(f.h1200, f.s1200, f.c, t).cp);
    return lo;
}

Fit fit_species(const SpeciesModel& m, const FitOptions& o) {
    Fit f;
    const Props p = m.at(T_SPLIT);
    f.h1200 = p.h;
    f.s1200 = p.s;
    f.cp_tol = o.cp_tol;
    // The passes: each fits one set, or both together. With free reference
    // values, the set that holds the species' own range is fitted first, H1200
    // and S1200 with it; both sets together when the range holds 1200 K.
    struct Pass {
        bool high, low, free;
    };
    std::vector<Pass> passes;
    FitOptions plain = o;
    plain.outside_scale = nullptr;
    plain.above_widen = 0;
    const bool below = m.range_hi() <= T_SPLIT, above = m.range_lo() >= T_SPLIT;
    if (!o.free_reference)
        passes = {{true, false, false}, {false, true, false}};
    else if (below)
        passes = {{false, true, true}, {true, false, false}};
    else if (above)
        passes = {{true, false, true}, {false, true, false}};
    else
        passes = {{true, true, true}};
    for (const Pass& pass : passes) {
        const bool both = pass.high && pass.low;
        // Columns: the set's coefficients (the high set's first when both),
        // then the reference values when they are fitted.
        const std::size_t low_at = both ? 5 : 0;
        const std::size_t n = (both ? 10 : 5) + (pass.free ? 2 : 0);
        const int ref = pass.free ? static_cast<int>(both ? 10 : 5) : -1;
        std::vector<Target> rows;
        for (const bool high : {true, false}) {
            if (!(high ? pass.high : pass.low)) continue;
            const double from = high ? T_SPLIT : T_LOW, to = high ? T_HIGH : T_SPLIT;
            const double step = high ? 20.0 : 10.0;
            // A set that holds none of the own range is held to the
            // extension as in the plain fit.
            const bool holds = m.range_lo() < to && m.range_hi() > from;
            auto r = set_targets(m, high, from, to, step, pass.free ? 0.0 : f.h1200,
                                 pass.free ? 0.0 : f.s1200, holds ? o : plain, o.cp_tol,
                                 high ? 0 : low_at, ref);
            rows.insert(rows.end(), r.begin(), r.end());
        }
        if (o.continuous) {
            // H and S of the two sets at 1200 K held equal as the program
            // evaluates them (its rounded constants leave terms there that
            // large coefficients would make a step of).
            const Basis hi = terms(T_SPLIT, true), lo = terms(T_SPLIT, false);
            Target h{}, sr{};
            double other_h = 0, other_s = 0;
            for (std::size_t i = 0; i < 5; ++i) {
                if (both) {
                    h.a[i] = hi.h[i], h.a[low_at + i] = -lo.h[i];
                    sr.a[i] = hi.s[i], sr.a[low_at + i] = -lo.s[i];
                } else {
                    const Basis& own = pass.high ? hi : lo;
                    const Basis& other = pass.high ? lo : hi;
                    h.a[i] = own.h[i], sr.a[i] = own.s[i];
                    other_h += f.c[i + (pass.high ? 5 : 0)] * other.h[i];
                    other_s += f.c[i + (pass.high ? 5 : 0)] * other.s[i];
                }
            }
            // The first pass of separate sets has no other set to meet yet.
            const bool first = !both && &pass == &passes.front();
            h.b = first ? 0.0 : other_h;
            sr.b = first ? 0.0 : other_s;
            h.tol = sr.tol = 1e-5;
            h.t = sr.t = T_SPLIT;
            h.high = sr.high = pass.high;
            if (!first) {
                rows.push_back(h);
                rows.push_back(sr);
            }
        }
        Row x{};
        for (int round = 0;; ++round) {
            x = minimax(rows, o.iterations, n);
            // Lowest Cp of each set over its range, 1 K steps.
            bool floor = false;
            double at[2] = {0, 0};
            for (const bool high : {true, false}) {
                if (!(high ? pass.high : pass.low)) continue;
                const double from = high ? T_SPLIT : T_LOW, to = high ? T_HIGH : T_SPLIT;
                const double* k = x.data() + (high ? 0 : low_at);
                double low = 1e300;
                for (double t = from; t <= to - (high ? 0.0 : 1.0); t += 1.0) {
                    const double cp = dot(terms(t, high).cp, k);
                    if (cp < low) low = cp, at[high] = t;
                }
                if (low <= CP_FLOOR) floor = true, at[high] = -at[high] - 1;
            }
            // Rows whose fitted value lies further below the reference than
            // their limit.
            bool under = false;
            for (const auto& r : rows)
                if (r.tol_above > 0 && r.b - dot(r.a.data(), x.data(), n) > r.limit) under = true;
            if ((!floor && !under) || round == 15) break;
            // Tighten the Cp rows near the lowest point of a set whose Cp
            // is not positive and wherever its fitted Cp is below half the
            // reference, and the rows below their limit.
            for (auto& r : rows) {
                const double a = at[r.high];
                const double step = r.high ? 20.0 : 10.0;
                if (a < 0 && r.cp &&
                    (std::fabs(r.t - (-a - 1)) <= 3 * step ||
                     dot(r.a.data(), x.data(), n) < 0.5 * r.b)) {
                    r.tol /= 3.0;
                    f.cp_tol = std::min(f.cp_tol, r.tol);
                }
                if (r.tol_above > 0 && r.b - dot(r.a.data(), x.data(), n) > r.limit) r.tol /= 3.0;
            }
        }
        for (const bool high : {true, false}) {
            if (!(high ? pass.high : pass.low)) continue;
            for (std::size_t i = 0; i < 5; ++i)
                f.c[i + (high ? 0 : 5)] = x[i + (high ? 0 : low_at)];
        }
        if (pass.free) {
            f.h1200 = x[static_cast<std::size_t>(ref)];
            f.s1200 = x[static_cast<std::size_t>(ref) + 1];
        }
    }
    return f;
}

} // namespace kalp::pyrcal
