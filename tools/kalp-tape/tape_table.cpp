/*
 * Reads a results tape into a Table and prints it as CSV or JSON. The tape layer delivers what it
 * reads into the shared state cs, so each row is copied out before the next record is read.
 * Columns are discovered along the way: rows hold column indexes, and the headers are made only
 * once reading has ended. The order of reads is fixed: a file mark, a file head, then block heads
 * each followed by formulation records, until a file mark stands where a block head would. Damage
 * arrives as a RunEnd and is kept as text beside the rows already read.
 */
#include "tape_table.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <utility>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "store/tape_file.hpp"
#include "store/tape_reader.hpp"

namespace kalp::tapetool {

namespace {

// The density must stay last: write_csv splits the list there to put the ingredient columns before
// it. The names also count as taken, so an ingredient called "file" is headed "file#2".
const std::vector<std::string> FIXED_HEADERS = {
    "file",          "block",  "formulation", "chamber_pressure_psia",
    "temperature_k", "status", "status_code", "density_g_cc"};

// An 8-character name of two words, without its outer blanks.
std::string name_of(Word a, Word b) {
    std::string s = a.str() + b.str();
    // Zero bytes count as blanks, so a name made only of them comes back empty like a blank one.
    for (char& c : s)
        if (c == '\0') c = ' ';
    const auto first = s.find_first_not_of(' ');
    // Without this return, substr would get npos as its start and throw.
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Columns of one kind (ingredients or tabulated items): a name seen for the
// k-th time in one row is a column of its own.
class Columns {
  public:
    // Column indexes of a row's names, in order.
    std::vector<int> of(const std::vector<std::string>& names) {
        std::vector<int> out;
        std::map<std::string, int> seen;
        for (const std::string& n : names) {
            // The count starts afresh for each row. A first row A, B, A makes the keys (A,1),
            // (B,1), (A,2) and returns 0, 1, 2; a later row B, A returns 1, 0. Indexes within one
            // row are therefore distinct.
            const Key key{n, ++seen[n]};
            auto it = index_.find(key);
            if (it == index_.end()) {
                // The key goes into the list first, so the size less one is its position.
                keys_.push_back(key);
                it = index_.emplace(key, static_cast<int>(keys_.size()) - 1).first;
            }
            out.push_back(it->second);
        }
        return out;
    }

    // The headers, each distinct from those in `taken` (which receives
    // them): "NAME#k" for the k-th of a name in a row, then "#2" and so on
    // after a header already taken; `blank` for a blank name.
    std::vector<std::string> headers(std::set<std::string>& taken, const std::string& blank) const {
        std::vector<std::string> out;
        for (const Key& k : keys_) {
            const std::string base = numbered(k.first.empty() ? blank : k.first, k.second);
            std::string h = base;
            // The loop tries suffixes until one is free. For an ingredient AL used twice and a
            // tabulated AL, the first two take AL and AL#2, and the third finds both taken and
            // becomes AL#3.
            for (int n = 2; taken.count(h) != 0; ++n) h = numbered(base, n);
            taken.insert(h);
            out.push_back(h);
        }
        return out;
    }

  private:
    using Key = std::pair<std::string, int>;
    static std::string numbered(const std::string& name, int k) {
        std::string s = name;
        if (k > 1) s.append("#").append(std::to_string(k));
        return s;
    }
    // Keys in order of first appearance; a key's position is its column index, so entries are only
    // appended. index_ is the inverse and must grow with it.
    std::vector<Key> keys_;
    std::map<Key, int> index_;
};

// A diagnostic of the tape layer without the unit it names: kalp-tape names
// the file instead.
std::string without_unit(const std::string& d) {
    const std::string unit = unit_label(unit::TAPE) + ": ";
    // Only a prefix is cut; a diagnostic that names the unit further on is left whole.
    return d.rfind(unit, 0) == 0 ? d.substr(unit.size()) : d;
}

// Expects the tape to be connected already. Rows and columns go straight into the caller's
// objects, so they survive when a read throws RunEnd halfway.
void read_rows(Table& t, const std::filesystem::path& file, Columns& ingredients,
               Columns& tabulated) {
    auto& in = cs.input;
    const auto unclosed = [&](int f) {
        t.note = file.string() + ": the tape ends after record " +
                 std::to_string(tape::record_number()) + ", in file " + std::to_string(f) +
                 ", without its closing file mark (the run that wrote it did not finish); "
                 "every record on it has been read";
    };
    // An empty tape is reported as a note, not as damage, so the command still ends with status 0.
    if (tape::at_end()) {
        t.note = file.string() + ": the tape holds no records";
        return;
    }
    int f = tape::read_file_mark("READING THE FIRST FILE MARK");
    // A file mark at the end of the tape closes it.
    while (!tape::at_end()) {
        const std::string what = "READING FILE " + std::to_string(f);
        tape::read_file_head(what);
        std::vector<std::string> tab_names;
        for (int i = 1; i <= in.TAB_COUNT; ++i)
            tab_names.push_back(name_of(in.TAB_NAME1(i), in.TAB_NAME2(i)));
        // The tabulated names belong to the file head, so their columns are worked out once per
        // file; the ingredient columns are worked out again for each block.
        const std::vector<int> tab_columns = tabulated.of(tab_names);
        std::optional<int> mark;
        for (int block = 1;; ++block) {
            // The end is tested before each read, so a tape that stops between records gives a
            // note and keeps its rows instead of ending as damage.
            if (tape::at_end()) return unclosed(f);
            // The result is set when a file mark was met in place of a block head; it then holds
            // the number from that mark.
            mark = tape::read_block_head(what);
            if (mark) break;
            std::vector<std::string> names;
            for (int j = 1; j <= in.SELECTED_COUNT; ++j)
                names.push_back(name_of(cs.tape.LISTED_NAME1(j), cs.tape.LISTED_NAME2(j)));
            const std::vector<int> columns = ingredients.of(names);
            // An optimisation block runs to its end record, in pages of
            // FORMULATION_COUNT records as the listing reads it.
            const bool optimisation = in.OPT_VARIABLE_COUNT > 0;
            for (int k = 1; optimisation || k <= in.FORMULATION_COUNT; ++k) {
                if (tape::at_end()) return unclosed(f);
                // The slot n wraps while k keeps counting. With FORMULATION_COUNT 5, trial 5 uses
                // slot 5 and trial 6 uses slot 1, yet its row is numbered 6.
                const int n = (k - 1) % in.FORMULATION_COUNT + 1;
                const int status = tape::read_formulation(n, what);
                // Tested before the row is built, because the end record is not a trial of its
                // own.
                if (status == set_status::OPTIMISATION_END) break;
                Row r;
                r.file = f;
                r.block = block;
                r.formulation = k;
                r.chamber_pressure = cs.eq.P_CHAMBER;
                r.temperature = cs.eq.T_CHAMBER;
                r.status = status;
                r.ingredient_columns = columns;
                // Taken in the same order as the names above, so proportion i belongs to column
                // index i of the row.
                for (int j = 1; j <= in.SELECTED_COUNT; ++j)
                    r.proportions.push_back(in.PROPORTION(j, n));
                r.density = cs.perf.PROPELLANT_DENSITY;
                r.tabulated_columns = tab_columns;
                for (int i = 1; i <= in.TAB_COUNT; ++i) r.tabulated.push_back(cs.tape.TAB_VALUE(i));
                t.rows.push_back(std::move(r));
            }
        }
        // The block loop is left by break only with a mark set. The number is that of the next
        // file, or of the closing mark, after which the outer loop stops.
        f = *mark;
    }
}

std::string number(Real v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char b[32];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // value, whatever the locale: a single-precision 0.1 gives 0.1, not 0.100000001.
    const auto res = std::to_chars(b, b + sizeof b, v);
    return std::string(b, res.ptr);
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        // A quote inside the field is doubled: A"B is written as "A""B".
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// A JSON string: bytes outside printable ASCII as \u00XX, so that any name
// on a tape gives valid JSON.
std::string json_string(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u >= 0x7f) {
            static const char* hex = "0123456789abcdef";
            q += "\\u00";
            q += hex[u >> 4];
            q += hex[u & 15];
        } else {
            q += c;
        }
    }
    return q + "\"";
}

// JSON has no notation for NaN or infinity, so these become null, while the CSV spells them out.
std::string json_number(Real v) {
    return std::isfinite(v) ? number(v) : "null";
}

// The values of a row on the table's columns of one kind; absent ones unset.
std::vector<std::optional<Real>> spread(std::size_t columns, const std::vector<int>& at,
                                        const std::vector<Real>& values) {
    std::vector<std::optional<Real>> out(columns);
    // Indexes and values run in parallel. With three columns, indexes 0, 2 and values 60, 40 give
    // 60, unset, 40. No value overwrites another, as a row's indexes are distinct.
    for (std::size_t i = 0; i < at.size(); ++i) out[static_cast<std::size_t>(at[i])] = values[i];
    return out;
}

} // namespace

std::string status_words(int status) {
    switch (status) {
    case 0:
        return "normal";
    case 1:
        return "throat not converged";
    case 2:
        return "iteration limit exceeded";
    // Status 3 combines 1 and 2; any other value would get these words too.
    default:
        return "throat not converged and iteration limit exceeded";
    }
}

Table read_table(const std::filesystem::path& file) {
    Table t;
    // The tape layer works on global state, so values left by an earlier tape are cleared before
    // reading.
    reset_state();
    Columns ingredients, tabulated;
    try {
        tape::connect_for_reading(file);
        read_rows(t, file, ingredients, tabulated);
    } catch (const RunEnd& e) {
        t.damage = file.string() + ": record " + std::to_string(tape::record_number()) + ": " +
                   without_unit(e.diagnostic);
    }
    // Ingredients take their names first, as they come first on a row.
    std::set<std::string> taken(FIXED_HEADERS.begin(), FIXED_HEADERS.end());
    // Done after the try block, so a damaged tape also gets headers for the rows that were read.
    t.ingredients = ingredients.headers(taken, "ingredient");
    t.tabulated = tabulated.headers(taken, "tabulated");
    return t;
}

void write_csv(const Table& t, std::ostream& out) {
    // Heading and rows are built separately and must keep the same order: fixed columns,
    // ingredients, density, tabulated items.
    std::vector<std::string> head(FIXED_HEADERS.begin(), FIXED_HEADERS.end() - 1);
    head.insert(head.end(), t.ingredients.begin(), t.ingredients.end());
    head.push_back(FIXED_HEADERS.back());
    head.insert(head.end(), t.tabulated.begin(), t.tabulated.end());
    for (std::size_t i = 0; i < head.size(); ++i) out << (i ? "," : "") << csv_field(head[i]);
    out << '\n';
    for (const Row& r : t.rows) {
        out << r.file << ',' << r.block << ',' << r.formulation << ',' << number(r.chamber_pressure)
            << ',' << (r.temperature != 0 ? number(r.temperature) : "") << ','
            << csv_field(status_words(r.status)) << ',' << r.status;
        // Spreading over all the table's ingredients gives every row the same number of fields,
        // even where its block selected fewer.
        for (const auto& v : spread(t.ingredients.size(), r.ingredient_columns, r.proportions))
            out << ',' << (v ? number(*v) : "");
        out << ',' << number(r.density);
        for (const auto& v : spread(t.tabulated.size(), r.tabulated_columns, r.tabulated))
            out << ',' << (v ? number(*v) : "");
        out << '\n';
    }
}

void write_json(const Table& t, std::ostream& out) {
    const auto object = [&](const std::vector<std::string>& headers, const std::vector<int>& at,
                            const std::vector<Real>& values) {
        out << '{';
        // Only the row's own columns are written, in its own order, so an ingredient the block did
        // not select has no key here, where the CSV has an empty field.
        for (std::size_t i = 0; i < at.size(); ++i)
            out << (i ? ", " : "") << json_string(headers[static_cast<std::size_t>(at[i])]) << ": "
                << json_number(values[i]);
        out << '}';
    };
    out << '[';
    for (std::size_t k = 0; k < t.rows.size(); ++k) {
        const Row& r = t.rows[k];
        out << (k ? ",\n " : "\n ") << "{\"file\": " << r.file << ", \"block\": " << r.block
            << ", \"formulation\": " << r.formulation
            << ", \"chamber_pressure_psia\": " << json_number(r.chamber_pressure)
            << ", \"temperature_k\": " << (r.temperature != 0 ? json_number(r.temperature) : "null")
            << ", \"status\": " << json_string(status_words(r.status))
            << ", \"status_code\": " << r.status << ", \"proportions\": ";
        object(t.ingredients, r.ingredient_columns, r.proportions);
        out << ", \"density_g_cc\": " << json_number(r.density) << ", \"tabulated\": ";
        object(t.tabulated, r.tabulated_columns, r.tabulated);
        out << '}';
    }
    // An empty table gives [] on one line.
    out << (t.rows.empty() ? "]\n" : "\n]\n");
}

namespace {

// The column order, default file and exit statuses promised here are carried out by run and the
// writers, so a change there needs one here.
const char* const HELP = R"(usage: kalp-tape [--json] [FILE]

Writes the results tape FILE (default FORT.9, the tape a run of kalp leaves in
its directory) on standard output as CSV, one row per formulation record, in
the order of the tape:

