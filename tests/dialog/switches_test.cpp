// The switch words and the help listing, end to end.
#include <gtest/gtest.h>

#include <string>

#include "dialog/dialog_fixture.hpp"
#include "state/case_state.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

int& item(const std::string& name) {
    auto& r = cs.run;
    if (name == "NO_THROAT") return r.NO_THROAT;
    if (name == "ION_OPTION") return r.ION_OPTION;
    if (name == "DEBUG_PRINT") return r.DEBUG_PRINT;
    if (name == "SPECIES_PRINT") return r.SPECIES_PRINT;
    if (name == "MINOR_OPTION") return r.MINOR_OPTION;
    if (name == "FROZEN_OPTION") return r.FROZEN_OPTION;
    if (name == "NUMBER_DENSITY_OPTION") return r.NUMBER_DENSITY_OPTION;
    return r.ENTHALPY_OPTION;
}

} // namespace

// Each switch word in turn: the words take effect in the order given and the
// last one wins; none writes anything.
TEST(Switches, EachWordSetsItsItem) {
    struct Case {
        const char* words;
        const char* item;
        int value;
    } cases[] = {
        {"NTH", "NO_THROAT", 1},
        {"NTH\nTHR", "NO_THROAT", 0},
        {"ION", "ION_OPTION", 1},
        {"ION\nNIO", "ION_OPTION", 0},
        {"PAN", "DEBUG_PRINT", 1},
        {"PAN\nNPA", "DEBUG_PRINT", 0},
        {"NOV", "SPECIES_PRINT", 88},
        {"NOV\nOUT", "SPECIES_PRINT", 0},
        {"NMI", "MINOR_OPTION", 1},
        {"NMI\nMIN", "MINOR_OPTION", 0},
        {"FRZ", "FROZEN_OPTION", 1},
        {"FRZ\nNFR", "FROZEN_OPTION", 0},
        {"PCC", "NUMBER_DENSITY_OPTION", 1},
        {"PCC\nNPC", "NUMBER_DENSITY_OPTION", 0},
        {"NEN", "ENTHALPY_OPTION", 0},
    };
    for (const Case& c : cases) {
        KalpRun r(std::string("1\n") + c.words + "\nEND\n");
        EXPECT_EQ(r.status, 0) << c.words;
        EXPECT_EQ(item(c.item), c.value) << c.words;
        EXPECT_FALSE(r.has_report()) << c.words;
        EXPECT_EQ(r.console.find("INVALID"), std::string::npos) << c.words;
    }
}

TEST(Switches, NovAndOutOverrideAnyValue) {
    KalpRun r("0\nNOV\nEND\n");
    EXPECT_EQ(cs.run.SPECIES_PRINT, 88);
    KalpRun r2("0\nOUT\nEND\n");
    EXPECT_EQ(cs.run.SPECIES_PRINT, 0);
}

TEST(Help, TheTwentyFourLinesExactly) {
    KalpRun r("1\nHEL\nEND\n");
    EXPECT_EQ(r.status, 0);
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
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + help + prompt_console());
    // HEL changes nothing and writes no report line.
    EXPECT_FALSE(r.has_report());
    EXPECT_EQ(cs.input.CHAMBER_PRESSURE_COUNT, 1);
}
