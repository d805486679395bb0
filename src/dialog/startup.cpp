// Start-up and the control-word loop: the files, the start-up values of the
// case state, the element table from PYRCAL.DAT, the welcome dialog that sends
// the report to FORT.3 or the console, and the loop that prompts for a
// three-letter word, reads it from INPUT.DAT and runs its handler until END.
#include <array>
#include <string>
#include <vector>

#include "dialog/run.hpp"
#include "dialog/words.hpp"
#include "io/io.hpp"
#include "perf/xeq.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"
#include "store/tape.hpp"
#include "thermo/datafile.hpp"

namespace kalp {

namespace dialog {

namespace {

// The control-word table: slots 1 to 53 hold the words, slot 39 four blanks
// (a record whose columns 1-3 are blank is found there), slots 54 to 58 no
// word. The help listing (HEL) is a text of its own and not built from this.
constexpr std::array<const char*, cap::CONTROL_WORDS> TABLE_WORDS = {
    "LIB", "SEL", "CHP", "EXP", "WTS", "MOL", "VOL", "MOD", "NMO",  "XEQ", //  1-10
    "EPS", "NEP", "TEM", "NTE", "TAB", "ELM", "NEL", "OPT", "DET",  "NDE", // 11-20
    "THR", "NTH", "ION", "NIO", "PAN", "NPA", "OUT", "NOV", "MIN",  "NMI", // 21-30
    "ITR", "MOP", "VOP", "SOP", "STO", "RED", "NTA", "END", "    ", "NSO", // 31-40
    "DVE", "AAG", "NAA", "PCC", "NPC", "SAY", "NEX", "FRZ", "NFR",  "ENT", // 41-50
    "NEN", "PRN", "HEL",                                                   // 51-53
};

// Slot 39: a record whose columns 1-3 are blank.
Next blank_slot() {
    return blank_word_report();
}

// Handler of each word slot, in table order.
constexpr std::array<Handler, cap::CONTROL_WORDS> HANDLERS = {
    LIB, SEL, CHP, EXP, WTS,      MOL,      VOL, MOD, NMO,        XEQ_WORD, //  1-10
    EPS, NEP, TEM, NTE, TAB,      ELM,      NEL, OPT, DET,        NDE,      // 11-20
    THR, NTH, ION, NIO, PAN,      NPA,      OUT, NOV, MIN,        NMI,      // 21-30
    ITR, MOP, VOP, SOP, STO_WORD, RED_WORD, NTA, END, blank_slot, NSO,      // 31-40
    DVE, AAG, NAA, PCC, NPC,      SAY,      NEX, FRZ, NFR,        ENT,      // 41-50
    NEN, PRN, HEL,                                                          // 51-53
};

// An all-zero word: never equal to a word read from a record, whose fourth
// character is always a blank.
Word zero_word() {
    Word w;
    w.c = {'\0', '\0', '\0', '\0'};
    return w;
}

void fill_control_word_table() {
    auto& table = cs.run.CONTROL_WORD_TABLE;
    for (int s = 1; s <= cap::CONTROL_SLOTS; ++s)
        table(s) = s <= cap::CONTROL_WORDS ? Word(TABLE_WORDS[static_cast<std::size_t>(s - 1)])
                                           : zero_word();
}

// The letters of a word in upper case.
Word upper_case(const Word& w) {
    Word u = w;
    for (char& ch : u.c)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return u;
}

// Slot of a word in the control-word table (whole words, slot order, without
// regard to case: xeq is XEQ; a word that does not start in column 1 matches
// nothing), or 0.
int control_word_slot(const Word& w) {
    const Word u = upper_case(w);
    for (int s = 1; s <= cap::CONTROL_SLOTS; ++s)
        if (cs.run.CONTROL_WORD_TABLE(s) == u) return s;
    return 0;
}

// " THE ANSWER 1000 HAS NO DECIMAL POINT: ..." for a value that took its
// implied decimals.
void implied_decimal_note(std::string_view field, Real value) {
    report_problem(cs.run,
                   "(' THE ANSWER ',A,' HAS NO DECIMAL POINT: IT IS READ WITH 7 IMPLIED "
                   "DECIMALS AS',1PE11.4)",
                   {field, value});
}

} // namespace

// Start-up: every item that start-up sets, in order; the rest of the case
// state stays zero.
void start_up() {
    auto& run = cs.run;
    auto& in = cs.input;
    auto& th = cs.thermo;
    auto& tape = cs.tape;

    fill_control_word_table();

    // No species selection yet: its element list is empty.
    th.PREVIOUS_CASE_ELEMENT.fill(Word());

    // The derived-quantity and tape options off; the units of the files.
    in.AAG_OPTION = false;
    in.DVE_OPTION = false;
    in.SOP_OPTION = false;
    tape.TAPE_USED = false;
    run.REPORT_UNIT = unit::REPORT_FILE;

    // Answers typed without a decimal point are named as they are read.
    rec::set_implied_decimal_note(implied_decimal_note);

    // PYRCAL.DAT, then INPUT.DAT; the data file from its first record.
    io().open_startup_files();
    io().rewind(unit::DATA);

    // Stored-results bookkeeping (the next file is file 1) and the card counts.
    in.TAB_PENDING = 0;
    tape.FIRST_FILE = 0;
    tape.NEXT_FILE = 1;
    tape.FILE_MARK = 0;
    tape.LAST_FILE = 0;
    in.TAB_COUNT = 0;
    in.OPT_VARIABLE_COUNT = 0;
    in.DETONATION_COUNT = 0;

    // The element table from the element section of the data file.
    read_element_section(cs.thermo);

    // The first slot that ELM fills, then the defaults of the switches, the
    // solver's tolerances and the condition lists.
    in.FIRST_ADDED_ELEMENT = th.ELEMENT_COUNT + 1;
    run.DEBUG_PRINT = false;
    run.ION_OPTION = false;
    th.PREVIOUS_ION_OPTION = false;
    run.NO_THROAT = false;
    run.ENTHALPY_OPTION = false;
    run.MINOR_OPTION = MinorOption::INCLUDED;
    run.NUMBER_DENSITY_OPTION = false;
    in.PRINT_THRESHOLD = 0.00005f;
    run.PRESSURE_TOLERANCE = 0.01f;
    run.TEMPERATURE_TOLERANCE = 0.01f;
    run.RATIO_TOLERANCE = 0.0001f;
    run.CHANGE_TOLERANCE = 0.001f;
    cs.eq.NKIN = 0;
    in.CHAMBER_PRESSURE_COUNT = 1;
    in.CHAMBER_PRESSURE(1) = 1000.0f; // psia
    in.TEMPERATURE(1) = 0.0f;
    in.EXHAUST_PRESSURE_COUNT = 0;
    in.SELECTED_COUNT = 9;
    in.AREA_RATIO_COUNT = 0;
    in.TEMPERATURE_COUNT = 1;
    in.TEMPERATURE_OPTION = false;
    in.MODIFIED_SPECIES_BASE = cap::SPECIES; // no species modified
    th.PREVIOUS_CASE_ELEMENT_COUNT = 0;
    run.FROZEN_OPTION = false;
    cs.report.POINT = 0;
    th.SPECIES_REBUILD = true; // the first XEQ selects the species
    in.ITMAX = 50;
}

namespace {

// The welcome dialog: the report goes to the console on the answer 0, to
// FORT.3 on any other (1, the answer asked for, says so on the console).
void welcome() {
    rec::write(unit::CONSOLE, "(' WELCOME TO THE TAVORIN THERMO EQUILIBRIUM PROGRAM',/,"
                              "' WE WILL TRY TO MAKE THE INPUT SIMPLE',/,"
                              "' INSTRUCTIONS WILL INDICATE WHAT SHOULD BE INCLUDED',/,"
                              "' FIRST, PLEASE SPECIFY WHETHER THE OUTPUT IS TO',/,"
                              "' GO TO THE PRINTER OR TO THE SCREEN',/,"
                              "' ENTER 1 FOR PRINTER OR 0 FOR SCREEN:   ',$)");
    rec::read(unit::ANSWER, "(I*)", {&cs.run.DIALOG_ANSWER});
    if (cs.run.DIALOG_ANSWER == 0) {
        cs.run.REPORT_UNIT = unit::CONSOLE;
    } else if (cs.run.DIALOG_ANSWER == 1) {
        rec::write_list(unit::CONSOLE, {""});
        rec::write_list(unit::CONSOLE, {"OUTPUT IS IN FILE FORT.3"});
        rec::write_list(unit::CONSOLE, {""});
    }
    rec::write(unit::CONSOLE,
               "(///,' THANKS..WE CAN NOW PROCEED WITH THE INPUT DATA',/,"
               "' EACH OPTION IS A THREE LETTER SEQUENCE FOLLOWED BY A CARRIAGE RETURN')");
}

void prompt_and_read() {
    rec::write(unit::CONSOLE, "(' ',///,' ENTER A CONTROL WORD PLEASE  ',$)");
    rec::read(unit::ANSWER, "(A3,2I8)", {&cs.run.CONTROL_WORD});
}

Next invalid_word_report() {
    const Word w = cs.run.CONTROL_WORD;
    if (report_on_file()) rec::write(unit::REPORT_FILE, "('1  INVALID CONTROL CARD ',A3)", {w});
    rec::write(unit::CONSOLE,
               "(' THE CONTROL WORD [',A3,'] IS INVALID',/,"
               "' IF YOU WISH TO ENTER A CORRECT WORD, PLEASE DO',/,"
               "' TO QUIT, TYPE ''END''  ',/,"
               "' TYPE HEL FOR CONTROL WORDS')",
               {w});
    count_problem(cs.run);
    return Next::PROMPT;
}

// Finds CONTROL_WORD in the table and runs its handler.
Next execute_word() {
    auto& run = cs.run;
    run.CONTROL_WORD_INDEX = control_word_slot(run.CONTROL_WORD);
    const int slot = run.CONTROL_WORD_INDEX;
    if (slot == 0 || slot > cap::CONTROL_WORDS) return invalid_word_report();
    return HANDLERS[static_cast<std::size_t>(slot - 1)]();
}

} // namespace

int report_unit() {
    return cs.run.REPORT_UNIT;
}

bool report_on_file() {
    return cs.run.REPORT_UNIT == unit::REPORT_FILE;
}

bool word_on_card() {
    return !(cs.run.CONTROL_WORD == BLANK_WORD);
}

Next blank_word_report() {
    if (report_on_file())
        rec::write(unit::REPORT_FILE,
                   "(' THERE ARE MORE CARDS THAN ALLOWED FOLLOWING A CONTROLCARD.')");
    rec::write(unit::CONSOLE, "(' MORE ITEMS SPECIFIED THAN THIS OPTION PERMITS',/,"
                              "' INPUT ANOTHER CONTROL WORD')");
    count_problem(cs.run);
    return Next::PROMPT;
}

namespace {
// A symbol as it is compared without regard to case or blanks: its letters in
// upper case, left-justified.
Word folded_symbol(const Word& w) {
    Word f;
    std::size_t n = 0;
    for (char ch : w.c) {
        if (ch == ' ' || ch == '\0') continue;
        f.c[n++] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    return f;
}
} // namespace

int element_slot(const Word& w) {
    const auto& th = cs.thermo;
    for (int e = 1; e <= th.ELEMENT_COUNT; ++e)
        if (th.ELEMENT_SYMBOL(e) == w) return e;
    const Word f = folded_symbol(w);
    if (f.blank()) return 0;
    for (int e = 1; e <= th.ELEMENT_COUNT; ++e)
        if (folded_symbol(th.ELEMENT_SYMBOL(e)) == f) return e;
    return 0;
}

bool is_control_word(const Word& w) {
    const int slot = control_word_slot(w);
    return slot != 0 && slot <= cap::CONTROL_WORDS;
}

void values_not_taken(std::string_view what, int maximum, std::string_view kind,
                      const std::vector<std::string>& values, std::string_view then) {
    if (values.empty()) return;
    std::string list;
    for (const std::string& v : values) {
        if (!list.empty()) list += ", ";
        list += v;
    }
    list += then;
    report_problem(cs.run, "(1X,A,' TAKES AT MOST',I3,1X,A,'; NOT TAKEN: ',A)",
                   {what, maximum, kind, list});
}

// END: a pending tabulation closes the tape and lists its files first; a
// used tape is rewound; then the run stops. END writes nothing itself.
Next END() {
    if (cs.input.TAB_PENDING > 0) close_tape_at_end();
    if (cs.tape.TAPE_USED) unload_tape();
    return Next::STOP;
}

Next XEQ_WORD() {
    XEQ();
    return Next::PROMPT;
}

Next STO_WORD() {
    STO();
    return Next::PROMPT;
}

Next RED_WORD() {
    RED();
    return Next::PROMPT;
}

} // namespace dialog

void start_and_loop() {
    using dialog::Next;
    dialog::start_up();
    dialog::welcome();
    Next next = Next::PROMPT;
    while (next != Next::STOP) {
        if (next == Next::PROMPT) dialog::prompt_and_read();
        next = dialog::execute_word();
    }
}

} // namespace kalp
