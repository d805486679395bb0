// Four singles in one register (GCC vector extension) for the loops that take
// four species or four matrix columns at a time. Each lane goes through the
// same single-precision operations as one value alone, so the results are
// those of four scalar evaluations.
#pragma once

#include <cstring>

#include "state/types.hpp"

namespace kalp::eqs {

using Real4 = Real __attribute__((vector_size(4 * sizeof(Real))));

inline Real4 splat4(Real v) {
    return Real4{v, v, v, v};
}
// Four consecutive singles from p, and back.
inline Real4 load4(const Real* p) {
    Real4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(Real* p, Real4 v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace kalp::eqs
