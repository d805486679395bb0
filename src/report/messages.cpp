#include "report/messages.hpp"

#include "report/record.hpp"
#include "state/run_state.hpp"

namespace kalp {

void card_file_warning() {
    rec::write(unit::CONSOLE, "(' NOT YET RESTRUCTURED TO NEW FORMAT FOR INPUT',/,"
                              "' BE CAREFUL... USE AT OWN RISK... READ USER''S MANUAL',/,"
                              "' THE PROGRAM WILL LOOK FOR A FOR002.DAT DATA FILE ')");
}

} // namespace kalp
