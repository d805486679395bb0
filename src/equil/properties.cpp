// Species properties at the current temperature: heat capacity C (cal/(mol K)),
// enthalpy H (cal/mol), entropy S (cal/(mol K), 1 atm) and GRT = H/RT - S/R,
// from the two heat-capacity sets of the data file with 1200 K as the
// reference point of both:
//   below 1200 K, x = T/1000:  C = c6 + c7 x + c8 x^2 + c9 x^3 + c10 x^4
//   from 1200 K,  y = 1000/T:  C = c1 + c2 y + c3 y^2 + c4 y^3 + c5 y^4
// with H and S the integrals of C dT and C dT/T from 1200 K, added to H1200
// (kcal/mol) and S1200.
#include <algorithm>
#include <cmath>

#include "equil/constants.hpp"
#include "equil/real4.hpp"
#include "equil/solver.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"

namespace kalp::eqs {

Basis basis_at(Real t) {
    Basis b;
    if (t < eqc::T_REFERENCE) {
        const Real x = t / 1000.0f;
        const Real x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x;
        b.high = false;
        b.cp[0] = 1.0f;
        b.cp[1] = x;
        b.cp[2] = x2;
        b.cp[3] = x3;
        b.cp[4] = x4;
        b.s[0] = std::log(x) - eqc::LN_1_2;
        b.s[1] = x - 1.2f;
        b.s[2] = (x2 - 1.44f) / 2.0f;
        b.s[3] = (x3 - 1.728f) / 3.0f;
        b.s[4] = (x4 - 2.0736f) / 4.0f;
        b.h[0] = x - 1.2f;
        b.h[1] = (x2 - 1.44f) / 2.0f;
        b.h[2] = (x3 - 1.728f) / 3.0f;
        b.h[3] = (x4 - 2.0736f) / 4.0f;
        b.h[4] = (x5 - 2.48832f) / 5.0f;
    } else {
        const Real y = 1000.0f / t;
        const Real u = t / 1000.0f;
        const Real y2 = y * y, y3 = y2 * y, y4 = y3 * y;
        const Real lnu = std::log(u) - eqc::LN_1_2;
        b.high = true;
        b.cp[0] = 1.0f;
        b.cp[1] = y;
        b.cp[2] = y2;
        b.cp[3] = y3;
        b.cp[4] = y4;
        b.s[0] = lnu;
        b.s[1] = 0.8333333f - y;
        b.s[2] = (0.6944444f - y2) / 2.0f;
        b.s[3] = (0.5787037f - y3) / 3.0f;
        b.s[4] = (0.48225307f - y4) / 4.0f;
        b.h[0] = u - 1.2f;
        b.h[1] = lnu;
        b.h[2] = 0.8333333f - y;
        b.h[3] = (0.6944444f - y2) / 2.0f;
        b.h[4] = (0.5787037f - y3) / 3.0f;
    }
    return b;
}

namespace {

// C, H, S and GRT of species k (index checked by the caller), from the
// species table's columns addressed directly.
inline void evaluate(int k, const Basis& b, Real rt, Real rgas) {
    auto& e = cs.eq;
    const auto& th = cs.thermo;
    const Real* c = th.SPECIES_COEF.data()[k - 1].data() + (b.high ? 0 : 5); // c1..c5, c6..c10
    Real cp = 0, h = 0, s = 0;
    for (int i = 0; i < 5; ++i) {
        const Real ci = c[i];
        cp += ci * b.cp[i];
        s += ci * b.s[i];
        h += ci * b.h[i];
    }
    Real hk = 1000.0f * (th.SPECIES_H1200.data()[k - 1] + h);
    Real sk = th.SPECIES_S1200.data()[k - 1] + s;
    if (b.hot) {
        // Above 6000 K: straight on with the heat capacity at 6000 K.
        hk += b.hot_dh * cp;
        sk += cp * b.hot_lnr;
    }
    e.C.data()[k - 1] = cp;
    e.H.data()[k - 1] = hk;
    e.S.data()[k - 1] = sk;
    e.GRT.data()[k - 1] = hk / rt - sk / rgas;
}

// Four species at once, lane j holding species ks[j]: the same operations in
// the same order as evaluate(), each lane rounded as the single species would
// be, so that the results are those of four calls of evaluate().
// Lane j of species ks[j]; Contiguous: ks[j] = ks[0] + j, whose columns are
// then read and written four at a time.
template <bool Contiguous>
inline void evaluate4(const int* ks, const Basis& b, Real rt, Real rgas) {
    auto& e = cs.eq;
    const auto& th = cs.thermo;
    const int off = b.high ? 0 : 5;
    const Real* c0 = th.SPECIES_COEF.data()[ks[0] - 1].data() + off;
    const Real* c1 = th.SPECIES_COEF.data()[ks[1] - 1].data() + off;
    const Real* c2 = th.SPECIES_COEF.data()[ks[2] - 1].data() + off;
    const Real* c3 = th.SPECIES_COEF.data()[ks[3] - 1].data() + off;
    Real4 cp = splat4(0), h = splat4(0), s = splat4(0);
    for (int i = 0; i < 5; ++i) {
        const Real4 ci = {c0[i], c1[i], c2[i], c3[i]};
        cp += ci * splat4(b.cp[i]);
        s += ci * splat4(b.s[i]);
        h += ci * splat4(b.h[i]);
    }
    const Real* h1200 = th.SPECIES_H1200.data();
    const Real* s1200 = th.SPECIES_S1200.data();
    Real4 h0, s0;
    if constexpr (Contiguous) {
        h0 = load4(h1200 + ks[0] - 1);
        s0 = load4(s1200 + ks[0] - 1);
    } else {
        h0 = Real4{h1200[ks[0] - 1], h1200[ks[1] - 1], h1200[ks[2] - 1], h1200[ks[3] - 1]};
        s0 = Real4{s1200[ks[0] - 1], s1200[ks[1] - 1], s1200[ks[2] - 1], s1200[ks[3] - 1]};
    }
    Real4 hk = splat4(1000.0f) * (h0 + h);
    Real4 sk = s0 + s;
    if (b.hot) {
        hk += splat4(b.hot_dh) * cp;
        sk += cp * splat4(b.hot_lnr);
    }
    const Real4 grt = hk / splat4(rt) - sk / splat4(rgas);
    if constexpr (Contiguous) {
        const int k = ks[0] - 1;
        store4(e.C.data() + k, cp);
        store4(e.H.data() + k, hk);
        store4(e.S.data() + k, sk);
        store4(e.GRT.data() + k, grt);
    } else {
        for (int j = 0; j < 4; ++j) {
            const int k = ks[j] - 1;
            e.C.data()[k] = cp[j];
            e.H.data()[k] = hk[j];
            e.S.data()[k] = sk[j];
            e.GRT.data()[k] = grt[j];
        }
    }
}

} // namespace

void evaluate_species(int k, const Basis& b, Real rt) {
    if (k < 1 || k > cap::SPECIES) table_index_fault("table", k, cap::SPECIES);
    evaluate(k, b, rt, phys::RGAS);
}

void evaluate_species_list(const int* species, int n, const Basis& b, Real rt) {
    for (int i = 0; i < n; ++i)
        if (species[i] < 1 || species[i] > cap::SPECIES)
            table_index_fault("table", species[i], cap::SPECIES);
    const Real rgas = phys::RGAS;
    const Basis local = b;
    int i = 0;
    for (; i + 4 <= n; i += 4) evaluate4<false>(species + i, local, rt, rgas);
    for (; i < n; ++i) evaluate(species[i], local, rt, rgas);
}

void evaluate_species_range(int first, int last, const Basis& b, Real rt) {
    if (last < first) return;
    if (first < 1) table_index_fault("table", first, cap::SPECIES);
    if (last > cap::SPECIES) table_index_fault("table", last, cap::SPECIES);
    const Real rgas = phys::RGAS;
    const Basis local = b; // kept in registers: no store to the species columns can touch it
    int k = first;
    for (; k + 3 <= last; k += 4) {
        const int ks[4] = {k, k + 1, k + 2, k + 3};
        evaluate4<true>(ks, local, rt, rgas);
    }
    for (; k <= last; ++k) evaluate(k, local, rt, rgas);
}

Active::Active() {
    auto& e = cs.eq;
    const int n = std::max(e.NGIN, e.NSIN);
    if (n > cap::SPECIES) table_index_fault("table", n, cap::SPECIES);
    const int* list = e.LIST.data();
    unsigned outside = 0; // any k - 1 outside 0..SPECIES-1, one test for the whole list
    for (int i = 0; i < n; ++i)
        outside |= static_cast<unsigned>(static_cast<unsigned>(list[i] - 1) >= cap::SPECIES);
    if (outside != 0)
        for (int i = 0; i < n; ++i)
            if (list[i] < 1 || list[i] > cap::SPECIES)
                table_index_fault("table", list[i], cap::SPECIES);
    const int ne = cs.thermo.CASE_ELEMENT_COUNT;
    if (ne < 0 || ne > cap::CASE_ELEMENTS)
        table_index_fault("table column", ne, cap::CASE_ELEMENTS);
    list_ = e.LIST.data();
    y_ = e.Y.data();
    c_ = e.C.data();
    h_ = e.H.data();
    s_ = e.S.data();
    grt_ = e.GRT.data();
    hy_ = e.HY.data();
    yln_ = e.YLN.data();
    mu_ = e.MU.data();
    muoff_ = e.MUOFF.data();
    dlny_ = e.DLNY.data();
    atoms_ = cs.thermo.SPECIES_ATOMS.data();
}

} // namespace kalp::eqs
