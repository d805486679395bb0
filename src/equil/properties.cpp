// Species properties at the current temperature into the solver's columns C,
// H, S and GRT = H/RT - S/R, through the one species property implementation
// (thermo/species_properties.hpp): one species at a time, or four in the
// lanes of a vector, each lane with the operations of one species alone.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "equil/real4.hpp"
#include "equil/solver.hpp"
#include "state/physics.hpp"
#include "thermo/species_properties.hpp"

namespace kalp::eqs {

namespace {

// The species table's columns and the solver's property columns addressed
// directly, taken once for a set of species (a local copy, which no store to
// the columns can touch).
struct Columns {
    explicit Columns(const Solver& sv)
        : coef(sv.thermo.SPECIES_COEF.data()), h1200(sv.thermo.SPECIES_H1200.data()),
          s1200(sv.thermo.SPECIES_S1200.data()), c(sv.eq.C.data()), h(sv.eq.H.data()),
          s(sv.eq.S.data()), grt(sv.eq.GRT.data()) {}
    const Coefs* coef;
    const Real *h1200, *s1200;
    Real *c, *h, *s, *grt;
};

// C, H, S and GRT of species k (index checked by the caller).
inline void evaluate(const Columns& col, int k, const Basis& b, Real rt) {
    const Real* c = col.coef[k - 1].data() + coefficient_offset(b);
    const SpeciesProperties p = properties_at(
        b, [c](int i) { return c[i]; }, col.h1200[k - 1], col.s1200[k - 1]);
    col.c[k - 1] = p.cp;
    col.h[k - 1] = p.h;
    col.s[k - 1] = p.s;
    col.grt[k - 1] = p.h / rt - p.s / phys::RGAS;
}

// Coefficients i = 0..4 of the basis's set for four species, lane j holding
// species ks[j]. Four consecutive species (Contiguous: ks[j] = ks[0] + j) have
// their sets 10 reals apart: the first four coefficients of each are read as
// one row and the 4 x 4 block turned, the fifth read one by one.
template <bool Contiguous>
inline void coefficients4(const Columns& col, const int* ks, int off, Real4 (&c)[5]) {
    const Real* c0 = col.coef[ks[0] - 1].data() + off;
    const Real* c1 = col.coef[ks[1] - 1].data() + off;
    const Real* c2 = col.coef[ks[2] - 1].data() + off;
    const Real* c3 = col.coef[ks[3] - 1].data() + off;
    if constexpr (Contiguous) {
        const Real4 r0 = load4(c0), r1 = load4(c1), r2 = load4(c2), r3 = load4(c3);
        const Real4 lo01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5); // a0 b0 a1 b1
        const Real4 lo23 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5); // c0 d0 c1 d1
        const Real4 hi01 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7); // a2 b2 a3 b3
        const Real4 hi23 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7); // c2 d2 c3 d3
        c[0] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        c[1] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        c[2] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
        c[3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
        c[4] = Real4{c0[4], c1[4], c2[4], c3[4]};
    } else {
        for (int i = 0; i < 5; ++i) c[i] = Real4{c0[i], c1[i], c2[i], c3[i]};
    }
}

// Four species at once, lane j holding species ks[j]: the same operations in
// the same order as evaluate(sv), each lane rounded as the single species would
// be, so that the results are those of four calls of evaluate(sv).
inline void evaluate4(const Columns& col, const int* ks, const Basis& b, Real rt) {
    Real4 c[5];
    coefficients4<false>(col, ks, coefficient_offset(b), c);
    const Real* h1200 = col.h1200;
    const Real* s1200 = col.s1200;
    const Real4 h0 = Real4{h1200[ks[0] - 1], h1200[ks[1] - 1], h1200[ks[2] - 1], h1200[ks[3] - 1]};
    const Real4 s0 = Real4{s1200[ks[0] - 1], s1200[ks[1] - 1], s1200[ks[2] - 1], s1200[ks[3] - 1]};
    const PropertiesOf<Real4> p = properties_at(
        b, [&](int i) { return c[i]; }, h0, s0);
    const Real4 grt = p.h / splat4(rt) - p.s / splat4(phys::RGAS);
    for (int j = 0; j < 4; ++j) {
        const int k = ks[j] - 1;
        col.c[k] = p.cp[j];
        col.h[k] = p.h[j];
        col.s[k] = p.s[j];
        col.grt[k] = grt[j];
    }
}

// The lane mask of a vector of four reals.
using Mask4 = int __attribute__((vector_size(4 * sizeof(int))));

