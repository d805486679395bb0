/*
 * Turns one formulation's proportions into masses, then derives from them the density, enthalpy
 * and element amounts that the solver starts from. PROPEL overwrites the proportions in place and
 * keeps each ingredient's moles and volume in PerfState; RESTORE_PROPORTIONS later reads the
 * entered values back from there. The two therefore work as a pair on the same FORMULATION_INDEX:
 * a second PROPEL without the restore would multiply a mole or volume basis again. Per-ingredient
 * arrays in PerfState go by position j in the selection, reactant data and WEIGHT_PERCENT by
 * reactant number k.
 */
#include "perf/composition.hpp"

#include <string_view>
#include <vector>

#include "report/clock.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "state/physics.hpp"

namespace kalp {

namespace {

// Entered value of ingredient j from its mass and the per-ingredient moles and
// volume of the composition step.
void restore_one(InputState& in, const PerfState& pf, int j, int s) {
    // On a weight basis PROPEL left the entry as it was, so there is nothing to undo.
    if (in.PROPORTION_BASIS == ProportionBasis::WEIGHT) return;
    in.PROPORTION(j, s) = in.PROPORTION_BASIS == ProportionBasis::MOLES ? pf.INGREDIENT_MOLES(j)
                                                                        : pf.INGREDIENT_VOLUME(j);
}

} // namespace

void PROPEL(const Solver& sv, InputState& in, PerfState& pf) {
    const auto& th = sv.thermo;
    auto& eq = sv.eq;
    const int unit = sv.run.REPORT_UNIT;
    const bool print = sv.run.SPECIES_PRINT != SpeciesPrint::SUPPRESSED;
    const int s = pf.FORMULATION_INDEX;

    if (print) {
        write_run_date(unit, sv.report);
        rec::write(unit, "('  PROPELLANT     HF     DENSITY   WEIGHT    MOLES    VOLUME')");
    }

    pf.TOTAL_VOLUME = pf.TOTAL_MOLES = pf.TOTAL_MASS = 0;
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) {
        const int k = in.SELECTED(j);
        // Mass of the ingredient in the units of the entered proportions; an
        // ingredient given zero is absent (its row shows zeros).
        Real& w = in.PROPORTION(j, s);
        // w is a reference, so the conversion stays in PROPORTION after the loop: 2 moles at a
        // molecular weight of 30 become 60, and 60 / 30 gives the 2 back at the restore.
        if (in.PROPORTION_BASIS == ProportionBasis::MOLES)
            w *= in.REACTANT_MOLWT(k);
        else if (in.PROPORTION_BASIS != ProportionBasis::WEIGHT)
            w *= in.REACTANT_DENSITY(k);
        pf.TOTAL_MASS += w;
        pf.INGREDIENT_VOLUME(j) = w / in.REACTANT_DENSITY(k);
        pf.TOTAL_VOLUME += pf.INGREDIENT_VOLUME(j);
        pf.INGREDIENT_MOLES(j) = w / in.REACTANT_MOLWT(k);
        pf.TOTAL_MOLES += pf.INGREDIENT_MOLES(j);
        if (print)
            rec::write(unit, "(1X,2A4,4F10.4,2X,E12.5)",
                       {in.REACTANT_NAME1(k), in.REACTANT_NAME2(k), in.REACTANT_HF(k),
                        in.REACTANT_DENSITY(k), w, pf.INGREDIENT_MOLES(j),
                        pf.INGREDIENT_VOLUME(j)});
    }

