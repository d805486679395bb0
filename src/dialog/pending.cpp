// Handlers still to be built: each returns to the prompt and changes nothing.
#include "dialog/words.hpp"

namespace kalp::dialog {

// clang-format off
Next MOD() { return Next::PROMPT; }
Next NMO() { return Next::PROMPT; }
Next ELM() { return Next::PROMPT; }
Next NEL() { return Next::PROMPT; }
// clang-format on

} // namespace kalp::dialog
