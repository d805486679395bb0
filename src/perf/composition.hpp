// Propellant composition: the formulation's masses, density, enthalpy and
// gram-atoms per 100 g, with the propellant table of the report; and the return
// of the proportions to their entered units at the end of the formulation.
#pragma once

namespace kalp {

// Composition step for formulation FORMULATION_INDEX, whose proportions are
// zero or positive, one at least positive (an ingredient given zero is absent:
// no mass, no gram-atoms). Converts PROPORTION(j, s) to masses in place, sets
// H_ASSIGNED, B, BMIN, PROPELLANT_DENSITY, MIXTURE_MOLWT and TOTAL_GRAM_ATOMS
// for the case elements in force (those of the formulation's ingredients).
void PROPEL();

// The first selected ingredient present in formulation FORMULATION_INDEX (a
// proportion other than zero) whose density was not given, or 0. With
// `propellant_only`, the air of the air-augmented figure (the last ingredient
// under AAG), which the propellant density leaves out, is not looked at.
int ingredient_without_density(bool propellant_only);

// Return step: PROPORTION(j, s) back to the entered basis (weight, moles,
// volume) for the current formulation.
void RESTORE_PROPORTIONS();

} // namespace kalp
