// A scratch directory holding the files of one run (PYRCAL.DAT, INPUT.DAT,
// FOR002.DAT), and the run itself, in-process or through the program binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "support/scratch_dir.hpp"

namespace kalp::test {

// Lines joined as the console and FORT.3 show them: each ended by a line end.
inline std::string lines(std::initializer_list<std::string_view> ls) {
    std::string s;
    for (auto l : ls) {
        s += l;
        s += '\n';
    }
    return s;
}

// A small element section: 6 elements, no species.
inline std::string element_section() {
    return lines({
        "           6",
        " C      12.01100000",
        " H       1.00800000",
        " O      15.99940000",
        " N      14.00670000",
        " AL     26.98150000",
        " CL     35.45300000",
        "           0           0",
    });
}

using Scratch = kalp::testing::ScratchDir;

// One run in-process. The case state stays as the run left it, for the test to
// inspect.
struct KalpRun {
    Scratch scratch;
    std::string console;
    std::string diagnostics;
    int status = -1;

    // Writes PYRCAL.DAT (the element section above unless given), INPUT.DAT and,
    // when given, FOR002.DAT, then runs the program.
    KalpRun(const std::string& input, const std::string& cards = "",
            const std::string& data = element_section()) {
        scratch.write("PYRCAL.DAT", data);
        scratch.write("INPUT.DAT", input);
        if (!cards.empty()) scratch.write("FOR002.DAT", cards);
        const kalp::testing::RunOutput r = scratch.run();
        status = r.status;
        console = r.console;
        diagnostics = r.diagnostics;
    }
    std::string report() const { return scratch.read("FORT.3"); }
    bool has_report() const { return scratch.exists("FORT.3"); }
};

// The console of the welcome dialog up to the first prompt for a control word,
// for the answers 0 and 2 (no message) or 1.
inline std::string welcome_console(int answer) {
    std::string s = lines({
        "WELCOME TO THE TAVORIN THERMO EQUILIBRIUM PROGRAM",
        "WE WILL TRY TO MAKE THE INPUT SIMPLE",
        "INSTRUCTIONS WILL INDICATE WHAT SHOULD BE INCLUDED",
        "FIRST, PLEASE SPECIFY WHETHER THE OUTPUT IS TO",
        "GO TO THE PRINTER OR TO THE SCREEN",
        "ENTER 1 FOR PRINTER OR 0 FOR SCREEN:   ",
    });
    if (answer == 1) s += lines({"", "OUTPUT IS IN FILE FORT.3", ""});
    s += lines({
        "",
        "",
        "",
        "THANKS..WE CAN NOW PROCEED WITH THE INPUT DATA",
        "EACH OPTION IS A THREE LETTER SEQUENCE FOLLOWED BY A CARRIAGE RETURN",
    });
    return s;
}

// The prompt for a control word as it stands on the console, with the line end
// that the next line (or the end of the run) gives it.
inline std::string prompt_console() {
    return lines({"", "", "", "ENTER A CONTROL WORD PLEASE  "});
}

inline std::string invalid_console(std::string_view word) {
    return lines({
        "THE CONTROL WORD [" + std::string(word) + "] IS INVALID",
        "IF YOU WISH TO ENTER A CORRECT WORD, PLEASE DO",
        "TO QUIT, TYPE 'END'  ",
        "TYPE HEL FOR CONTROL WORDS",
    });
}

inline std::string card_warning_console() {
    return lines({
        "NOT YET RESTRUCTURED TO NEW FORMAT FOR INPUT",
        "BE CAREFUL... USE AT OWN RISK... READ USER'S MANUAL",
        "THE PROGRAM WILL LOOK FOR A FOR002.DAT DATA FILE ",
    });
}

// The console's last line after a run that reached END having named `n`
// problems (its exit status is then 2).
inline std::string problems_console(int n) {
    return lines({"KALP: THE REPORT NAMES " + std::to_string(n) +
                  (n == 1 ? " PROBLEM" : " PROBLEMS") +
                  " (INPUT REFUSED, A CASE ABANDONED OR A POINT NOT CONVERGED)"});
}

inline std::string blank_word_console() {
    return lines({"MORE ITEMS SPECIFIED THAN THIS OPTION PERMITS", "INPUT ANOTHER CONTROL WORD"});
}

} // namespace kalp::test
