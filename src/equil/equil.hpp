// Equilibrium driver: EQUIL solves one state point in the mode set by the case driver.
#pragma once

namespace kalp {

void EQUIL();

} // namespace kalp
