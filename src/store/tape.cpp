// Stored-results tape: block and formulation writers, STO, RED, the closing
// step, positioning at a file, and the listing of stored files on the report.
#include "store/tape.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/io.hpp"
#include "report/clock.hpp"
#include "report/messages.hpp"
#include "report/record.hpp"
#include "state/case_state.hpp"
#include "store/tape_file.hpp"
#include "store/tape_reader.hpp"

namespace kalp {

namespace {

using tape::damaged;
using tape::FILE_MARK_OFFSET;
// Records read past in an optimisation block when positioning: such a block
// has no formulation count, it ends at its end record.
constexpr int OPTIMISATION_BLOCK_RECORDS = 20000;
constexpr int LISTING_VALUES = 14; // values per listing line, "(1X,A2,14F9.3)"

constexpr std::string_view NAMES_LINE = "(4X,14(A6,A3))";
constexpr std::string_view ROW_LINE = "(1X,A2,14F9.3)";

void run_date_line() {
    write_run_date(cs.run.REPORT_UNIT, cs.report);
}

// Why tabulation entry i matches no result of the formulation just run (an
// empty text when it matches one), and whether the reason is the
// formulation's own (fewer columns than the entry's) rather than the case's. The results entries
// are those of the formulation's last page: rows 1 to 19 and the product species (row 0) of its
// columns; row 20 holds the velocity increment (column 1, DVE), the
// air-augmented specific impulse (column 2, AAG) and c* (column 3, with a
// throat).
struct Mismatch {
    std::string why;
    bool of_the_formulation = false;
};

Mismatch tab_entry_mismatch(int i) {
    const auto& in = cs.input;
    const auto& th = cs.thermo;
    const int r = in.TAB_ROW(i);
    const int c = in.TAB_COLUMN(i);
    if (c < 1 || c > cap::RESULT_COLUMNS) return {"ONLY COLUMNS 1 TO 6 EXIST"};
    if (r < 0 || r > cap::RESULT_ROWS)
        return {"ONLY ROWS 1 TO 20, AND 0 FOR A PRODUCT SPECIES, EXIST"};
    if (r == result_row::FIGURES) {
        if (c == result_row::VELOCITY_INCREMENT_COLUMN && !in.DVE_OPTION)
            return {"ROW 20 COLUMN 1 IS THE VELOCITY INCREMENT, NOT ASKED FOR (DVE)"};
        if (c == result_row::AAG_ISP_COLUMN && !in.AAG_OPTION)
            return {"ROW 20 COLUMN 2 IS THE AIR-AUGMENTED ISP, NOT ASKED FOR (AAG)"};
        const bool throat = !cs.run.NO_THROAT && cs.perf.CASE_EXPANDS;
        if (c == result_row::CSTAR_COLUMN && !throat)
            return {"ROW 20 COLUMN 3 IS C*, AND THE CASE SOLVES NO THROAT"};
        if (c > result_row::CSTAR_COLUMN) return {"ROW 20 HOLDS FIGURES IN COLUMNS 1 TO 3 ONLY"};
        return {};
    }
    if (c > cs.report.PAGE_COLUMNS)
        return {"THE FORMULATION'S LAST PAGE HOLDS " + std::to_string(cs.report.PAGE_COLUMNS) +
                    " COLUMNS",
                true};
    if (r == 0) {
        for (int k = 1; k <= th.SPECIES_COUNT; ++k)
            if (th.SPECIES_NAME1(k) == in.TAB_NAME1(i) && th.SPECIES_NAME2(k) == in.TAB_NAME2(i))
                return {};
        return {"IT IS NOT A PRODUCT SPECIES OF THE CASE"};
    }
    return {};
}

void write_file_mark(int mark) {
    cs.tape.FILE_MARK = mark;
    tape::write({mark});
}

namespace {

// A record of `count` and that many two-word names.
template <class Names> void write_names(int count, const Names& name1, const Names& name2) {
    std::vector<tape::Item> items{count};
    for (int i = 1; i <= count; ++i) {
        items.emplace_back(name1(i));
        items.emplace_back(name2(i));
    }
    tape::write(items);
}

} // namespace

void write_library_record() {
    const auto& in = cs.input;
    write_names(in.LIBRARY_COUNT, in.REACTANT_NAME1, in.REACTANT_NAME2);
}

void write_tabulation_record() {
    const auto& in = cs.input;
    write_names(in.TAB_COUNT, in.TAB_NAME1, in.TAB_NAME2);
}

// The record of formulation `f` with the given status.
void write_proportions_record(int status, int f) {
    const auto& in = cs.input;
    std::vector<tape::Item> items{status};
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) items.emplace_back(in.PROPORTION(j, f));
    items.emplace_back(cs.perf.PROPELLANT_DENSITY);
    for (int i = 1; i <= in.TAB_COUNT; ++i) items.emplace_back(cs.tape.TAB_VALUE(i));
    tape::write(items);
}

// Positioning at file FIRST_FILE: the tape then stands right after its mark,
// and what is written next replaces that file and every later one.
void position() {
    auto& t = cs.tape;
    tape::rewind();
    t.NEXT_FILE = t.FIRST_FILE;
    const std::string what = "LOOKING FOR FILE " + std::to_string(t.FIRST_FILE);
    int v = tape::read(what).integer(1);
    for (;;) {
        // In 64 bits: a damaged tape may hold any first integer.
        if (std::int64_t{v} - FILE_MARK_OFFSET == t.FIRST_FILE) return;
        if (v <= FILE_MARK_OFFSET) damaged(what, "A FILE MARK EXPECTED, " + std::to_string(v));
        tape::read(what); // library record of the file passed
        tape::read(what); // tabulation record
        // Blocks of that file, up to the next file mark.
        for (v = tape::read(what).integer(1); v <= FILE_MARK_OFFSET;
             v = tape::read(what).integer(1)) {
            if (v < 1 || v > cap::SELECTED) damaged(what, "BLOCK HEAD " + std::to_string(v));
            const tape::Record head = tape::read(what);
            int n = head.integer(1);
            if (head.integer(2) > 0) n = OPTIMISATION_BLOCK_RECORDS;
            for (int k = 1; k <= n; ++k)
                if (tape::read(what).integer(1) == set_status::OPTIMISATION_END) break;
        }
    }
}

// The mark of a status that the reader has let through (0 to 3).
Word status_mark(int status) {
    switch (status) {
    case set_status::SETTLED:
        return Word("    ");
    case set_status::THROAT_UNSETTLED:
        return Word("*   ");
    case set_status::POINT_NOT_CONVERGED:
        return Word("$   ");
    default: // set_status::BOTH
        return Word("$*  ");
    }
}

// One "(4X,14(A6,A3))" line per 14 names, so that a long row keeps its columns.
void write_names(const std::vector<rec::Out>& words) {
    const std::size_t per_line = 2 * LISTING_VALUES;
    for (std::size_t at = 0; at < words.size(); at += per_line) {
        const std::size_t n = std::min(per_line, words.size() - at);
        rec::write(cs.run.REPORT_UNIT, NAMES_LINE, std::span<const rec::Out>(words.data() + at, n));
    }
}

// One "(1X,A2,14F9.3)" line per 14 values; continuation lines carry no mark.
void write_row(Word mark, const std::vector<Real>& values) {
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(LISTING_VALUES, values.size() - at);
        std::vector<rec::Out> out{mark};
        for (std::size_t k = 0; k < n; ++k) out.emplace_back(values[at + k]);
        rec::write(cs.run.REPORT_UNIT, ROW_LINE, out);
        mark = Word("    ");
        at += n;
    } while (at < values.size());
}

