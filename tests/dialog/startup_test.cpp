// Start-up, the welcome dialog, the control-word loop and its reports, END,
// and the end of the answer file, driven end to end through INPUT.DAT.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <utility>

#include "dialog/dialog_fixture.hpp"
#include "state/case_state.hpp"

using namespace kalp;
using namespace kalp::test;

// Answer 0 makes the console the report unit, so no FORT.3 appears. The run works on the global
// cs, which is why its state can be checked once the run is over.
TEST(Startup, ScreenAnswerThenEnd) {
    KalpRun r("0\nEND\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console());
    EXPECT_FALSE(r.has_report());
    EXPECT_EQ(cs.run.REPORT_UNIT, unit::CONSOLE);
    EXPECT_EQ(cs.run.DIALOG_ANSWER, 0);
    // The index left behind is the table slot of the last word looked up; END stands in slot 38 of
    // the list in ControlWordTableSlots.
    EXPECT_EQ(cs.run.CONTROL_WORD_INDEX, 38);
}

// The only records are the output answer and END, so no other control word has run and cs still
// holds what start-up put there. REPORT_UNIT is the exception: it follows from the answer 1.
TEST(Startup, EveryStartUpValue) {
    KalpRun r("1\nEND\n");
    ASSERT_EQ(r.status, 0);
    const auto& run = cs.run;
    const auto& in = cs.input;
    const auto& th = cs.thermo;
    const auto& tape = cs.tape;
    // Both sides are held as double so that integer and float fields can share one table and one
    // loop.
    struct Item {
        const char* name;
        double value, expected;
    };
    // The comparison is exact, so a float field needs its expected value written as a float and
    // then widened: double(0.01f) is not equal to the double 0.01. The added-element slot follows
    // from the element count, 6 + 1 = 7.
    const Item items[] = {
        {"REPORT_UNIT", double(run.REPORT_UNIT), unit::REPORT_FILE},
        {"TAB_PENDING", double(in.TAB_PENDING), 0},
        {"NEXT_FILE", double(tape.NEXT_FILE), 1},
        {"FIRST_FILE", double(tape.FIRST_FILE), 0},
        {"LAST_FILE", double(tape.LAST_FILE), 0},
        {"FILE_MARK", double(tape.FILE_MARK), 0},
        {"TAB_COUNT", double(in.TAB_COUNT), 0},
        {"OPT_VARIABLE_COUNT", double(in.OPT_VARIABLE_COUNT), 0},
        {"DETONATION_COUNT", double(in.DETONATION_COUNT), 0},
        {"ELEMENT_COUNT", double(th.ELEMENT_COUNT), 6},
        {"FIRST_ADDED_ELEMENT", double(in.FIRST_ADDED_ELEMENT), 7},
        {"PRINT_THRESHOLD", double(in.PRINT_THRESHOLD), double(0.00005f)},
        {"PRESSURE_TOLERANCE", double(run.PRESSURE_TOLERANCE), double(0.01f)},
        {"TEMPERATURE_TOLERANCE", double(run.TEMPERATURE_TOLERANCE), double(0.01f)},
        {"RATIO_TOLERANCE", double(run.RATIO_TOLERANCE), double(0.0001f)},
        {"CHANGE_TOLERANCE", double(run.CHANGE_TOLERANCE), double(0.001f)},
        {"NKIN", double(cs.eq.NKIN), 0},
        {"CHAMBER_PRESSURE_COUNT", double(in.CHAMBER_PRESSURE_COUNT), 1},
        {"CHAMBER_PRESSURE(1)", double(in.CHAMBER_PRESSURE(1)), 1000.0},
        {"TEMPERATURE(1)", double(in.TEMPERATURE(1)), 0.0},
        {"EXHAUST_PRESSURE_COUNT", double(in.EXHAUST_PRESSURE_COUNT), 0},
        {"SELECTED_COUNT", double(in.SELECTED_COUNT), 9},
        {"AREA_RATIO_COUNT", double(in.AREA_RATIO_COUNT), 0},
        {"TEMPERATURE_COUNT", double(in.TEMPERATURE_COUNT), 1},
        {"MODIFIED_SPECIES_BASE", double(in.MODIFIED_SPECIES_BASE), 260},
        {"PREVIOUS_CASE_ELEMENT_COUNT", double(th.PREVIOUS_CASE_ELEMENT_COUNT), 0},
        {"POINT", double(cs.report.POINT), 0},
        {"ITMAX", double(in.ITMAX), 50},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the name tells which row failed.
    for (const Item& it : items) EXPECT_EQ(it.value, it.expected) << it.name;
    // The switches and logical flags that start-up turns off.
    const std::pair<const char*, bool> off[] = {
        {"AAG_OPTION", in.AAG_OPTION},
        {"DVE_OPTION", in.DVE_OPTION},
        {"SOP_OPTION", in.SOP_OPTION},
        {"TAPE_USED", tape.TAPE_USED},
        {"DEBUG_PRINT", run.DEBUG_PRINT},
        {"ION_OPTION", run.ION_OPTION},
        {"PREVIOUS_ION_OPTION", th.PREVIOUS_ION_OPTION},
        {"NO_THROAT", run.NO_THROAT},
        {"ENTHALPY_OPTION", run.ENTHALPY_OPTION},
        {"NUMBER_DENSITY_OPTION", run.NUMBER_DENSITY_OPTION},
        {"FROZEN_OPTION", run.FROZEN_OPTION},
        {"TEMPERATURE_OPTION", in.TEMPERATURE_OPTION},
    };
    for (const auto& [name, on] : off) EXPECT_FALSE(on) << name;
    EXPECT_TRUE(th.SPECIES_REBUILD);
    EXPECT_EQ(run.MINOR_OPTION, MinorOption::INCLUDED);
    EXPECT_EQ(run.SPECIES_PRINT, SpeciesPrint::ALL);

    // The tables in cs count from 1 and these arrays from 0, hence e - 1: slot 5 must hold AL with
    // 26.9815.
    const char* symbols[] = {"C", "H", "O", "N", "AL", "CL"};
    const float weights[] = {12.011f, 1.008f, 15.9994f, 14.0067f, 26.9815f, 35.453f};
    for (int e = 1; e <= 6; ++e) {
        EXPECT_EQ(th.ELEMENT_SYMBOL(e), Word(symbols[e - 1])) << e;
        EXPECT_FLOAT_EQ(th.ATOMIC_WEIGHT(e), weights[e - 1]) << e;
    }
    // The whole capacity is checked for blanks, not just a used part, because the previous case's
    // element count is 0 at start-up.
    for (int e = 1; e <= cap::CASE_ELEMENTS; ++e)
        EXPECT_EQ(th.PREVIOUS_CASE_ELEMENT(e), Word()) << e;
}

// The order matters as well as the words: a word is known by its slot number, as
// CONTROL_WORD_INDEX shows, so inserting or moving one shifts the slots after it. Slot 39 holds
// the blank word.
TEST(Startup, ControlWordTableSlots) {
    KalpRun r("0\nEND\n");
    const char* words[] = {
        "LIB", "SEL", "CHP", "EXP", "WTS", "MOL",  "VOL", "MOD", "NMO", "XEQ", "EPS",
        "NEP", "TEM", "NTE", "TAB", "ELM", "NEL",  "OPT", "DET", "NDE", "THR", "NTH",
        "ION", "NIO", "PAN", "NPA", "OUT", "NOV",  "MIN", "NMI", "ITR", "MOP", "VOP",
        "SOP", "STO", "RED", "NTA", "END", "    ", "NSO", "DVE", "AAG", "NAA", "PCC",
        "NPC", "SAY", "NEX", "FRZ", "NFR", "ENT",  "NEN", "PRN", "HEL",
    };
    for (int s = 1; s <= 53; ++s)
        EXPECT_EQ(cs.run.CONTROL_WORD_TABLE(s), Word(words[s - 1])) << "slot " << s;
    // Slots 54-58 hold no word: nothing read from a record (whose fourth
    // character is a blank) can equal them.
    for (int s = 54; s <= 58; ++s) {
        EXPECT_NE(cs.run.CONTROL_WORD_TABLE(s).c[3], ' ') << "slot " << s;
        // Slot 39 already stands for a blank record, so a spare slot that compared equal to blanks
        // would be a second match for it.
        EXPECT_FALSE(cs.run.CONTROL_WORD_TABLE(s) == Word("    ")) << "slot " << s;
    }
}

// An invalid word does not stop the loop: the prompt comes back, END is still read, and the status
// turns to 2 with a closing count of one problem.
TEST(Startup, PrinterAnswerAndInvalidWord) {
    KalpRun r("1\nXYZ\nEND\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + invalid_console("XYZ") +
                             prompt_console() + problems_console(1));
    EXPECT_EQ(r.report(), "1  INVALID CONTROL CARD XYZ\n");
}

// The problem is counted and the status is 2 just as with answer 1; only the place of the report
// differs, so the message appears on the console and no file is made.
TEST(Startup, ScreenAnswerInvalidWordWritesNoReport) {
    KalpRun r("0\nXYZ\nEND\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + invalid_console("XYZ") +
                             prompt_console() + problems_console(1));
    EXPECT_FALSE(r.has_report());
}

// Any answer other than 0 and 1 keeps the report on FORT.3 without a message;
// a blank answer reads as 0.
TEST(Startup, OtherAnswersToTheOutputQuestion) {
    // The message field says whether the console names FORT.3 as the output file; of these answers
    // only 1 brings that message, although 2 and -1 also select unit 3.
    struct Case {
        const char* answer;
        int report_unit;
        bool message;
    } cases[] = {
        {"2", 3, false}, {"-1", 3, false}, {"", 6, false}, {"1", 3, true}, {"0", 6, false}};
    for (const Case& c : cases) {
        // The invalid word is there to force a report line. Without it a run on unit 3 would write
        // nothing, and the check on FORT.3 could not tell the units apart.
        KalpRun r(std::string(c.answer) + "\nXYZ\nEND\n");
        EXPECT_EQ(r.status, 2) << c.answer; // the invalid word
        EXPECT_EQ(cs.run.REPORT_UNIT, c.report_unit) << c.answer;
        EXPECT_EQ(r.console.find("OUTPUT IS IN FILE FORT.3") != std::string::npos, c.message)
            << c.answer;
        EXPECT_EQ(r.has_report(), c.report_unit == 3) << c.answer;
    }
}

// An empty record and a record of three blanks both read as the blank word. It has its own
// message, not the invalid-word one, and the two together count as 2 problems.
TEST(Startup, BlankWordOnFile) {
    KalpRun r("1\n\n   \nEND\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + blank_word_console() +
                             prompt_console() + blank_word_console() + prompt_console() +
                             problems_console(2));
    EXPECT_EQ(r.report(), lines({" THERE ARE MORE CARDS THAN ALLOWED FOLLOWING A CONTROLCARD.",
                                 " THERE ARE MORE CARDS THAN ALLOWED FOLLOWING A CONTROLCARD."}));
}

// With the report on the console, the blank-word message is shown once, not a second time as a
// report line.
TEST(Startup, BlankWordOnScreen) {
    KalpRun r("0\n   \nEND\n");
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + blank_word_console() +
                             prompt_console() + problems_console(1));
    EXPECT_FALSE(r.has_report());
}

// A word off column 1, and the words that the help listing names but the
// table lacks are invalid, and change nothing.
TEST(Startup, InvalidWords) {
    // The word is columns 1 to 3 exactly as written: " CHP" gives " CH", and "EN" is padded to "EN
    // ". The message keeps the case of the record, so "nxx" is shown in lower case although
    // matching ignores case.
    struct Case {
        const char* record;
        const char* shown;
    } cases[] = {
        {" CHP", " CH"}, {"NDF", "NDF"}, {"PUN", "PUN"}, {"NOU", "NOU"},
        {"EN", "EN "},   {"1", "1  "},   {"nxx", "nxx"},
    };
    for (const Case& c : cases) {
        KalpRun r(std::string("1\n") + c.record + "\nEND\n");
        EXPECT_EQ(r.status, 2) << c.record;
        EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + invalid_console(c.shown) +
                                 prompt_console() + problems_console(1))
            << c.record;
        EXPECT_EQ(r.report(), std::string("1  INVALID CONTROL CARD ") + c.shown + "\n") << c.record;
        // These two fields stand as witnesses that no word ran: NTH would have set the first, and
        // the pressure count is still its start-up value of 1.
        EXPECT_FALSE(cs.run.NO_THROAT);
        EXPECT_EQ(cs.input.CHAMBER_PRESSURE_COUNT, 1);
    }
}

