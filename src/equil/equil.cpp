// Equilibrium driver: EQUIL solves one state point in the mode set by the case driver.
// Placeholder: the subsystem that owns this routine replaces it.
#include "equil/equil.hpp"

namespace kalp {

void EQUIL() {}

} // namespace kalp
