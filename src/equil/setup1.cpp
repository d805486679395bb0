// SETUP1, the set-up pass of the equilibrium iteration: brings the species
// properties to TO at the update level the pass needs, keeps the active sets
// (re-estimating trace gases and introducing condensed species at a full
// pass), and ends in the matrix build, the entropy check of a confirmation
// pass, or (MODE FROZEN) the frozen-composition temperature search.
#include <cmath>

#include "equil/constants.hpp"
#include "equil/solver.hpp"
#include "report/record.hpp"
#include "state/physics.hpp"

namespace kalp {

namespace eqs {

namespace {

// The element potentials X(IMOLES+1..IMOLES+NE) of the last step, and the
// exponent z of a gas's amount YBAR exp(z) as they predict it:
//   z = sum_e pi_e a(k,e) - ln P - GRT(k).
template <int NE> class PredictedAmount {
  public:
    PredictedAmount(const Solver& sv, Real lnp)
        : atoms_(sv.thermo.SPECIES_ATOMS.data()), grt_(sv.eq.GRT.data()), lnp_(lnp) {
        for (int el = 0; el < NE; ++el) pi_[el] = sv.eq.X(sv.eq.IMOLES + 1 + el);
    }
    // Species k within the species table (checked by the caller).
    Real exponent(int k) const {
        const Real* ak = atoms_ + (k - 1) * cap::CASE_ELEMENTS;
        Real z = 0;
        for (int el = 0; el < NE; ++el) z += pi_[el] * ak[el];
        return z - lnp_ - grt_[k - 1];
    }

  private:
    const Real* atoms_;
    const Real* grt_;
    Real pi_[NE > 0 ? NE : 1];
    Real lnp_;
};

} // namespace

int taken_at_least(const bool* take, const Real* z, Real t, int n, int* list) {
    if (n > cap::SPECIES) table_index_fault("table", n, cap::SPECIES);
    int m = 0;
    for (int k = 1; k <= n; ++k)
        if (take[k - 1] && z[k - 1] >= t) list[m++] = k;
    return m;
}

void predicted_exponents(const Solver& sv, Real lnp, int n, Real* z) {
    const int ne = sv.thermo.CASE_ELEMENT_COUNT;
    if (n > cap::SPECIES) table_index_fault("table", n, cap::SPECIES);
    with_element_count(ne, [&](auto count) {
        constexpr int NE = decltype(count)::value;
        const PredictedAmount<NE> predicted(sv, lnp);
        for (int k = 1; k <= n; ++k) z[k - 1] = predicted.exponent(k);
    });
}

void gas_list_rebuild(const Solver& sv) {
    auto& e = sv.eq;
    const bool ions = sv.run.ION_OPTION;
    const int gases = sv.thermo.GAS_SPECIES_COUNT;
    if (gases > cap::SPECIES) table_index_fault("table", gases, cap::SPECIES);
    int* const list = e.LIST.data();
    const Real* const y = e.Y.data();
    const Real tol = e.TOL;
    // Every gas is written at the next place and the place taken when the gas
    // is active (the list's place never runs ahead of the gas index).
    int n = 0;
    for (int k = 1; k <= gases; ++k) {
        list[n] = k;
        n += static_cast<int>((ions && ionic(sv, k)) | (y[k - 1] >= tol));
    }
    e.NGIN = n;
}

bool condensed_fits(const Solver& sv, int nkin_after, int k) {
    auto& e = sv.eq;
    // Slot 23 is the spare temperature slot while the temperature is fixed;
    // the system then has 22 places.
    const int places = e.ITEMP == eqc::TEMPERATURE_SPARE ? cap::VARIABLES - 1 : cap::VARIABLES;
    const int lv = e.IMOLES + sv.thermo.CASE_ELEMENT_COUNT + nkin_after;
    const bool too_many = nkin_after > cap::CONDENSED_IN_SOLUTION;
    const bool too_big = lv > places;
    if (!too_many && !too_big) return true;
    if (!e.HELD_OUT(k)) {
        e.HELD_OUT(k) = true;
        const int unit = sv.run.REPORT_UNIT;
        if (too_many)
            rec::write(unit, "(' CONDENSED SPECIES ',2A4,' HELD OUT:',I3,' ALREADY IN SOLUTION')",
                       {sv.thermo.SPECIES_NAME1(k), sv.thermo.SPECIES_NAME2(k),
                        cap::CONDENSED_IN_SOLUTION});
        else
            rec::write(unit, "(' CONDENSED SPECIES ',2A4,' HELD OUT: MORE THAN',I3,' VARIABLES')",
                       {sv.thermo.SPECIES_NAME1(k), sv.thermo.SPECIES_NAME2(k), places});
    }
    return false;
}

// Condensed species with Y > 0 into CLIST in index order. One that finds no
// place in the tables is set to zero and held out of the point.
static void condensed_set(const Solver& sv) {
    auto& e = sv.eq;
    e.NKIN = 0;
    if (!has_condensed(sv)) return;
    for (int k = sv.thermo.FIRST_CONDENSED; k <= sv.thermo.SPECIES_COUNT; ++k) {
        if (e.Y(k) <= 0) continue;
        if (!condensed_fits(sv, e.NKIN + 1, k)) {
            e.Y(k) = 0;
            continue;
        }
        e.CLIST(++e.NKIN) = k;
    }
}

// LIST: the gas list, then CLIST behind it; LV and LB follow.
static void list_from_sets(const Solver& sv) {
    auto& e = sv.eq;
    e.NSIN = e.NGIN;
    for (int c = 1; c <= e.NKIN; ++c) e.LIST(++e.NSIN) = e.CLIST(c);
    e.LV = e.IMOLES + sv.thermo.CASE_ELEMENT_COUNT + e.NKIN;
    e.LB = e.LV + 1;
}

void list_rebuild(const Solver& sv) {
    condensed_set(sv);
    list_from_sets(sv);
}

// The charged gases at a full pass. Their amounts follow the element
// potentials like those of the trace gases, with the electron's potential
// the one that makes the predicted charges balance:
//   sum_k q(k) exp(z0(k) + q(k) pi_E) = 0,  z0 = sum_{e<E} pi_e a(k,e) - ln P - GRT,
// q the charge (the electron row). The potential is filed in X and PIREF, and
// every charged gas below TOLT takes its predicted amount YBAR exp(z0 + q pi_E)
// (at most TOL, which asks for another iteration; none below ION_FLOOR, where
// it leaves the solution until a later full pass finds it again). Left to the
// correction step, the ions of a cold start (1E-6 mol) fell a hundredfold a
// step towards some 1E-30.
static void ion_estimate(const Solver& sv, Real lnp) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    const int im = e.IMOLES;
    double z0[cap::SPECIES] = {}, q[cap::SPECIES] = {};
    int charged[cap::SPECIES];
    int n = 0;
    for (int k = 1; k <= th.GAS_SPECIES_COUNT; ++k) {
        if (th.SPECIES_ATOMS(k, ne) == 0) continue;
        double z = -double(lnp) - double(e.GRT(k));
        for (int el = 1; el < ne; ++el) z += double(e.X(im + el)) * th.SPECIES_ATOMS(k, el);
        charged[n] = k;
        q[n] = th.SPECIES_ATOMS(k, ne);
        z0[n++] = z;
    }
    const double pi = balance_offset(q, z0, n, 0.0);
    if (!std::isfinite(pi)) {
        // Charges of one sign only: none of them can be present.
        for (int i = 0; i < n; ++i) e.Y(charged[i]) = 0;
        return;
    }
    e.X(im + ne) = Real(pi);
    e.PIREF(ne) = Real(pi);
    const double lnybar = std::log(double(e.YBAR));
    const double floor = std::log(double(eqc::ION_FLOOR)) - lnybar;
    const double top = std::log(double(e.TOL)) - lnybar;
    for (int i = 0; i < n; ++i) {
        const int k = charged[i];
        if (e.Y(k) >= e.TOLT) continue;
        const double z = z0[i] + q[i] * pi;
        if (z < floor) {
            e.Y(k) = 0;
        } else if (z >= top) {
            e.Y(k) = e.TOL;
            e.IRE = true;
        } else {
            e.Y(k) = Real(std::exp(z + lnybar));
        }
    }
}

// The gases in solution brought to the gram-atoms the condensed species
// leave them, B(e) - sum_c a(c,e) Y(c): element after element, every gas that
// holds it is scaled by target/total, round after round, until each total is
// within 1 % of its target (at most BALANCE_ROUNDS rounds). The condensed
// amounts are held.
static void balance_gases(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    const int real = sv.run.ION_OPTION ? ne - 1 : ne;
    double target[cap::CASE_ELEMENTS];
    for (int el = 1; el <= real; ++el) {
        target[el - 1] = e.B(el);
        if (has_condensed(sv))
            for (int k = th.FIRST_CONDENSED; k <= th.SPECIES_COUNT; ++k)
                if (e.Y(k) > 0) target[el - 1] -= double(th.SPECIES_ATOMS(k, el)) * e.Y(k);
    }
    for (int round = 0; round < eqc::BALANCE_ROUNDS; ++round) {
        bool balanced = true;
        for (int el = 1; el <= real; ++el) {
            if (!(target[el - 1] > 0)) continue;
            double total = 0;
            for (int i = 1; i <= e.NGIN; ++i)
                total += double(th.SPECIES_ATOMS(e.LIST(i), el)) * e.Y(e.LIST(i));
            if (!(total > 0)) continue;
            const double ratio = target[el - 1] / total;
            if (std::fabs(ratio - 1.0) <= 0.01) continue;
            balanced = false;
            for (int i = 1; i <= e.NGIN; ++i) {
                const int k = e.LIST(i);
                if (th.SPECIES_ATOMS(k, el) != 0) e.Y(k) = Real(e.Y(k) * ratio);
            }
        }
        if (balanced) break;
    }
}

// Whether candidate k can only enter by exchange. The condensed species in
// solution stand in the system as columns [a(j,1..NE); H(j)/RT with the
// temperature free]; where k's column is a combination sum_j w_j col_j of
// theirs (another phase of a substance in solution at a given temperature, a
// third one with the temperature free; FeO beside Fe and Fe3O4), the system
// would be singular with k beside them: its amount came out negative and the
// step that took it out again was a ten-thousandth of a correction, pass after
// pass. k then enters in exchange, as in a simplex step: with the amount
// x = min over w_j > 0 of Y(j)/w_j, every Y(j) less w_j x, and the species
// that runs out leaves; the gram-atoms stay as they were. True when k entered
// so (or, with no w_j > 0, stays out).
static bool exchange_condensed(const Solver& sv, int k) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    const bool t_free = e.ITEMP != eqc::TEMPERATURE_SPARE;
    const int rows = ne + (t_free ? 1 : 0);
    constexpr int R = cap::CASE_ELEMENTS + 1, M = cap::CONDENSED_IN_SOLUTION;
    auto column = [&](int j, double* col) {
        for (int el = 1; el <= ne; ++el) col[el - 1] = th.SPECIES_ATOMS(j, el);
        if (t_free) col[ne] = double(e.H(j)) / double(e.RT);
    };
    int present[M];
    int m = 0;
    for (int j = th.FIRST_CONDENSED; j <= th.SPECIES_COUNT && m < M; ++j)
        if (j != k && e.Y(j) > 0) present[m++] = j;
    if (m == 0) return false;
    if (t_free) {
        // Another phase of k's substance stands beside it only near the
        // temperature where the two meet, T (1 - dG/dH): more than 5 % from
        // it, k takes its place (supercooled water at a 160 K exit, ice the
        // candidate: a plateau at 273 K the step could not reach).
        for (int i = 0; i < m; ++i) {
            const int j = present[i];
            bool same = true;
            for (int el = 1; el <= ne && same; ++el)
                same = th.SPECIES_ATOMS(j, el) == th.SPECIES_ATOMS(k, el);
            if (!same) continue;
            const double dg = double(e.GRT(j)) - double(e.GRT(k));
            const double dh = (double(e.H(j)) - double(e.H(k))) / double(e.RT);
            if (std::fabs(dg) > eqc::PLATEAU_NEAR * std::fabs(dh)) {
                e.Y(k) = e.Y(j);
                e.Y(j) = 0;
                return true;
            }
        }
    }
    // Modified Gram-Schmidt on the columns of the species in solution: q the
    // orthonormal columns, r the triangle (a column nearly in the span of the
    // earlier ones is left out, w = 0).
    double q[M][R] = {}, r[M][M] = {};
    bool kept[M] = {};
    for (int i = 0; i < m; ++i) {
        double col[R] = {};
        column(present[i], col);
        double norm0 = 0;
        for (int x = 0; x < rows; ++x) norm0 += col[x] * col[x];
        for (int p = 0; p < i; ++p) {
            if (!kept[p]) continue;
            double dot = 0;
            for (int x = 0; x < rows; ++x) dot += q[p][x] * col[x];
            r[p][i] = dot;
            for (int x = 0; x < rows; ++x) col[x] -= dot * q[p][x];
        }
        double norm = 0;
        for (int x = 0; x < rows; ++x) norm += col[x] * col[x];
        norm = std::sqrt(norm);
        if (!(norm > 1e-9 * std::sqrt(norm0))) continue;
        kept[i] = true;
        r[i][i] = norm;
        for (int x = 0; x < rows; ++x) q[i][x] = col[x] / norm;
    }
    double bk[R] = {}, qb[M] = {};
    column(k, bk);
    double norm_b = 0;
    for (int x = 0; x < rows; ++x) norm_b += bk[x] * bk[x];
    double rest[R];
    for (int x = 0; x < rows; ++x) rest[x] = bk[x];
    for (int p = 0; p < m; ++p) {
        if (!kept[p]) continue;
        for (int x = 0; x < rows; ++x) qb[p] += q[p][x] * bk[x];
        for (int x = 0; x < rows; ++x) rest[x] -= qb[p] * q[p][x];
    }
    double norm_rest = 0;
    for (int x = 0; x < rows; ++x) norm_rest += rest[x] * rest[x];
    if (norm_rest > 1e-12 * norm_b) return false; // independent: k enters beside them
    double w[M] = {};
    for (int p = m - 1; p >= 0; --p) {
        if (!kept[p]) continue;
        double v = qb[p];
        for (int i = p + 1; i < m; ++i)
            if (kept[i]) v -= r[p][i] * w[i];
        w[p] = v / r[p][p];
    }
    int out = -1;
    double x = 0;
    for (int p = 0; p < m; ++p) {
        if (!(w[p] > 1e-9)) continue;
        const double ratio = double(e.Y(present[p])) / w[p];
        if (out < 0 || ratio < x) {
            out = p;
            x = ratio;
        }
    }
    if (out < 0) return true; // it would only add to them without end: it stays out
    for (int p = 0; p < m; ++p) {
        if (w[p] == 0) continue;
        const int j = present[p];
        e.Y(j) = p == out ? 0.0f : Real(std::max(0.0, double(e.Y(j)) - w[p] * x));
    }
    e.Y(k) = Real(x);
    return true;
}

