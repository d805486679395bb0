// Detonation: for each initial temperature of the unburned gas (DET), the
// Chapman-Jouguet state of the burned gas, with the unburned and burned gas
// tables, the iteration rows, the final conditions and the burned gas
// composition. Replaces the chamber and nozzle solutions of a formulation.
#pragma once

namespace kalp {

// Case driver, after the composition step of a formulation when
// DETONATION_COUNT > 0 and no product temperatures are given. Leaves POINT = 0.
void DETON();

} // namespace kalp
