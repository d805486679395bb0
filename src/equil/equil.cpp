// EQUIL, the equilibrium driver: set-up pass, linear solve and correction
// step repeated until the corrections are small and a confirmation pass finds
// nothing more to do, or until ITMAX iterations; then the phase-rule flag,
// the chamber save or the expansion figures, and the results column.
#include "equil/equil.hpp"

#include <cmath>
#include <limits>

#include "equil/constants.hpp"
#include "equil/sle.hpp"
#include "equil/solver.hpp"
#include "state/physics.hpp"

namespace kalp {

namespace {

bool solution_finite(const Solver& sv) {
    const auto& e = sv.eq;
    for (int i = 1; i <= e.LV; ++i)
        if (!std::isfinite(e.X(i))) return false;
    return true;
}

// Returns true when the point converged: its last pass was a confirmation
// pass, which left the final sums (SBAR) of the point as they stand.
bool iterate(const Solver& sv) {
    auto& e = sv.eq;
    const int ne = sv.thermo.CASE_ELEMENT_COUNT;
    const int itmax = sv.ITMAX;

    e.TOLMAX = eqc::TOL_BASE;
    if (e.BMIN < eqc::BMIN_SMALL) e.TOLMAX = 0.1f * e.BMIN;
    e.TOL = e.TOLMAX;
    e.TOLT = 1.1f * e.TOL;
    e.ITER = 0;
    if (e.MODE == Mode::AREA_RATIO) {
        e.IMOLES = 3;
        e.ITEMP = 2;
    } else if (e.MODE == Mode::GIVEN_TEMPERATURE || e.MODE == Mode::FROZEN) {
        e.IMOLES = 1;
        e.ITEMP = eqc::TEMPERATURE_SPARE;
    } else {
        e.IMOLES = 2;
        e.ITEMP = 1;
    }
    e.ICONV = Convergence::ITERATE;
    e.T_DRIFT = 1e30f; // no full pass of this point yet

    // At most ITMAX + 1 iterations: the loop leaves once ITER exceeds ITMAX.
    for (;;) {
        if (e.SPECIES_SELECTED_FLAG && e.MODE == Mode::ASSIGNED_ENTHALPY && e.ITER <= 1) {
            // After a new selection the first chamber iteration holds the
            // starting temperature; from the second on TO is solved for.
            if (e.ITER == 0) {
                e.IMOLES = 1;
                e.ITEMP = eqc::TEMPERATURE_SPARE;
                e.X(eqc::TEMPERATURE_SPARE) = 50.0f;
            } else {
                e.IMOLES = 2;
                e.ITEMP = 1;
                e.X(1) = 50.0f;
            }
            e.ICONV = Convergence::ITERATE;
        }
        e.LV = e.IMOLES + ne + e.NKIN;
        e.LB = e.LV + 1;
        SETUP1(sv);
        SLE(sv.eq);
        if (e.PIVOT_LEAST < eqc::SINGULAR_PIVOT && eqs::undetermined_directions_exist(sv)) {
            // A pivot at round-off: the potentials the species in solution do
            // not determine are held where they stand, the system solved again.
            const Real pivot = e.PIVOT_LEAST; // the system as built
            eqs::matrix_build(sv);
            eqs::hold_undetermined_potentials(sv);
            SLE(sv.eq);
            e.PIVOT_LEAST = pivot;
        }
        if (!solution_finite(sv)) {
            // No correction can be applied: the point has not converged.
            e.ITER = itmax + 1;
            e.ICONV = Convergence::ITERATE;
            return false;
        }
        e.ICONV = Convergence::CONVERGED;
        TOY(sv);
        ++e.ITER;
        if (e.ITER > itmax) return false;
        if (e.ICONV == Convergence::CONVERGED) SETUP1(sv); // confirmation pass
        if (e.ICONV == Convergence::CONVERGED) eqs::gas_check(sv);
        if (e.ICONV == Convergence::CONVERGED) eqs::condensed_check(sv);
        if (e.ICONV == Convergence::CONVERGED) return true;
    }
}

} // namespace

void eqs::phase_rule(const Solver& sv) {
    auto& e = sv.eq;
    const auto& th = sv.thermo;
    const int ne = th.CASE_ELEMENT_COUNT;
    e.PHASE_FLAG_PREV = e.PHASE_FLAG;
    e.PHASE_FLAG = false;
    if (e.NKIN < 1) return;
    if (e.NKIN >= ne) {
        e.PHASE_FLAG = true;
        return;
    }
    for (int a = 1; a <= e.NKIN; ++a) {
        for (int b = a + 1; b <= e.NKIN; ++b) {
            bool same = true;
            for (int el = 1; el <= ne && same; ++el)
                same = th.SPECIES_ATOMS(e.CLIST(a), el) == th.SPECIES_ATOMS(e.CLIST(b), el);
            if (same) {
                e.PHASE_FLAG = true;
                return;
            }
        }
    }
}

namespace {

// A value for the results column; a non-finite one is filed as 0 and the
// point counts as not converged.
Real filed(Real v, bool& bad) {
    if (std::isfinite(v)) return v;
    bad = true;
    return 0;
}

// Entries (k, c) of a species block for k = 1..n from v[0..n), the column's
// entries lying C apart: as filed() files them, in one pass when all are
// finite.
template <int C> void file_species(Real* column, const Real* v, int n, bool& bad) {
    unsigned outside = 0; // any value not finite
    for (int k = 0; k < n; ++k)
        outside |= static_cast<unsigned>(!(std::fabs(v[k]) <= std::numeric_limits<Real>::max()));
    if (outside == 0) {
        for (int k = 0; k < n; ++k) column[k * C] = v[k];
        return;
    }
    for (int k = 0; k < n; ++k) column[k * C] = filed(v[k], bad);
}

void file_column(const Solver& sv) {
    auto& e = sv.eq;
    auto& rp = sv.report;
    const auto& th = sv.thermo;
    const int c = rp.POINT;
    bool bad = false;
    auto& r = rp.RESULT;
    r(result_row::PRESSURE, c) = filed(e.P * phys::PSIA_PER_ATM, bad);
    r(result_row::ISP, c) = filed(e.ISP, bad);
    r(result_row::TEMPERATURE, c) = filed(e.TO, bad);
    r(result_row::MOLWT, c) = filed(100.0f / e.YTOT, bad);
    r(result_row::GAS_MOLES, c) = filed(e.YBAR, bad);
    r(result_row::GAMMA, c) = filed(e.CBAR / (e.CBAR - e.YBAR * phys::RGAS), bad);
    r(result_row::ENTROPY, c) = filed(e.SBAR, bad);
    r(result_row::ENTHALPY, c) = filed(e.HBAR / phys::CAL_PER_KCAL, bad);
    r(result_row::GAS_MOLWT, c) = filed(e.GASMASS / e.YBAR, bad);
    r(result_row::DENSITY_LB, c) =
        filed(r(result_row::PRESSURE, c) / (e.TO * eqc::DENSITY_LB_FACTOR * e.YBAR), bad);
    r(result_row::DENSITY_G, c) = filed(e.P / (e.YBAR * e.TO * eqc::DENSITY_G_FACTOR), bad);
    if (e.MODE == Mode::THROAT)
        r(result_row::FIGURES, result_row::CSTAR_COLUMN) = filed(e.CSTAR, bad);

    if (e.MODE == Mode::FROZEN)
        for (int k = 1; k <= th.SPECIES_COUNT; ++k) e.Y(k) = e.Y_CHAMBER(k);
    // The species columns: entry (k, c) at [(k - 1) * RESULT_COLUMNS + (c - 1)].
    const int species = th.SPECIES_COUNT, gases = th.GAS_SPECIES_COUNT;
    if (species > cap::SPECIES) table_index_fault("table", species, cap::SPECIES);
    if (gases > species) table_index_fault("table", gases, species);
    constexpr int C = cap::RESULT_COLUMNS;
    const Real* const y = e.Y.data();
    Real* const amounts = rp.RESULT_SPECIES.data() + (c - 1);
    if (!sv.run.NUMBER_DENSITY_OPTION) {
        Real* const fractions = rp.RESULT_MOLE_FRACTION.data() + (c - 1);
        file_species<C>(amounts, y, species, bad);
        const Real ybar = e.YBAR;
        Real fraction[cap::SPECIES];
        for (int k = 0; k < gases; ++k) fraction[k] = y[k] / ybar;
        file_species<C>(fractions, fraction, gases, bad);
    } else {
        const Real density = r(result_row::DENSITY_G, c);
        for (int k = 0; k < species; ++k)
            amounts[k * C] = filed(y[k] * density * eqc::NUMBER_DENSITY_FACTOR, bad);
    }
    rp.RESULT_ITERATIONS(c) = bad && e.ITER <= sv.ITMAX ? sv.ITMAX + 1 : e.ITER;
}

} // namespace

void EQUIL(const Solver& sv) {
    auto& e = sv.eq;
    auto& rp = sv.report;
    const auto& th = sv.thermo;
    e.HELD_OUT.fill(false);

    if (e.MODE == Mode::FROZEN) {
        e.ITER = 0;
        SETUP1(sv);
        ++rp.POINT;
        // A frozen point carries the chamber composition: its gas moles, total
        // moles and gas mass are the chamber's, so that its molecular weights,
        // gamma, density and mole fractions are those of that composition.
        e.YBAR = e.YBAR_CHAMBER;
        e.YTOT = e.YTOT_CHAMBER;
        e.GASMASS = e.GASMASS_CHAMBER;
    } else {
        const bool converged = iterate(sv);
        ++rp.POINT;
        // Final pass: the fresh sums of a point that did not converge. A
        // converged point has them from its confirmation pass (the checks
        // after it touch only species outside the solution); under PAN the
        // pass is made all the same, for its trace.
        if (!converged || sv.run.DEBUG_PRINT) SETUP1(sv);
        eqs::phase_rule(sv);
    }

    const int c = rp.POINT;
    if (chamber_point(e.MODE)) {
        e.T_CHAMBER = e.TO;
        e.P_CHAMBER = e.P;
        e.H_CHAMBER = e.HBAR;
        e.YBAR_CHAMBER = e.YBAR;
        e.YTOT_CHAMBER = e.YTOT;
        e.GASMASS_CHAMBER = e.GASMASS;
        e.S_CHAMBER = e.SBAR;
        e.ISP = 0;
        rp.RESULT_LABEL1(c) = e.MODE == Mode::ASSIGNED_ENTHALPY ? Word(" CHA") : Word("    ");
        rp.RESULT_LABEL2(c) = e.MODE == Mode::ASSIGNED_ENTHALPY ? Word("MBER") : Word("    ");
        if (!e.KEEP_CHAMBER) {
            for (int k = 1; k <= th.SPECIES_COUNT; ++k) e.Y_CHAMBER(k) = e.Y(k);
            e.NKIN_CHAMBER = e.NKIN;
            for (int i = 1; i <= e.NKIN; ++i) e.CLIST_CHAMBER(i) = e.CLIST(i);
        }
    } else {
        Real dh = e.H_CHAMBER - e.HBAR;
        if (!(dh > 0)) dh = eqc::DH_FLOOR;
        e.ISP = eqc::ISP_FACTOR * std::sqrt(dh);
        rp.RESULT_LABEL1(c) = Word("EXH(");
        rp.RESULT_LABEL2(c) = e.MODE == Mode::FROZEN ? Word("FRZ)") : Word("SHF)");
        if (e.MODE == Mode::THROAT) {
            e.CSTAR = e.P_CHAMBER * eqc::CSTAR_FACTOR * e.YBAR * e.TO / (e.ISP * e.P);
            e.ATHROAT = e.YBAR * eqc::AREA_FACTOR * e.TO / (std::sqrt(dh) * e.P);
            rp.RESULT_LABEL1(c) = Word("THR(");
            rp.RESULT_LABEL2(c) = Word("SHF)");
        }
    }
    file_column(sv);
}

} // namespace kalp