// A condensed candidate k enters the solution, by exchange where it must, or
// else with CONDENSED_ENTRY.
static void enter_condensed(const Solver& sv, int k, Real d) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    const int room = e.ITEMP == eqc::TEMPERATURE_SPARE ? 1 : 2;
    if (exchange_condensed(sv, k)) return;
    e.Y(k) = eqc::CONDENSED_ENTRY;
    // At a given temperature, a large driving force: the gases hold its
    // elements e^(d/n)-fold beyond what they will hold beside it (n its atoms
    // per formula), and give up the part f = 1 - e^(-d/n) of the least of
    // them; it enters with that and the gases are brought to what it leaves
    // them. Entered with 1E-4 mol, the Newton step about gases e^(d/n)-fold
    // supersaturated took it to hundreds of moles and every gas away. (Where
    // the temperature is free, the heat it gives up moves the point, and the
    // share is no estimate.)
    if (room != 1) return;
    double atoms = 0;
    for (int el = 1; el <= ne; ++el) atoms += th.SPECIES_ATOMS(k, el);
    if (!(atoms > 0)) return;
    const double f = 1.0 - std::exp(-double(d) / atoms);
    if (f < eqc::TRANSFER_LEAST) return;
    double gas_part = 1e300;
    for (int el = 1; el <= ne; ++el) {
        const double a = th.SPECIES_ATOMS(k, el);
        if (a <= 0) continue;
        double held = 0;
        for (int i = 1; i <= e.NGIN; ++i)
            held += double(th.SPECIES_ATOMS(e.LIST(i), el)) * e.Y(e.LIST(i));
        gas_part = std::min(gas_part, held / a);
    }
    const double n = f * gas_part;
    if (!(n > eqc::CONDENSED_ENTRY)) return;
    e.Y(k) = Real(n);
    balance_gases(sv);
}

