#include "state/case_state.hpp"

#include <memory>
#include <type_traits>

namespace kalp {

CaseState cs;

void reset_state() {
    // Made anew in place, as a value-initialised store (zeros, then the
    // items' own start values): no copy of the whole store through the heap
    // or the stack.
    static_assert(std::is_trivially_destructible_v<CaseState>);
    std::construct_at(&cs);
}

} // namespace kalp
