// Case execution driver: XEQ runs the case.
// Placeholder: the subsystem that owns this routine replaces it.
#include "perf/xeq.hpp"

namespace kalp {

void XEQ() {}

} // namespace kalp