// The driving force d = sum_e pi_e a(k,e) - GRT(k) of condensed species k
// (units of RT), from the potentials X(IMOLES+1..IMOLES+NE) of the last step:
// positive where its formation lowers the free energy.
[[gnu::always_inline]] inline Real driving_force(const Solver& sv, int k) {
    const auto& e = sv.eq;
    const auto& th = sv.thermo;
    Real d = 0;
    for (int el = 1; el <= th.CASE_ELEMENT_COUNT; ++el)
        d += e.X(e.IMOLES + el) * th.SPECIES_ATOMS(k, el);
    return d - e.GRT(k);
}

// The element potentials the active gases hold at TO: the least-squares fit,
// weighted by the amounts, of sum_e pi_e a(k,e) to each gas's potential
// GRT(k) + ln(Y/YBAR) + ln P. An element no active gas carries in a fair amount
// keeps its potential of the last step. False when the fit has no solution.
static bool gas_held_potentials(const Solver& sv, double* pi) {
    const auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    constexpr int N = cap::CASE_ELEMENTS;
    double a[N][N + 1] = {};
    const double lnpn = std::log(double(e.P) / double(e.YBAR));
    for (int i = 1; i <= e.NGIN; ++i) {
        const int k = e.LIST(i);
        const double y = e.Y(k);
        if (!(y > 0)) continue;
        const double mu = double(e.GRT(k)) + std::log(y) + lnpn;
        for (int r = 0; r < ne; ++r) {
            const double ar = th.SPECIES_ATOMS(k, r + 1);
            if (ar == 0) continue;
            for (int c = 0; c < ne; ++c) a[r][c] += y * ar * th.SPECIES_ATOMS(k, c + 1);
            a[r][ne] += y * ar * mu;
        }
    }
    double scale = 0;
    for (int r = 0; r < ne; ++r) scale = std::max(scale, a[r][r]);
    for (int r = 0; r < ne; ++r) {
        pi[r] = e.X(e.IMOLES + r + 1);
        if (a[r][r] > 1e-6 * scale) continue;
        // Held at its last potential: its column moves to the right-hand side.
        for (int q = 0; q < ne; ++q) {
            a[q][ne] -= a[q][r] * pi[r];
            a[q][r] = 0;
            a[r][q] = 0;
        }
        a[r][r] = 1;
        a[r][ne] = pi[r];
    }
    for (int c = 0; c < ne; ++c) {
        int piv = c;
        for (int r = c + 1; r < ne; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        if (!(std::fabs(a[piv][c]) > 0)) return false;
        if (piv != c)
            for (int q = 0; q <= ne; ++q) std::swap(a[c][q], a[piv][q]);
        for (int r = c + 1; r < ne; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int q = c; q <= ne; ++q) a[r][q] -= f * a[c][q];
        }
    }
    for (int r = ne - 1; r >= 0; --r) {
        double v = a[r][ne];
        for (int q = r + 1; q < ne; ++q) v -= a[r][q] * pi[q];
        pi[r] = v / a[r][r];
        if (!std::isfinite(pi[r])) return false;
    }
    return true;
}

