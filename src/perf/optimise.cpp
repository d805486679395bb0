// Optimisation of proportions. Placeholder: the owner of the search replaces it;
// until then formulation 1 runs once as entered.
#include "perf/optimise.hpp"

namespace kalp {

bool OPT_BEGIN() {
    return true;
}

bool OPT_JUDGE() {
    return false;
}

} // namespace kalp
