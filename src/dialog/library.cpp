// The reactant library (LIB), the selection of the ingredients of a case
// (SEL) and their proportions by weight, moles or volume (WTS, MOL, VOL), all
// answered record by record from INPUT.DAT after a console prompt.
#include <array>
#include <vector>

#include "dialog/run.hpp"
#include "dialog/words.hpp"
#include "report/clock.hpp"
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
    Array1<Real, cap::ELEMENTS> atoms;
    Real molwt = 0; // g/mol
};

// The composition line names an element that the element table lacks: the
// names and the 11 symbols as read, then the symbol (on the report wherever it
// goes).
void invalid_element_report(const Reactant& r, const Word& symbol) {
    const auto& sym = cs.input.ENTRY_SYMBOL;
    std::vector<rec::Out> values = {r.name1, r.name2};
    for (int j = 1; j <= cap::ENTRY_ELEMENTS; ++j) values.emplace_back(sym(j));
    rec::write(report_unit(), "(1X,2A4,11(6X,A2))", values);
    rec::write(report_unit(), "(10X,'THE ELEMENT ',A2,' IS INVALID.')", {symbol});
    count_problem();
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

// Steps 5.1 to 5.9 for one reactant. An accepted reactant is stored in slot
// k; a rejected one changes no library slot and is entered again.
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
    rec::read(unit::ANSWER, "(11(A2,1X,F*))", items);

    // Molecular weight: the sum over the composition of atoms x atomic weight.
    // A second amount of the same element replaces the first in the atoms and
    // adds to the weight.
    in.REACTANT_ELEMENT_COUNT = 0;
    if (r.density <= 0) r.density = 1.0f;
    for (int j = 1; j <= cap::ENTRY_ELEMENTS; ++j) {
        const Real amount = in.ENTRY_AMOUNT(j);
        if (amount == 0) break;
        const int e = element_slot(in.ENTRY_SYMBOL(j));
        if (e == 0) {
            invalid_element_report(r, in.ENTRY_SYMBOL(j));
            return Entry::REJECTED;
        }
        in.REACTANT_ELEMENT_COUNT += 1;
        r.atoms(e) = amount;
        r.molwt += th.ATOMIC_WEIGHT(e) * amount;
    }
    if (report_on_file()) echo_reactant(r, in.REACTANT_ELEMENT_COUNT);
    if (in.ENTRY_AMOUNT(1) == 0) {
        report_problem("(1X,'NO ELEMENT IN PROPELLANT')");
        return Entry::REJECTED;
    }

    in.REACTANT_NAME1(k) = r.name1;
    in.REACTANT_NAME2(k) = r.name2;
    in.REACTANT_HF(k) = r.hf;
    in.REACTANT_DENSITY(k) = r.density;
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
Next proportions(ProportionBasis basis, const char* prompt_layout) {
    auto& in = cs.input;
    for (int s = 1; s <= cap::FORMULATIONS; ++s) {
        rec::write(unit::CONSOLE, prompt_layout);
        std::array<Real, cap::SELECTED> row{};
        std::array<rec::In, cap::SELECTED> items;
        for (std::size_t j = 0; j < row.size(); ++j) items[j] = &row[j];
        rec::read(unit::ANSWER, "(10F*)", items);
        if (row[0] == 0) return Next::PROMPT;
        if (s == 1) {
            in.PROPORTION_BASIS = basis;
            in.OPT_VARIABLE_COUNT = 0;
        }
        for (int j = 1; j <= cap::SELECTED; ++j)
            in.PROPORTION(j, s) = row[static_cast<std::size_t>(j - 1)];
        in.FORMULATION_COUNT = s;
    }
    return Next::PROMPT;
}

} // namespace

Next LIB() {
    cs.tape.TAPE_HEADER_DONE = false;
    if (report_on_file()) {
        capture_run_date();
        write_run_date(unit::REPORT_FILE);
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
    for (int k = 1; k <= cap::REACTANTS;) {
        const Entry e = enter_reactant(k);
        if (e == Entry::END_OF_INPUT) break;
        if (e == Entry::ACCEPTED) {
            accepted = k;
            ++k;
        }
    }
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
    rec::read(unit::ANSWER, "(9I*)", items);
    // A zero first index selects nothing: the selection stays as it was. The
    // indexes are checked against the library when the case runs.
    if (index[0] == 0) return Next::PROMPT;
    for (int j = 1; j <= cap::SELECTED; ++j)
        in.SELECTED(j) = index[static_cast<std::size_t>(j - 1)];
    for (int j = 1; j <= cap::SELECTED; ++j) {
        if (in.SELECTED(j) == 0) break;
        in.SELECTED_COUNT = j;
    }
    return Next::PROMPT;
}

Next WTS() {
    return proportions(ProportionBasis::WEIGHT,
                       "(' MASS PROPORTIONS OF SELECTED LIBRARY INGREDIENTS',/,'        ',$)");
}

Next MOL() {
    return proportions(ProportionBasis::MOLES,
                       "(' MOLE PROPORTION OF SELECTED LIBRARY INGREDIENTS',/,'        ',$)");
}

Next VOL() {
    return proportions(ProportionBasis::VOLUME,
                       "(' VOLUME PROPORTIONS OF SELECTED LIBRARY INGREDIENTS',/,'        ',$)");
}

} // namespace kalp::dialog