// Composition upkeep of a full pass, after every species was evaluated at TO.
static void composition_upkeep(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    if (e.ITER >= 1) {
        place_undetermined_potentials(sv);
        // Trace gases: predicted amount from the element potentials,
        // Y = YBAR*exp(sum pi_e a(k,e) - ln P - GRT), entering at TOL, or
        // with that amount (at most ENTRY_MOST TOL) once the temperature has
        // settled and, from the third iteration on, the last step was a full
        // one that moved the potentials by less than POTENTIALS_STILL.
        const Real lnp = std::log(e.P);
        const int gases = th.GAS_SPECIES_COUNT;
        if (gases > cap::SPECIES) table_index_fault("table", gases, cap::SPECIES);
        Real exponent[cap::SPECIES];
        predicted_exponents(sv, lnp, gases, exponent);
        {
            Real* const y = e.Y.data();
            const Real tolt = e.TOLT, tol = e.TOL, ybar = e.YBAR;
            const bool predicted_entry =
                e.TSET && e.ITER >= 2 && e.LAMBDA == 1 && e.POTENTIAL_STEP < eqc::POTENTIALS_STILL;
            const Real entry_most = predicted_entry ? eqc::ENTRY_MOST * tol : tol;
            const bool ions = sv.run.ION_OPTION;
            const bool held_back = e.HELD_BACK_ANY;
            for (int k = 1; k <= gases; ++k) {
                if (y[k - 1] >= tolt) continue;
                if (ions && ionic(sv, k)) continue;
                Real z = exponent[k - 1];
                if (std::fabs(z) >= eqc::EXPONENT_LIMIT)
                    z = z > 0 ? eqc::EXPONENT_LIMIT : -eqc::EXPONENT_LIMIT;
                y[k - 1] = std::exp(z) * ybar;
                if (y[k - 1] >= tol) {
                    if (held_back && e.HELD_BACK(k)) {
                        y[k - 1] = 0; // it may not enter alone
                        continue;
                    }
                    y[k - 1] = std::min(y[k - 1], entry_most);
                    e.IRE = true;
                }
            }
        }
        if (sv.run.ION_OPTION) ion_estimate(sv, lnp);
        // Condensed candidates: the absent one whose formation lowers the free
        // energy most (d = sum pi_e a(k,e) - GRT largest and positive) enters.
        if (has_condensed(sv)) {
            Real best = 0;
            int kbest = 0;
            e.NRAISE = 0;
            for (int k = th.FIRST_CONDENSED; k <= th.SPECIES_COUNT; ++k) {
                if (e.Y(k) > 0) continue;
                const Real d = driving_force(sv, k);
                if (d > best) {
                    kbest = k;
                    best = d;
                    ++e.NRAISE;
                }
            }
            // While the temperature falls at the step limit, the potentials of
            // the last step are those of the state the whole correction aims
            // at, not of the gases at TO: when they call for no condensed
            // species, the candidates are tested against the potentials the
            // gases hold. N2O 51 / H2O 49 at 238 psia: the products stayed gas
            // down to 128 K before liquid water entered, and the steps back up
            // to 444 K took the rest of the iterations.
            double pi[cap::CASE_ELEMENTS];
            const bool falling =
                std::fabs(e.TO - e.TLAST) >= eqc::FALLING_PART * eqc::T_STEP_RATIO * e.TLAST;
            if (kbest == 0 && !e.TSET && falling && gas_held_potentials(sv, pi)) {
                for (int k = th.FIRST_CONDENSED; k <= th.SPECIES_COUNT; ++k) {
                    if (e.Y(k) > 0) continue;
                    double d = -double(e.GRT(k));
                    for (int el = 1; el <= ne; ++el) d += pi[el - 1] * th.SPECIES_ATOMS(k, el);
                    if (d > best) {
                        kbest = k;
                        best = Real(d);
                        ++e.NRAISE;
                    }
                }
            }
            if (best > 0) {
                int present = 0;
                for (int k = th.FIRST_CONDENSED; k <= th.SPECIES_COUNT; ++k)
                    if (e.Y(k) > 0) ++present;
                const bool first = !e.HELD_OUT(kbest);
                if (condensed_fits(sv, present + 1, kbest)) {
                    enter_condensed(sv, kbest, best);
                    e.IRE = true;
                } else if (first) {
                    // Held out: the confirmation pass is made a full pass, so
                    // that it can enter once other condensed species left.
                    if (e.NRAISE < 2) e.NRAISE = 2;
                } else {
                    // Held out again: the point goes on without it.
                    e.NRAISE = 0;
                }
            }
        }
    }
    condensed_set(sv); // CLIST as it stands for the rest of the pass

    if (e.ITER == 0) {
        gas_list_rebuild(sv);
        list_from_sets(sv);
        matrix_build(sv);
    } else if (!e.IRE) {
        if (e.ICONV == Convergence::ITERATE) {
            // The correction step may have dropped gases since the lists were
            // made: the condensed part behind the current gas list.
            list_from_sets(sv);
            matrix_build(sv);
        } else {
            entropy_check(sv);
        }
    } else {
        e.ICONV = Convergence::ITERATE;
        gas_list_rebuild(sv);
        list_from_sets(sv);
        matrix_build(sv);
    }
}

