// Card words that go beyond the data file: elements added behind those of
// PYRCAL.DAT (ELM, NEL) and species entries that suppress, change or add
// species of the file at the next selection (MOD, NMO).
//
// The MOD entries live in the top slots of the species table: after n entries
// they occupy slots 261-n to 260, the first card in slot 260, and
// MODIFIED_SPECIES_BASE is 260-n (260: none). Each entry i holds
//   MODIFIED_SYMBOL(i, p), MODIFIED_ATOMS(i, p)  element and atoms per molecule
//       of pair p; the pairs in use end at the first count of zero or less,
//       and every symbol in use is one of the element table's,
//   MODIFIED_CHARGE(i), MODIFIED_PHASE(i)        charge and phase code,
//   SPECIES_H1200(i)  enthalpy at 1200 K, kcal/mol; NOT_GIVEN when the card's
//       coefficient code is SUPPRESS (the matching file species is suppressed),
//   SPECIES_S1200(i)  entropy at 1200 K, cal/(mol K); NOT_GIVEN when the code
//       is NEW_ENTHALPY (only the enthalpy of the matching species is replaced),
//   SPECIES_NAME1(i), SPECIES_NAME2(i)           the 8-character name,
//   SPECIES_COEF(i)(1..10)  the two coefficient sets, read only for a code of
//       2 or more (enthalpy, entropy, name, charge and coefficients replaced,
//       or a new species added).
// The species selection applies them; MOD and NMO make the next XEQ select
// again. The fields of a card that was not taken (the terminating card, a
// dropped or refused card) are left in slot MODIFIED_SPECIES_BASE, below the
// entries, where the selection overwrites them.
#include <array>

#include "dialog/run.hpp"
#include "dialog/words.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"

