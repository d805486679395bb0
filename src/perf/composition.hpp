// Propellant composition: the formulation's masses, density, enthalpy and
// gram-atoms per 100 g, with the propellant table of the report; and the return
// of the proportions to their entered units at the end of the formulation.
#pragma once

namespace kalp {

// Composition step for formulation FORMULATION_INDEX. Converts PROPORTION(j, s)
// to masses in place, sets H_ASSIGNED, B, BMIN, PROPELLANT_DENSITY, MIXTURE_MOLWT
// and TOTAL_GRAM_ATOMS. Returns false when an ingredient's proportion is not
// positive: "1ZERO MASS - CHECK INPUT" is on the report, the proportions already
// converted are back in their entered units, and the case is to be abandoned.
bool PROPEL();

// Return step: PROPORTION(j, s) back to the entered basis (weight, moles,
// volume) for the current formulation.
void RESTORE_PROPORTIONS();

} // namespace kalp
