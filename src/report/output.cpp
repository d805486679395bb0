// Results table: OUTPUT prints the results block and empties it.
// Placeholder: the subsystem that owns this routine replaces it.
#include "report/output.hpp"

namespace kalp {

void OUTPUT() {}

} // namespace kalp