  file                   the file number on the tape (STO and RED name files so)
  block                  the block of the file (one per chamber pressure and
                         product temperature of each case), from 1
  formulation            the record of the block, from 1 (an optimisation
                         block: its trials in order)
  chamber_pressure_psia  the block's chamber pressure, psia
  temperature_k          the block's product temperature, K (empty when none
                         was given)
  status                 in words: normal, throat not converged, iteration
                         limit exceeded, or both
  status_code            0 normal, 1 throat not converged, 2 iteration limit
                         exceeded, 3 both (the listing's marks "  ", "* ",
                         "$ ", "$*")
  one column per ingredient, under its name: its proportion as entered (by
                         weight, moles or volume); empty where a block does
                         not select it
  density_g_cc           the formulation's density, g/cc
  one column per tabulated item, under the name of its TAB entry (the tape
                         holds the names of the entries, not their rows and
                         columns)

A name that would head two columns (an ingredient selected twice, a TAB entry
named like an ingredient) is followed by #2, #3, ... The figures are the
tape's single-precision values, written in full; the RED listing prints the
same values rounded to three decimals. The optimisation end record (status
1234, the last trial again) is not a row.

  --json   the same rows as a JSON array of objects, with the proportions and
           the tabulated items as objects keyed by the same names
  --help   this text

A damaged tape: the rows read before the damage are written, then a message
naming the file, the record (counted from 1) and the damage goes to standard
error, and the exit status is 1. A tape that ends without its closing file
mark (a run that did not finish) is read to its last record, with a note on
standard error; the exit status is then 0. Exit status 2: a wrong argument.
)";

} // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::optional<std::string> file;
    for (const std::string& a : args) {
        // Arguments are taken in order: help ends the command at once, but a wrong argument before
        // it has already returned 2.
        if (a == "--help" || a == "-h") {
            out << HELP;
            return 0;
        }
        if (a == "--json") {
            json = true;
        } else if (!a.empty() && a[0] == '-') {
            err << "kalp-tape: unknown option " << a << " (kalp-tape --help)\n";
            return 2;
        } else if (file) {
            err << "kalp-tape: one tape at a time (kalp-tape --help)\n";
            return 2;
        } else {
            file = a;
        }
    }
    const std::filesystem::path path = file.value_or("FORT.9");
    std::error_code ec;
    // With the error code the test does not throw; a missing path, a directory or a failed query
    // all end here with status 1.
    if (!std::filesystem::is_regular_file(path, ec)) {
        err << "kalp-tape: " << path.string() << ": no such tape\n";
        return 1;
    }
    const Table t = read_table(path);
    if (json)
        write_json(t, out);
    else
        write_csv(t, out);
    // Flushed before the messages, so that on a shared terminal they follow the rows.
    out.flush();
    if (!t.note.empty()) err << "kalp-tape: " << t.note << '\n';
    if (!t.damage.empty()) {
        err << "kalp-tape: " << t.damage << '\n';
        return 1;
    }
    return 0;
}

} // namespace kalp::tapetool