void block_page_header() {
    const auto& in = cs.input;
    run_date_line();
    rec::write(cs.run.REPORT_UNIT, "(11X,'CHAMBER PRESSURE =',F10.3,/)", {cs.eq.P_CHAMBER});
    if (cs.eq.T_CHAMBER != 0)
        rec::write(cs.run.REPORT_UNIT, "(11X,'TEMPERATURE=',F10.3)", {cs.eq.T_CHAMBER});
    std::vector<rec::Out> words;
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) {
        words.emplace_back(cs.tape.LISTED_NAME1(j));
        words.emplace_back(cs.tape.LISTED_NAME2(j));
    }
    words.emplace_back(Word(" DEN"));
    words.emplace_back(Word("SITY"));
    for (int i = 1; i <= in.TAB_COUNT; ++i) {
        words.emplace_back(in.TAB_NAME1(i));
        words.emplace_back(in.TAB_NAME2(i));
    }
    write_names(words);
    rec::write(cs.run.REPORT_UNIT, NAMES_LINE); // a line of blanks
}

// Lists the files from FIRST_FILE to LAST_FILE; the tape stands right after
// the mark of FIRST_FILE. The case state receives what is read.
void list_files() {
    auto& in = cs.input;
    auto& t = cs.tape;
    t.LISTED_FILE = t.FIRST_FILE;
    for (;;) {
        const std::string what = "LISTING FILE " + std::to_string(t.LISTED_FILE);
        run_date_line();
        rec::write(cs.run.REPORT_UNIT, "(1X,'BEGIN FILE',I3)", {t.LISTED_FILE});
        tape::read_file_head(what);
        // Blocks up to the next file mark.
        for (;;) {
            if (const std::optional<int> mark = tape::read_block_head(what)) {
                t.LISTED_FILE = *mark;
                if (t.LISTED_FILE > t.LAST_FILE) return;
                break; // the next file
            }
            const int s = in.SELECTED_COUNT;
            const bool optimisation = in.OPT_VARIABLE_COUNT > 0;
            // Pages of the block: one for a formulation block; pages of 20 rows
            // up to the end record for an optimisation block.
            bool block_done = false;
            while (!block_done) {
                block_page_header();
                for (int n = 1; n <= in.FORMULATION_COUNT; ++n) {
                    const int status = tape::read_formulation(n, what);
                    if (status == set_status::OPTIMISATION_END) {
                        block_done = true;
                        break;
                    }
                    std::vector<Real> values;
                    for (int j = 1; j <= s; ++j) values.push_back(in.PROPORTION(j, n));
                    values.push_back(cs.perf.PROPELLANT_DENSITY);
                    for (int i = 1; i <= in.TAB_COUNT; ++i) values.push_back(t.TAB_VALUE(i));
                    write_row(status_mark(status), values);
                }
                if (!optimisation) block_done = true;
            }
        }
    }
}

