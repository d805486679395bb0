// Detonation: the Chapman-Jouguet state of every detonation initial
// temperature, in place of the chamber and nozzle solutions of a formulation.
#pragma once

namespace kalp {

// Runs every DETONATION_TEMPERATURE for the current formulation, prints its
// report and leaves POINT = 0.
void DETON();

} // namespace kalp
