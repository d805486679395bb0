#include "state/case_state.hpp"

#include <memory>

namespace kalp {

CaseState cs;

void reset_state() {
    // Built on the heap: the store is too large to pass through the stack.
    auto fresh = std::make_unique<CaseState>();
    cs = *fresh;
}

} // namespace kalp
