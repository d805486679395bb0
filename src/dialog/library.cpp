// The reactant library (LIB), the selection of the ingredients of a case
// (SEL) and their proportions by weight, moles or volume (WTS, MOL, VOL), all
// answered record by record from INPUT.DAT after a console prompt.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/run.hpp"
#include "dialog/words.hpp"
#include "report/clock.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"

namespace kalp::dialog {

namespace {

const Word END_OF_LIBRARY("*   ");

// One reactant as entered, before it is accepted into its library slot.
struct Reactant {
    Word name1, name2;
    Real hf = 0;      // kcal/gmol
    Real density = 0; // g/cc
    bool density_missing = false;
    Array1<Real, cap::ELEMENTS> atoms;
    Real molwt = 0; // g/mol
};

// The composition line names an element that the element table lacks: the
// names and the 11 symbols as read, then the symbol (on the report wherever it
// goes; a symbol longer than its two columns is shown whole).
void invalid_element_report(const Reactant& r, const Word& symbol) {
    const auto& sym = cs.input.ENTRY_SYMBOL;
    std::vector<rec::Out> values = {r.name1, r.name2};
    for (int j = 1; j <= cap::ENTRY_ELEMENTS; ++j) values.emplace_back(sym(j));
    rec::write(report_unit(), "(1X,2A4,11(6X,A2))", values);
    const bool two_columns = symbol.c[2] == ' ' && symbol.c[3] == ' ';
    rec::write(report_unit(),
               two_columns ? "(10X,'THE ELEMENT ',A2,' IS INVALID.')"
                           : "(10X,'THE ELEMENT ',A4,' IS INVALID.')",
               {symbol});
}

// Text without the blanks that start and end it.
std::string trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// A reactant refused: why, and the library slot that the next entry fills,
// on the console and the report.
void refused_reactant(const Reactant& r, int k, const std::string& why) {
    const std::string name = trimmed(r.name1.str() + r.name2.str());
    report_problem(cs.run,
                   "(' THE REACTANT ',A,' IS NOT TAKEN: ',A,'.',/,"
                   "' THE NEXT REACTANT ENTERED FILLS LIBRARY SLOT',I3,'.')",
                   {name, why, k});
}

// The accepted reactant on FORT.3: names and symbols, heat of formation and
// amounts, density.
void echo_reactant(const Reactant& r, int n) {
    const auto& in = cs.input;
    std::vector<rec::Out> names = {r.name1, r.name2};
    std::vector<rec::Out> amounts = {r.hf};
    for (int j = 1; j <= n; ++j) {
        names.emplace_back(in.ENTRY_SYMBOL(j));
        amounts.emplace_back(in.ENTRY_AMOUNT(j));
    }
    rec::write(unit::REPORT_FILE, "(1X,2A4,11(6X,A2))", names);
    rec::write(unit::REPORT_FILE, "(3X,F10.4,11F8.4)", amounts);
    rec::write(unit::REPORT_FILE, "(3X,F10.4,11F8.4)", {r.density});
}

enum class Entry { ACCEPTED, REJECTED, END_OF_INPUT };

// One reactant of the library: its name (an asterisk ends the library), heat
// of formation and density, and composition, then its molecular weight and
// heat of formation per gram. An accepted reactant is stored in slot k; a
// rejected one changes no library slot and is entered again.
Entry enter_reactant(int k) {
    auto& in = cs.input;
    const auto& th = cs.thermo;
    Reactant r;

    rec::write(unit::CONSOLE, "(' THE REACTANT NAME IS    ',$)");
    rec::read(unit::ANSWER, "(2A4)", {&r.name1, &r.name2});
    if (r.name1 == END_OF_LIBRARY) return Entry::END_OF_INPUT;

    rec::write(unit::CONSOLE, "(' IT''S HEAT OF FORMATION AND DENSITY (at input conditions in "
                              "kcal/gmol & g/cc): ',/,"
                              "' (NOTE: HF only needed for adiabatic rxn, D only for ISP) ...',$)");
    rec::read(unit::ANSWER, "(2F*)", {&r.hf, &r.density});

    rec::write(unit::CONSOLE, "(' ENTER NOW IT''S ELEMENTAL COMPOSITION',/,"
                              "' (Element in A2 LEFT justified field, then a comma, then comp. "
                              "with a \".\")')");
    std::array<rec::In, 2 * cap::ENTRY_ELEMENTS> items;
    for (int j = 1; j <= cap::ENTRY_ELEMENTS; ++j) {
        items[static_cast<std::size_t>(2 * j - 2)] = &in.ENTRY_SYMBOL(j);
        items[static_cast<std::size_t>(2 * j - 1)] = &in.ENTRY_AMOUNT(j);
    }
    rec::Read composition(unit::ANSWER, rec::layout("(11(A2,1X,F*))"));
    composition.take(items);

    // Molecular weight: the sum over the composition of atoms x atomic weight.
    // An element named twice has the sum of its amounts. A composition
    // longer than its 11 pairs is refused, not cut.
    in.REACTANT_ELEMENT_COUNT = 0;
    if (!(r.density > 0)) {
        r.density = 1.0f;
        r.density_missing = true;
    }
    if (composition.more_beyond()) {
        refused_reactant(r, k,
                         "ITS COMPOSITION HOLDS MORE THAN 11 PAIRS (NOT READ: " +
                             trimmed(composition.beyond()) + ")");
        return Entry::REJECTED;
    }
    for (int j = 1; j <= cap::ENTRY_ELEMENTS; ++j) {
        const Real amount = in.ENTRY_AMOUNT(j);
        if (amount == 0) break;
        const Word symbol = in.ENTRY_SYMBOL(j);
        const int e = element_slot(symbol);
        if (e == 0) {
            invalid_element_report(r, symbol);
            refused_reactant(
                r, k, "THE ELEMENT " + trimmed(symbol.str()) + " IS NOT IN THE ELEMENT TABLE");
            return Entry::REJECTED;
        }
        in.REACTANT_ELEMENT_COUNT += 1;
        r.atoms(e) += amount;
        r.molwt += th.ATOMIC_WEIGHT(e) * amount;
    }
    if (report_on_file()) echo_reactant(r, in.REACTANT_ELEMENT_COUNT);
    if (in.ENTRY_AMOUNT(1) == 0) {
        rec::write(report_unit(), "(1X,'NO ELEMENT IN PROPELLANT')");
        refused_reactant(r, k, "ITS COMPOSITION NAMES NO ELEMENT");
        return Entry::REJECTED;
    }

    in.REACTANT_NAME1(k) = r.name1;
    in.REACTANT_NAME2(k) = r.name2;
    in.REACTANT_HF(k) = r.hf;
    in.REACTANT_DENSITY(k) = r.density;
    in.REACTANT_DENSITY_MISSING(k) = r.density_missing;
    for (int e = 1; e <= cap::ELEMENTS; ++e) in.REACTANT_ATOMS(k, e) = r.atoms(e);
    in.REACTANT_MOLWT(k) = r.molwt;
    // kcal/g; a composition whose weights cancel to zero has none.
    in.REACTANT_HF_PER_GRAM(k) = r.molwt != 0 ? r.hf / r.molwt : 0.0f;
    in.LIBRARY_COUNT = k;
    return Entry::ACCEPTED;
}

// The selection becomes the library in order. The selection holds one
// ingredient fewer than the library: a tenth reactant stays in the library,
// unselected, and the user is told to choose it with SEL.
void select_library() {
    auto& in = cs.input;
    const int n = in.LIBRARY_COUNT < cap::SELECTED ? in.LIBRARY_COUNT : cap::SELECTED;
    for (int j = 1; j <= n; ++j) {
        in.SELECTED(j) = j;
        in.SELECTED_COUNT = j;
    }
    if (in.LIBRARY_COUNT > cap::SELECTED) {
        const char* layout = "(' ONLY 9 LIBRARY INGREDIENTS CAN BE SELECTED: REACTANTS 1 TO 9 "
                             "ARE SELECTED.',/,' USE SEL TO CHOOSE REACTANT 10.')";
        rec::write(unit::CONSOLE, layout);
        if (report_on_file()) rec::write(unit::REPORT_FILE, layout);
    }
}

// WTS, MOL, VOL: up to 40 proportion lines, each one value per selected
// ingredient in the order of SELECTED, ended by a line whose first value is
// zero. The first accepted line sets the basis and cancels the optimisation
// input; a first line of zero changes nothing.
//
// A line holds at most one value per selection slot (9): a line with values
// beyond them is left out, naming them, and nothing is computed from it.
// Lines beyond the 40th (up to one whose first value is zero, which is taken
// too) are named as not taken.
Next proportions(std::string_view word, ProportionBasis basis, const char* prompt_layout) {
    auto& in = cs.input;
    const rec::Layout& line = rec::layout("(10F*)");
    std::array<Real, cap::SELECTED> row{};
    std::array<rec::In, cap::SELECTED> items;
    for (std::size_t j = 0; j < row.size(); ++j) items[j] = &row[j];
    for (int s = 1; s <= cap::FORMULATIONS; ++s) {
        rec::write(unit::CONSOLE, prompt_layout);
        row.fill(0);
        rec::Read r(unit::ANSWER, line);
        r.take(items);
        if (row[0] == 0) return Next::PROMPT;
        const std::vector<std::string> beyond = r.values_beyond();
        if (!beyond.empty()) {
            values_not_taken(word, cap::SELECTED, "PROPORTIONS A LINE", beyond,
                             "; THE LINE IS LEFT OUT");
            --s;
            continue;
        }
        if (s == 1) {
            in.PROPORTION_BASIS = basis;
            in.OPT_VARIABLE_COUNT = 0;
        }
        for (int j = 1; j <= cap::SELECTED; ++j)
            in.PROPORTION(j, s) = row[static_cast<std::size_t>(j - 1)];
        // The place of the line's last value other than zero.
        in.PROPORTION_VALUES(s) = 0;
        for (int j = 1; j <= cap::SELECTED; ++j)
            if (in.PROPORTION(j, s) != 0) in.PROPORTION_VALUES(s) = j;
        in.FORMULATION_COUNT = s;
    }
    std::vector<std::string> extra;
    for (;;) {
        rec::Read r(unit::ANSWER, line);
        row.fill(0);
        if (!r.take_if(items) || row[0] == 0) break;
        extra.push_back(r.text_taken());
    }
    values_not_taken(word, cap::FORMULATIONS, "PROPORTION LINES", extra);
    return Next::PROMPT;
}

// After the tenth reactant: names that follow (other than the closing
// asterisk, which is taken, and a control word, which is left to the prompt)
// start reactants that the library cannot take. Each is taken with its two
// answers and named.
void reactants_after_full_library() {
    std::vector<std::string> extra;
    for (;;) {
        rec::Read r(unit::ANSWER, rec::layout("(2A4)"));
        Word name1, name2;
        if (!r.take_if({&name1, &name2}) || name1 == END_OF_LIBRARY) break;
        Word word = name1;
        word.c[3] = ' '; // a control word is columns 1-3
        if (is_control_word(word)) {
            r.give_back();
            break;
        }
        extra.push_back(r.text_taken());
        rec::read(unit::ANSWER, "(2F*)", {});
        rec::read(unit::ANSWER, "(11(A2,1X,F*))", {});
    }
    values_not_taken("LIB", cap::REACTANTS, "REACTANTS", extra);
}

} // namespace

Next LIB() {
    cs.tape.TAPE_HEADER_DONE = false;
    if (report_on_file()) {
        capture_run_date(cs.report);
        write_run_date(unit::REPORT_FILE, cs.report);
    }
    rec::write(unit::CONSOLE, "(/////,' FINE. YOU HAVE SELECTED THE ''LIB'' OPTION.',/,"
                              "' YOU MUST NOW ENTER THE DATA DESCRIBING THE ',/,"
                              "' REACTANTS TO BE USED.',/,"
                              "' IF THIS IS NOT THE OPTION YOU ',/,"
                              "' DESIRED, PLEASE TYPE 1 OTHERWISE SIMPLY CARRIAGE RETURN ',$)");
    rec::read(unit::ANSWER, "(I*)", {&cs.run.DIALOG_ANSWER});
    if (cs.run.DIALOG_ANSWER != 0) return Next::PROMPT;

    rec::write(unit::CONSOLE, "(' GOOD. NOW ENTER EACH REACTANT AS WILL BE INDICATED',/,"
                              "' AN ''*'' FOR A REACTANT NAME INDICATES THE END OF THE',/,"
                              "' INPUT FOR THIS OPTION',//)");
    int accepted = 0;
    bool ended = false;
    for (int k = 1; k <= cap::REACTANTS;) {
        const Entry e = enter_reactant(k);
        if (e == Entry::END_OF_INPUT) {
            ended = true;
            break;
        }
        if (e == Entry::ACCEPTED) {
            accepted = k;
            ++k;
        }
    }
    if (!ended) reactants_after_full_library();
    // An asterisk as the first name enters nothing: the library and the
    // selection stay as they were.
    if (accepted > 0) select_library();
    return Next::PROMPT;
}

Next SEL() {
    auto& in = cs.input;
    rec::write(unit::CONSOLE, "(//,' NOW, SPECIFY WHICH LIBRARY INGREDIENTS THIS RUN NEEDS',/,"
                              "' LIST THE INDEXES SEPARATED BY COMMAS ',$)");
    std::array<int, cap::SELECTED> index{};
    std::array<rec::In, cap::SELECTED> items;
    for (std::size_t j = 0; j < index.size(); ++j) items[j] = &index[j];
    rec::Read r(unit::ANSWER, rec::layout("(9I*)"));
    r.take(items);
    values_not_taken("SEL", cap::SELECTED, "INDEXES", r.values_beyond());
    // A zero first index selects nothing: the selection stays as it was. The
    // indexes are checked against the library when the case runs.
    if (index[0] == 0) return Next::PROMPT;
    // An index given twice would burn one ingredient twice over: the
    // selection is refused and stays as it was.
    for (std::size_t j = 1; j < index.size() && index[j] != 0; ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            if (index[i] != index[j]) continue;
            report_problem(cs.run,
                           "(' SEL: LIBRARY INDEX',I3,' IS GIVEN TWICE (INGREDIENTS',I2,' AND',I2,"
                           "'): THE SELECTION IS NOT TAKEN AND STAYS AS IT WAS.')",
                           {index[j], static_cast<int>(i) + 1, static_cast<int>(j) + 1});
            return Next::PROMPT;
        }
    }
    for (int j = 1; j <= cap::SELECTED; ++j)
        in.SELECTED(j) = index[static_cast<std::size_t>(j - 1)];
    for (int j = 1; j <= cap::SELECTED; ++j) {
        if (in.SELECTED(j) == 0) break;
        in.SELECTED_COUNT = j;
    }
    return Next::PROMPT;
}

Next WTS() {
    return proportions("WTS", ProportionBasis::WEIGHT,
                       "(' MASS PROPORTIONS OF SELECTED LIBRARY INGREDIENTS',/,'        ',$)");
}

Next MOL() {
    return proportions("MOL", ProportionBasis::MOLES,
                       "(' MOLE PROPORTION OF SELECTED LIBRARY INGREDIENTS',/,'        ',$)");
}

Next VOL() {
    return proportions("VOL", ProportionBasis::VOLUME,
                       "(' VOLUME PROPORTIONS OF SELECTED LIBRARY INGREDIENTS',/,'        ',$)");
}

} // namespace kalp::dialog
