/*
 * Compiles the header's temperature terms in single precision for shared use.
 */
#include "thermo/species_properties.hpp"

namespace kalp {

Basis basis_at(Real t) {
    return basis_of(t);
}

} // namespace kalp
