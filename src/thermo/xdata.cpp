// Candidate species selection: XDATA loads the species table for the case elements.
//
// One pass reads the species section of PYRCAL.DAT from its first entry to its
// last and keeps every species made of the case elements that the ion and
// minor-species switches allow. The MOD entries (slots MODIFIED_SPECIES_BASE+1
// to 260) are merged in on the way: an entry that matches a file species by
// composition, charge and phase class suppresses it, replaces its enthalpy or
// replaces all its data; an entry that matches nothing is appended at the end
// of the gaseous group (phase code up to 50) or of the section. The kept species
// fill slots 1 to SPECIES_COUNT, gases first, with their first estimates in
// moles per 100 g and their composition over the case elements (and the charge
// row when ions are considered).
//
// The table can hold MODIFIED_SPECIES_BASE species. The first overflow
// suppresses minor species (phase code 30) and starts the pass again; a second
// one ends the problem (SPECIES_PRINT ENDED or ENDED_SUPPRESSED tells the case driver).
#include "thermo/xdata.hpp"

#include <algorithm>
#include <string>

#include "io/io.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "thermo/datafile.hpp"

namespace kalp {

namespace {

// Lines per page of the species lists.
constexpr int LIST_PAGE_LINES = 40;

// The symbol word of the electron: blank, E, two blanks.
const Word ELECTRON(" E  ");

constexpr const char* SPECIES_LINE = "(2X,2A4,2F9.3)";
constexpr const char* SUPPRESSED_HEADING = "(4X,'SPECIES SUPPRESSED')";

// First estimate of a species' amount, moles per 100 g, by the tens of its
// phase code.
Real initial_estimate(int phase_code) {
    switch (phase_code / 10) {
    case 0:
        return 1.0f;
    case 1:
        return 0.1f;
    case 2:
    case 8:
        return 0.01f;
    case 3:
        return 0.000001f;
    case 4:
    case 5:
    case 6:
    case 7:
        return 0.0f;
    default:
        return 1.0f;
    }
}

// Phase codes of one class: both below 50 (gases and the like), or equal once
// every code of 80 or more has been lowered by 5 (80..84 go with 75..79).
bool same_phase_class(int a, int b) {
    if (a < phase_code::LAST_GAS && b < phase_code::LAST_GAS) return true;
    auto lowered = [](int c) { return c >= 80 ? c - 5 : c; };
    return lowered(a) == lowered(b);
}

enum class Accepted { kept, suppressed, overflow };
enum class PassEnd { done, restart, ended };

class Selection {
  public:
    Selection(ThermoState& th, RunState& rs, const InputState& in, EquilState& eq)
        : t_(th), r_(rs), in_(in), eq_(eq) {}
    void run();

  private:
    ThermoState& t_;
    RunState& r_;
    const InputState& in_;
    EquilState& eq_; // the first estimates Y
    // Modified entries already used (or out of the case) in this pass. The
    // marks live only as long as the selection.
    Array1<bool, cap::SPECIES> used_;

    bool lists_printed() const { return r_.SPECIES_PRINT != SpeciesPrint::SUPPRESSED; }
    void put(std::string_view layout, std::initializer_list<rec::Out> values = {}) {
        rec::write(r_.REPORT_UNIT, layout, values);
    }
    void clear_marks() { used_.fill(false); }
    bool in_case(const Word& symbol) const;
    bool wanted(const SpeciesRecord& entry) const;
    void reposition();