void gas_check(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    if (e.MODE == Mode::FROZEN || e.TO > T_DATA_LIMIT) return;
    const Real lnp = std::log(e.P);
    // Predicted amount YBAR exp(z) with z = sum pi_e a(k,e) - ln P - GRT; it
    // reaches TOL from z = ln(TOL/YBAR) on, and a gas is taken in from
    // CHECK_MARGIN above that, with that amount (within TOL and
    // CHECK_ENTRY_MOST of the gas moles). Taken in at TOL, a gas that the
    // converged potentials put far above it climbed threefold a step (the rise
    // limit), holding every other correction back: CH4 from 6E-6 to 0.25 mol
    // in ten iterations at 798 K beside four condensed phases, beyond the
    // limit; or the next step found the potentials settled and left it low:
    // OH of LOX/RP-1 products at 2000 K a quarter of its amount.
    const Real z_tol = std::log(e.TOL / e.YBAR);
    bool entered = false;
    // The inactive gases (the ionic ones aside), evaluated together.
    const int gases = th.GAS_SPECIES_COUNT;
    if (gases > cap::SPECIES) table_index_fault("table", gases, cap::SPECIES);
    bool inactive[cap::SPECIES];
    for (int k = 0; k < gases; ++k) inactive[k] = true;
    for (int i = 1; i <= e.NGIN; ++i) {
        const int k = e.LIST(i);
        if (k < 1 || k > cap::SPECIES) table_index_fault("table", k, cap::SPECIES);
        if (k <= gases) inactive[k - 1] = false;
    }
    if (sv.run.ION_OPTION)
        for (int k = 1; k <= gases; ++k)
            if (ionic(sv, k)) inactive[k - 1] = false;
    // Within PROPERTIES_STILL of the temperature of the last full pass (and of
    // every pass since, at which a gas now outside could have been evaluated)
    // they stand as they are: an entry is decided on a predicted amount
    // against TOL, which 0.05 K moves by a part in 1E3 or so.
    if (std::max(e.T_DRIFT, std::fabs(e.TO - e.T_FULL)) > eqc::PROPERTIES_STILL)
        evaluate_species_where(sv, 1, gases, inactive, basis_at(e.TO), phys::RGAS * e.TO);
    place_undetermined_potentials(sv);
    const bool held_back = e.HELD_BACK_ANY;
    Real exponent[cap::SPECIES];
    predicted_exponents(sv, lnp, gases, exponent);
    int entering[cap::SPECIES];
    const int m = taken_at_least(inactive, exponent, z_tol + eqc::CHECK_MARGIN, gases, entering);
    for (int i = 0; i < m; ++i) {
        const int k = entering[i];
        const Real z = exponent[k - 1];
        if (held_back && e.HELD_BACK(k)) continue;
        e.Y(k) = std::max(e.TOL, std::min(std::exp(z) * e.YBAR, eqc::CHECK_ENTRY_MOST * e.YBAR));
        entered = true;
    }
    if (!entered) return;
    gas_list_rebuild(sv);
    list_rebuild(sv);
    e.ICONV = Convergence::ITERATE;
}

