// Species properties at the current temperature into the solver's columns C,
// H, S and GRT = H/RT - S/R, through the one species property implementation
// (thermo/species_properties.hpp), one species or four at a time.
#include <algorithm>
#include <cmath>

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
// Contiguous: ks[j] = ks[0] + j, whose columns are then read and written four
// at a time; a lane of take false keeps its species' columns as they are.
template <bool Contiguous>
inline void evaluate4(const Columns& col, const int* ks, const Basis& b, Real rt,
                      const bool* take = nullptr) {
    Real4 c[5];
    coefficients4<Contiguous>(col, ks, coefficient_offset(b), c);
    const Real* h1200 = col.h1200;
    const Real* s1200 = col.s1200;
    Real4 h0, s0;
    if constexpr (Contiguous) {
        h0 = load4(h1200 + ks[0] - 1);
        s0 = load4(s1200 + ks[0] - 1);
    } else {
        h0 = Real4{h1200[ks[0] - 1], h1200[ks[1] - 1], h1200[ks[2] - 1], h1200[ks[3] - 1]};
        s0 = Real4{s1200[ks[0] - 1], s1200[ks[1] - 1], s1200[ks[2] - 1], s1200[ks[3] - 1]};
    }
    const PropertiesOf<Real4> p = properties_at(
        b, [&](int i) { return c[i]; }, h0, s0);
    Real4 cp = p.cp, hk = p.h, sk = p.s;
    Real4 grt = hk / splat4(rt) - sk / splat4(phys::RGAS);
    if constexpr (Contiguous) {
        const int k = ks[0] - 1;
        if (take != nullptr) {
            using Mask4 = int __attribute__((vector_size(4 * sizeof(int))));
            const Mask4 m = {-int(take[0]), -int(take[1]), -int(take[2]), -int(take[3])};
            cp = m ? cp : load4(col.c + k);
            hk = m ? hk : load4(col.h + k);
            sk = m ? sk : load4(col.s + k);
            grt = m ? grt : load4(col.grt + k);
        }
        store4(col.c + k, cp);
        store4(col.h + k, hk);
        store4(col.s + k, sk);
        store4(col.grt + k, grt);
    } else {
        for (int j = 0; j < 4; ++j) {
            const int k = ks[j] - 1;
            col.c[k] = cp[j];
            col.h[k] = hk[j];
            col.s[k] = sk[j];
            col.grt[k] = grt[j];
        }
    }
}

// Species first..last (checked), four at a time, those of take[k - first]
// only when take is given.
void evaluate_range(const Solver& sv, int first, int last, const Basis& b, Real rt,
                    const bool* take) {
    if (last < first) return;
    if (first < 1) table_index_fault("table", first, cap::SPECIES);
    if (last > cap::SPECIES) table_index_fault("table", last, cap::SPECIES);
    const Basis local = b; // kept in registers: no store to the species columns can touch it
    const Columns col(sv);
    int k = first;
    for (; k + 3 <= last; k += 4) {
        const int ks[4] = {k, k + 1, k + 2, k + 3};
        evaluate4<true>(col, ks, local, rt, take == nullptr ? nullptr : take + (k - first));
    }
    for (; k <= last; ++k)
        if (take == nullptr || take[k - first]) evaluate(col, k, local, rt);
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
    for (; i + 4 <= n; i += 4) evaluate4<false>(col, species + i, local, rt);
    for (; i < n; ++i) evaluate(col, species[i], local, rt);
}

void evaluate_species_range(const Solver& sv, int first, int last, const Basis& b, Real rt) {
    evaluate_range(sv, first, last, b, rt, nullptr);
}

void evaluate_species_where(const Solver& sv, int first, int last, const bool* take, const Basis& b,
                            Real rt) {
    evaluate_range(sv, first, last, b, rt, take);
}

Active::Active(const Solver& sv) {
    auto& e = sv.eq;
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
    const int ne = sv.thermo.CASE_ELEMENT_COUNT;
    if (ne < 0 || ne > cap::CASE_ELEMENTS)
        table_index_fault("table column", ne, cap::CASE_ELEMENTS);
    e_ = &e;
    atoms_ = sv.thermo.SPECIES_ATOMS.data();
}

} // namespace kalp::eqs
