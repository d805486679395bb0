// Handlers still to be built: each returns to the prompt and changes nothing.
#include "dialog/words.hpp"

namespace kalp::dialog {

// clang-format off
Next LIB() { return Next::PROMPT; }
Next SEL() { return Next::PROMPT; }
Next WTS() { return Next::PROMPT; }
Next MOL() { return Next::PROMPT; }
Next VOL() { return Next::PROMPT; }
Next CHP() { return Next::PROMPT; }
Next EXP() { return Next::PROMPT; }
Next NEX() { return Next::PROMPT; }
Next EPS() { return Next::PROMPT; }
Next NEP() { return Next::PROMPT; }
Next TEM() { return Next::PROMPT; }
Next NTE() { return Next::PROMPT; }
Next DET() { return Next::PROMPT; }
Next NDE() { return Next::PROMPT; }
Next ITR() { return Next::PROMPT; }
Next ENT() { return Next::PROMPT; }
Next PRN() { return Next::PROMPT; }
Next SAY() { return Next::PROMPT; }
Next MOD() { return Next::PROMPT; }
Next NMO() { return Next::PROMPT; }
Next ELM() { return Next::PROMPT; }
Next NEL() { return Next::PROMPT; }
Next OPT() { return Next::PROMPT; }
Next MOP() { return Next::PROMPT; }
Next VOP() { return Next::PROMPT; }
Next SOP() { return Next::PROMPT; }
Next NSO() { return Next::PROMPT; }
Next DVE() { return Next::PROMPT; }
Next AAG() { return Next::PROMPT; }
Next NAA() { return Next::PROMPT; }
Next TAB() { return Next::PROMPT; }
Next NTA() { return Next::PROMPT; }
// clang-format on

} // namespace kalp::dialog
