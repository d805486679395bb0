// Detonation: for each initial temperature of the unburned gas (DET), the
// Chapman-Jouguet state of the burned gas, with the unburned and burned gas
// tables, the iteration rows, the final conditions and the burned gas
// composition. Replaces the chamber and nozzle solutions of a formulation.
#pragma once

#include "equil/equil.hpp"
#include "state/input_state.hpp"
#include "state/perf_state.hpp"

namespace kalp {

// Case driver, after the composition step of a formulation when
// DETONATION_COUNT > 0 and no product temperatures are given: the initial
// temperatures DETONATION_TEMPERATURE(1..DETONATION_COUNT) at the chamber
// pressure CHAMBER_PRESSURE(PRESSURE_INDEX), with the formulation's
// MIXTURE_MOLWT and TOTAL_GRAM_ATOMS and the solver's H_ASSIGNED, B and start
// TO. Each initial temperature ends with its page of the burned gas (OUTPUT of
// column 1 of sv.report on sv.run.REPORT_UNIT). Leaves POINT = 0.
void DETON(const Solver& sv, const InputState& in, PerfState& pf);

} // namespace kalp
