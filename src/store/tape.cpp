// Stored-results tape: the STO and RED words, and the closing step that END enters with a
// tabulation pending. Placeholder: the subsystem that owns this routine replaces it.
#include "store/tape.hpp"

namespace kalp {

void STO() {}
void RED() {}
void close_tape_at_end() {}
void unload_tape() {}

} // namespace kalp
