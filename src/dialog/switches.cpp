// The switch words, each a single assignment to an option of the case state,
// and the help listing of HEL.
#include <array>
#include <string>

#include "dialog/words.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"

namespace kalp::dialog {

namespace {

template <class T> Next set(T& option, T value) {
    option = value;
    return Next::PROMPT;
}

} // namespace

Next THR() {
    return set(cs.run.NO_THROAT, false);
}
Next NTH() {
    return set(cs.run.NO_THROAT, true);
}
Next ION() {
    return set(cs.run.ION_OPTION, true);
}
Next NIO() {
    return set(cs.run.ION_OPTION, false);
}
Next PAN() {
    return set(cs.run.DEBUG_PRINT, true);
}
Next NPA() {
    return set(cs.run.DEBUG_PRINT, false);
}
Next OUT() {
    return set(cs.run.SPECIES_PRINT, SpeciesPrint::ALL);
}
Next NOV() {
    return set(cs.run.SPECIES_PRINT, SpeciesPrint::SUPPRESSED);
}
Next MIN() {
    return set(cs.run.MINOR_OPTION, MinorOption::INCLUDED);
}
Next NMI() {
    return set(cs.run.MINOR_OPTION, MinorOption::SUPPRESSED);
}
Next FRZ() {
    return set(cs.run.FROZEN_OPTION, true);
}
Next NFR() {
    return set(cs.run.FROZEN_OPTION, false);
}
Next PCC() {
    return set(cs.run.NUMBER_DENSITY_OPTION, true);
}
Next NPC() {
    return set(cs.run.NUMBER_DENSITY_OPTION, false);
}
Next NEN() {
    return set(cs.run.ENTHALPY_OPTION, false);
}

// The help listing: a fixed text, not built from the control-word table (it
// names NDF, NOU and PUN, which the table lacks, and leaves several words
// out). Each line after the title holds a left entry padded to 32 columns and
// a right entry.
Next HEL() {
    struct Entry {
        const char* left;
        const char* right;
    };
    static constexpr std::array<Entry, 22> LINES = {{
        {"CHP....CHAMBER PRESSURES", "NMO....CANCEL MODIFY EXHAUST"},
        {"", "NOU....CANCEL REGULAR OUTPUR"},
        {"DET....DETONATION TEMP.", "NPA....CANCEL PANIC BUTTON"},
        {"DVE....DELTA VELOCITY", "NSO....CANCEL SPECIAL OPT."},
        {"ELM....ADDITIONAL ELEMENTS", "NTA....CANCEL TABULATION"},
        {"END....TERMINATE PROGRAM", "NTE....CANCEL TEMPREATURES"},
        {"ENT....INPUT ENTHALPY", "NTH....CANCEL THROAT CALC."},
        {"EPS....AREA RATIO CALC.", "OPT....WEIGHT OPTIMIZATION"},
        {"EXP....EXHAUST PRESSURES", "OUT....PRINT REGULAR OUTPUT"},
        {"ION....CONSIDER IONS", "PAN....PANIC BUTTON"},
        {"ITR....CHANGE ITERATION", "PUN....PUNCH CARDS FOR PLUME"},
        {"LIB....PROPELLANT LIBRARY", "RED....READ STORED DATA TAPE"},
        {"MIN....MINOR SPECIES", "SEL....SELECT PROPELLANTS"},
        {"MOD....MODIFY SPECIES", "SOP....SPECIAL OPTIMIZATION"},
        {"MOL....MOLE PROPORTIONS", "TAB....TABULATE DATA"},
        {"", "TEM....CHAMBER TEMPERATURE"},
        {"NDF....CANCEL DETONATION", "THR....THROAT SOLUTION"},
        {"NEL....CANCEL ADD ELEMENTS", "VOL....VOLUME PROPORTIONS"},
        {"NEP....CANCEL AREA RATIOS", "VOP....VOLUME OPTIMIZATION"},
        {"NEX....SUPPRESS EXHAUST", "WTS....WEIGHT PROPORTIONS"},
        {"NIO....CANCEL IONS", "XEQ....EXECUTE THE INPUT"},
        {"NMI....CANCEL MINOR SPECIES", "HEL...PRINT CONTROL WORDS"},
    }};
    constexpr std::size_t LEFT_WIDTH = 32;

    rec::write_list(unit::CONSOLE, {"                   CONTROL WORDS"});
    rec::write_list(unit::CONSOLE, {" "});
    for (const Entry& e : LINES) {
        std::string left(e.left);
        left.resize(LEFT_WIDTH, ' ');
        rec::write_list(unit::CONSOLE, {left, e.right});
    }
    return Next::PROMPT;
}

} // namespace kalp::dialog