void condensed_check(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    if (e.MODE == Mode::FROZEN || !has_condensed(sv) || e.TO > T_DATA_LIMIT) return;
    // The absent candidates' properties may be those of an earlier temperature.
    const Basis b = basis_at(e.TO);
    const Real rt = phys::RGAS * e.TO;
    int absent[cap::SPECIES];
    int n = 0;
    int present = 0;
    for (int k = th.FIRST_CONDENSED; k <= th.SPECIES_COUNT; ++k) {
        if (e.Y(k) > 0) {
            ++present;
            continue;
        }
        if (!e.HELD_OUT(k)) absent[n++] = k;
    }
    evaluate_species_list(sv, absent, n, b, rt);
    Real best = eqc::DRIVING_FORCE_TOLERANCE;
    int kbest = 0;
    for (int i = 0; i < n; ++i) {
        const int k = absent[i];
        const Real d = driving_force(sv, k);
        if (d > best) {
            kbest = k;
            best = d;
        }
    }
    if (kbest == 0 || !condensed_fits(sv, present + 1, kbest)) return;
    enter_condensed(sv, kbest, best);
    e.ICONV = Convergence::ITERATE;
    e.NPASS = eqc::LEVEL3_EVERY - 1; // the next pass is a full one
}

// Update level of the pass: 1 increment, 2 active species, 3 every species.
static void choose_level(const Solver& sv) {
    auto& e = sv.eq;
    if (std::fabs(e.X(e.ITEMP)) > eqc::TSET_RATIO * e.TO) e.TSET = false;
    if (e.TO > T_DATA_LIMIT) {
        e.IHOT = true;
        e.IMPLE = imple::ACTIVE_SPECIES;
    }
    if (!e.TSET) {
        if (std::fabs(e.TO - e.TBUILD) > eqc::REBUILD_RATIO * e.TBUILD)
            e.IMPLE = imple::ACTIVE_SPECIES;
        if (std::fabs(e.TO - e.TLAST) <= eqc::TSET_RATIO * e.TBUILD) {
            // Settled: the trace threshold drops tenfold.
            e.IMPLE = imple::ALL_SPECIES;
            e.TSET = true;
            e.TOL = 0.1f * e.TOLMAX;
        }
    }
    if (e.ITER <= 1 && (chamber_point(e.MODE))) e.IMPLE = imple::ALL_SPECIES;
    if (e.NPASS == eqc::LEVEL3_EVERY) e.IMPLE = imple::ALL_SPECIES;
    if (e.ICONV != Convergence::ITERATE && e.NRAISE > 1) {
        // A confirmation pass with condensed candidates pending becomes a full
        // pass and demands another iteration.
        e.ICONV = Convergence::ITERATE;
        e.IMPLE = imple::ALL_SPECIES;
    }
    if (e.IMPLE == imple::ALL_SPECIES) e.NPASS = 0;
}