// Closes the tape with the mark of the next file and reports the files made.
void closing_step() {
    auto& t = cs.tape;
    write_file_mark(t.NEXT_FILE + FILE_MARK_OFFSET);
    if (t.FIRST_FILE <= 0) t.FIRST_FILE = 1;
    if (t.LAST_FILE <= 0) t.LAST_FILE = t.NEXT_FILE - 1;
    run_date_line();
    rec::write(cs.run.REPORT_UNIT,
               "(5X,'FILES',I3,' THROUGH',I3,' HAVE BEEN CREATED.',/,5X,'FILE',I3,' IS THE NEXT "
               "FILE NUMBER ON THE TAPE.',/)",
               {t.FIRST_FILE, t.LAST_FILE, t.NEXT_FILE});
}

// STO and the second half of RED: the file-range card, then positioning (and,
// for RED, the listing).
void store_or_read(bool listing) {
    auto& t = cs.tape;
    card_file_warning();
    Word ignored;
    rec::read(unit::CARD, "(A3,2I8)", {&ignored, &t.FIRST_FILE, &t.LAST_FILE});
    t.TAPE_USED = true;
    // A RED that follows a TAB closes the tabulation's file first.
    if (listing && cs.input.TAB_PENDING == 0) closing_step();
    position();
    if (listing) list_files();
}

} // namespace

