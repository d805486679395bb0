// Least-squares fit of the two heat-capacity sets.
#include "pyrcal/fit.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "thermo/species_properties.hpp"

namespace kalp::pyrcal {

namespace {

// Smallest Cp the fit accepts anywhere in 200-6000 K, cal/(mol K).
constexpr double CP_FLOOR = 0.01;

using Row = std::array<double, 5>;

// The program's terms of one set at T (thermo/species_properties.hpp), in
// double: the fit's basis functions.
using Basis = BasisOf<double>;
Basis terms(double t_kelvin, bool high) {
    return set_terms(t_kelvin, high);
}

double dot(const double* a, const double* c) {
    double r = 0;
    for (int i = 0; i < 5; ++i) r += a[i] * c[i];
    return r;
}

// Least squares min |A x - b| by Householder reflections (A is m x 5).
Row solve_ls(std::vector<Row> a, std::vector<double> b) {
    const std::size_t m = a.size();
    for (std::size_t k = 0; k < 5; ++k) {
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
        for (std::size_t j = k; j < 5; ++j) {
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
    for (int k = 4; k >= 0; --k) {
        const auto ku = static_cast<std::size_t>(k);
        double s = b[ku];
        for (std::size_t j = ku + 1; j < 5; ++j) s -= a[ku][j] * x[j];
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
    double t; // K
    bool cp;  // a Cp row
};

// The rows of one set over [t_from, t_to] K in steps of `step` K: the error
// of G/RT, of H (kcal/mol) and of Cp (cal/(mol K)), each over its tolerance.
// Outside the species' own range and below 300 K the tolerances are wider.
std::vector<Target> set_targets(const SpeciesModel& m, bool high, double t_from, double t_to,
                                double step, double h1200, double s1200, const FitOptions& o,
                                double cp_tol) {
    std::vector<Target> rows;
    const int n = static_cast<int>(std::lround((t_to - t_from) / step));
    for (int k = 0; k <= n; ++k) {
        const double t_k = t_from + step * k;
        const Props p = m.at(t_k);
        const Basis f = terms(t_k, high);
        const double wide = (m.in_range(t_k) ? 1.0 : 1.0 / o.outside_weight) *
                            (t_k < T_MEASURED ? 1.0 / o.below_300_weight : 1.0);
        const double rt = RGAS * t_k / 1000.0; // kcal/mol
        Target g{}, h{}, c{};
        for (std::size_t i = 0; i < 5; ++i) {
            g.a[i] = f.h[i] / rt - f.s[i] / RGAS;
            h.a[i] = f.h[i];
            c.a[i] = f.cp[i];
        }
        g.b = (p.h - h1200) / rt - (p.s - s1200) / RGAS;
        h.b = p.h - h1200;
        c.b = p.cp;
        g.tol = o.g_tol * wide;
        h.tol = o.h_tol * wide;
        c.tol = cp_tol * wide;
        g.t = h.t = c.t = t_k;
        g.cp = h.cp = false;
        c.cp = true;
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
Row minimax(const std::vector<Target>& rows, int iterations) {
    const std::size_t m = rows.size();
    std::vector<double> w(m, 1.0 / static_cast<double>(m));
    Row best{};
    double best_err = 1e300;
    for (int it = 0; it < iterations; ++it) {
        std::vector<Row> a(m);
        std::vector<double> b(m);
        for (std::size_t i = 0; i < m; ++i) {
            const double s = std::sqrt(w[i]) / rows[i].tol;
            for (std::size_t j = 0; j < 5; ++j) a[i][j] = s * rows[i].a[j];
            b[i] = s * rows[i].b;
        }
        const Row x = solve_ls(std::move(a), std::move(b));
        std::vector<double> e(m);
        double emax = 0;
        for (std::size_t i = 0; i < m; ++i) {
            e[i] = std::fabs(dot(rows[i].a.data(), x.data()) - rows[i].b) / rows[i].tol;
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
    for (const bool high : {true, false}) {
        const double from = high ? T_SPLIT : T_LOW, to = high ? T_HIGH : T_SPLIT;
        const double step = high ? 20.0 : 10.0;
        std::vector<Target> rows =
            set_targets(m, high, from, to, step, f.h1200, f.s1200, o, o.cp_tol);
        Row x{};
        for (int round = 0;; ++round) {
            x = minimax(rows, o.iterations);
            // Lowest Cp of the set over its range, 1 K steps.
            double low = 1e300, at = from;
            for (double t = from; t <= to - (high ? 0.0 : 1.0); t += 1.0) {
                const double cp = dot(terms(t, high).cp, x.data());
                if (cp < low) low = cp, at = t;
            }
            if (low > CP_FLOOR || round == 15) break;
            // Tighten the Cp rows near the lowest point and wherever the
            // fitted Cp is below half the reference.
            for (auto& r : rows)
                if (r.cp &&
                    (std::fabs(r.t - at) <= 3 * step || dot(r.a.data(), x.data()) < 0.5 * r.b)) {
                    r.tol /= 3.0;
                    f.cp_tol = std::min(f.cp_tol, r.tol);
                }
        }
        for (std::size_t i = 0; i < 5; ++i) f.c[i + (high ? 0 : 5)] = x[i];
    }
    return f;
}

} // namespace kalp::pyrcal