// The lanes of v where m is 0 take the values at p (v's values stand where m
// is -1).
[[gnu::always_inline]] inline void keep_where_not(const Mask4& m, Real4& v, const Real* p) {
    Real4 old;
    std::memcpy(&old, p, sizeof old);
    v = m ? v : old;
}

// Four consecutive species k0..k0+3 at once, from the coefficients c(0..4) of
// their set, lane j the species k0+j: the operations of evaluate(sv) lane by
// lane, as evaluate4 does; a lane of take false keeps its species' columns as
// they are (take null: every lane is taken). Columns by value: its addresses
// stay in registers across the stores.
[[gnu::always_inline]] inline void evaluate_run(const Columns col, int k0, const Real4 (&c)[5],
                                                const Basis& b, const Real4& vrt, const Real4& vr,
                                                const bool* take) {
    const int k = k0 - 1;
    Real4 h0, s0;
    std::memcpy(&h0, col.h1200 + k, sizeof h0);
    std::memcpy(&s0, col.s1200 + k, sizeof s0);
    const PropertiesOf<Real4> p = properties_at(
        b, [&](int i) -> const Real4& { return c[i]; }, h0, s0);
    Real4 cp = p.cp, hk = p.h, sk = p.s;
    Real4 grt = hk / vrt - sk / vr;
    if (take != nullptr) {
        Mask4 m;
        for (int j = 0; j < 4; ++j) m[j] = -int(take[j]);
        keep_where_not(m, cp, col.c + k);
        keep_where_not(m, hk, col.h + k);
        keep_where_not(m, sk, col.s + k);
        keep_where_not(m, grt, col.grt + k);
    }
    std::memcpy(col.c + k, &cp, sizeof cp);
    std::memcpy(col.h + k, &hk, sizeof hk);
    std::memcpy(col.s + k, &sk, sizeof sk);
    std::memcpy(col.grt + k, &grt, sizeof grt);
}

// Species first..last, at least four of them, in runs of four; the last run
// ends at last and may overlap the one before it (a species evaluated twice
// gets the same values twice).
void evaluate_runs4(const Columns& col, int first, int last, const Basis& b, Real rt,
                    const bool* take) {
    const Basis local = b; // kept in registers: no store to the species columns can touch it
    const Columns cols = col;
    const Real4 vrt = splat4(rt), vr = splat4(phys::RGAS);
    auto run = [&](int k) {
        const int ks[4] = {k, k + 1, k + 2, k + 3};
        Real4 c[5];
        coefficients4<true>(cols, ks, coefficient_offset(local), c);
        evaluate_run(cols, k, c, local, vrt, vr, take == nullptr ? nullptr : take + (k - first));
    };
    for (int k = first; k + 3 < last; k += 4) run(k);
    run(last - 3);
}

// Species first..last (checked), those of take[k - first] only when take is
// given; in runs of four.
void evaluate_range(const Solver& sv, int first, int last, const Basis& b, Real rt,
                    const bool* take) {
    if (last < first) return;
    if (first < 1) table_index_fault("table", first, cap::SPECIES);
    if (last > cap::SPECIES) table_index_fault("table", last, cap::SPECIES);
    const Columns col(sv);
    const int n = last - first + 1;
    if (n >= 4) {
        evaluate_runs4(col, first, last, b, rt, take);
    } else {
        for (int k = first; k <= last; ++k)
            if (take == nullptr || take[k - first]) evaluate(col, k, b, rt);
    }
}

} // namespace

void evaluate_species(const Solver& sv, int k, const Basis& b, Real rt) {
    if (k < 1 || k > cap::SPECIES) table_index_fault("table", k, cap::SPECIES);
    evaluate(Columns(sv), k, b, rt);
}

void evaluate_species_list(const Solver& sv, const int* species, int n, const Basis& b, Real rt) {
    for (int i = 0; i < n; ++i)
        if (species[i] < 1 || species[i] > cap::SPECIES)
            table_index_fault("table", species[i], cap::SPECIES);
    const Basis local = b;
    const Columns col(sv);
    int i = 0;
    for (; i + 4 <= n; i += 4) evaluate4(col, species + i, local, rt);
    for (; i < n; ++i) evaluate(col, species[i], local, rt);
}

void evaluate_species_range(const Solver& sv, int first, int last, const Basis& b, Real rt) {
    evaluate_range(sv, first, last, b, rt, nullptr);
}

void evaluate_species_where(const Solver& sv, int first, int last, const bool* take, const Basis& b,
                            Real rt) {
    evaluate_range(sv, first, last, b, rt, take);
}

} // namespace kalp::eqs