// Control words are taken without regard to case, prompted or on a card that
// ends a card list.
TEST(Startup, WordsWithoutRegardToCase) {
    for (const char* record : {"nth", "Nth", "nTH"}) {
        KalpRun r(std::string("1\n") + record + "\nEND\n");
        EXPECT_EQ(r.status, 0) << record;
        EXPECT_EQ(cs.run.NO_THROAT, 1) << record;
        EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + prompt_console()) << record;
        EXPECT_FALSE(r.has_report()) << record;
    }
    // Here one run covers both sources: chp is typed at the prompt and takes 300. from the records
    // after it, while nth comes from the card file, where it ends the list that TAB reads and is
    // then executed.
    KalpRun r("1\nchp\n300.\n0\nTAB\nEND\n", "nth\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_FLOAT_EQ(cs.input.CHAMBER_PRESSURE(1), 300.0f);
    EXPECT_EQ(cs.run.NO_THROAT, 1);
}

// Columns 4 onward of a control-word record are ignored.
TEST(Startup, ColumnsAfterTheWordAreIgnored) {
    for (const char* record : {"NTHX", "NTH 100.", "NTH,5", "NTH"}) {
        KalpRun r(std::string("0\n") + record + "\nEND\n");
        EXPECT_EQ(r.status, 0) << record;
        EXPECT_TRUE(cs.run.NO_THROAT) << record;
        // Two prompts, one answered by the NTH record and one by END, show that the text after
        // column 3 is not taken as a further word or value.
        EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + prompt_console()) << record;
    }
}

