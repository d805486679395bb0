// Card words of FOR002.DAT that feed the parts of a case beyond one
// equilibrium solution: the optimisation relations (OPT, MOP, VOP) and the
// results entry they maximise (SOP, NSO), the velocity increment (DVE), the
// air-augmented specific impulse (AAG, NAA) and the tabulation entries of the
// stored-results tape (TAB, NTA).
//
// A results entry is a (row, column) pair of the results table: row 1 to 20,
// the quantity; column 1 to 6, the point of the case. The rows and columns are
// stored as given and used by the case driver and the tape.
#include <array>
#include <cmath>
#include <vector>

#include "dialog/run.hpp"
#include "dialog/words.hpp"
#include "report/clock.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"
#include "store/tape.hpp"

namespace kalp::dialog {

namespace {

constexpr const char* VALUE_CARD = "(A3,9F8.0)";
constexpr const char* ENTRY_CARD = "(A3,2I8)";
constexpr const char* VALUE_LINE = "(1X,A2,14F9.3)";

// The speed of sound of air, 49.02 sqrt(T) ft/s with T in degrees Rankine.
constexpr Real SOUND_SPEED_FACTOR = 49.02f;

// OPT, MOP, VOP: up to 9 card pairs, each a relation among the proportions of
// the selected ingredients (card A: one coefficient per ingredient) and the
// start, step, lower and upper limit of its right-hand side (card B, in
// columns 4-35). The list ends with a card A that carries a word, which is
// then executed. The first pair sets the basis and makes formulation 1 the
// only formulation (its proportions are left as they are); a word on the
// first card changes nothing.
Next optimisation_input(ProportionBasis basis) {
    auto& in = cs.input;
    card_file_warning();
    for (int v = 1; v <= cap::OPT_VARIABLES; ++v) {
        std::array<Real, cap::SELECTED> coef{};
        std::array<rec::In, 1 + cap::SELECTED> a_items;
        a_items[0] = &cs.run.CONTROL_WORD;
        for (std::size_t i = 0; i < coef.size(); ++i) a_items[i + 1] = &coef[i];
        rec::read(unit::CARD, VALUE_CARD, a_items);
        if (word_on_card()) return Next::EXECUTE;

        if (v == 1) {
            in.PROPORTION_BASIS = basis;
            in.FORMULATION_COUNT = 1;
            write_run_date(report_unit(), cs.report);
            rec::write(report_unit(), "(11X,'OPTIMIZATION INPUT')");
        }
        std::vector<rec::Out> line = {BLANK_WORD};
        for (int i = 1; i <= cap::SELECTED; ++i) {
            in.OPT_COEFFICIENT(v, i) = coef[static_cast<std::size_t>(i - 1)];
            if (i <= in.SELECTED_COUNT) line.emplace_back(in.OPT_COEFFICIENT(v, i));
        }
        rec::write(report_unit(), VALUE_LINE, line);

        Word ignored;
        rec::read(
            unit::CARD, VALUE_CARD,
            {&ignored, &in.OPT_START(v), &in.OPT_STEP(v), &in.OPT_LOWER(v), &in.OPT_UPPER(v)});
        rec::write(report_unit(), VALUE_LINE,
                   {BLANK_WORD, in.OPT_START(v), in.OPT_STEP(v), in.OPT_LOWER(v), in.OPT_UPPER(v)});
        in.OPT_VARIABLE_COUNT = v;
    }
    return Next::PROMPT;
}

// The two cards of DVE and AAG: two values, then a results entry. A card that
// carries a word gets the blank-word report and changes nothing.
struct ValuesAndEntry {
    Real first = 0, second = 0;
    int row = 0, column = 0;
};

bool read_values_and_entry(ValuesAndEntry& c) {
    rec::read(unit::CARD, VALUE_CARD, {&cs.run.CONTROL_WORD, &c.first, &c.second});
    if (word_on_card()) return false;
    rec::read(unit::CARD, ENTRY_CARD, {&cs.run.CONTROL_WORD, &c.row, &c.column});
    return !word_on_card();
}

} // namespace

Next OPT() {
    return optimisation_input(ProportionBasis::WEIGHT);
}

Next MOP() {
    return optimisation_input(ProportionBasis::MOLES);
}

Next VOP() {
    return optimisation_input(ProportionBasis::VOLUME);
}

// The results entry that the optimisation maximises.
Next SOP() {
    auto& in = cs.input;
    card_file_warning();
    int row = 0, column = 0;
    rec::read(unit::CARD, ENTRY_CARD, {&cs.run.CONTROL_WORD, &row, &column});
    if (word_on_card()) return blank_word_report();
    in.SOP_ROW = row;
    in.SOP_COLUMN = column;
    in.SOP_OPTION = true;
    return Next::PROMPT;
}

Next NSO() {
    cs.input.SOP_OPTION = false;
    return Next::PROMPT;
}

// Velocity increment: burnout weight (lb) and propellant volume (ft3), and the
// results entry taken as specific impulse. The case computes
// 32.174 x Isp x ln((density x 62.375 + DVE_RATIO) / DVE_RATIO) ft/s with
// DVE_RATIO = weight / volume, lb/ft3. A zero volume gives no ratio: the card
// is refused with a message and DVE stays as it was.
Next DVE() {
    auto& in = cs.input;
    card_file_warning();
    ValuesAndEntry c;
    if (!read_values_and_entry(c)) return blank_word_report();
    if (c.second == 0) {
        const char* layout = "(' DVE: A PROPELLANT VOLUME OF ZERO GIVES NO BURNOUT WEIGHT PER "
                             "VOLUME; THE CARDS ARE IGNORED.')";
        report_problem(cs.run, layout);
        return Next::PROMPT;
    }
    in.DVE_RATIO = c.first / c.second;
    in.DVE_ROW = c.row;
    in.DVE_COLUMN = c.column;
    in.DVE_OPTION = true;
    return Next::PROMPT;
}

// Air augmentation: ambient temperature T (degrees Rankine) and flight Mach
// number, and the results entry taken as specific impulse. AAG_VELOCITY is the
// flight velocity over standard gravity, 49.02 sqrt(T) x Mach / 32.174 s.
Next AAG() {
    auto& in = cs.input;
    card_file_warning();
    ValuesAndEntry c;
    if (!read_values_and_entry(c)) return blank_word_report();
    in.AAG_MACH = c.second;
    in.AAG_VELOCITY = std::sqrt(c.first) * SOUND_SPEED_FACTOR * in.AAG_MACH / phys::G0;
    in.AAG_ROW = c.row;
    in.AAG_COLUMN = c.column;
    in.AAG_OPTION = true;
    return Next::PROMPT;
}

Next NAA() {
    cs.input.AAG_OPTION = false;
    return Next::PROMPT;
}

// Tabulation entries for the stored-results tape, up to 10 cards: an 8-column
// species name (columns 4-11), the results row (14-17) and column (18-25); a
// row outside 1 to 20 names the amount of that species. The list ends with a
// card that carries a word, executed next, or after the tenth entry with the
// prompt. The first entry opens the tabulation; a word on the first card
// changes nothing.
Next TAB() {
    auto& in = cs.input;
    auto& tape = cs.tape;
    card_file_warning();
    bool ended_by_word = false;
    for (int i = 1; i <= cap::TAB_ENTRIES; ++i) {
        Word name1, name2;
        int row = 0, column = 0;
        rec::read(unit::CARD, "(A3,2A4,2X,I4,I8)",
                  {&cs.run.CONTROL_WORD, &name1, &name2, &row, &column});
        if (word_on_card()) {
            ended_by_word = true;
            if (i == 1) return Next::EXECUTE;
            break;
        }
        if (i == 1) {
            tape.TAPE_USED = true;
            tape.TAPE_HEADER_DONE = false;
            in.TAB_PENDING = 1;
        }
        in.TAB_NAME1(i) = name1;
        in.TAB_NAME2(i) = name2;
        in.TAB_ROW(i) = row;
        in.TAB_COLUMN(i) = column;
        in.TAB_COUNT = i;
    }

    // The tape: a file number beyond the next one (left by STO) is sought
    // first, and the prompt follows; a tape that holds nothing yet is rewound
    // so that the first file gets mark 101.
    if (tape.FIRST_FILE > tape.NEXT_FILE) {
        position_tape();
        return Next::PROMPT;
    }
    if (tape.NEXT_FILE <= 1) rewind_tape();
    return ended_by_word ? Next::EXECUTE : Next::PROMPT;
}

Next NTA() {
    cs.input.TAB_COUNT = 0;
    cs.tape.TAPE_HEADER_DONE = true;
    return Next::PROMPT;
}

} // namespace kalp::dialog