    // Enthalpy, kcal per 100 g: sum of heat of formation per gram times weight percent.
    const bool computed = !sv.run.ENTHALPY_OPTION;
    // With ENTHALPY_OPTION set, the enthalpy already in the input stands and is not summed here.
    if (computed) in.REACTANT_ENTHALPY = 0;
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) {
        const int k = in.SELECTED(j);
        // Needs the finished TOTAL_MASS, hence a second pass: masses 30 and 90 give 25 and 75
        // percent.
        pf.WEIGHT_PERCENT(k) = in.PROPORTION(j, s) * 100 / pf.TOTAL_MASS;
        if (computed) in.REACTANT_ENTHALPY += in.REACTANT_HF_PER_GRAM(k) * pf.WEIGHT_PERCENT(k);
    }
    eq.H_ASSIGNED = in.REACTANT_ENTHALPY * phys::CAL_PER_KCAL; // cal per 100 g

    pf.PROPELLANT_DENSITY = pf.TOTAL_MASS / pf.TOTAL_VOLUME;
    if (in.AAG_OPTION) {
        // The last ingredient is the air taken in: not part of the propellant load.
        const int last = in.SELECTED_COUNT;
        // Both mass and volume drop the air: a total of 100 in 60 with air of 20 in 10 gives 80 /
        // 50 = 1.6.
        pf.PROPELLANT_DENSITY = (pf.TOTAL_MASS - in.PROPORTION(last, s)) /
                                (pf.TOTAL_VOLUME - pf.INGREDIENT_VOLUME(last));
    }
    pf.MIXTURE_MOLWT = pf.TOTAL_MASS / pf.TOTAL_MOLES;

    // Gram-atoms of each case element per 100 g: B(i) = sum of atoms * wt% / molwt.
    pf.TOTAL_GRAM_ATOMS = 0;
    const int ne = th.CASE_ELEMENT_COUNT;
    for (int i = 1; i <= ne; ++i) {
        int e = th.CASE_ELEMENT_INDEX(i);
        // Reactant atoms are looked up by element symbol; the first match replaces the stored
        // index, which stands when no symbol matches.
        for (int f = 1; f <= th.ELEMENT_COUNT; ++f)
            if (th.ELEMENT_SYMBOL(f) == th.CASE_ELEMENT(i)) {
                e = f;
                break;
            }
        eq.B(i) = 0;
        for (int j = 1; j <= in.SELECTED_COUNT; ++j) {
            const int k = in.SELECTED(j);
            eq.B(i) += in.REACTANT_ATOMS(k, e) * pf.WEIGHT_PERCENT(k) / in.REACTANT_MOLWT(k);
            pf.TOTAL_GRAM_ATOMS += eq.B(i);
        }
    }
    // The electron's slot follows the last element and stays out of the minimum below, so its zero
    // never becomes BMIN.
    if (sv.run.ION_OPTION) eq.B(ne + 1) = 0; // the electron
    eq.BMIN = eq.B(1);
    for (int i = 2; i <= ne; ++i)
        if (eq.B(i) < eq.BMIN) eq.BMIN = eq.B(i);

    if (print) {
        rec::write(unit, "(3X,F10.4,11F8.4)");
        std::vector<rec::Out> v{std::string_view("GRAM "), std::string_view("ATOMS")};
        for (int i = 1; i <= ne; ++i) v.emplace_back(th.CASE_ELEMENT(i));
        rec::write(unit, "(1X,2A5,11(6X,A2))", v);
        v = {std::string_view("/100 "), std::string_view("GRAMS")};
        for (int i = 1; i <= ne; ++i) v.emplace_back(eq.B(i));
        rec::write(unit, "(1X,2A5,11F8.4)", v);
        rec::write(unit, "('0ENTHALPY =',F10.5,10X,' DENSITY =',F5.3)",
                   {in.REACTANT_ENTHALPY, pf.PROPELLANT_DENSITY});
    }
}

// Returns the position j in the selection, not the reactant number; callers go through SELECTED(j)
// for the name.
int ingredient_without_density(const InputState& in, int s, bool propellant_only) {
    int n = in.SELECTED_COUNT;
    if (propellant_only && in.AAG_OPTION) --n;
    for (int j = 1; j <= n; ++j)
        if (in.PROPORTION(j, s) != 0 && in.REACTANT_DENSITY_MISSING(in.SELECTED(j))) return j;
    return 0;
}

// Assigns from the stored moles or volumes instead of dividing again, so a repeated call changes
// nothing.
void RESTORE_PROPORTIONS(InputState& in, const PerfState& pf) {
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) restore_one(in, pf, j, pf.FORMULATION_INDEX);
}

} // namespace kalp
