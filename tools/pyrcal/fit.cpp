// Least-squares fit of the two heat-capacity sets.
#include "pyrcal/fit.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace kalp::pyrcal {

namespace {

using Row = std::array<double, 5>;

struct Basis {
    Row cp, h, s;
};

// Basis functions of the set below 1200 K at t = T/1000.
Basis low_basis(double t) {
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
    return {{1, t, t2, t3, t4},
            {t - 1.2, (t2 - 1.44) / 2, (t3 - 1.728) / 3, (t4 - 2.0736) / 4, (t5 - 2.48832) / 5},
            {std::log(t) - 0.18232, t - 1.2, (t2 - 1.44) / 2, (t3 - 1.728) / 3, (t4 - 2.0736) / 4}};
}

// Basis functions of the set from 1200 K at t = T/1000, u = 1000/T.
Basis high_basis(double t) {
    const double u = 1.0 / t, u2 = u * u, u3 = u2 * u, u4 = u3 * u;
    const double lnt = std::log(t) - 0.18232;
    return {
        {1, u, u2, u3, u4},
        {t - 1.2, lnt, 0.8333333 - u, (0.6944444 - u2) / 2, (0.5787037 - u3) / 3},
        {lnt, 0.8333333 - u, (0.6944444 - u2) / 2, (0.5787037 - u3) / 3, (0.48225307 - u4) / 4}};
}

double dot(const Row& a, const double* c) {
    double r = 0;
    for (int i = 0; i < 5; ++i) r += a[static_cast<std::size_t>(i)] * c[i];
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

// Fits one set over [t_from, t_to] K in steps of `step` K.
Row fit_set(const SpeciesModel& m, bool high, double t_from, double t_to, double step, double h1200,
            double s1200, double cp_weight, double outside_weight) {
    std::vector<Row> a;
    std::vector<double> b;
    const int n = static_cast<int>(std::lround((t_to - t_from) / step));
    for (int k = 0; k <= n; ++k) {
        const double t_k = t_from + step * k;
        const Props p = m.at(t_k);
        const Basis f = high ? high_basis(t_k / 1000.0) : low_basis(t_k / 1000.0);
        const double w = m.in_range(t_k) ? 1.0 : outside_weight;
        const double wh = w * 1000.0 / (RGAS * t_k), ws = w / RGAS, wc = w * cp_weight / RGAS;
        Row rh, rs, rc;
        for (std::size_t i = 0; i < 5; ++i) {
            rh[i] = wh * f.h[i];
            rs[i] = ws * f.s[i];
            rc[i] = wc * f.cp[i];
        }
        a.push_back(rh);
        b.push_back(wh * (p.h - h1200));
        a.push_back(rs);
        b.push_back(ws * (p.s - s1200));
        a.push_back(rc);
        b.push_back(wc * p.cp);
    }
    return solve_ls(std::move(a), std::move(b));
}

} // namespace

Props program_props(double h1200, double s1200, const std::array<double, 10>& c, double t_k) {
    const bool high = t_k >= T_SPLIT;
    const Basis f = high ? high_basis(t_k / 1000.0) : low_basis(t_k / 1000.0);
    const double* k = c.data() + (high ? 0 : 5);
    return {dot(f.cp, k), h1200 + dot(f.h, k), s1200 + dot(f.s, k)};
}

double min_cp(const Fit& f) {
    double lo = 1e300;
    for (int t = static_cast<int>(T_LOW); t <= static_cast<int>(T_HIGH); ++t)
        lo = std::min(lo, program_props(f.h1200, f.s1200, f.c, t).cp);
    return lo;
}

Fit fit_species(const SpeciesModel& m, double outside_weight) {
    Fit f;
    const Props p = m.at(T_SPLIT);
    f.h1200 = p.h;
    f.s1200 = p.s;
    for (double wc = 0.1;; wc *= 3.0) {
        const Row hi =
            fit_set(m, true, T_SPLIT, T_HIGH, 20.0, f.h1200, f.s1200, wc, outside_weight);
        const Row lo =
            fit_set(m, false, T_LOW, T_SPLIT, 10.0, f.h1200, f.s1200, wc, outside_weight);
        for (std::size_t i = 0; i < 5; ++i) {
            f.c[i] = hi[i];
            f.c[i + 5] = lo[i];
        }
        f.cp_weight = wc;
        if (min_cp(f) > 0 || wc > 1000) break;
    }
    return f;
}

} // namespace kalp::pyrcal
