// Console lines that more than one subsystem writes.
#pragma once

namespace kalp {

// The three console lines that every card word (and STO and RED) writes before
// it reads its first card from FOR002.DAT.
void card_file_warning();

} // namespace kalp