// Frozen composition (MODE FROZEN): the temperature at which the chamber
// composition has the chamber entropy,
//   TO' = exp((ln TO * CBAR + S_CHAMBER - SBAR)/CBAR),
// a Newton step on ln TO (dS/dln T = CBAR), repeated until two temperatures
// are within TEMPERATURE_TOLERANCE (0.01 K), as for an equilibrium point.
// Stopped at 5 K instead, the search kept a temperature up to that step off:
// frozen exits at 266-735 K came out up to 5.3 K hot.
static void frozen_search(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const Real rgas = phys::RGAS;
    for (;;) {
        const Real t = e.TO > T_DATA_LIMIT ? T_DATA_LIMIT : e.TO;
        e.TO = t;
        const Basis b = basis_at(t);
        const Real rt = phys::RGAS * t;
        evaluate_species_range(sv, 1, th.SPECIES_COUNT, b, rt);
        Real cbar = 0, hbar = 0, sy = 0;
        for (int k = 1; k <= th.SPECIES_COUNT; ++k) {
            cbar += e.C(k) * e.Y_CHAMBER(k);
            hbar += e.H(k) * e.Y_CHAMBER(k);
            sy += e.Y_CHAMBER(k) * e.S(k);
        }
        e.CBAR = cbar;
        e.HBAR = hbar;
        e.SBAR = rgas * e.YBAR_CHAMBER * std::log(e.YBAR_CHAMBER / e.P) - e.SUMNLN_CHAMBER + sy;
        ++e.ITER;
        if (e.ITER > sv.ITMAX) return;
        const Real tlast = e.TO;
        const Real tnew = std::exp((std::log(e.TO) * e.CBAR + e.S_CHAMBER - e.SBAR) / e.CBAR);
        if (!std::isfinite(tnew)) {
            // No heat capacity to step with: the point has not converged.
            e.ITER = sv.ITMAX + 1;
            return;
        }
        if (std::fabs(tlast - tnew) < sv.run.TEMPERATURE_TOLERANCE) {
            // Settled: keep the temperature at which the properties were
            // evaluated.
            e.TO = tlast;
            return;
        }
        e.TO = tnew;
    }
}

