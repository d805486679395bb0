// The equilibrium of the survey: a log-barrier method on the element
// potentials.
//
// With e_j = -g_j - ln P + a_j.lambda the log partial pressure over P of gas
// j and F = ln sum exp(e_j), the products of amounts b have the least G/RT
//   max b.lambda  subject to  F(lambda) <= 0,  h_c = g_c - a_c.lambda >= 0.
// The barrier function t b.lambda + ln(-F) + sum w_c ln h_c is concave; at
// its maximum b = abar/(t(-F)) + sum w_c a_c/(t h_c), with abar the gas's
// mean composition, so N = 1/(t(-F)) moles of gas and n_c = w_c/(t h_c) of
// each condensed phase hold b exactly, and value lies within (1 + sum w_c)/t
// of the optimum. t grows tenfold, each next centre predicted along the path of
// centres, until that is below 1E-7 per mole of atoms.
#include "pyrcal/equilibrium.hpp"

#include <algorithm>
#include <cmath>

namespace kalp::pyrcal {

namespace {

using LD = long double;

struct Eval {
    bool feasible = false;
    LD phi = 0;             // -F
    std::vector<LD> p;      // gas shares exp(e_j) / sum
    std::vector<LD> abar;   // mean gas composition
    std::vector<LD> h;      // condensed margins
    LD emax = 0, lnsum = 0; // F = emax + lnsum
};

Eval evaluate(const EqSystem& s, const std::vector<LD>& gamma, const std::vector<LD>& lam) {
    const std::size_t d = lam.size();
    Eval v;
    v.p.resize(s.gases.size());
    LD emax = -1e300L;
    for (std::size_t j = 0; j < s.gases.size(); ++j) {
        LD e = gamma[j];
        for (std::size_t k = 0; k < d; ++k) e += static_cast<LD>(s.gases[j].atoms[k]) * lam[k];
        v.p[j] = e;
        emax = std::max(emax, e);
    }
    LD sum = 0;
    for (auto& e : v.p) {
        e = std::exp(e - emax);
        sum += e;
    }
    for (auto& e : v.p) e /= sum;
    v.emax = emax;
    v.lnsum = std::log(sum);
    v.phi = -(emax + v.lnsum);
    v.abar.assign(d, 0);
    for (std::size_t j = 0; j < s.gases.size(); ++j)
        for (std::size_t k = 0; k < d; ++k)
            v.abar[k] += v.p[j] * static_cast<LD>(s.gases[j].atoms[k]);
    v.h.resize(s.condensed.size());
    bool ok = v.phi > 0;
    for (std::size_t c = 0; c < s.condensed.size(); ++c) {
        LD h = s.condensed[c].g;
        for (std::size_t k = 0; k < d; ++k) h -= static_cast<LD>(s.condensed[c].atoms[k]) * lam[k];
        v.h[c] = h;
        if (!(h > 0)) ok = false;
    }
    v.feasible = ok && std::isfinite(static_cast<double>(v.phi));
    return v;
}

// Solves M x = r for a symmetric positive semi-definite M, scaled to a unit
// diagonal, with a small ridge. Returns false when M is not usable.
bool solve_spd(std::vector<LD> m, std::vector<LD> r, std::size_t d, std::vector<LD>& x) {
    std::vector<LD> sc(d);
    for (std::size_t i = 0; i < d; ++i) {
        const LD dii = m[i * d + i];
        sc[i] = dii > 0 ? 1 / std::sqrt(dii) : 1;
    }
    for (std::size_t i = 0; i < d; ++i) {
        for (std::size_t j = 0; j < d; ++j) m[i * d + j] *= sc[i] * sc[j];
        r[i] *= sc[i];
    }
    for (LD ridge = 1e-17L; ridge < 1; ridge *= 100) {
        std::vector<LD> l = m;
        for (std::size_t i = 0; i < d; ++i) l[i * d + i] += ridge;
        bool ok = true;
        for (std::size_t j = 0; j < d && ok; ++j) {
            LD s = l[j * d + j];
            for (std::size_t k = 0; k < j; ++k) s -= l[j * d + k] * l[j * d + k];
            if (!(s > 0)) {
                ok = false;
                break;
            }
            l[j * d + j] = std::sqrt(s);
            for (std::size_t i = j + 1; i < d; ++i) {
                LD t = l[i * d + j];
                for (std::size_t k = 0; k < j; ++k) t -= l[i * d + k] * l[j * d + k];
                l[i * d + j] = t / l[j * d + j];
            }
        }
        if (!ok) continue;
        std::vector<LD> y(d);
        for (std::size_t i = 0; i < d; ++i) {
            LD t = r[i];
            for (std::size_t k = 0; k < i; ++k) t -= l[i * d + k] * y[k];
            y[i] = t / l[i * d + i];
        }
        x.assign(d, 0);
        for (std::size_t i = d; i-- > 0;) {
            LD t = y[i];
            for (std::size_t k = i + 1; k < d; ++k) t -= l[k * d + i] * x[k];
            x[i] = t / l[i * d + i];
        }
        for (std::size_t i = 0; i < d; ++i) x[i] *= sc[i];
        return true;
    }
    return false;
}

} // namespace

EqState equilibrium(const EqSystem& s, const std::vector<double>& b, double p_atm) {
    const std::size_t d = static_cast<std::size_t>(s.columns);
    EqState out;
    LD total = 0;
    for (double x : b) total += std::fabs(static_cast<LD>(x));
    if (total <= 0 || s.gases.empty()) return out;
    std::vector<LD> bn(d);
    for (std::size_t k = 0; k < d; ++k) bn[k] = static_cast<LD>(b[k]) / total;
    std::vector<LD> gamma(s.gases.size());
    for (std::size_t j = 0; j < s.gases.size(); ++j)
        gamma[j] = -static_cast<LD>(s.gases[j].g) - std::log(static_cast<LD>(p_atm));

    // A strictly feasible start: every potential far down (the electron's a
    // quarter as far, so that ions of either sign fall with the atoms).
    std::vector<LD> lam(d);
    Eval v;
    for (LD depth = 1;; depth *= 2) {
        for (std::size_t k = 0; k < d; ++k)
            lam[k] = static_cast<int>(k) == s.electron ? -depth / 4 : -depth;
        v = evaluate(s, gamma, lam);
        bool margin = v.feasible && v.phi >= 1;
        for (LD h : v.h) margin = margin && h >= 1;
        if (margin) break;
        if (depth > 1e7L) return out;
    }

    // Each condensed phase's barrier is weighted by the most of it that the
    // amounts allow, so that the phases of a trace element do not drive its
    // potential far down while t is small; the centre then holds
    // n_c = w_c / (t h_c) moles of it.
    std::vector<LD> w(s.condensed.size(), 1);
    LD phases = 0;
    for (std::size_t c = 0; c < s.condensed.size(); ++c) {
        for (std::size_t k = 0; k < d; ++k)
            if (s.condensed[c].atoms[k] > 0)
                w[c] = std::min(w[c], bn[k] / static_cast<LD>(s.condensed[c].atoms[k]));
        phases += w[c];
    }
    // Gradient of the barrier function and its negated Hessian at v.
    auto system = [&](LD t, const Eval& at, std::vector<LD>& g, std::vector<LD>& m) {
        g.assign(d, 0);
        m.assign(d * d, 0);
        for (std::size_t k = 0; k < d; ++k) g[k] = t * bn[k] - at.abar[k] / at.phi;
        for (std::size_t j = 0; j < s.gases.size(); ++j) {
            if (at.p[j] == 0) continue;
            const auto& a = s.gases[j].atoms;
            for (std::size_t k = 0; k < d; ++k) {
                const LD dk = static_cast<LD>(a[k]) - at.abar[k];
                if (dk == 0) continue;
                for (std::size_t l = 0; l < d; ++l)
                    m[k * d + l] += at.p[j] * dk * (static_cast<LD>(a[l]) - at.abar[l]);
            }
        }
        for (std::size_t k = 0; k < d; ++k)
            for (std::size_t l = 0; l < d; ++l)
                m[k * d + l] = m[k * d + l] / at.phi + at.abar[k] * at.abar[l] / (at.phi * at.phi);
        for (std::size_t c = 0; c < s.condensed.size(); ++c) {
            const auto& a = s.condensed[c].atoms;
            const LD h = at.h[c];
            for (std::size_t k = 0; k < d; ++k) {
                if (a[k] == 0) continue;
                g[k] -= w[c] * static_cast<LD>(a[k]) / h;
                for (std::size_t l = 0; l < d; ++l)
                    m[k * d + l] += w[c] * static_cast<LD>(a[k]) * static_cast<LD>(a[l]) / (h * h);
            }
        }
    };
    // The rise of the barrier function at t from v (at lam) to w (at lam + dl).
    auto rise = [&](LD t, const Eval& from, const Eval& to, const std::vector<LD>& dl) {
        LD r = std::log(to.phi / from.phi);
        for (std::size_t k = 0; k < d; ++k) r += t * bn[k] * dl[k];
        for (std::size_t c = 0; c < to.h.size(); ++c) r += w[c] * std::log(to.h[c] / from.h[c]);
        return r;
    };
    LD t = 1;
    bool centred = false;
    std::vector<LD> g, m, step, dl(d), l2(d);
    for (;;) {
        centred = false;
        for (int it = 0;; ++it) {
            system(t, v, g, m);
            if (!solve_spd(m, g, d, step)) break;
            LD dec = 0;
            for (std::size_t k = 0; k < d; ++k) dec += g[k] * step[k];
            if (it == 100) {
                // Slow to close in: the directions that only trace species
                // span are as good as the arithmetic makes them.
                centred = dec < 1e-4L;
                break;
            }
            if (dec < 1e-12L) {
                centred = true;
                break;
            }
            // Far from the centre a direction that few species span can ask
            // for a huge step: no potential moves by more than 20 at once,
            // the step bent toward the gradient where it would (a trust
            // region: M + mu I).
            LD big = 0;
            for (LD x : step) big = std::max(big, std::fabs(x));
            LD diag = 0;
            for (std::size_t k = 0; k < d; ++k) diag = std::max(diag, m[k * d + k]);
            for (LD mu = 1e-12L * diag; big > 20 && mu < 1e30L * (1 + diag); mu *= 10) {
                std::vector<LD> mm = m;
                for (std::size_t k = 0; k < d; ++k) mm[k * d + k] += mu;
                if (!solve_spd(mm, g, d, step)) break;
                big = 0;
                for (LD x : step) big = std::max(big, std::fabs(x));
            }
            const LD cap = big > 20 ? 20 / big : 1;
            LD slope = 0;
            for (std::size_t k = 0; k < d; ++k) slope += g[k] * step[k];
            // Backtracking: feasible, and the barrier function rises.
            bool moved = false;
            for (LD a = cap; a > 1e-12L * cap; a /= 2) {
                for (std::size_t k = 0; k < d; ++k) l2[k] = lam[k] + (dl[k] = a * step[k]);
                Eval w = evaluate(s, gamma, l2);
                if (!w.feasible || rise(t, v, w, dl) < 0.1L * a * slope) continue;
                lam = l2;
                v = std::move(w);
                moved = true;
                break;
            }
            if (!moved) {
                // No rise can be resolved any more: the centre is reached as
                // closely as the arithmetic allows.
                centred = dec < 1e-6L;
                break;
            }
        }
        if (!centred || (1 + phases) / t < 1e-7L) break;
        // The next centre, predicted along the path of centres: its tangent
        // is d lambda / dt = M^-1 b, and the path runs nearly straight in 1/t.
        const LD next = 10 * t;
        system(t, v, g, m);
        if (solve_spd(m, bn, d, step)) {
            const LD reach = t * t * (1 / t - 1 / next);
            for (LD a = reach; a > 1e-3L * reach; a /= 2) {
                for (std::size_t k = 0; k < d; ++k) l2[k] = lam[k] + (dl[k] = a * step[k]);
                Eval w = evaluate(s, gamma, l2);
                if (!w.feasible || rise(next, v, w, dl) <= 0) continue;
                lam = l2;
                v = std::move(w);
                break;
            }
        }
        t = next;
    }
    out.ok = centred;
    out.lambda.resize(d);
    LD value = 0;
    for (std::size_t k = 0; k < d; ++k) {
        out.lambda[k] = static_cast<double>(lam[k]);
        value += static_cast<LD>(b[k]) * lam[k];
    }
    out.value = static_cast<double>(value);
    out.gap = static_cast<double>((1 + phases) / t * total);
    const LD f = -v.phi;
    out.gas_x.resize(s.gases.size());
    for (std::size_t j = 0; j < s.gases.size(); ++j)
        out.gas_x[j] = static_cast<double>(v.p[j] * std::exp(f));
    out.cond_n.resize(s.condensed.size());
    for (std::size_t c = 0; c < s.condensed.size(); ++c)
        out.cond_n[c] = static_cast<double>(w[c] * total / (t * v.h[c]));
    return out;
}

} // namespace kalp::pyrcal
