// The steps of one equilibrium iteration, shared by the routines of the
// solver: the set-up pass, its property evaluation, the active-set upkeep,
// the matrix build, the entropy check and the correction step. EQUIL
// (equil.hpp) is the entry point for every other subsystem.
#pragma once

#include <algorithm>
#include <type_traits>
#include <utility>

#include "equil/equil.hpp"
#include "state/types.hpp"
#include "thermo/species_properties.hpp"

namespace kalp {

// Set-up pass: species properties at TO, active sets, mixture sums and the
// iteration matrix; or the confirmation pass; or the frozen-composition search.
void SETUP1(const Solver& sv);
// Correction step: limits and applies X, prunes the active sets, sets ICONV.
void TOY(const Solver& sv);

namespace eqs {

// C, H, S, GRT of species k from the basis of the pass (basis_at,
// thermo/species_properties.hpp); rt is RGAS*T at the true temperature. A hot
// basis extends the 6000 K values linearly.
void evaluate_species(const Solver& sv, int k, const Basis& b, Real rt);
// The same for the n species listed, and for species first..last (those k
// with take[k - first] true; the others keep their columns as they are).
// These work on four species at once, every one with the operations of
// evaluate_species.
void evaluate_species_list(const Solver& sv, const int* species, int n, const Basis& b, Real rt);
void evaluate_species_range(const Solver& sv, int first, int last, const Basis& b, Real rt);
void evaluate_species_where(const Solver& sv, int first, int last, const bool* take, const Basis& b,
                            Real rt);

// True when species k carries charge (ion option on, last case element).
inline bool ionic(const Solver& sv, int k) {
    const int ne = sv.thermo.CASE_ELEMENT_COUNT;
    return sv.run.ION_OPTION && ne >= 1 && sv.thermo.SPECIES_ATOMS(k, ne) != 0.0f;
}
// True when the case has condensed candidates.
inline bool has_condensed(const Solver& sv) {
    return sv.thermo.SPECIES_COUNT >= sv.thermo.FIRST_CONDENSED && sv.thermo.FIRST_CONDENSED >= 1;
}

// The exponents z of the amounts YBAR exp(z) the element potentials
// X(IMOLES+1..IMOLES+NE) predict for the species k = 1..n,
//   z = sum_e pi_e a(k,e) - ln P - GRT(k),
// into z[k - 1].
void predicted_exponents(const Solver& sv, Real lnp, int n, Real* z);

// The species k = 1..n with take[k - 1] and z[k - 1] >= t, in index order,
// into list; their number.
int taken_at_least(const bool* take, const Real* z, Real t, int n, int* list);

// Gas-list rebuild: active gases by index into LIST(1..NGIN).
void gas_list_rebuild(const Solver& sv);
// List rebuild: NSIN = NGIN, the condensed species with Y > 0 appended to LIST
// and stored in CLIST; LV and LB follow.
void list_rebuild(const Solver& sv);
// Whether one more condensed species fits the solver's tables; writes the
// held-out line for species k (once per point) when it does not.
bool condensed_fits(const Solver& sv, int nkin_after, int k);

// Matrix build (mixture sums, imbalance rescaling, all rows).
void matrix_build(const Solver& sv);
// Entropy evaluation and check of a confirmation pass.
void entropy_check(const Solver& sv);
// Equilibrium condition on the gases, after a confirmation pass that found
// the point converged: an inactive gas (not ionic) whose amount predicted from
// the element potentials reaches TOL enters with TOL and another iteration is
// asked for (ICONV = ITERATE), as at a full pass.
void gas_check(const Solver& sv);
// Equilibrium condition on the condensed species, after a confirmation pass
// that found the point converged: the absent candidate of largest positive
// driving force d = sum pi_e a(k,e) - G/RT (beyond round-off) enters with
// CONDENSED_ENTRY and another iteration is asked for (ICONV = ITERATE).
void condensed_check(const Solver& sv);

// Element potentials the species in solution leave undetermined
// (directions.cpp). The null directions v (sum_e v_e a(k,e) = 0 for every gas
// of positive amount in LIST and every species of CLIST), an orthonormal basis
// in v; their number.
int undetermined_directions(const Solver& sv, double v[][cap::CASE_ELEMENTS]);
// The potentials X (and PIREF) moved along each null direction to where the
// gases outside the solution carry what the balances leave along it; the
// carriers of a direction that cannot enter together (a side of its balance
// without one reaching TOL) are marked in HELD_BACK, all others cleared.
void place_undetermined_potentials(const Solver& sv);
// Whether there is a null direction.
bool undetermined_directions_exist(const Solver& sv);
// Each null direction held in the built system: v . dpi = 0 in place of the
// balance row of its largest element. False when there is none.
bool hold_undetermined_potentials(const Solver& sv);
// The offset t with sum_i c_i exp(z_i + c_i t) = r (the left side rises with
// t); NaN when none exists.
double balance_offset(const double* c, const double* z, int n, double r);

// Condensed phase-rule flag of a solved point (PHASE_FLAG, PHASE_FLAG_PREV).
void phase_rule(const Solver& sv);

// Trace of the end of a pass: the matrix rows.
void trace_matrix(const Solver& sv);

// Calls f(std::integral_constant<int, ne>()) for 0 <= ne <= CASE_ELEMENTS, so
// that the short loops over the case elements have a fixed count.
template <class F> void with_element_count(int ne, F&& f) {
    const bool called = [&]<int... N>(std::integer_sequence<int, N...>) {
        return ((ne == N ? (f(std::integral_constant<int, N>()), true) : false) || ...);
    }
    (std::make_integer_sequence<int, cap::CASE_ELEMENTS + 1>());
    if (!called) table_index_fault("table column", ne, cap::CASE_ELEMENTS);
}

// The active list and the species columns addressed directly, for the loops
// over the active species: the indexes are checked once when the view is made
// (LIST(1..max(NGIN, NSIN)) within the species table, the case elements within
// the composition rows) instead of at every access.
class Active {
  public:
    explicit Active(const Solver& sv);
    // (The columns are addressed from the solver state itself, at their
    // fixed places in it.)
    int LIST(int i) const { return e_->LIST.data()[i - 1]; }
    Real& Y(int k) const { return e_->Y.data()[k - 1]; }
    Real& C(int k) const { return e_->C.data()[k - 1]; }
    Real& H(int k) const { return e_->H.data()[k - 1]; }
    Real& S(int k) const { return e_->S.data()[k - 1]; }
    Real& GRT(int k) const { return e_->GRT.data()[k - 1]; }
    Real& HY(int k) const { return e_->HY.data()[k - 1]; }
    Real& YLN(int k) const { return e_->YLN.data()[k - 1]; }
    Real& MU(int k) const { return e_->MU.data()[k - 1]; }
    Real& MUOFF(int k) const { return e_->MUOFF.data()[k - 1]; }
    Real& DLNY(int k) const { return e_->DLNY.data()[k - 1]; }
    // SPECIES_ATOMS(k, el) at ATOMS(k)[el - 1].
    const Real* ATOMS(int k) const { return atoms_ + (k - 1) * cap::CASE_ELEMENTS; }

  private:
    EquilState* e_;
    const Real* atoms_;
};

// (Inline: made for every matrix build and correction step.)
inline Active::Active(const Solver& sv) {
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

} // namespace eqs
} // namespace kalp