void write_block_header() {
    auto& in = cs.input;
    auto& t = cs.tape;
    if (!t.TAPE_HEADER_DONE) {
        // A new file. When FIRST_FILE = NEXT_FILE the tape stands right after
        // the existing mark of that file number (left there by STO), which
        // serves.
        if (t.FIRST_FILE != t.NEXT_FILE) write_file_mark(t.NEXT_FILE + FILE_MARK_OFFSET);
        t.NEXT_FILE += 1;
        write_library_record();
        write_tabulation_record();
    }
    tape::write({in.SELECTED_COUNT});
    std::vector<tape::Item> head{in.FORMULATION_COUNT, in.OPT_VARIABLE_COUNT};
    for (int j = 1; j <= in.SELECTED_COUNT; ++j) head.emplace_back(in.SELECTED(j));
    head.emplace_back(in.CHAMBER_PRESSURE(cs.perf.PRESSURE_INDEX));
    head.emplace_back(in.TEMPERATURE(cs.perf.TEMPERATURE_INDEX));
    tape::write(head);
    t.TAPE_HEADER_DONE = true;
}

void write_formulation_record() {
    const auto& in = cs.input;
    const auto& th = cs.thermo;
    const auto& eq = cs.eq;
    auto& t = cs.tape;
    for (int i = 1; i <= in.TAB_COUNT; ++i) {
        Real value = 0;
        const int r = in.TAB_ROW(i);
        const int c = in.TAB_COLUMN(i);
        if (const Mismatch m = tab_entry_mismatch(i); !m.why.empty()) {
            // Named once a case; a formulation that did not converge (its
            // status says so) may have fewer columns without a word.
            value = 0;
            const bool quiet = m.of_the_formulation && cs.perf.SET_STATUS != set_status::SETTLED;
            if (!t.TAB_ENTRY_NAMED(i) && !quiet) {
                t.TAB_ENTRY_NAMED(i) = true;
                report_problem(cs.run,
                               "(' TABULATION ENTRY',I3,' (',2A4,', ROW',I5,', COLUMN',I5,') "
                               "MATCHES NO RESULT OF FORMULATION',I3,': ',A,'. ITS VALUE IS "
                               "STORED AS 0.')",
                               {i, in.TAB_NAME1(i), in.TAB_NAME2(i), r, c,
                                cs.perf.FORMULATION_INDEX, std::string_view(m.why)});
            }
        } else if (r >= 1) {
            value = cs.report.RESULT(r, c);
        } else {
            // The amount of the named species in column c, when it is among
            // the active species of the last solution.
            for (int l = 1; l <= eq.NSIN; ++l) {
                const int k = eq.LIST(l);
                if (th.SPECIES_NAME1(k) == in.TAB_NAME1(i) &&
                    th.SPECIES_NAME2(k) == in.TAB_NAME2(i)) {
                    value = cs.report.RESULT_SPECIES(k, c);
                    break;
                }
            }
        }
        cs.tape.TAB_VALUE(i) = value;
    }
    write_proportions_record(cs.perf.SET_STATUS, cs.perf.FORMULATION_INDEX);
    cs.perf.SET_STATUS = set_status::SETTLED;
}

void write_not_run_record() {
    for (int i = 1; i <= cs.input.TAB_COUNT; ++i) cs.tape.TAB_VALUE(i) = 0;
    cs.perf.PROPELLANT_DENSITY = 0;
    write_proportions_record(set_status::POINT_NOT_CONVERGED, cs.perf.FORMULATION_INDEX);
}

void write_optimisation_end() {
    write_proportions_record(set_status::OPTIMISATION_END, 1);
    cs.perf.SET_STATUS = set_status::SETTLED;
}

void STO() {
    store_or_read(false);
}

void RED() {
    card_file_warning();
    cs.input.TAB_PENDING -= 1;
    store_or_read(true);
}

void close_tape_at_end() {
    closing_step();
    position();
    list_files();
}

void unload_tape() {
    if (cs.tape.TAPE_USED) tape::rewind();
}

void position_tape() {
    position();
}

void rewind_tape() {
    cs.tape.FIRST_FILE = 0;
    tape::rewind();
}

} // namespace kalp
