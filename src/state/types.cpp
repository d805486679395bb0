/*
 * Formats and throws the error by which Array1 and Array2 refuse an out-of-range index.
 */
#include "state/types.hpp"

namespace kalp {

void table_index_fault(const char* what, long index, long capacity) {
    throw TableIndexError(std::string(what) + " index " + std::to_string(index) + " outside 1.." +
                          std::to_string(capacity));
}

} // namespace kalp
