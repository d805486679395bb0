// Propellant composition: the formulation's masses, density, enthalpy and
// gram-atoms per 100 g, with the propellant table of the report; and the return
// of the proportions to their entered units at the end of the formulation.
#pragma once

#include "equil/equil.hpp"
#include "state/input_state.hpp"
#include "state/perf_state.hpp"

namespace kalp {

// Composition step for formulation s = FORMULATION_INDEX, whose proportions are
// zero or positive, one at least positive (an ingredient given zero is absent:
// no mass, no gram-atoms). Converts PROPORTION(j, s) to masses in place, sets
// the solver's H_ASSIGNED, B and BMIN for the case elements in force (those of
// the formulation's ingredients; sv.thermo), and PROPELLANT_DENSITY,
// MIXTURE_MOLWT and TOTAL_GRAM_ATOMS; the propellant table goes to the report
// unless NOV.
void PROPEL(const Solver& sv, InputState& in, PerfState& pf);

// The first selected ingredient present in formulation s (a proportion other
// than zero) whose density was not given, or 0. With
// `propellant_only`, the air of the air-augmented figure (the last ingredient
// under AAG), which the propellant density leaves out, is not looked at.
int ingredient_without_density(const InputState& in, int s, bool propellant_only);

// Return step: PROPORTION(j, s) back to the entered basis (weight, moles,
// volume) for formulation FORMULATION_INDEX.
void RESTORE_PROPORTIONS(InputState& in, const PerfState& pf);

} // namespace kalp
