// Condition lists (chamber and exhaust pressures in psia, nozzle area ratios,
// product and detonation temperatures in K), their cancelling words, the
// iteration limit, a given reactant enthalpy, the print threshold and the
// comment lines of the report, all read from INPUT.DAT.
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/run.hpp"
#include "dialog/words.hpp"
#include "report/clock.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"
#include "thermo/species_properties.hpp"

namespace kalp::dialog {

namespace {

// Comment lines on FORT.3 between two run-date lines.
constexpr int COMMENTS_PER_DATE_LINE = 40;

// The largest iteration limit taken. A point that does not converge runs to
// the limit, and a formulation solves some 50 points (throat trials, exhaust
// and frozen points): far beyond this a run would never end, and at 2**31 - 1
// the iteration count itself would overflow.
constexpr int MAX_ITERATION_LIMIT = 99999;

const Word END_OF_COMMENTS("*   ");

constexpr const char* VALUE_RECORD = "(10F*)";

// After a full list: the records that follow it holding a value (not a
// control word) are values the list cannot take. They are taken and named, up
// to a zero (or an empty record) that ends them, which is taken too.
void values_after_full_list(std::string_view word, int maximum) {
    std::vector<std::string> extra;
    for (;;) {
        rec::Read r(unit::ANSWER, rec::layout(VALUE_RECORD));
        Real value = 0;
        if (!r.take_if({&value}) || value == 0) break;
        extra.push_back(r.text_taken());
    }
    values_not_taken(word, maximum, "VALUES", extra);
}

// The values a list takes. A value below the lowest (or at it, when the
// lowest itself is not taken) is refused with a line naming it, and the list
// goes on with the next record; a value above `fitted_up_to` is taken with a
// note.
struct Rule {
    Real lowest;
    bool lowest_taken;
    const char* refusal; // layout naming the value refused and the lowest
    Real fitted_up_to = 0;
    const char* note = nullptr; // layout naming the value taken (and the limit)
};

constexpr Rule CHAMBER_PRESSURE_RULE{
    0, false,
    "(' CHP: A CHAMBER PRESSURE OF',F12.4,' PSIA IS NOT TAKEN: IT MUST BE ABOVE',F6.1,' PSIA.')"};
constexpr Rule EXHAUST_PRESSURE_RULE{
    0, false,
    "(' EXP: AN EXHAUST PRESSURE OF',F12.4,' PSIA IS NOT TAKEN: IT MUST BE ABOVE',F6.1,' PSIA.')"};
constexpr Rule AREA_RATIO_RULE{
    1, false, "(' EPS: AN AREA RATIO OF',F12.4,' IS NOT TAKEN: IT MUST BE ABOVE',F6.1,'.')"};
constexpr Rule TEMPERATURE_RULE{
    T_FITS_LOWEST, true,
    "(' TEM: A PRODUCT TEMPERATURE OF',F12.4,' K IS NOT TAKEN: THE DATA FILE''S FITS HOLD FROM',"
    "F6.1,' K.')",
    T_DATA_LIMIT,
    "(' TEM: A PRODUCT TEMPERATURE OF',F12.4,' K LIES BEYOND THE DATA FILE''S FITS (UP TO',F7.1,"
    "' K): THE PROPERTIES ARE EXTENDED TO IT.')"};
constexpr Rule DETONATION_TEMPERATURE_RULE{
    0, false,
    "(' DET: AN INITIAL TEMPERATURE OF',F12.4,' K IS NOT TAKEN: IT MUST BE ABOVE',F6.1,' K.')"};

bool taken(const Rule& rule, Real value) {
    const bool low = rule.lowest_taken ? value < rule.lowest : value <= rule.lowest;
    if (low || !std::isfinite(value)) {
        report_problem(cs.run, rule.refusal, {value, rule.lowest});
        return false;
    }
    if (rule.note != nullptr && value > rule.fitted_up_to)
        report_note(cs.run, rule.note, {value, rule.fitted_up_to});
    return true;
}

// One value per record, each after its prompt, up to `maximum`; a zero (or an
// empty record) ends the list. The count becomes the number of values given;
// a zero as the first value changes nothing, neither the list nor its count
// nor `option`, which the first value given sets. A value that `rule` refuses
// takes no place in the list.
template <int N>
Next value_list(std::string_view word, const char* prompt_layout, const Rule& rule,
                Array1<Real, N>& list, int& count, int maximum, bool* option = nullptr) {
    for (int i = 1; i <= maximum;) {
        rec::write(unit::CONSOLE, prompt_layout);
        Real value = 0;
        rec::read(unit::ANSWER, VALUE_RECORD, {&value});
        if (value == 0) return Next::PROMPT;
        if (!taken(rule, value)) continue;
        if (option != nullptr) *option = true;
        list(i) = value;
        count = i;
        ++i;
    }
    values_after_full_list(word, maximum);
    return Next::PROMPT;
}

} // namespace

Next CHP() {
    auto& in = cs.input;
    return value_list("CHP", "(' ',/,' CHAMBER PRESSURE (psia) = ',$)", CHAMBER_PRESSURE_RULE,
                      in.CHAMBER_PRESSURE, in.CHAMBER_PRESSURE_COUNT, cap::CHAMBER_PRESSURES);
}

Next EXP() {
    auto& in = cs.input;
    return value_list("EXP", "(' ',/,' EXHAUST PRESS (psia) = ',$)", EXHAUST_PRESSURE_RULE,
                      in.EXHAUST_PRESSURE, in.EXHAUST_PRESSURE_COUNT, cap::EXHAUST_GIVEN);
}

Next EPS() {
    auto& in = cs.input;
    return value_list("EPS", "(' ',/,' NOZZLE EXPANSION RATIO INPUT = ',$)", AREA_RATIO_RULE,
                      in.AREA_RATIO, in.AREA_RATIO_COUNT, cap::AREA_RATIOS);
}

// Temperature mode on with the first temperature given.
Next TEM() {
    auto& in = cs.input;
    return value_list("TEM", "(' ',/,' PRODUCT TEMPERATURE INPUT (K) = ',$)", TEMPERATURE_RULE,
                      in.TEMPERATURE, in.TEMPERATURE_COUNT, cap::TEMPERATURES,
                      &in.TEMPERATURE_OPTION);
}

Next DET() {
    auto& in = cs.input;
    return value_list("DET", "(' ',/,' INITIAL TEMPERATURE (K) = ',$)", DETONATION_TEMPERATURE_RULE,
                      in.DETONATION_TEMPERATURE, in.DETONATION_COUNT, cap::DETONATIONS);
}

Next NEX() {
    cs.input.EXHAUST_PRESSURE_COUNT = 0;
    return Next::PROMPT;
}

Next NEP() {
    cs.input.AREA_RATIO_COUNT = 0;
    return Next::PROMPT;
}

// One pass of the temperature loop, adiabatic.
Next NTE() {
    cs.input.TEMPERATURE_COUNT = 1;
    cs.input.TEMPERATURE_OPTION = false;
    return Next::PROMPT;
}

Next NDE() {
    cs.input.DETONATION_COUNT = 0;
    return Next::PROMPT;
}

// The iteration limit of one equilibrium solution, read without a prompt and
// confirmed on the report. A limit above MAX_ITERATION_LIMIT is lowered to it,
// with a line that says so; a limit below 1 would let no point converge, and
// is refused: the limit stays as it was.
Next ITR() {
    auto& in = cs.input;
    int limit = 0;
    rec::read(unit::ANSWER, "(I*)", {&limit});
    if (limit < 1) {
        report_problem(
            cs.run,
            "(' ITR: AN ITERATION LIMIT OF',I11,' IS NOT TAKEN: IT MUST BE AT LEAST 1. THE "
            "LIMIT STAYS AT',I6,'.')",
            {limit, in.ITMAX});
        return Next::PROMPT;
    }
    in.ITMAX = limit;
    const bool lowered = in.ITMAX > MAX_ITERATION_LIMIT;
    if (lowered) in.ITMAX = MAX_ITERATION_LIMIT;
    rec::write(report_unit(),
               "('1THE COUNTER TO LIMIT THE NUMBER OF',/,"
               "' ITERATIONS IS NOW SET AT ',I4,'.  ANY DATA',/,"
               "' POINT WHICH EXCEEDS THIS COUNTER SHOULD',/,"
               "' BE VIEWED CRITICALLY BEFORE ACCEPTANCE.')",
               {in.ITMAX});
    if (lowered)
        report_problem(cs.run, "(' A LIMIT ABOVE',I6,' IS NOT TAKEN: THE LIMIT IS',I6,'.')",
                       {MAX_ITERATION_LIMIT, MAX_ITERATION_LIMIT});
    return Next::PROMPT;
}

// The reactant enthalpy, kcal/100 g, used unchanged by the case.
Next ENT() {
    cs.run.ENTHALPY_OPTION = true;
    rec::write(unit::CONSOLE, "(' ',/,' REACTANT ENTHALPY (kcal/100g) = ',$)");
    rec::read(unit::ANSWER, "(10F*)", {&cs.input.REACTANT_ENTHALPY});
    return Next::PROMPT;
}

Next PRN() {
    rec::write(unit::CONSOLE, "(' ',/,' LOWER LIMIT FOR PRINTING SPECIE PRODUCT = ',$)");
    rec::read(unit::ANSWER, "(10F*)", {&cs.input.PRINT_THRESHOLD});
    return Next::PROMPT;
}

// Comment lines of 52 characters up to a line holding an asterisk and three
// blanks in columns 1-4. On FORT.3 each line follows after 12 blanks, and
// every 40 lines a new run-date line starts; on the console they are read and
// not shown.
Next SAY() {
    auto& in = cs.input;
    std::array<rec::In, cap::COMMENT_WORDS> line;
    std::array<rec::Out, cap::COMMENT_WORDS> out;
    for (int w = 1; w <= cap::COMMENT_WORDS; ++w)
        line[static_cast<std::size_t>(w - 1)] = &in.COMMENT_LINE(w);
    for (;;) {
        write_run_date(report_unit(), cs.report);
        in.COMMENT_LINE_COUNT = 0;
        rec::write(unit::CONSOLE, "(' PLEASE INPUT YOUR COMMENTS',/,"
                                  "' AN ''*'' IN COLUMN 1 TERMINATES COMMENT INPUT',//)");
        do {
            rec::read(unit::ANSWER, "(12A4,A4)", line);
            if (in.COMMENT_LINE(1) == END_OF_COMMENTS) return Next::PROMPT;
            if (report_on_file()) {
                for (int w = 1; w <= cap::COMMENT_WORDS; ++w)
                    out[static_cast<std::size_t>(w - 1)] = in.COMMENT_LINE(w);
                rec::write(unit::REPORT_FILE, "(12X,12A4,A4)", out);
                in.COMMENT_LINE_COUNT += 1;
            }
        } while (in.COMMENT_LINE_COUNT < COMMENTS_PER_DATE_LINE);
    }
}

} // namespace kalp::dialog
