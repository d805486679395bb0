// The iteration matrix of one Newton step on the element potentials, and the
// mixture entropy.
//
// Unknowns (positions in X): ITEMP the temperature correction (K), IMOLES
// 1 + the change of ln(gas moles), IMOLES+e the potential of element e,
// IMOLES+NE+c the new moles of condensed species CLIST(c); with MODE AREA_RATIO
// position 1 the pressure correction (atm). A gas follows from them as
//   dln Y(k) = X(IMOLES) - 1 - MU(k) + sum_e pi_e a(k,e) + H(k)/RT * dT/T.
// Rows: element balances, total gas moles, one per condensed species, and the
// energy (ASSIGNED_ENTHALPY), entropy (the other modes) or flow-area (AREA_RATIO)
// equation.
//
// The element columns solve for offsets dpi = pi - PIREF from reference
// potentials PIREF (those of the last correction step): every right-hand side
// takes the offset potential
//   MUOFF(k) = MU(k) - sum_e a(k,e) PIREF(e)
// in place of MU(k), and a condensed row GRT - a.PIREF in place of GRT:
//   element e:  B(e) + sum_g a(k,e) Y MUOFF,  entropy:  S_CHAMBER + sum_g s MUOFF,
// the same system in exact arithmetic. MU(k) is a Gibbs energy over RT of some
// -40 that agrees with a.pi to a few 1E-5 near the solution. Formed in double,
// the offsets keep that agreement; sums of MU itself (150 in an element row,
// 12000 in the entropy row), rounded in single precision, left the gram-atoms
// a few 1E-6 off after every step, the entropy 1E-3 cal/K and the temperature
// of an isentropic point 0.05 K.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "equil/constants.hpp"
#include "equil/real4.hpp"
#include "equil/solver.hpp"
#include "report/record.hpp"
#include "state/physics.hpp"

