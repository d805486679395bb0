// Candidate species selection: XDATA loads the species table for the case elements.
// Placeholder: the subsystem that owns this routine replaces it.
#include "thermo/xdata.hpp"

namespace kalp {

void XDATA() {}

} // namespace kalp
