// LIB, SEL, WTS, MOL and VOL end to end: the dialog on the console, the echo
// and reports on FORT.3, and the library, selection and formulations left in
// the case state.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "dialog/dialog_fixture.hpp"
#include "state/case_state.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

// Atomic weights of the fixture's element section.
constexpr double W_C = 12.011, W_H = 1.008, W_O = 15.9994, W_N = 14.0067, W_AL = 26.9815;

// The answers of one reactant: name, "hf,density", composition line.
std::string reactant(const std::string& name, const std::string& hf_density,
                     const std::string& composition) {
    return name + "\n" + hf_density + "\n" + composition + "\n";
}

// Reactant Rk: k carbons, or one hydrogen.
std::string numbered_reactant(int k, bool k_carbons) {
    const std::string n = std::to_string(k);
    std::string composition = "H ,1.";
    if (k_carbons) {
        composition = "C ,";
        composition += n;
        composition += ".";
    }
    std::string name = "R";
    name += n;
    return reactant(name, "1.,1.", composition);
}

// LIB with the confirmation answer, the reactants and the closing asterisk.
std::string lib(const std::string& reactants) {
    return "LIB\n\n" + reactants + "*\n";
}

std::string lib_intro_console() {
    return lines({
        "",
        "",
        "",
        "",
        "",
        "FINE. YOU HAVE SELECTED THE 'LIB' OPTION.",
        "YOU MUST NOW ENTER THE DATA DESCRIBING THE ",
        "REACTANTS TO BE USED.",
        "IF THIS IS NOT THE OPTION YOU ",
        "DESIRED, PLEASE TYPE 1 OTHERWISE SIMPLY CARRIAGE RETURN ",
    });
}

std::string reactant_console() {
    return lines({
        "THE REACTANT NAME IS    ",
        "IT'S HEAT OF FORMATION AND DENSITY (at input conditions in kcal/gmol & g/cc): ",
        "(NOTE: HF only needed for adiabatic rxn, D only for ISP) ...",
        "ENTER NOW IT'S ELEMENTAL COMPOSITION",
        "(Element in A2 LEFT justified field, then a comma, then comp. with a \".\")",
    });
}

// The run-date line with today's date, as LIB captures it.
std::string today_line() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "     COMPUTER RUN DATE  %2d/%2d/%4d", t.tm_mon + 1, t.tm_mday,
                  t.tm_year + 1900);
    return buf;
}

} // namespace

TEST(Lib, DialogOnTheConsole) {
    KalpRun r("0\n" + lib(reactant("CH4", "-17.9,0.42", "C ,1.,H ,4.")) + "END\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + lib_intro_console() +
                             lines({
                                 "GOOD. NOW ENTER EACH REACTANT AS WILL BE INDICATED",
                                 "AN '*' FOR A REACTANT NAME INDICATES THE END OF THE",
                                 "INPUT FOR THIS OPTION",
                                 "",
                                 "",
                             }) +
                             reactant_console() + lines({"THE REACTANT NAME IS    "}) +
                             prompt_console());
    // The report is the console: no date line and no echo.
    EXPECT_FALSE(r.has_report());
}

