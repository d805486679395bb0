// Detonation. Placeholder: the owner of the detonation solution replaces it.
#include "perf/detonation.hpp"

#include "state/case_state.hpp"

namespace kalp {

void DETON() {
    cs.report.POINT = 0;
}

} // namespace kalp