namespace kalp::dialog {

namespace {

// Entries MOD may hold: the selection always keeps SELECTION_ROOM slots below
// them.
constexpr int MAX_MODIFIED_SPECIES = cap::SPECIES - cap::SELECTION_ROOM;

// The element symbols of a species card, as read.
using CardSymbols = std::array<Word, cap::SPECIES_PAIRS>;

// Reads the species card of slot i: (A3,4(A2,F6.0),I2,I6,I8,2F8.0,2A4).
void read_species_card(int i, CardSymbols& symbols) {
    auto& th = cs.thermo;
    auto& in = cs.input;
    std::array<rec::In, 1 + 2 * cap::SPECIES_PAIRS + 7> items;
    std::size_t n = 0;
    items[n++] = &cs.run.CONTROL_WORD;
    for (int p = 1; p <= cap::SPECIES_PAIRS; ++p) {
        items[n++] = &symbols[static_cast<std::size_t>(p - 1)];
        items[n++] = &th.MODIFIED_ATOMS(i, p);
    }
    items[n++] = &th.MODIFIED_CHARGE(i);
    items[n++] = &th.MODIFIED_PHASE(i);
    items[n++] = &in.MOD_COEFFICIENT_CODE;
    items[n++] = &th.SPECIES_H1200(i);
    items[n++] = &th.SPECIES_S1200(i);
    items[n++] = &th.SPECIES_NAME1(i);
    items[n++] = &th.SPECIES_NAME2(i);
    rec::read(unit::CARD, "(A3,4(A2,F6.0),I2,I6,I8,2F8.0,2A4)", items);
}

// Coefficient card: columns 1-3 read and not tested, five values in columns
// 4-43.
void read_coefficient_card(int i, int first) {
    Word ignored;
    auto& c = cs.thermo.SPECIES_COEF(i);
    rec::read(unit::CARD, "(A3,9F8.0)",
              {&ignored, &c(first), &c(first + 1), &c(first + 2), &c(first + 3), &c(first + 4)});
}

// The element symbols of the pairs in use, looked up in the element table of
// the moment. Every symbol not found is reported; false when there was one.
bool take_symbols(int i, const CardSymbols& symbols) {
    auto& th = cs.thermo;
    bool all_found = true;
    for (int p = 1; p <= cap::SPECIES_PAIRS; ++p) {
        if (th.MODIFIED_ATOMS(i, p) <= 0) break;
        const Word& symbol = symbols[static_cast<std::size_t>(p - 1)];
        const int e = element_slot(symbol);
        if (e == 0) {
            report_problem(cs.run, "(10X,'THE ELEMENT ',A2,' IS INVALID.')", {symbol});
            all_found = false;
        } else {
            th.MODIFIED_SYMBOL(i, p) = th.ELEMENT_SYMBOL(e);
        }
    }
    return all_found;
}

void no_room_report(int i) {
    const auto& th = cs.thermo;
    const char* layout = "(10X,'THE MODIFIED SPECIES ',2A4,' IS NOT TAKEN: AT MOST ',I3,"
                         "' MODIFIED SPECIES.')";
    report_problem(cs.run, layout,
                   {th.SPECIES_NAME1(i), th.SPECIES_NAME2(i), MAX_MODIFIED_SPECIES});
}

} // namespace

// MOD: species cards until a card that carries a word, which is executed.
// Earlier entries are discarded. A card naming an element that the table
// lacks is reported and dropped with its coefficient cards; a card beyond
// MAX_MODIFIED_SPECIES entries is refused the same way.
Next MOD() {
    auto& in = cs.input;
    card_file_warning();
    cs.thermo.SPECIES_REBUILD = true;
    in.MODIFIED_SPECIES_BASE = cap::SPECIES;
    for (;;) {
        const int i = in.MODIFIED_SPECIES_BASE;
        CardSymbols symbols;
        read_species_card(i, symbols);
        if (word_on_card()) return Next::EXECUTE;
        if (in.MOD_COEFFICIENT_CODE == mod_code::SUPPRESS) cs.thermo.SPECIES_H1200(i) = NOT_GIVEN;
        if (in.MOD_COEFFICIENT_CODE == mod_code::NEW_ENTHALPY)
            cs.thermo.SPECIES_S1200(i) = NOT_GIVEN;
        const bool symbols_found = take_symbols(i, symbols);
        if (in.MOD_COEFFICIENT_CODE >= mod_code::NEW_DATA) {
            read_coefficient_card(i, 1);
            read_coefficient_card(i, 6);
        }
        if (!symbols_found) continue;
        if (cap::SPECIES - i >= MAX_MODIFIED_SPECIES) {
            no_room_report(i);
            continue;
        }
        in.MODIFIED_SPECIES_BASE = i - 1;
    }
}

Next NMO() {
    cs.input.MODIFIED_SPECIES_BASE = cap::SPECIES;
    cs.thermo.SPECIES_REBUILD = true;
    return Next::PROMPT;
}

// ELM: element cards from slot FIRST_ADDED_ELEMENT up to slot 55, each a
// symbol (columns 4-5, as every element symbol is held: two characters and two
// blanks) and an atomic weight (columns 11-18), until a card that carries a
// word, which is executed. A word on the first card changes nothing. With the
// table full no card is read.
Next ELM() {
    auto& th = cs.thermo;
    card_file_warning();
    for (int i = cs.input.FIRST_ADDED_ELEMENT; i <= cap::ELEMENTS; ++i) {
        Word symbol, ignored;
        Real weight = 0;
        rec::read(unit::CARD, "(A3,A4,A3,2F8.0,6(A2,F6.0),A3)",
                  {&cs.run.CONTROL_WORD, &symbol, &ignored, &weight});
        if (word_on_card()) return Next::EXECUTE;
        symbol.c[2] = ' ';
        symbol.c[3] = ' ';
        th.ELEMENT_SYMBOL(i) = symbol;
        th.ATOMIC_WEIGHT(i) = weight;
        th.ELEMENT_COUNT = i;
    }
    return Next::PROMPT;
}

Next NEL() {
    cs.thermo.ELEMENT_COUNT = cs.input.FIRST_ADDED_ELEMENT - 1;
    return Next::PROMPT;
}

} // namespace kalp::dialog
