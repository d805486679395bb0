// The control-word handlers of the dialog and the helpers they share.
//
// Every handler takes nothing and works on the case state and the open files.
// What it returns says where the dialog goes next: back to the prompt, on to
// the word that a card list ended with (now in CONTROL_WORD), or to the end of
// the run. The loop in startup.cpp acts on it, so a chain of card words that
// end each other's lists runs as a loop and never deepens the call stack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/record.hpp"
#include "state/types.hpp"

namespace kalp::dialog {

enum class Next {
    PROMPT,  // prompt and read the next word from INPUT.DAT
    EXECUTE, // execute CONTROL_WORD at once, without a prompt
    STOP,    // END: the run is over
};

using Handler = Next (*)();

// ---- Shared helpers ----

// The four blanks that columns 1-3 of a data card hold (plus the word's
// padding); anything else ends a card list.
inline const Word BLANK_WORD("    ");

// The report unit (unit::REPORT_FILE or unit::CONSOLE).
int report_unit();
bool report_on_file(); // the report goes to FORT.3

// A card whose columns 1-3 carry a word (now in CONTROL_WORD): it ends a card
// list.
bool word_on_card();

// Slot 39, and the cards of SOP, DVE and AAG that carry a word.
Next blank_word_report();

// Slot of `w` in the element table, 1..ELEMENT_COUNT, or 0: the first slot
// equal to it as a whole word, else the first equal to it without regard to
// case or blanks (Al, al and " O" are AL and O).
int element_slot(const Word& w);

// Whether `w` names a control word (slots 1-53, blank slot 39 included),
// without regard to case.
bool is_control_word(const Word& w);

// A list that reached its maximum while more values followed: names them
// (" CHP TAKES AT MOST 10 VALUES; NOT TAKEN: 1100., 1200."), then `then`
// (what was done with them), as a problem; nothing when `values` is empty.
void values_not_taken(std::string_view what, int maximum, std::string_view kind,
                      const std::vector<std::string>& values, std::string_view then = {});

// ---- Handlers, by table slot ----

// Start-up and the loop (startup.cpp)
Next END();

// Switch words and the help listing (switches.cpp)
Next THR();
Next NTH();
Next ION();
Next NIO();
Next PAN();
Next NPA();
Next OUT();
Next NOV();
Next MIN();
Next NMI();
Next PCC();
Next NPC();
Next FRZ();
Next NFR();
Next NEN();
Next HEL();

// Reactant library, selection and proportions (library.cpp)
Next LIB();
Next SEL();
Next WTS();
Next MOL();
Next VOL();

// Condition lists and comments (conditions.cpp)
Next CHP();
Next EXP();
Next NEX();
Next EPS();
Next NEP();
Next TEM();
Next NTE();
Next DET();
Next NDE();
Next ITR();
Next ENT();
Next PRN();
Next SAY();

// Added elements and modified species (species_cards.cpp)
Next MOD();
Next NMO();
Next ELM();
Next NEL();

// Optimisation, tabulation and derived-quantity cards (option_cards.cpp)
Next OPT();
Next MOP();
Next VOP();
Next SOP();
Next NSO();
Next DVE();
Next AAG();
Next NAA();
Next TAB();
Next NTA();

// Words whose work is done by the case driver and the stored-results tape.
Next XEQ_WORD();
Next STO_WORD();
Next RED_WORD();

} // namespace kalp::dialog
