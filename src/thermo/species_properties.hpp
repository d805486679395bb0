// Species properties at a temperature from the data file's two heat-capacity
// sets, with 1200 K as the reference point of both:
//   below 1200 K, x = T/1000:  C = c6 + c7 x + c8 x^2 + c9 x^3 + c10 x^4
//   from 1200 K,  y = 1000/T:  C = c1 + c2 y + c3 y^2 + c4 y^3 + c5 y^4
// H and S are the integrals of C dT and C dT/T from 1200 K, added to H1200
// (kcal/mol) and S1200 (cal/(mol K), 1 atm). Above 6000 K the heat capacity
// of 6000 K is held, so H and S go on linearly in T and in ln T.
//
// This is the one implementation of these functions: the solver, the species
// selection, the data-file converter's figures and the tests all evaluate a
// species through it. The rounded constants (0.18232 for ln 1.2, 0.8333333
// for 1/1.2, ...) are those the data file's coefficients were fitted with.
#pragma once

#include <cmath>

#include "state/physics.hpp"
#include "state/thermo_state.hpp"

namespace kalp {

inline constexpr Real T_REFERENCE = 1200.0f;  // K, where the two sets meet
inline constexpr Real T_DATA_LIMIT = 6000.0f; // K, the heat capacity is held above it
// K, the lowest temperature of the data file's fits (data/PYRCAL.DAT: both
// sets fitted over 200-1200 K and 1200-6000 K); below it the functions are
// not taken.
inline constexpr Real T_FITS_LOWEST = 200.0f;

// The temperature terms of the heat-capacity, entropy and enthalpy sums, the
// same for every species at one temperature. F is the precision: the program
// evaluates in single precision (Basis); the data-file converter fits its
// coefficients on the same terms in double.
template <class F> struct BasisOf {
    bool high = false; // the set from 1200 K (c1..c5), or the set below it (c6..c10)
    F cp[5] = {};      // multipliers of the set's coefficients in C
    F s[5] = {};       // ... in S - S1200
    F h[5] = {};       // ... in H/1000 - H1200 (kcal/mol)
    bool hot = false;  // T above 6000 K: the 6000 K terms, extended
    F hot_dh = 0;      // T - 6000 K
    F hot_lnr = 0;     // ln(T / 6000 K)
};
using Basis = BasisOf<Real>;

// The terms at t (K) of one set: the set from 1200 K (high) or the set
// below it, whichever t is.
template <class F> BasisOf<F> set_terms(F t, bool high) {
    BasisOf<F> b;
    b.high = high;
    const F ln_1_2 = F(0.18232);
    if (!high) {
        const F x = t / F(1000);
        const F x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x;
        b.cp[0] = F(1);
        b.cp[1] = x;
        b.cp[2] = x2;
        b.cp[3] = x3;
        b.cp[4] = x4;
        b.s[0] = std::log(x) - ln_1_2;
        b.s[1] = x - F(1.2);
        b.s[2] = (x2 - F(1.44)) / F(2);
        b.s[3] = (x3 - F(1.728)) / F(3);
        b.s[4] = (x4 - F(2.0736)) / F(4);
        b.h[0] = x - F(1.2);
        b.h[1] = (x2 - F(1.44)) / F(2);
        b.h[2] = (x3 - F(1.728)) / F(3);
        b.h[3] = (x4 - F(2.0736)) / F(4);
        b.h[4] = (x5 - F(2.48832)) / F(5);
    } else {
        const F y = F(1000) / t;
        const F u = t / F(1000);
        const F y2 = y * y, y3 = y2 * y, y4 = y3 * y;
        const F lnu = std::log(u) - ln_1_2;
        b.cp[0] = F(1);
        b.cp[1] = y;
        b.cp[2] = y2;
        b.cp[3] = y3;
        b.cp[4] = y4;
        b.s[0] = lnu;
        b.s[1] = F(0.8333333) - y;
        b.s[2] = (F(0.6944444) - y2) / F(2);
        b.s[3] = (F(0.5787037) - y3) / F(3);
        b.s[4] = (F(0.48225307) - y4) / F(4);
        b.h[0] = u - F(1.2);
        b.h[1] = lnu;
        b.h[2] = F(0.8333333) - y;
        b.h[3] = (F(0.6944444) - y2) / F(2);
        b.h[4] = (F(0.5787037) - y3) / F(3);
    }
    return b;
}

// The terms at t (K) of the set that covers t; above 6000 K those of 6000 K
// with the extension.
template <class F> BasisOf<F> basis_of(F t) {
    if (t > F(T_DATA_LIMIT)) {
        const F tk = t / F(1000);
        BasisOf<F> b = set_terms(F(T_DATA_LIMIT), true);
        b.hot = true;
        b.hot_dh = (tk - F(6)) * F(1000);
        b.hot_lnr = std::log(tk / F(6));
        return b;
    }
    return set_terms(t, !(t < F(T_REFERENCE)));
}

// The constants as the single-precision evaluation takes them.
static_assert(Real(0.18232) == 0.18232f && Real(1.2) == 1.2f && Real(1.44) == 1.44f &&
              Real(1.728) == 1.728f && Real(2.0736) == 2.0736f && Real(2.48832) == 2.48832f &&
              Real(0.8333333) == 0.8333333f && Real(0.6944444) == 0.6944444f &&
              Real(0.5787037) == 0.5787037f && Real(0.48225307) == 0.48225307f);

// The single-precision terms, for the program's evaluations.
Basis basis_at(Real t);

// Offset of the basis's set in a species' ten coefficients.
template <class F> int coefficient_offset(const BasisOf<F>& b) {
    return b.high ? 0 : 5;
}

// C (cal/(mol K)), H (cal/mol) and S (cal/(mol K), 1 atm) of a species.
// V is Real, or a vector of Reals whose lanes are species evaluated at once;
// each lane takes the steps of one species alone.
template <class V> struct PropertiesOf { V cp, h, s; };
using SpeciesProperties = PropertiesOf<Real>;

// From the five coefficients of the basis's set, coef(0..4), and H1200, S1200.
template <class V, class F, class Coef>
inline PropertiesOf<V> properties_at(const BasisOf<F>& b, const Coef& coef, V h1200, V s1200) {
    V cp{}, h{}, s{};
    for (int i = 0; i < 5; ++i) {
        const V ci = coef(i);
        cp += ci * b.cp[i];
        s += ci * b.s[i];
        h += ci * b.h[i];
    }
    V hk = F(phys::CAL_PER_KCAL) * (h1200 + h);
    V sk = s1200 + s;
    if (b.hot) {
        hk += b.hot_dh * cp;
        sk += cp * b.hot_lnr;
    }
    return {cp, hk, sk};
}

// The properties of a species of the data file at t (K).
inline SpeciesProperties species_properties(Real h1200, Real s1200, const Coefs& coef, Real t) {
    const Basis b = basis_at(t);
    const Real* c = coef.data() + coefficient_offset(b);
    return properties_at(
        b, [c](int i) { return c[i]; }, h1200, s1200);
}

} // namespace kalp