namespace kalp::eqs {

namespace {

void trace_build(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int unit = sv.run.REPORT_UNIT;
    rec::write(unit, "(/,10X,'NGIN =',I7,3X,'NKIN =',I7,3X,'NSIN =',I7,/)",
               {e.NGIN, e.NKIN, e.NSIN});
    rec::write(unit, "(5X,'IMPLE =',I5,' LV =',I5,' LB =',I5,' IRE =',I5)",
               {e.IMPLE, e.LV, e.LB, e.IRE ? 1 : 0});
    rec::write(unit, "(' TO=',F6.0,'  YBAR=',F6.4,'  HBAR=',F11.3,'  CBAR=',F6.3)",
               {e.TO, e.YBAR, e.HBAR, e.CBAR});
    rec::write(unit, "('0NAME',12X,'Y',6X,'YLN',3X,'C',7X,'H',7X,'S',4X,'HS OR ','U')");
    for (int i = 1; i <= e.NGIN; ++i) {
        const int k = e.LIST(i);
        rec::write(unit, "(1X,2A4,3F8.4,F8.0,2F8.4,F10.4)",
                   {th.SPECIES_NAME1(k), th.SPECIES_NAME2(k), e.Y(k), e.YLN(k), e.C(k), e.H(k),
                    e.S(k), e.MU(k), e.DLNY(k)});
    }
}

} // namespace

namespace {

// ln Y of an active gas in double (the absent-gas value for Y = 0); its
// single-precision rounding is YLN.
inline double log_amount(Real y) {
    return y > 0 ? std::log(double(y)) : double(eqc::YLN_ABSENT);
}

// The element rows four to a register: lane j of chunk v is case element
// 4v + j (0-based). Each lane takes the steps its element alone would, gas by
// gas in list order, so the sums are those of one element at a time.
template <int NE> constexpr int ELEMENT_CHUNKS = (NE + 3) / 4 > 0 ? (NE + 3) / 4 : 1;

// Chunk v of a composition row (ATOMS(k)): the lanes past the row's end
// (beyond the table's case elements) are zero.
inline Real4 atoms4(const Real* ak, int v) {
    const int at = 4 * v;
    if (at + 4 <= cap::CASE_ELEMENTS) return load4(ak + at);
    Real4 r = {};
    std::memcpy(&r, ak + at, sizeof(Real) * static_cast<std::size_t>(cap::CASE_ELEMENTS - at));
    return r;
}

// The mixture sums YTOT, CBAR and HBAR filed: the gases' moles, heat capacity
// and enthalpy with those of the condensed species in solution added (CLIST,
// the condensed part of LIST in the same order).
inline void file_mixture_sums(EquilState& e, Real ybar, Real cbar, Real hbar) {
    Real ytot = ybar;
    for (int c = 1; c <= e.NKIN; ++c) {
        const int k = e.CLIST(c);
        ytot += e.Y(k);
        cbar += e.C(k) * e.Y(k);
        hbar += e.H(k) * e.Y(k);
    }
    e.YTOT = ytot;
    e.CBAR = cbar;
    e.HBAR = hbar;
}

// MUOFF of active gas k in double from GRT, ln Y (yln) and lnpn = ln(P/YBAR).
template <int NE>
Real offset_potential(const Active& a, int k, double lnpn, double yln, const double* piref) {
    double mu = lnpn + double(a.GRT(k)) + yln;
    const Real* ak = a.ATOMS(k);
    for (int el = 0; el < NE; ++el) mu -= double(ak[el]) * piref[el];
    return Real(mu);
}

// GMAT(i, j + 1) = GMAT(j + 1, i) for IMOLES <= i <= j < LV (g the table,
// GMAT(i, j) at [(i - 1) * GMAT_COLUMNS + (j - 1)]); SIZE > 0: a block of
// SIZE = LV - IMOLES + 1 rows, whose loops then have fixed counts.
template <int SIZE> void mirror_block(Real* g, int im, int lv) {
    constexpr int W = cap::GMAT_COLUMNS;
    const int n = SIZE > 0 ? SIZE : lv - im + 1;
    Real* const block = g + (im - 1) * W + (im - 1); // GMAT(IMOLES, IMOLES)
#pragma GCC unroll 12
    for (int i = 0; i < n - 1; ++i)
#pragma GCC unroll 12
        for (int j = i; j < n - 1; ++j) block[i * W + j + 1] = block[(j + 1) * W + i];
}

// The sums over the active gases, in list order, of the entropy row, with
// s(k) = (S - R ln Y) Y: sum s MUOFF, sum s, sum s H/RT2 and sum s a(k,e);
// and of the energy and flow-area rows: sum HY H and sum HY MUOFF.
template <int NE> struct RowSums {
    Real rhs = 0, smoles = 0, stemp = 0;
    Real4 sel[ELEMENT_CHUNKS<NE>] = {};
    Real hh = 0, hmu = 0;
    void add_entropy(const Active& a, int k, Real muoff, Real rt2) {
        const Real s = (a.S(k) - phys::RGAS * a.YLN(k)) * a.Y(k);
        rhs += s * muoff;
        smoles += s;
        stemp += s * a.H(k) / rt2;
        const Real* ak = a.ATOMS(k);
        const Real4 s4 = splat4(s);
        for (int v = 0; v < ELEMENT_CHUNKS<NE>; ++v) sel[v] += s4 * atoms4(ak, v);
    }
    void add_energy(const Active& a, int k, Real muoff) {
        hh += a.HY(k) * a.H(k);
        hmu += a.HY(k) * muoff;
    }
};

// The rows after the element rows (total gas moles, condensed species, the
// symmetric completion, and the energy, entropy or flow-area row).
template <int NE>
void finish_build(const Solver& sv, const double* piref, Real lnpn, Real gsum, Real hgas,
                  const RowSums<NE>& rs) {
    constexpr int ne = NE;
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int im = e.IMOLES, it = e.ITEMP, lb = e.LB;
    const Real rgas = phys::RGAS;
    // Every row and column below within the 23 x 24 table, checked once.
    constexpr int W = cap::GMAT_COLUMNS;
    if (im < 1 || it < 1 || it > cap::VARIABLES || e.LV > cap::VARIABLES ||
        im + ne + e.NKIN > cap::VARIABLES)
        table_index_fault("table", std::max(e.LV, im + ne + e.NKIN), cap::VARIABLES);
    if (lb < 1 || lb > W) table_index_fault("table column", lb, W);
    Real* const g = e.GMAT.data();
    auto G = [g](int i, int j) -> Real& { return g[(i - 1) * W + (j - 1)]; };

    // Total gas moles.
    G(im, im) = 0;
    G(im, it) = hgas / e.RT2;
    G(im, lb) = gsum;

    // Condensed species: sum_e pi_e a(k,e) + H/RT2 dT = GRT.
    for (int c = 1; c <= e.NKIN; ++c) {
        const int k = e.CLIST(c);
        const int r = im + ne + c;
        if (e.MODE != Mode::ASSIGNED_ENTHALPY) G(it, r) = e.S(k);
        G(r, it) = e.H(k) / e.RT2;
        double grt = e.GRT(k);
        for (int el = 1; el <= ne; ++el) grt -= double(th.SPECIES_ATOMS(k, el)) * piref[el - 1];
        G(r, lb) = Real(grt);
        G(r, im) = 0;
        for (int el = 1; el <= ne; ++el) G(r, im + el) = th.SPECIES_ATOMS(k, el);
        for (int j = im + ne + 1; j <= r; ++j) G(r, j) = 0;
    }

    // Symmetric completion of the block IMOLES..LV (within the 23 x 24 table:
    // LV is at most 23).
    {
        const int lv = e.LV;
        // The gases alone (no condensed rows): a block of fixed size.
        if (lv == im + ne)
            mirror_block<ne + 1>(g, im, lv);
        else
            mirror_block<0>(g, im, lv);
    }

    if (e.MODE != Mode::ASSIGNED_ENTHALPY) {
        // Entropy row.
        G(it, lb) = e.S_CHAMBER + rs.rhs;
        G(it, im) = rs.smoles - rgas * e.YBAR * lnpn;
        G(it, it) = rs.stemp + e.CBAR / e.TO;
        for (int el = 1; el <= ne; ++el) G(it, im + el) = rs.sel[(el - 1) / 4][(el - 1) % 4];
        if (e.MODE != Mode::AREA_RATIO) return;
    }
    const Real hh = rs.hh, hmu = rs.hmu;

    if (e.MODE == Mode::ASSIGNED_ENTHALPY) {
        // Energy row: the temperature column times RT2, with the enthalpy
        // balance H_ASSIGNED on the right.
        for (int i = im; i <= e.LV; ++i) G(it, i) = e.RT2 * G(i, it);
        G(it, lb) = e.H_ASSIGNED + hmu;
        G(it, it) = hh / e.RT2 + e.CBAR;
        G(it, im) = hgas;
        return;
    }

    // AREA_RATIO: flow-area row (position 1) and pressure column, with
    // dH = H_ASSIGNED - HBAR and s = sqrt|dH| carrying the sign of dH.
    const Real dh = e.H_ASSIGNED - e.HBAR;
    const Real s = std::copysign(std::sqrt(std::fabs(dh)), dh);
    G(1, 2) = (hh + (2.0f * dh - e.TO * e.CBAR) * e.RT) / e.RT2;
    G(1, lb) = e.AEXIT * 2.0f * dh * s * e.P / (e.YBAR * eqc::AREA_FACTOR * e.TO) + e.HBAR + hmu;
    G(1, 3) = 2.0f * dh + hgas;
    G(1, 1) = -G(1, 3) / e.P;
    for (int el = 1; el <= ne; ++el) {
        const int r = im + el;
        G(1, r) = e.RT2 * G(r, 2);
        G(r, 1) = -G(r, 3) / e.P;
    }
    G(2, 1) = -(rgas * e.YBAR * (lnpn + 1.0f) + G(2, 3)) / e.P;
    G(3, 1) = -e.YBAR / e.P;
    for (int c = 1; c <= e.NKIN; ++c) {
        const int r = im + ne + c;
        G(1, r) = e.H(e.CLIST(c));
        G(r, 1) = 0;
    }
}

template <int NE> void matrix_build_n(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    constexpr int ne = NE;
    constexpr int N = NE > 0 ? NE : 1;           // room for the element tables
    const bool electron_row = sv.run.ION_OPTION; // the last element: no mass, no balance
    const int im = e.IMOLES, it = e.ITEMP, lb = e.LB;

#ifndef NDEBUG
    // The condensed part of the list holds condensed species only, those of
    // CLIST in its order.
    for (int i = e.NGIN + 1; i <= e.NSIN; ++i) assert(e.LIST(i) >= th.FIRST_CONDENSED);
    assert(e.NSIN - e.NGIN == e.NKIN);
    for (int c = 1; c <= e.NKIN; ++c) assert(e.LIST(e.NGIN + c) == e.CLIST(c));
#endif

    e.TBUILD = e.TO;
    const Active a(sv);
    const int ngin = e.NGIN, nsin = e.NSIN;
    const int ne_mass = electron_row ? ne - 1 : ne;
    // Atomic weight of each case element.
    Real aw[N] = {};
    double piref[N] = {};
    for (int el = 0; el < ne; ++el) piref[el] = e.PIREF(el + 1);
    for (int el = 0; el < ne_mass; ++el) aw[el] = th.ATOMIC_WEIGHT(th.CASE_ELEMENT_INDEX(el + 1));

    // The sums of element rows from..ne-1 (0-based) over the active gases,
    // each in list order. A gas without element el adds exact zeros to that
    // row's sums (its amount, enthalpy and potential are finite), which leave
    // them as they are: every gas goes through every row, without a test.
    // The rows are taken four at a time (all of them, and those from `from`
    // on kept).
    Real sumay[N], sh[N], smu[N];
    Real aa[N][N]; // aa[el][e2], e2 <= el
    constexpr int NV = ELEMENT_CHUNKS<NE>;
    struct ElementSums {
        Real4 say[NV] = {}, sh[NV] = {}, smu[NV] = {};
        Real4 aa[N][NV] = {}; // lane j of aa[e2][v]: aa[4v + j][e2]
    };
    // One gas's terms, added to every row.
    auto add_gas = [](ElementSums& s, const Real* ak, Real ygas, Real hk, Real muoff) {
        const Real4 y = splat4(ygas), h = splat4(hk), mu = splat4(muoff);
        for (int v = 0; v < NV; ++v) {
            const Real4 ay = atoms4(ak, v) * y;
            s.say[v] += ay;
            s.sh[v] += ay * h;
            s.smu[v] += ay * mu;
            for (int e2 = 0; e2 < NE && e2 < 4 * v + 4; ++e2) s.aa[e2][v] += ay * splat4(ak[e2]);
        }
    };
    auto file_sums = [&](const ElementSums& s, int from) {
        for (int el = from; el < ne; ++el) {
            const int v = el / 4, j = el % 4;
            sumay[el] = s.say[v][j];
            sh[el] = s.sh[v][j];
            smu[el] = s.smu[v][j];
            for (int e2 = 0; e2 <= el; ++e2) aa[el][e2] = s.aa[e2][v][j];
        }
    };
    auto element_sums = [&](int from) {
        ElementSums s;
        for (int i = 1; i <= ngin; ++i) {
            const int k = a.LIST(i);
            add_gas(s, a.ATOMS(k), a.Y(k), a.H(k), a.MUOFF(k));
        }
        file_sums(s, from);
    };

    Real lnpn = 0, gsum = 0, hgas = 0;
    // The sums of the entropy row (all modes but the energy row's) and of
    // the energy and flow-area rows, taken with those of the element rows.
    const bool entropy_row = e.MODE != Mode::ASSIGNED_ENTHALPY;
    const bool energy_terms = e.MODE == Mode::ASSIGNED_ENTHALPY || e.MODE == Mode::AREA_RATIO;
    RowSums<NE> rs;
    double ylnd[cap::SPECIES]; // ln Y of the active gas at each list place
    for (int attempt = 0;; ++attempt) {
        // Mixture sums over the active species, and the logarithms of the
        // amounts in the same loop (a call in the loop of sums below would
        // make it keep its many sums in memory around it; this one has two).
        Real ybar = 0, gasmass = 0, cbar = 0, hbar = 0;
        for (int i = 1; i <= ngin; ++i) {
            const int k = a.LIST(i);
            const Real* ak = a.ATOMS(k);
            Real mw = 0;
            for (int el = 0; el < ne - 1; ++el) mw += ak[el] * aw[el];
            if (ne >= 1 && ne_mass == ne) mw += ak[N - 1] * aw[N - 1];
            gasmass += mw * a.Y(k);
            ybar += a.Y(k);
            ylnd[i - 1] = log_amount(a.Y(k));
        }
        e.YBAR = ybar;
        e.GASMASS = gasmass;
        lnpn = std::log(e.P / ybar);
        const double lnpn_d = std::log(double(e.P) / double(ybar));
        e.TOLT = e.TOL;
        if (e.IHOT) e.TO = e.TK * 1000.0f; // back from the 6000 K evaluation
        gsum = 0;
        Real mu_most = 0, muoff_most = 0; // largest |MU| and |MUOFF|
        for (int i = 1; i <= ngin; ++i) {
            const int k = a.LIST(i);
            const Real y = a.Y(k);
            cbar += a.C(k) * y;
            const Real hy = y * a.H(k);
            a.HY(k) = hy;
            hbar += hy;
            const double yln_d = ylnd[i - 1];
            const Real yln = Real(yln_d);
            a.YLN(k) = yln;
            const Real mu = lnpn + a.GRT(k) + yln;
            a.MU(k) = mu;
            const Real muoff = offset_potential<NE>(a, k, lnpn_d, yln_d, piref);
            a.MUOFF(k) = muoff;
            gsum += y * muoff;
            mu_most = std::max(mu_most, std::fabs(mu));
            muoff_most = std::max(muoff_most, std::fabs(muoff));
        }
        const bool references_kept = muoff_most <= mu_most;
        if (!references_kept) {
            // References that do not fit this composition (those of another
            // case, or of a step that ran away) would make the sums larger
            // than MU's own: the system is written about zero potentials.
            for (int el = 0; el < ne; ++el) {
                piref[el] = 0;
                e.PIREF(el + 1) = 0;
            }
            gsum = 0;
            for (int i = 1; i <= ngin; ++i) {
                const int k = a.LIST(i);
                const Real muoff = offset_potential<NE>(a, k, lnpn_d, ylnd[i - 1], piref);
                a.MUOFF(k) = muoff;
                gsum += a.Y(k) * muoff;
            }
        }
        hgas = hbar;
        file_mixture_sums(e, ybar, cbar, hbar);
        e.IMBAL = false;
        if (sv.run.DEBUG_PRINT) trace_build(sv);

        // Element rows: the sums of every element, gas by gas, and in the
        // same loop those of the last row.
        {
            // (A loop for each set of rows, of the flags fixed.)
            const Real rt2 = e.RT2;
            auto take_sums = [&]<bool ENTROPY, bool ENERGY>() {
                ElementSums sums;
                RowSums<NE> row;
                for (int i = 1; i <= ngin; ++i) {
                    const int k = a.LIST(i);
                    const Real muoff = a.MUOFF(k);
                    add_gas(sums, a.ATOMS(k), a.Y(k), a.H(k), muoff);
                    if constexpr (ENTROPY) row.add_entropy(a, k, muoff, rt2);
                    if constexpr (ENERGY) row.add_energy(a, k, muoff);
                }
                file_sums(sums, 0);
                rs = row;
            };
            if (!entropy_row)
                take_sums.template operator()<false, true>();
            else if (energy_terms)
                take_sums.template operator()<true, true>();
            else
                take_sums.template operator()<true, false>();
        }
        // An element 20 % or more in excess of B is rescaled instead, and the
        // build starts again; the elements after it in this build take their
        // sums with the rescaled amounts.
        const bool may_rescale = attempt < eqc::IMBALANCE_RESTARTS;
        const bool condensed = has_condensed(sv) && e.NKIN >= 1;
        for (int el = 1; el <= ne; ++el) {
            e.MT = el;
            e.SUMAY = sumay[el - 1];
            const bool electron = electron_row && el == ne;
            if (!electron) {
                Real total = sumay[el - 1];
                if (condensed)
                    for (int c = 1; c <= e.NKIN; ++c)
                        total += th.SPECIES_ATOMS(e.CLIST(c), el) * e.Y(e.CLIST(c));
                e.BRAY = e.B(el) / (std::fabs(total) < eqc::TINY_TOTAL ? 1.0f : total);
                if (may_rescale && total - e.B(el) >= eqc::EXCESS_RATIO * e.B(el)) {
                    e.IMBAL = true;
                    if (sv.run.DEBUG_PRINT)
                        rec::write(sv.run.REPORT_UNIT,
                                   "(1X,' IMBAL=',I2,' MT=',I3,' B=',F8.4,' SUMAY=',F8.4,"
                                   "' BRAY=',F8.4)",
                                   {e.IMBAL ? 1 : 0, e.MT, e.B(el), e.SUMAY, e.BRAY});
                    for (int i = 1; i <= nsin; ++i) {
                        const int k = a.LIST(i);
                        if (a.ATOMS(k)[el - 1] != 0) a.Y(k) = e.BRAY * a.Y(k);
                    }
                    element_sums(el); // the rows after it, with the rescaled amounts
                    continue;
                }
            }
        }
        if (!e.IMBAL) break;
    }
    // The element rows, from the sums of the build that rescaled nothing.
    {
        constexpr int W = cap::GMAT_COLUMNS;
        if (im + ne > cap::VARIABLES || im < 1) table_index_fault("table", im + ne, cap::VARIABLES);
        if (it < 1 || it > W || lb < 1 || lb > W) table_index_fault("table column", lb, W);
        Real* const g = e.GMAT.data(); // GMAT(i, j) at [(i - 1) * W + (j - 1)]
        const Real rt2 = e.RT2;
        const Real* const b = e.B.data(); // B(el) at [el - 1]
#pragma GCC unroll 11
        for (int el = 0; el < ne; ++el) {
            Real* const row = g + (im + el) * W;
            row[im - 1] = sumay[el];
            row[it - 1] = sh[el] / rt2;
            row[lb - 1] = b[el] + smu[el];
            Real* const elements = row + im; // columns IMOLES+1..IMOLES+el+1
            for (int e2 = 0; e2 <= el; ++e2) elements[e2] = aa[el][e2];
        }
    }
    finish_build<NE>(sv, piref, lnpn, gsum, hgas, rs);
}

} // namespace

void matrix_build(const Solver& sv) {
    with_element_count(sv.thermo.CASE_ELEMENT_COUNT,
                       [&](auto ne) { matrix_build_n<decltype(ne)::value>(sv); });
}

namespace {

// The mixture sums of the active gases for the confirmation pass (YBAR,
// GASMASS, YTOT, CBAR, HBAR, YLN) and whether every element balance holds
// (within BALANCE_TOLERANCE of B, the electron's row excepted), with the
// element loops of fixed count.
template <int NE> bool confirmation_sums(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    constexpr int N = NE > 0 ? NE : 1;
    const int ne_mass = sv.run.ION_OPTION ? NE - 1 : NE;
    Real aw[N] = {};
    for (int el = 0; el < ne_mass; ++el) aw[el] = th.ATOMIC_WEIGHT(th.CASE_ELEMENT_INDEX(el + 1));
    const Active a(sv);
    const int ngin = e.NGIN;
    Real ybar = 0, gasmass = 0, cbar = 0, hbar = 0;
    for (int i = 1; i <= ngin; ++i) {
        const int k = a.LIST(i);
        const Real* ak = a.ATOMS(k);
        const Real y = a.Y(k);
        Real mw = 0;
        for (int el = 0; el < ne_mass; ++el) mw += ak[el] * aw[el];
        gasmass += mw * y;
        ybar += y;
        cbar += a.C(k) * y;
        hbar += y * a.H(k);
        a.YLN(k) = y > 0 ? std::log(y) : eqc::YLN_ABSENT;
    }
    e.YBAR = ybar;
    e.GASMASS = gasmass;
    file_mixture_sums(e, ybar, cbar, hbar);
    // The gram-atoms each element holds, gas by gas in list order.
    Real total[N] = {};
    for (int i = 1; i <= ngin; ++i) {
        const int k = a.LIST(i);
        const Real* ak = a.ATOMS(k);
        const Real y = a.Y(k);
        for (int el = 0; el < NE; ++el) total[el] += ak[el] * y;
    }
    for (int el = 1; el <= NE; ++el) {
        if (sv.run.ION_OPTION && el == NE) continue; // charge: no assigned amount
        Real t = total[el - 1];
        for (int c = 1; c <= e.NKIN; ++c) t += th.SPECIES_ATOMS(e.CLIST(c), el) * e.Y(e.CLIST(c));
        if (std::fabs(t - e.B(el)) > eqc::BALANCE_TOLERANCE * e.B(el)) return false;
    }
    return true;
}

} // namespace

void entropy_check(const Solver& sv) {
    auto& e = sv.eq;
    const Real rgas = phys::RGAS;
    // The mixture sums of the composition the last correction step left: those
    // of the matrix build are of the composition before it. A point accepted
    // with its gases still moving by up to CHANGE_TOLERANCE in ln Y carried
    // an enthalpy some 1E-3 of its large terms (H2O, CO2) off, a throat's Isp
    // and c* 0.06 % off, so that c* depended on the formulation solved before.
    bool balanced = true;
    with_element_count(sv.thermo.CASE_ELEMENT_COUNT,
                       [&](auto ne) { balanced = confirmation_sums<decltype(ne)::value>(sv); });
    // SBAR = R YBAR ln(YBAR/P) + sum_g Y (S - R ln Y) + sum_c Y S.
    e.SBAR = rgas * e.YBAR * std::log(e.YBAR / e.P);
    Real sumnln = 0;
    for (int i = 1; i <= e.NGIN; ++i) {
        const int k = e.LIST(i);
        const Real t = rgas * e.Y(k) * e.YLN(k);
        sumnln += t;
        e.SBAR += e.Y(k) * e.S(k) - t;
    }
    // Both chamber modes keep their own terms for a frozen expansion.
    if (chamber_point(e.MODE)) e.SUMNLN_CHAMBER = sumnln;
    for (int c = 1; c <= e.NKIN; ++c) e.SBAR += e.Y(e.CLIST(c)) * e.S(e.CLIST(c));
    if (!chamber_point(e.MODE) && std::fabs(e.SBAR - e.S_CHAMBER) > eqc::ENTROPY_TOLERANCE)
        e.ICONV = Convergence::ITERATE;

    // A point is only converged when its species hold the assigned gram-atoms.
    // Small corrections can also come from a system that has lost its rank
    // (say carbon beyond what the gases can carry while no condensed species
    // is in solution); the next pass is then a full pass, whose scan can
    // bring in the species that is missing.
    if (!balanced) {
        e.ICONV = Convergence::ITERATE;
        e.NPASS = eqc::LEVEL3_EVERY - 1;
    }
}

} // namespace kalp::eqs
