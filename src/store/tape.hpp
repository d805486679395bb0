// Stored-results tape: the STO and RED words, and the closing step that END enters with a
// tabulation pending.
#pragma once

namespace kalp {

void STO();
void RED();
// END with TAB_PENDING > 0: close the tape, list its files (the program then stops).
void close_tape_at_end();
// Rewinds the tape when it has been used (UNLOAD at the end of the run).
void unload_tape();

} // namespace kalp