// Running out of answers ends the run with a diagnostic that names the file, even though a problem
// was reported earlier.
TEST(Startup, EndOfAnswerFileWithoutEnd) {
    KalpRun r("1\nXYZ\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.diagnostics.find("INPUT.DAT"), std::string::npos) << r.diagnostics;
    EXPECT_NE(r.diagnostics.find("22"), std::string::npos) << r.diagnostics;
    // Everything written so far stays written.
    EXPECT_EQ(r.report(), "1  INVALID CONTROL CARD XYZ\n");
    // The last prompt is written before the read that fails, and the closing line that counts the
    // problems does not follow, since it belongs to END.
    EXPECT_EQ(r.console,
              welcome_console(1) + prompt_console() + invalid_console("XYZ") + prompt_console());
}

// With an empty file the very first read fails, before a report unit has been chosen, so there is
// no FORT.3.
TEST(Startup, EndOfAnswerFileAtTheOutputQuestion) {
    KalpRun r("");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.diagnostics.find("INPUT.DAT"), std::string::npos) << r.diagnostics;
    EXPECT_FALSE(r.has_report());
}

// Unlike 2 or -1, which are numbers and accepted, YES cannot be converted to an integer. The run
// ends with a diagnostic and does not ask again.
TEST(Startup, UnconvertibleOutputAnswer) {
    KalpRun r("YES\nEND\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.diagnostics.find("INPUT.DAT"), std::string::npos) << r.diagnostics;
}

TEST(Startup, MissingFilesEndTheRunBeforeAnyDialog) {
    for (const char* missing : {"PYRCAL.DAT", "INPUT.DAT"}) {
        Scratch s;
        // Each pass writes just the file that is not under test. The empty console then shows that
        // both files are needed before the welcome text is printed.
        if (std::string(missing) != "PYRCAL.DAT") s.write("PYRCAL.DAT", element_section());
        if (std::string(missing) != "INPUT.DAT") s.write("INPUT.DAT", "0\nEND\n");
        const auto r = s.run();
        EXPECT_NE(r.status, 0) << missing;
        EXPECT_EQ(r.console, "") << missing;
        EXPECT_NE(r.diagnostics.find(missing), std::string::npos) << r.diagnostics;
        EXPECT_FALSE(s.exists("FORT.3"));
    }
}

// With a count of 0 in the data file the run still starts, and the first slot for an added element
// becomes 0 + 1 = 1.
TEST(Startup, EmptyElementSection) {
    KalpRun r("0\nEND\n", "", lines({"           0", "           0           0"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 0);
    EXPECT_EQ(cs.input.FIRST_ADDED_ELEMENT, 1);
}

// The program binary, run in its directory as a user would: an invalid word
// and the end of the run (exit status 2: the report names a problem).
TEST(Startup, BinaryRunsInItsDirectory) {
    Scratch s;
    s.write("PYRCAL.DAT", element_section());
    s.write("INPUT.DAT", "1\nXYZ\nEND\n");
    // KALP_BINARY is a string literal joined in at compile time. The single quotes keep a path
    // with blanks in one piece, and the separate redirections keep diagnostics out of the text
    // compared with the console.
    std::string cmd = "cd '" + s.dir().string() + "' && '" KALP_BINARY "' >console.txt 2>diag.txt";
    int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, and WEXITSTATUS has a meaning only
    // after WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 2);
    EXPECT_EQ(s.read("console.txt"), welcome_console(1) + prompt_console() +
                                         invalid_console("XYZ") + prompt_console() +
                                         problems_console(1));
    EXPECT_EQ(s.read("FORT.3"), "1  INVALID CONTROL CARD XYZ\n");

    // The second run uses the same directory and command; the redirections empty console.txt and
    // diag.txt first. FORT.3 from the first run is still there, so it is not looked at again.
    s.write("INPUT.DAT", "1\n");
    rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_NE(WEXITSTATUS(rc), 0);
    EXPECT_NE(s.read("diag.txt").find("INPUT.DAT"), std::string::npos);
}

// CHPX, and CHP followed by a blank and 100.: CHP runs, and its values come
// from the records that follow.
TEST(Startup, ChpWithTextAfterTheWord) {
    for (const char* record : {"CHPX", "CHP 100."}) {
        KalpRun r(std::string("1\n") + record + "\n300.\n0\nEND\n");
        ASSERT_EQ(r.status, 0) << record << r.diagnostics;
        EXPECT_EQ(cs.input.CHAMBER_PRESSURE_COUNT, 1) << record;
        // 300 separates the cases: had the 100. after the word been used, or no value been read,
        // this would be 100 or the start-up value of 1000.
        EXPECT_FLOAT_EQ(cs.input.CHAMBER_PRESSURE(1), 300.0f) << record;
        EXPECT_FALSE(r.has_report()) << record;
    }
}

// The word of a terminating card is looked up as a prompted word is: an
// invalid one gets the invalid-word report, and the prompt follows.
TEST(Startup, InvalidWordOnATerminatingCard) {
    // TAB takes its cards from the card file, so xyz is met there, while the END that closes the
    // run still comes from the answer file.
    KalpRun r("1\nTAB\nEND\n", "xyz\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(r.report(), "1  INVALID CONTROL CARD xyz\n");
    // No prompt stands between the card warning and the invalid-word message, because the word
    // came from the card and was not asked for.
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + card_warning_console() +
                             invalid_console("xyz") + prompt_console() + problems_console(1));
}
