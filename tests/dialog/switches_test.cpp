// The switch words and the help listing, end to end.
#include <gtest/gtest.h>

#include <string>

#include "dialog/dialog_fixture.hpp"
#include "state/case_state.hpp"

using namespace kalp;
using namespace kalp::test;

// Each switch word in turn: the words take effect in the order given and the
// last one wins; none writes anything.
TEST(Switches, EachWordSetsItsItem) {
    // Each row holds the words, one per input line, and a captureless lambda, which converts to a
    // plain function pointer and reads the global cs when called. Most words come in pairs of
    // rows: the first shows that a word sets its item, the second that the opposite word, given
    // later, overrides it. For "NTH\nTHR", NO_THROAT is set and then cleared, so the row expects
    // false. The opposite word alone would prove little if its value were already the default.
    struct Case {
        const char* words;
        bool (*holds)(); // the item has the value the words give it
    } cases[] = {
        {"NTH", [] { return cs.run.NO_THROAT; }},
        {"NTH\nTHR", [] { return !cs.run.NO_THROAT; }},
        {"ION", [] { return cs.run.ION_OPTION; }},
        {"ION\nNIO", [] { return !cs.run.ION_OPTION; }},
        {"PAN", [] { return cs.run.DEBUG_PRINT; }},
        {"PAN\nNPA", [] { return !cs.run.DEBUG_PRINT; }},
        {"NOV", [] { return cs.run.SPECIES_PRINT == SpeciesPrint::SUPPRESSED; }},
        {"NOV\nOUT", [] { return cs.run.SPECIES_PRINT == SpeciesPrint::ALL; }},
        {"NMI", [] { return cs.run.MINOR_OPTION == MinorOption::SUPPRESSED; }},
        {"NMI\nMIN", [] { return cs.run.MINOR_OPTION == MinorOption::INCLUDED; }},
        {"FRZ", [] { return cs.run.FROZEN_OPTION; }},
        {"FRZ\nNFR", [] { return !cs.run.FROZEN_OPTION; }},
        {"PCC", [] { return cs.run.NUMBER_DENSITY_OPTION; }},
        {"PCC\nNPC", [] { return !cs.run.NUMBER_DENSITY_OPTION; }},
        {"NEN", [] { return !cs.run.ENTHALPY_OPTION; }},
    };
    for (const Case& c : cases) {
        // The run has to come before holds(), which looks at the state this run leaves in cs. The
        // row "ION\nNIO" becomes the input "1\nION\nNIO\nEND\n".
        KalpRun r(std::string("1\n") + c.words + "\nEND\n");
        EXPECT_EQ(r.status, 0) << c.words;
        EXPECT_TRUE(c.holds()) << c.words;
        EXPECT_FALSE(r.has_report()) << c.words;
        // find gives npos when the text is absent. This catches a word answered with INVALID even
        // where the item happens to hold the expected value.
        EXPECT_EQ(r.console.find("INVALID"), std::string::npos) << c.words;
    }
}

TEST(Switches, NovAndOutOverrideAnyValue) {
    KalpRun r("0\nNOV\nEND\n");
    // Checked before the second run starts, because both runs write the same global cs.
    EXPECT_EQ(cs.run.SPECIES_PRINT, SpeciesPrint::SUPPRESSED);
    KalpRun r2("0\nOUT\nEND\n");
    EXPECT_EQ(cs.run.SPECIES_PRINT, SpeciesPrint::ALL);
}

TEST(Help, TheTwentyFourLinesExactly) {
    KalpRun r("1\nHEL\nEND\n");
    EXPECT_EQ(r.status, 0);
    // The comparison is exact, so the spacing, the single blank on the second line and spellings
    // such as OUTPUR and TEMPREATURES are part of the expected text.
    const std::string help = lines({
        "                   CONTROL WORDS",
        " ",
        "CHP....CHAMBER PRESSURES        NMO....CANCEL MODIFY EXHAUST",
        "                                NOU....CANCEL REGULAR OUTPUR",
        "DET....DETONATION TEMP.         NPA....CANCEL PANIC BUTTON",
        "DVE....DELTA VELOCITY           NSO....CANCEL SPECIAL OPT.",
        "ELM....ADDITIONAL ELEMENTS      NTA....CANCEL TABULATION",
        "END....TERMINATE PROGRAM        NTE....CANCEL TEMPREATURES",
        "ENT....INPUT ENTHALPY           NTH....CANCEL THROAT CALC.",
        "EPS....AREA RATIO CALC.         OPT....WEIGHT OPTIMIZATION",
        "EXP....EXHAUST PRESSURES        OUT....PRINT REGULAR OUTPUT",
        "ION....CONSIDER IONS            PAN....PANIC BUTTON",
        "ITR....CHANGE ITERATION         PUN....PUNCH CARDS FOR PLUME",
        "LIB....PROPELLANT LIBRARY       RED....READ STORED DATA TAPE",
        "MIN....MINOR SPECIES            SEL....SELECT PROPELLANTS",
        "MOD....MODIFY SPECIES           SOP....SPECIAL OPTIMIZATION",
        "MOL....MOLE PROPORTIONS         TAB....TABULATE DATA",
        "                                TEM....CHAMBER TEMPERATURE",
        "NDF....CANCEL DETONATION        THR....THROAT SOLUTION",
        "NEL....CANCEL ADD ELEMENTS      VOL....VOLUME PROPORTIONS",
        "NEP....CANCEL AREA RATIOS       VOP....VOLUME OPTIMIZATION",
        "NEX....SUPPRESS EXHAUST         WTS....WEIGHT PROPORTIONS",
        "NIO....CANCEL IONS              XEQ....EXECUTE THE INPUT",
        "NMI....CANCEL MINOR SPECIES     HEL...PRINT CONTROL WORDS",
    });
    // Two prompts, one for each word read: the help follows the first, and END answers the second
    // without printing more.
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + help + prompt_console());
    // HEL changes nothing and writes no report line.
    EXPECT_FALSE(r.has_report());
    EXPECT_EQ(cs.input.CHAMBER_PRESSURE_COUNT, 1);
}