// C ,1.,H ,4. : one carbon and four hydrogens, molecular weight and heat of
// formation per gram derived at once; the whole library selected.
TEST(Lib, CompositionAndDerivedValues) {
    KalpRun r("1\n" +
              lib(reactant("CH4", "-17.9,0.42", "C ,1.,H ,4.") +
                  reactant("AMMONPER", "-70.69,1.95", "N ,1.,H ,4.,CL,1.,O ,4.")) +
              "END\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto& in = cs.input;
    EXPECT_EQ(in.LIBRARY_COUNT, 2);
    EXPECT_EQ(in.REACTANT_NAME1(1), Word("CH4"));
    EXPECT_EQ(in.REACTANT_NAME2(1), Word(""));
    EXPECT_EQ(in.REACTANT_NAME1(2), Word("AMMO"));
    EXPECT_EQ(in.REACTANT_NAME2(2), Word("NPER"));
    EXPECT_FLOAT_EQ(in.REACTANT_ATOMS(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(in.REACTANT_ATOMS(1, 2), 4.0f);
    EXPECT_FLOAT_EQ(in.REACTANT_ATOMS(1, 3), 0.0f);
    EXPECT_NEAR(in.REACTANT_MOLWT(1), W_C + 4 * W_H, 1e-4);
    EXPECT_NEAR(in.REACTANT_HF_PER_GRAM(1), -17.9 / (W_C + 4 * W_H), 1e-6);
    EXPECT_FLOAT_EQ(in.REACTANT_DENSITY(1), 0.42f);
    // NH4ClO4: 117.49 g/mol.
    EXPECT_NEAR(in.REACTANT_MOLWT(2), W_N + 4 * W_H + 35.453 + 4 * W_O, 1e-3);
    EXPECT_EQ(in.REACTANT_ELEMENT_COUNT, 4);
    EXPECT_EQ(in.SELECTED_COUNT, 2);
    EXPECT_EQ(in.SELECTED(1), 1);
    EXPECT_EQ(in.SELECTED(2), 2);
    EXPECT_FALSE(cs.tape.TAPE_HEADER_DONE);

    // FORT.3: the date line, then the echo of each reactant (the blanks that
    // precede the next symbol field are written after the last symbol).
    EXPECT_EQ(r.report(), lines({
                              today_line(),
                              " CH4           C       H       ",
                              "     -17.9000  1.0000  4.0000",
                              "       0.4200",
                              " AMMONPER      N       H       CL      O       ",
                              "     -70.6900  1.0000  4.0000  1.0000  4.0000",
                              "       1.9500",
                          }));
    const auto& d = cs.report.RUN_DATE;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    EXPECT_EQ(d(1), t.tm_year + 1900);
    EXPECT_EQ(d(2), t.tm_mon + 1);
    EXPECT_EQ(d(3), t.tm_mday);
}

TEST(Lib, CompositionEdgeCases) {
    struct Case {
        const char* composition;
        int element;  // slot checked
        float atoms;  // REACTANT_ATOMS(1, element)
        double molwt; // REACTANT_MOLWT(1)
        int status = 0;
    } cases[] = {
        // The same element twice: the amounts add, in the atoms as in the
        // molecular weight.
        {"C ,1.,C ,2.", 1, 3.0f, 3 * W_C},
        {"H ,2.,O ,1.,H ,2.", 2, 4.0f, 4 * W_H + W_O},
        // No decimal point: 4 x 10^-7, not zero, accepted, and noted.
        {"C ,4", 1, 4e-7f, 4e-7 * W_C, 2},
        {"AL,2.,O ,3.", 5, 2.0f, 2 * W_AL + 3 * W_O},
        // The amounts end at the first zero.
        {"H ,2.,O ,0.,C ,5.", 1, 0.0f, 2 * W_H},
        // Symbols as meant: without regard to case, blanks around them and
        // before a pair ignored, the comma right after the symbol, tabs as
        // blanks, an amount longer than its field whole; a blank for the comma
        // as by the columns.
        {"Al,2.,o ,3.", 5, 2.0f, 2 * W_AL + 3 * W_O},
        {"al ,2., O,3.", 3, 3.0f, 2 * W_AL + 3 * W_O},
        {"N ,1.,H ,4.,CL,1., O ,4.,", 3, 4.0f, W_N + 4 * W_H + 35.453 + 4 * W_O},
        {"C,1.,H,4.", 2, 4.0f, W_C + 4 * W_H},
        {"C\t,1.,\tH ,4.", 2, 4.0f, W_C + 4 * W_H},
        {"C ,7.316500000000001,H ,10.336", 1, 7.3165f, 7.3165 * W_C + 10.336 * W_H},
        // Eleven pairs and empty fields after them: nothing more.
        {"C ,1.,C ,1.,C ,1.,C ,1.,C ,1.,C ,1.,C ,1.,C ,1.,C ,1.,C ,1.,C ,1., , ,", 1, 11.0f,
         11 * W_C},
        {"C  1.,H  4.", 2, 4.0f, W_C + 4 * W_H},
        {"C 1.,H 14.", 2, 14.0f, W_C + 14 * W_H},
        {"C1.,H14.", 2, 14.0f, W_C + 14 * W_H},
    };
    for (const Case& c : cases) {
        KalpRun r("0\n" + lib(reactant("X", "1.,1.", c.composition)) + "END\n");
        ASSERT_EQ(r.status, c.status) << c.composition << r.diagnostics;
        EXPECT_EQ(cs.input.LIBRARY_COUNT, 1) << c.composition;
        EXPECT_FLOAT_EQ(cs.input.REACTANT_ATOMS(1, c.element), c.atoms) << c.composition;
        EXPECT_NEAR(cs.input.REACTANT_MOLWT(1), c.molwt, 1e-4 * c.molwt) << c.composition;
    }
}

// A composition longer than its 11 pairs, and a symbol that matches nothing
// even without regard to case and blanks, refuse the reactant: the console and
// the report name it, the symbol or the pairs not read, and the slot that the
// next entry fills.
TEST(Lib, RefusedCompositions) {
    std::string twelve;
    for (const char* sym : {"C", "H", "O", "N", "AL", "CL", "C", "H", "O", "N", "AL"})
        twelve += std::string(sym) + ",1.,";
    struct Case {
        std::string composition;
        std::string why;
    } cases[] = {
        {twelve + "CL,2.,", "ITS COMPOSITION HOLDS MORE THAN 11 PAIRS (NOT READ: CL,2.,)"},
        {"C ,1.,Zz,2.", "THE ELEMENT Zz IS NOT IN THE ELEMENT TABLE"},
        {"C ,1.,HHH,4.", "THE ELEMENT HHH IS NOT IN THE ELEMENT TABLE"},
        {"C ,1.,H4.,Q 2.", "THE ELEMENT Q IS NOT IN THE ELEMENT TABLE"},
    };
    for (const Case& c : cases) {
        KalpRun r("1\n" +
                  lib(reactant("FUEL", "1.,1.", c.composition) +
                      reactant("CH4", "-17.9,0.42", "C ,1.,H ,4.")) +
                  "END\n");
        EXPECT_EQ(r.status, 2) << c.composition << r.diagnostics;
        EXPECT_EQ(cs.input.LIBRARY_COUNT, 1) << c.composition;
        EXPECT_EQ(cs.input.REACTANT_NAME1(1), Word("CH4")) << c.composition;
        const std::string lines2 = lines({"THE REACTANT FUEL IS NOT TAKEN: " + c.why + ".",
                                          "THE NEXT REACTANT ENTERED FILLS LIBRARY SLOT  1."});
        EXPECT_NE(r.console.find(reactant_console() + lines2 + reactant_console()),
                  std::string::npos)
            << c.composition << r.console;
        EXPECT_NE(r.report().find(" THE REACTANT FUEL IS NOT TAKEN: " + c.why + ".\n"),
                  std::string::npos)
            << c.composition << r.report();
    }
}

// A density of zero or less, or none, is stored as 1.0 and marked as not
// given (the case then says so, and takes nothing else from it).
TEST(Lib, DensityOfZeroOrLessIsOne) {
    for (const char* hd : {"1.,0.", "1.,-2.", "1."}) {
        KalpRun r("0\n" + lib(reactant("X", hd, "C ,1.")) + "END\n");
        EXPECT_FLOAT_EQ(cs.input.REACTANT_DENSITY(1), 1.0f) << hd;
        EXPECT_TRUE(cs.input.REACTANT_DENSITY_MISSING(1)) << hd;
    }
    KalpRun r("0\n" + lib(reactant("X", "1.,0.5", "C ,1.")) + "END\n");
    EXPECT_FALSE(cs.input.REACTANT_DENSITY_MISSING(1));
}

// An invalid third symbol: the two report lines, and the reactant is entered
// again at the same slot; the new entry replaces the rejected one.
TEST(Lib, InvalidElementAndReentry) {
    KalpRun r("1\n" +
              lib(reactant("CH4", "-17.9,0.42", "C ,1.,H ,4.,XX,1.") +
                  reactant("CO2", "-94.05,1.", "C ,1.,O ,2.")) +
              "END\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics; // the refused reactant
    std::string symbols = " CH4           C       H       XX";
    for (int j = 4; j <= 11; ++j) symbols += "        ";
    EXPECT_EQ(r.report(), lines({
                              today_line(),
                              symbols,
                              "          THE ELEMENT XX IS INVALID.",
                              " THE REACTANT CH4 IS NOT TAKEN: THE ELEMENT XX IS NOT IN THE "
                              "ELEMENT TABLE.",
                              " THE NEXT REACTANT ENTERED FILLS LIBRARY SLOT  1.",
                              " CO2           C       O       ",
                              "     -94.0500  1.0000  2.0000",
                              "       1.0000",
                          }));
    const auto& in = cs.input;
    EXPECT_EQ(in.LIBRARY_COUNT, 1);
    EXPECT_EQ(in.REACTANT_NAME1(1), Word("CO2"));
    EXPECT_FLOAT_EQ(in.REACTANT_ATOMS(1, 2), 0.0f); // no hydrogen left from CH4
    EXPECT_NEAR(in.REACTANT_MOLWT(1), W_C + 2 * W_O, 1e-4);
    // The console shows the reactant prompts, the refusal and the slot that
    // the next entry fills, the prompts again, then the closing name.
    EXPECT_NE(r.console.find(reactant_console() +
                             lines({"THE REACTANT CH4 IS NOT TAKEN: THE ELEMENT XX IS NOT IN "
                                    "THE ELEMENT TABLE.",
                                    "THE NEXT REACTANT ENTERED FILLS LIBRARY SLOT  1."}) +
                             reactant_console() + lines({"THE REACTANT NAME IS    "})),
              std::string::npos);
}

// The invalid-element lines and the no-element line go to the report wherever
// it goes; only the echo is limited to FORT.3.
TEST(Lib, ReportsOnTheConsole) {
    KalpRun r("0\n" + lib(reactant("BAD", "1.,1.", "ZZ,1.") + reactant("NONE", "1.,1.", "")) +
              "END\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics; // the refused reactant
    std::string symbols = " BAD           ZZ";
    for (int j = 2; j <= 11; ++j) symbols += "        ";
    // On the console the carriage control is acted on, not shown.
    EXPECT_NE(r.console.find(lines({symbols.substr(1), "         THE ELEMENT ZZ IS INVALID."})),
              std::string::npos);
    EXPECT_NE(r.console.find("NO ELEMENT IN PROPELLANT\n"), std::string::npos);
    EXPECT_FALSE(r.has_report());
    EXPECT_EQ(cs.input.LIBRARY_COUNT, 0);
}

// An empty composition: echoed, then "NO ELEMENT IN PROPELLANT", and entered
// again.
TEST(Lib, NoElementInPropellant) {
    KalpRun r("1\n" + lib(reactant("NONE", "5.,2.", "") + reactant("H2", "0.,0.07", "H ,2.")) +
              "END\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics; // the refused reactant
    EXPECT_EQ(r.report(), lines({
                              today_line(),
                              " NONE          ",
                              "       5.0000",
                              "       2.0000",
                              " NO ELEMENT IN PROPELLANT",
                              " THE REACTANT NONE IS NOT TAKEN: ITS COMPOSITION NAMES NO ELEMENT.",
                              " THE NEXT REACTANT ENTERED FILLS LIBRARY SLOT  1.",
                              " H2            H       ",
                              "       0.0000  2.0000",
                              "       0.0700",
                          }));
    EXPECT_EQ(cs.input.LIBRARY_COUNT, 1);
    EXPECT_EQ(cs.input.REACTANT_NAME1(1), Word("H2"));
}

// LIB answered with 1: only TAPE_HEADER_DONE changes, and, with the report on
// FORT.3, the run date and its line.
TEST(Lib, AnsweredOne) {
    KalpRun r("1\n" + lib(reactant("H2", "0.,0.07", "H ,2.")) + "SEL\n1\nNTA\nLIB\n1\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_FALSE(cs.tape.TAPE_HEADER_DONE);
    EXPECT_EQ(cs.input.LIBRARY_COUNT, 1);
    EXPECT_EQ(cs.input.SELECTED_COUNT, 1);
    std::string rep = r.report();
    EXPECT_EQ(rep.substr(rep.size() - today_line().size() - 1), today_line() + "\n");
    EXPECT_NE(r.console.find(lib_intro_console() + prompt_console()), std::string::npos);
}

// A first answer that ends the list (an asterisk, also after a rejected
// entry) changes nothing: library, count and selection stay as they were.
TEST(Lib, AsteriskFirstChangesNothing) {
    const std::string first =
        lib(reactant("H2", "0.,0.07", "H ,2.") + reactant("O2", "0.,1.14", "O ,2.") +
            reactant("N2", "0.,0.8", "N ,2.")) +
        "SEL\n3,1\n";
    for (const std::string& second : {lib(""), lib(reactant("BAD", "1.,1.", "ZZ,1."))}) {
        KalpRun r("0\n" + first + second + "END\n");
        ASSERT_EQ(r.status, second == lib("") ? 0 : 2) << r.diagnostics;
        const auto& in = cs.input;
        EXPECT_EQ(in.LIBRARY_COUNT, 3);
        EXPECT_EQ(in.REACTANT_NAME1(1), Word("H2"));
        EXPECT_NEAR(in.REACTANT_MOLWT(1), 2 * W_H, 1e-5);
        EXPECT_EQ(in.SELECTED_COUNT, 2);
        EXPECT_EQ(in.SELECTED(1), 3);
        EXPECT_EQ(in.SELECTED(2), 1);
    }
}

// A rejected entry followed by the asterisk leaves that reactant out of the
// library.
TEST(Lib, RejectedLastEntryIsNotInTheLibrary) {
    KalpRun r("0\n" + lib(reactant("H2", "0.,0.07", "H ,2.") + reactant("BAD", "1.,1.", "ZZ,1.")) +
              "END\n");
    EXPECT_EQ(cs.input.LIBRARY_COUNT, 1);
    EXPECT_EQ(cs.input.SELECTED_COUNT, 1);
}

// A shorter library replaces slots from 1 upward; later slots keep their old
// values but are out of the count.
TEST(Lib, ShorterLibraryReplacesFromSlotOne) {
    KalpRun r("0\n" +
              lib(reactant("H2", "0.,0.07", "H ,2.") + reactant("O2", "0.,1.14", "O ,2.") +
                  reactant("N2", "0.,0.8", "N ,2.")) +
              lib(reactant("CO", "-26.4,1.", "C ,1.,O ,1.")) + "END\n");
    const auto& in = cs.input;
    EXPECT_EQ(in.LIBRARY_COUNT, 1);
    EXPECT_EQ(in.REACTANT_NAME1(1), Word("CO"));
    EXPECT_EQ(in.REACTANT_NAME1(2), Word("O2"));
    EXPECT_EQ(in.SELECTED_COUNT, 1);
}

// Ten reactants: all in the library, the first nine selected, and the user
// told on the console and the report to choose the tenth with SEL.
TEST(Lib, TenReactants) {
    std::string reactants;
    for (int k = 1; k <= 10; ++k) reactants += numbered_reactant(k, true);
    KalpRun r("1\nLIB\n\n" + reactants + "SEL\n10,1\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto& in = cs.input;
    EXPECT_EQ(in.LIBRARY_COUNT, 10);
    EXPECT_EQ(in.REACTANT_NAME1(10), Word("R10"));
    EXPECT_FLOAT_EQ(in.REACTANT_ATOMS(10, 1), 10.0f);
    const std::string msg = "ONLY 9 LIBRARY INGREDIENTS CAN BE SELECTED: REACTANTS 1 TO 9 ARE "
                            "SELECTED.\nUSE SEL TO CHOOSE REACTANT 10.\n";
    EXPECT_NE(r.console.find(msg), std::string::npos);
    EXPECT_NE(r.report().find(" ONLY 9 LIBRARY INGREDIENTS CAN BE SELECTED: REACTANTS 1 TO 9 ARE "
                              "SELECTED.\n USE SEL TO CHOOSE REACTANT 10.\n"),
              std::string::npos);
    // The selection after LIB was 1..9; SEL then chose 10 and 1.
    EXPECT_EQ(in.SELECTED_COUNT, 2);
    EXPECT_EQ(in.SELECTED(1), 10);
    EXPECT_EQ(in.SELECTED(2), 1);
}

// After the tenth reactant, further reactants are named as not taken (each
// with its two answers), and a control word after them runs.
TEST(Lib, ReactantsBeyondTheTenth) {
    std::string reactants;
    for (int k = 1; k <= 10; ++k) reactants += numbered_reactant(k, false);
    KalpRun r("1\nLIB\n\n" + reactants + numbered_reactant(11, true) + numbered_reactant(12, true) +
              "*\nNTH\nEND\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(cs.input.LIBRARY_COUNT, 10);
    EXPECT_EQ(cs.input.REACTANT_NAME1(10), Word("R10"));
    EXPECT_TRUE(cs.run.NO_THROAT);
    EXPECT_NE(r.console.find("\nLIB TAKES AT MOST 10 REACTANTS; NOT TAKEN: R11, R12\n"),
              std::string::npos);
    EXPECT_NE(r.report().find("\n LIB TAKES AT MOST 10 REACTANTS; NOT TAKEN: R11, R12\n"),
              std::string::npos);
}

// Ten reactants, with or without the closing asterisk (taken as such, not
// as a control word).
TEST(Lib, TenReactantsSelectNine) {
    std::string reactants;
    for (int k = 1; k <= 10; ++k) reactants += numbered_reactant(k, false);
    for (const char* tail : {"END\n", "*\nEND\n"}) {
        KalpRun r("0\nLIB\n\n" + reactants + tail);
        ASSERT_EQ(r.status, 0) << tail << r.diagnostics;
        EXPECT_EQ(cs.input.LIBRARY_COUNT, 10);
        EXPECT_EQ(cs.input.SELECTED_COUNT, 9);
        for (int j = 1; j <= 9; ++j) EXPECT_EQ(cs.input.SELECTED(j), j);
    }
}

TEST(Sel, IndexesUpToTheFirstZero) {
    struct Case {
        const char* answer;
        int count;
        std::vector<int> selected;
    } cases[] = {
        {"3,1", 2, {3, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"2", 1, {2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1,2,3,4,5,6,7,8,9", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"4,0,2", 1, {4, 0, 2, 0, 0, 0, 0, 0, 0}},
        // Indexes are taken as they are; the case checks them.
        {"12,-1", 2, {12, -1, 0, 0, 0, 0, 0, 0, 0}},
        // A zero first index selects nothing: the start-up selection stays.
        {"0,3", 9, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"", 9, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        KalpRun r(std::string("0\nSEL\n") + c.answer + "\nEND\n");
        ASSERT_EQ(r.status, 0) << c.answer << r.diagnostics;
        EXPECT_EQ(cs.input.SELECTED_COUNT, c.count) << c.answer;
        for (int j = 1; j <= 9; ++j) EXPECT_EQ(cs.input.SELECTED(j), c.selected[j - 1]) << c.answer;
    }
    KalpRun r("0\nSEL\n3,1\nEND\n");
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() +
                             lines({"", "", "NOW, SPECIFY WHICH LIBRARY INGREDIENTS THIS RUN NEEDS",
                                    "LIST THE INDEXES SEPARATED BY COMMAS "}) +
                             prompt_console());
}

TEST(Proportions, OneLineByWeight) {
    KalpRun r("0\nWTS\n60.,40.\n0\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto& in = cs.input;
    EXPECT_EQ(in.FORMULATION_COUNT, 1);
    EXPECT_EQ(in.PROPORTION_BASIS, ProportionBasis::WEIGHT);
    EXPECT_FLOAT_EQ(in.PROPORTION(1, 1), 60.0f);
    EXPECT_FLOAT_EQ(in.PROPORTION(2, 1), 40.0f);
    for (int j = 3; j <= 9; ++j) EXPECT_FLOAT_EQ(in.PROPORTION(j, 1), 0.0f);
    const std::string line = lines({"MASS PROPORTIONS OF SELECTED LIBRARY INGREDIENTS", "       "});
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + line + line + prompt_console());
}

TEST(Proportions, BasisAndPrompt) {
    struct Case {
        const char* word;
        ProportionBasis basis;
        const char* prompt;
    } cases[] = {
        {"WTS", ProportionBasis::WEIGHT, "MASS PROPORTIONS OF SELECTED LIBRARY INGREDIENTS"},
        {"MOL", ProportionBasis::MOLES, "MOLE PROPORTION OF SELECTED LIBRARY INGREDIENTS"},
        {"VOL", ProportionBasis::VOLUME, "VOLUME PROPORTIONS OF SELECTED LIBRARY INGREDIENTS"},
    };
    for (const Case& c : cases) {
        KalpRun r(std::string("0\n") + c.word + "\n1.,2.,3.\n4.,5.\n\nEND\n");
        ASSERT_EQ(r.status, 0) << c.word << r.diagnostics;
        EXPECT_EQ(cs.input.PROPORTION_BASIS, c.basis) << c.word;
        EXPECT_EQ(cs.input.FORMULATION_COUNT, 2) << c.word;
        EXPECT_FLOAT_EQ(cs.input.PROPORTION(3, 1), 3.0f) << c.word;
        EXPECT_FLOAT_EQ(cs.input.PROPORTION(2, 2), 5.0f) << c.word;
        EXPECT_NE(r.console.find(std::string(c.prompt) + "\n       \n"), std::string::npos)
            << c.word;
    }
}

// Forty lines: all taken, no terminating line is read, and the next record is
// the next control word.
TEST(Proportions, FortyLines) {
    std::string answers = "0\nWTS\n";
    for (int s = 1; s <= 40; ++s) answers += std::to_string(s) + ".,1.\n";
    KalpRun r(answers + "NTH\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.FORMULATION_COUNT, 40);
    EXPECT_FLOAT_EQ(cs.input.PROPORTION(1, 40), 40.0f);
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// Values beyond what a list holds are named as not taken: SEL indexes beyond
// nine, proportions beyond nine on a line, lines beyond the fortieth (up to a
// line whose first value is zero, taken too). What was taken stays.
TEST(Proportions, ValuesBeyondTheLimitsAreNamed) {
    std::string forty = "WTS\n";
    for (int s = 1; s <= 40; ++s) forty += std::to_string(s) + ".,1.\n";
    struct Case {
        std::string answers;
        std::string message;
    } cases[] = {
        {"SEL\n1,2,3,4,5,6,7,8,9,10,0,11\n", "SEL TAKES AT MOST  9 INDEXES; NOT TAKEN: 10, 11"},
        {"WTS\n1.,2.,3.,4.,5.,6.,7.,8.,9.,10.,0.18000000000000002\n0\n",
         "WTS TAKES AT MOST  9 PROPORTIONS A LINE; NOT TAKEN: 10., 0.18000000000000002; THE LINE "
         "IS LEFT OUT"},
        {forty + "41.,1.\n42.,2.\n0\n",
         "WTS TAKES AT MOST 40 PROPORTION LINES; NOT TAKEN: 41.,1., 42.,2."},
    };
    for (const Case& c : cases) {
        KalpRun r("1\n" + c.answers + "NTH\nEND\n");
        EXPECT_EQ(r.status, 2) << c.answers << r.diagnostics;
        EXPECT_TRUE(cs.run.NO_THROAT) << c.answers;
        EXPECT_NE(r.console.find("\n" + c.message + "\n"), std::string::npos)
            << c.answers << r.console;
        EXPECT_EQ(r.report(), " " + c.message + "\n") << c.answers;
    }
    EXPECT_EQ(cs.input.FORMULATION_COUNT, 40);
    EXPECT_FLOAT_EQ(cs.input.PROPORTION(1, 40), 40.0f);
    KalpRun r("1\n" + forty + "0\nNTH\nEND\n");
    EXPECT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_TRUE(cs.run.NO_THROAT);
    // The line left out is no formulation: the next line is the second.
    KalpRun s("1\nWTS\n60.,40.\n1.,1.,1.,1.,1.,1.,1.,1.,1.,1.\n70.,30.\n0\nEND\n");
    EXPECT_EQ(s.status, 2) << s.diagnostics;
    EXPECT_EQ(cs.input.FORMULATION_COUNT, 2);
    EXPECT_FLOAT_EQ(cs.input.PROPORTION(1, 2), 70.0f);
}

// A first line of zero changes nothing: formulations, basis and the
// optimisation input stay as they were.
TEST(Proportions, ZeroFirstLineChangesNothing) {
    KalpRun r("0\nWTS\n60.,40.\n30.,70.\n0\nMOL\n0.,5.\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.FORMULATION_COUNT, 2);
    EXPECT_EQ(cs.input.PROPORTION_BASIS, ProportionBasis::WEIGHT);
    EXPECT_FLOAT_EQ(cs.input.PROPORTION(1, 1), 60.0f);
    EXPECT_FLOAT_EQ(cs.input.PROPORTION(2, 1), 40.0f);
}

// A library index given twice: the selection is refused with a line on the
// console and the report, and the selection in force stays as it was.
TEST(Sel, IndexGivenTwiceIsRefused) {
    struct Case {
        const char* answer;
        const char* line;
    } cases[] = {
        {"1,1", " SEL: LIBRARY INDEX  1 IS GIVEN TWICE (INGREDIENTS 1 AND 2): THE SELECTION IS NOT "
                "TAKEN AND STAYS AS IT WAS."},
        {"3,2,3", " SEL: LIBRARY INDEX  3 IS GIVEN TWICE (INGREDIENTS 1 AND 3): THE SELECTION IS "
                  "NOT TAKEN AND STAYS AS IT WAS."},
    };
    const std::string library =
        lib(reactant("H2", "0.,0.07", "H ,2.") + reactant("O2", "0.,1.14", "O ,2.") +
            reactant("N2", "0.,0.8", "N ,2.")) +
        "SEL\n2,1\n";
    for (const Case& c : cases) {
        KalpRun r("1\n" + library + "SEL\n" + c.answer + "\nEND\n");
        EXPECT_EQ(r.status, 2) << c.answer;
        EXPECT_NE(r.report().find(std::string(c.line) + "\n"), std::string::npos) << c.answer;
        EXPECT_NE(r.console.find(std::string(c.line).substr(1) + "\n"), std::string::npos)
            << c.answer;
        EXPECT_EQ(cs.input.SELECTED_COUNT, 2) << c.answer;
        EXPECT_EQ(cs.input.SELECTED(1), 2) << c.answer;
        EXPECT_EQ(cs.input.SELECTED(2), 1) << c.answer;
    }
}