    void check_capacities() const;
    void count_modified_elements();
    PassEnd pass();
    Accepted accept(SpeciesRecord& entry, int appended);
    int matching_modified(const SpeciesRecord& entry) const;
    bool append(bool gases_only);
    SpeciesRecord modified_entry(int m) const;
    void suppress(const Word& name1, const Word& name2);
    PassEnd overflow();
    void finish();
};

// A data-file entry is wanted when its charge is allowed and all its elements
// are case elements (the electron always is).
bool Selection::wanted(const SpeciesRecord& entry) const {
    if (entry.CHARGE != 0 && !r_.ION_OPTION) return false;
    if (entry.SYMBOL(1) == ELECTRON) return true;
    for (int j = 1; j <= entry.ELEMENTS; ++j)
        if (!in_case(entry.SYMBOL(j))) return false;
    return true;
}

bool Selection::in_case(const Word& symbol) const {
    for (int e = 1; e <= t_.CASE_ELEMENT_COUNT; ++e)
        if (t_.CASE_ELEMENT(e) == symbol) return true;
    return false;
}

void Selection::reposition() {
    reposition_data_file();
    t_.DATA_FILE_REWOUND = true;
}

// The species table cannot take more than its 260 slots, nor a charge row
// behind 11 case elements; the case driver and MOD keep within them.
void Selection::check_capacities() const {
    if (in_.MODIFIED_SPECIES_BASE < 0 || in_.MODIFIED_SPECIES_BASE > cap::SPECIES)
        fatal("XDATA: MODIFIED SPECIES BASE " + std::to_string(in_.MODIFIED_SPECIES_BASE) +
              " IS OUTSIDE THE SPECIES TABLE OF " + std::to_string(cap::SPECIES) + " SLOTS");
    int rows = t_.CASE_ELEMENT_COUNT + (r_.ION_OPTION ? 1 : 0);
    if (t_.CASE_ELEMENT_COUNT < 0 || rows > cap::CASE_ELEMENTS)
        fatal("XDATA: " + std::to_string(t_.CASE_ELEMENT_COUNT) +
              " CASE ELEMENTS DO NOT FIT THE COMPOSITION ROWS OF THE SPECIES TABLE");
}

// Element count of each modified entry: its leading pairs with a positive atom
// count. An entry with an element outside the case takes no part in this pass.
void Selection::count_modified_elements() {
    for (int m = in_.MODIFIED_SPECIES_BASE + 1; m <= cap::SPECIES; ++m) {
        t_.MODIFIED_ELEMENT_COUNT(m) = 0;
        for (int j = 1; j <= cap::SPECIES_PAIRS; ++j) {
            if (t_.MODIFIED_ATOMS(m, j) <= 0) break;
            t_.MODIFIED_ELEMENT_COUNT(m) = j;
            if (!in_case(t_.MODIFIED_SYMBOL(m, j))) {
                used_(m) = true;
                break;
            }
        }
    }
}

void Selection::run() {
    check_capacities();
    if (r_.SPECIES_PRINT == SpeciesPrint::ENDED) r_.SPECIES_PRINT = SpeciesPrint::ALL;
    if (r_.SPECIES_PRINT == SpeciesPrint::ENDED_SUPPRESSED)
        r_.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
    if (r_.SPECIES_PRINT != SpeciesPrint::SUPPRESSED) put("('1')");
    t_.LIST_LINES = 0;
    if (r_.MINOR_OPTION == MinorOption::SUPPRESSED_BY_SELECTION)
        r_.MINOR_OPTION = MinorOption::INCLUDED;

    clear_marks();
    while (pass() == PassEnd::restart) {
    }
    finish();
}

// One pass over the species section. Returns restart after a first overflow.
PassEnd Selection::pass() {
    count_modified_elements();
    if (r_.MINOR_OPTION != MinorOption::INCLUDED) {
        if (lists_printed()) put(SUPPRESSED_HEADING);
        t_.LIST_LINES += 1;
    }

    // The first selection of the run finds the file at the species header,
    // where start-up's element read left it; every later pass starts from the
    // first record.
    if (t_.DATA_FILE_REWOUND) pass_element_section();
    t_.DATA_FILE_REWOUND = false;
    t_.SPECIES_COUNT = 0;
    int gas_records = 0;
    int records = 0;
    read_species_header(gas_records, records);

    // The gaseous group ends after entry gas_end. A header whose gas count is
    // not below the entry count makes every entry a gas; one of zero or less
    // makes none.
    const int gas_end = std::clamp(gas_records, 0, std::max(records, 0));
    if (gas_end == 0) {
        if (!append(true)) return overflow();
        t_.GAS_SPECIES_COUNT = t_.SPECIES_COUNT;
    }

    SpeciesRecord entry;
    for (int r = 1; r <= records; ++r) {
        if (r == gas_end + 1) t_.GAS_SPECIES_COUNT = t_.SPECIES_COUNT;
        // 0 to 4 pairs in use, checked by the reader; the coefficients of an
        // entry not wanted are only checked.
        const bool read_whole =
            read_species_entry(entry, [this](const SpeciesRecord& e) { return wanted(e); });
        if (read_whole && accept(entry, 0) == Accepted::overflow) return overflow();

        if (r == gas_end) {
            if (!append(true)) return overflow();
            if (gas_end == records) t_.GAS_SPECIES_COUNT = t_.SPECIES_COUNT;
        }
        if (r == records && !append(false)) return overflow();
    }
    if (records <= 0 && !append(false)) return overflow();

    clear_marks();
    t_.FIRST_CONDENSED = t_.GAS_SPECIES_COUNT + 1;
    t_.CONDENSED_SPECIES_COUNT = t_.SPECIES_COUNT - t_.GAS_SPECIES_COUNT;
    return PassEnd::done;
}

// Takes `entry` into the next slot. `appended` is the slot of the modified
// entry being appended, 0 for a data-file entry.
Accepted Selection::accept(SpeciesRecord& entry, int appended) {
    t_.SPECIES_COUNT += 1;
    const int k = t_.SPECIES_COUNT;
    // Counted before the minor-species test: a full table overflows even on a
    // species that would be suppressed.
    if (k > in_.MODIFIED_SPECIES_BASE) return Accepted::overflow;

    if (entry.CHARGE == 0 && r_.MINOR_OPTION != MinorOption::INCLUDED &&
        entry.PHASE_CODE == phase_code::MINOR) {
        if (appended != 0) used_(appended) = true;
        suppress(entry.NAME1, entry.NAME2);
        return Accepted::suppressed;
    }

    int m = appended;
    if (m == 0) {
        t_.SPECIES_NAME1(k) = entry.NAME1;
        t_.SPECIES_NAME2(k) = entry.NAME2;
        t_.SPECIES_S1200(k) = entry.S1200;
        t_.SPECIES_H1200(k) = entry.H1200;
        t_.SPECIES_COEF(k) = entry.COEF;
        m = matching_modified(entry);
    }
    if (m != 0) {
        entry.PHASE_CODE = t_.MODIFIED_PHASE(m);
        used_(m) = true;
        if (!given(t_.SPECIES_H1200(m))) {
            suppress(entry.NAME1, entry.NAME2);
            return Accepted::suppressed;
        }
        t_.SPECIES_H1200(k) = t_.SPECIES_H1200(m);
        if (given(t_.SPECIES_S1200(m))) {
            t_.SPECIES_S1200(k) = t_.SPECIES_S1200(m);
            t_.SPECIES_NAME1(k) = t_.SPECIES_NAME1(m);
            t_.SPECIES_NAME2(k) = t_.SPECIES_NAME2(m);
            t_.SPECIES_COEF(k) = t_.SPECIES_COEF(m);
            entry.CHARGE = t_.MODIFIED_CHARGE(m);
        }
    }

    eq_.Y(k) = initial_estimate(entry.PHASE_CODE);

    // Atoms of each case element per molecule; a later pair of the same
    // element overwrites an earlier one. The electron word is no case element,
    // so the electron's row is all zero.
    for (int e = 1; e <= t_.CASE_ELEMENT_COUNT; ++e) t_.SPECIES_ATOMS(k, e) = 0;
    for (int j = 1; j <= entry.ELEMENTS; ++j)
        for (int e = 1; e <= t_.CASE_ELEMENT_COUNT; ++e)
            if (t_.CASE_ELEMENT(e) == entry.SYMBOL(j)) {
                t_.SPECIES_ATOMS(k, e) = entry.ATOMS(j);
                break;
            }
    // With ions the row behind the case elements is the electron balance: the
    // species' charge.
    if (r_.ION_OPTION)
        t_.SPECIES_ATOMS(k, t_.CASE_ELEMENT_COUNT + 1) = static_cast<Real>(entry.CHARGE);
    return Accepted::kept;
}

// The first unused modified entry of the same composition, charge and phase
// class as the data-file entry; 0 when there is none.
int Selection::matching_modified(const SpeciesRecord& entry) const {
    for (int m = in_.MODIFIED_SPECIES_BASE + 1; m <= cap::SPECIES; ++m) {
        if (used_(m) || entry.ELEMENTS != t_.MODIFIED_ELEMENT_COUNT(m)) continue;
        bool same = true;
        for (int j = 1; j <= entry.ELEMENTS && same; ++j) {
            int i = 1;
            while (i <= entry.ELEMENTS && !(t_.MODIFIED_SYMBOL(m, i) == entry.SYMBOL(j))) ++i;
            same = i <= entry.ELEMENTS && t_.MODIFIED_ATOMS(m, i) == entry.ATOMS(j);
        }
        if (!same || entry.CHARGE != t_.MODIFIED_CHARGE(m)) continue;
        if (same_phase_class(entry.PHASE_CODE, t_.MODIFIED_PHASE(m))) return m;
    }
    return 0;
}

// The modified entry of slot m in the form of a data-file entry.
SpeciesRecord Selection::modified_entry(int m) const {
    SpeciesRecord e;
    for (int j = 1; j <= cap::SPECIES_PAIRS; ++j) {
        e.SYMBOL(j) = t_.MODIFIED_SYMBOL(m, j);
        e.ATOMS(j) = t_.MODIFIED_ATOMS(m, j);
    }
    e.CHARGE = t_.MODIFIED_CHARGE(m);
    e.PHASE_CODE = t_.MODIFIED_PHASE(m);
    e.ELEMENTS = t_.MODIFIED_ELEMENT_COUNT(m);
    e.H1200 = t_.SPECIES_H1200(m);
    e.S1200 = t_.SPECIES_S1200(m);
    e.NAME1 = t_.SPECIES_NAME1(m);
    e.NAME2 = t_.SPECIES_NAME2(m);
    e.COEF = t_.SPECIES_COEF(m);
    return e;
}

// Appends the unused modified entries that carry their own data (entropy
// given): at the end of the gaseous group only those of a phase code up to
// 50, at the end of the section all that are left. Returns false on an
// overflow.
bool Selection::append(bool gases_only) {
    for (;;) {
        int found = 0;
        for (int m = in_.MODIFIED_SPECIES_BASE + 1; m <= cap::SPECIES && found == 0; ++m) {
            if (used_(m) || !given(t_.SPECIES_S1200(m))) continue;
            if (gases_only && t_.MODIFIED_PHASE(m) > phase_code::LAST_GAS) continue;
            if (t_.MODIFIED_CHARGE(m) != 0 && !r_.ION_OPTION) {
                used_(m) = true;
                continue;
            }
            found = m;
        }
        if (found == 0) return true;
        SpeciesRecord entry = modified_entry(found);
        // Every outcome but an overflow marks the entry used.
        if (accept(entry, found) == Accepted::overflow) return false;
    }
}

// The species just counted in slot SPECIES_COUNT is not kept; it is listed
// under the suppressed species.
void Selection::suppress(const Word& name1, const Word& name2) {
    if (t_.LIST_LINES == 0) put(SUPPRESSED_HEADING);
    if (lists_printed()) put(SPECIES_LINE, {name1, name2});
    t_.LIST_LINES += 1;
    if (t_.LIST_LINES >= LIST_PAGE_LINES) {
        if (lists_printed()) put("('1')");
        t_.LIST_LINES = 1;
    }
    t_.SPECIES_COUNT -= 1;
}

// A species would take slot MODIFIED_SPECIES_BASE+1. The first time, minor
// species are suppressed and the pass starts again (with the lists printed
// even under NOV); the second time the problem ends.
PassEnd Selection::overflow() {
    reposition();
    t_.LIST_LINES = 2;
    put("('1MORE SPECIES WERE CONSIDERED THAN ALLOWED FOR BY THE PROGRAM.')");
    clear_marks();
    if (r_.MINOR_OPTION == MinorOption::INCLUDED) {
        put("(' THE SPECIES SUPPRESSED FLAG HAS BEEN SET.')");
        r_.MINOR_OPTION = MinorOption::SUPPRESSED_BY_SELECTION;
        if (r_.SPECIES_PRINT == SpeciesPrint::SUPPRESSED)
            r_.SPECIES_PRINT = SpeciesPrint::SUPPRESSED_RESTARTED;
        return PassEnd::restart;
    }
    report_problem(r_, "(' THIS PROBLEM IS TERMINATED.')");
    // ENDED_SUPPRESSED when the user had asked for no lists, so that the next
    // selection returns to NOV; ENDED otherwise.
    if (r_.SPECIES_PRINT == SpeciesPrint::SUPPRESSED_RESTARTED ||
        r_.SPECIES_PRINT == SpeciesPrint::SUPPRESSED)
        r_.SPECIES_PRINT = SpeciesPrint::ENDED_SUPPRESSED;
    if (r_.SPECIES_PRINT != SpeciesPrint::ENDED_SUPPRESSED) r_.SPECIES_PRINT = SpeciesPrint::ENDED;
    t_.SPECIES_COUNT = in_.MODIFIED_SPECIES_BASE;
    return PassEnd::ended;
}

// Records the case elements of this selection, lists the species considered
// with their enthalpy (kcal/mol) and entropy (cal/(mol K)) at 1200 K, and
// rewinds the data file for the next selection.
void Selection::finish() {
    t_.PREVIOUS_CASE_ELEMENT_COUNT = t_.CASE_ELEMENT_COUNT;
    for (int e = 1; e <= t_.CASE_ELEMENT_COUNT; ++e)
        t_.PREVIOUS_CASE_ELEMENT(e) = t_.CASE_ELEMENT(e);

    if (lists_printed()) put("('0   SPECIES CONSIDERED')");
    t_.LIST_LINES += 2;
    for (int k = 1; k <= t_.SPECIES_COUNT; ++k) {
        if (t_.LIST_LINES >= LIST_PAGE_LINES) {
            if (lists_printed()) put("('1')");
            t_.LIST_LINES = 0;
        }
        if (lists_printed())
            put(SPECIES_LINE, {t_.SPECIES_NAME1(k), t_.SPECIES_NAME2(k), t_.SPECIES_H1200(k),
                               t_.SPECIES_S1200(k)});
        t_.LIST_LINES += 1;
    }
    reposition();
    if (r_.SPECIES_PRINT == SpeciesPrint::SUPPRESSED_RESTARTED)
        r_.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
}

} // namespace

void XDATA(ThermoState& thermo, RunState& run, const InputState& in, EquilState& eq) {
    Selection selection(thermo, run, in, eq);
    selection.run();
}

} // namespace kalp