static void trace_iteration(const Solver& sv) {
    auto& e = sv.eq;
    const int unit = sv.run.REPORT_UNIT;
    rec::write(unit, "('1ITER=',I3,' TOL=',F8.6,' TOLMAX=',F8.6,' TOLT=',F8.6)",
               {e.ITER, e.TOL, e.TOLMAX, e.TOLT});
    for (int i = 1; i <= e.LV; i += 10) {
        rec::Out v[10];
        int n = 0;
        for (int j = i; j <= e.LV && n < 10; ++j) v[n++] = e.X(j);
        rec::write(unit, "(10(1X,F11.6))", std::span<const rec::Out>(v, static_cast<size_t>(n)));
    }
}

void trace_matrix(const Solver& sv) {
    auto& e = sv.eq;
    const int unit = sv.run.REPORT_UNIT;
    rec::write(unit, "(' ARRAY')");
    for (int i = 1; i <= e.LV; ++i) {
        for (int j0 = 1; j0 <= e.LB; j0 += 10) {
            rec::Out v[10];
            int n = 0;
            for (int j = j0; j <= e.LB && n < 10; ++j) v[n++] = e.GMAT(i, j);
            rec::write(unit, "(10(1X,F11.6))",
                       std::span<const rec::Out>(v, static_cast<size_t>(n)));
        }
    }
}

} // namespace eqs

void SETUP1(const Solver& sv) {
    using namespace eqs;
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    e.IHOT = false;

    if (e.MODE == Mode::FROZEN) {
        frozen_search(sv);
    } else if (e.ICONV == Convergence::CONVERGED && e.NRAISE <= 1) {
        entropy_check(sv); // confirmation after a small correction step
    } else {
        if (sv.run.DEBUG_PRINT) trace_iteration(sv);
        if (e.TO < eqc::T_FLOOR) e.TO = eqc::T_FLOOR;
        e.RT = phys::RGAS * e.TO;
        e.RT2 = e.RT * e.TO;
        e.CBAR = 0;
        e.HBAR = 0;
        ++e.NPASS;
        e.IMPLE = imple::INCREMENT;
        e.TK = e.TO / 1000.0f;
        choose_level(sv);

        Basis b;
        Real dt = 0, dlnt = 0;
        if (e.IMPLE == imple::INCREMENT) {
            dt = e.TO - e.TLAST;
            dlnt = std::log(e.TO / e.TLAST);
        } else {
            // Above 6000 K: evaluated at 6000 K and extended to the true
            // temperature (IHOT); TO stands at 6000 K until the matrix build
            // sets it back from TK.
            b = basis_at(e.TO);
            if (e.IHOT) e.TO = T_DATA_LIMIT;
        }
        e.IRE = false;

        if (e.IMPLE != imple::ALL_SPECIES)
            e.T_DRIFT = std::max(e.T_DRIFT, std::fabs(e.TO - e.T_FULL));
        if (e.IMPLE == imple::INCREMENT) {
            list_rebuild(sv);
            for (int i = 1; i <= e.NSIN; ++i) {
                // Constant heat capacity over the small step since the last pass.
                const int k = e.LIST(i);
                e.H(k) += dt * e.C(k);
                e.S(k) += dlnt * e.C(k);
                e.GRT(k) = e.H(k) / e.RT - e.S(k) / phys::RGAS;
            }
            matrix_build(sv);
        } else if (e.IMPLE == imple::ACTIVE_SPECIES) {
            list_rebuild(sv);
            evaluate_species_list(sv, e.LIST.data(), e.NSIN, b, e.RT);
            matrix_build(sv);
        } else {
            evaluate_species_range(sv, 1, th.SPECIES_COUNT, b, e.RT);
            e.T_FULL = e.TO;
            e.T_DRIFT = 0;
            composition_upkeep(sv);
        }
        if (e.IHOT) e.TO = e.TK * 1000.0f; // when no build set it back
    }

    e.TLAST = e.TO;
    if (sv.run.DEBUG_PRINT) trace_matrix(sv);
}

} // namespace kalp
