// Reader of thermo.inp and the NASA 9-coefficient functions.
#include "pyrcal/nasa.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kalp::pyrcal {

namespace {

// Parses the fixed-column thermo.inp text into species with polynomial intervals, and evaluates
// those polynomials. Both readers load all lines, find the "thermo" line, skip it and the line
// after it, then step from entry to entry by the line count that the interval number in the second
// record implies. read_thermo_inp keeps the intervals of the products; read_thermo_records keeps
// only the heads, but of both sections. For evaluation, interval_at chooses the interval and
// nasa_eval applies its coefficients. Malformed numbers throw with their line number.
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Columns count from 0. A line that ends early gives a shorter or empty field instead of an error,
// so trailing blanks may be missing from the file.
std::string field(const std::string& line, std::size_t col, std::size_t width) {
    if (col >= line.size()) return {};
    return line.substr(col, width);
}

// A real field, with Fortran's D exponent; blank reads as zero.
double real_field(const std::string& line, std::size_t col, std::size_t width, int lineno) {
    std::string f = trim(field(line, col, width));
    if (f.empty()) return 0.0;
    for (char& c : f)
        if (c == 'D' || c == 'd') c = 'E';
    // The whole field has to be consumed: "1.5D+03" becomes 1.5E+03 and reads as 1500, while a
    // blank inside the number leaves a rest behind and throws.
    char* end = nullptr;
    double v = std::strtod(f.c_str(), &end);
    if (end == f.c_str() || trim(std::string(end)).size() != 0)
        throw std::runtime_error("thermo.inp line " + std::to_string(lineno) + ": bad number \"" +
                                 f + "\"");
    return v;
}

// Goes through the real reader, so a blank gives 0 and a count written as "2." gives 2.
int int_field(const std::string& line, std::size_t col, std::size_t width, int lineno) {
    return static_cast<int>(std::lround(real_field(line, col, width, lineno)));
}

} // namespace

// The formula counts electrons under the symbol "E", so the sign is turned: a count of -1, one
// electron removed, gives charge +1.
int NasaSpecies::charge() const {
    double e = 0;
    for (const auto& [sym, n] : formula)
        if (sym == "E") e += n;
    return -static_cast<int>(std::lround(e));
}

std::vector<std::pair<std::string, double>> NasaSpecies::elements() const {
    std::vector<std::pair<std::string, double>> r;
    for (const auto& p : formula)
        if (p.first != "E") r.push_back(p);
    return r;
}

namespace {

// The file's lines, without their line ends.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        // Files with CRLF line ends would otherwise carry a '\r' into the last field, which trim
        // does not remove.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The index of the "thermo" line; throws when there is none.
std::size_t thermo_line(const std::vector<std::string>& lines, const std::filesystem::path& file) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind("thermo", 0) != 0) ++i;
    // Also throws when "thermo" is the last line, since read_thermo_inp reads the line after it
    // without a further check.
    if (i + 1 >= lines.size()) throw std::runtime_error(file.string() + ": no thermo section");
    return i;
}

// The second record of an entry: the interval count, the formula, the phase,
// the molecular weight and the enthalpy field.
struct EntryHead {
    int intervals = 0;
    std::vector<std::pair<std::string, double>> formula;
    int phase = 0;
    double molwt = 0;
    double h = 0; // J/mol: at 298.15 K with intervals, else at the entry's temperature
};

EntryHead entry_head(const std::string& l2, int lineno) {
    EntryHead e;
    e.intervals = int_field(l2, 0, 2, lineno);
    // Five slots of 8 columns from column 10, each a 2-column symbol and a 6-column count; slot 1
    // has its symbol at 18 and its count at 20. Slots with no symbol or a zero count are dropped.
    for (int k = 0; k < 5; ++k) {
        std::string sym = trim(field(l2, 10 + 8 * k, 2));
        double n = real_field(l2, 12 + 8 * k, 6, lineno);
        if (!sym.empty() && n != 0.0) e.formula.emplace_back(sym, n);
    }
    e.phase = int_field(l2, 50, 2, lineno);
    e.molwt = real_field(l2, 52, 13, lineno);
    e.h = real_field(l2, 65, 15, lineno);
    return e;
}

} // namespace

NasaDatabase read_thermo_inp(const std::filesystem::path& file) {
    const std::vector<std::string> lines = read_lines(file);
    NasaDatabase db;
    std::size_t i = thermo_line(lines, file);
    db.date = trim(field(lines[i + 1], 40, 30));
    i += 2;
    // Returns a copy of the line; l1 below binds to that temporary, which lives until the end of
    // the loop pass.
    auto need = [&](std::size_t k) {
        if (k >= lines.size())
            throw std::runtime_error(file.string() + ": entry cut short at the end of the file");
        return lines[k];
    };
    for (;;) {
        const std::string& l1 = need(i);
        // The only regular way out: a file without this line ends in the exception from need.
        if (l1.rfind("END PRODUCTS", 0) == 0) break;
        const int lineno = static_cast<int>(i) + 1;
        // The blank test comes first, so l1[0] is never read from an empty line.
        if (trim(l1).empty() || l1[0] == '!') {
            ++i;
            continue;
        }
        NasaSpecies sp;
        sp.name = trim(field(l1, 0, 18));
        sp.line = lineno;
        EntryHead head = entry_head(need(i + 1), lineno + 1);
        const int nint = head.intervals;
        sp.formula = std::move(head.formula);
        sp.phase = head.phase;
        sp.molwt = head.molwt;
        if (nint <= 0) {
            // A species known at one temperature only: not a product with
            // functions; passed over.
            i += 3;
            continue;
        }
        for (int r = 0; r < nint; ++r) {
            // Three lines per interval after the two head lines: interval r = 1 starts at i + 5.
            const std::size_t k = i + 2 + 3 * static_cast<std::size_t>(r);
            const std::string a = need(k), b = need(k + 1), c = need(k + 2);
            NasaInterval iv;
            iv.tlo = real_field(a, 0, 11, static_cast<int>(k) + 1);
            iv.thi = real_field(a, 11, 11, static_cast<int>(k) + 1);
            const int ncoef = int_field(a, 22, 1, static_cast<int>(k) + 1);
            // nasa_eval has these powers of T built in, so an entry with other exponents must be
            // refused here rather than evaluated wrongly.
            static constexpr double expected[7] = {-2, -1, 0, 1, 2, 3, 4};
            for (int e = 0; e < 7; ++e)
                if (ncoef != 7 || real_field(a, 23 + 5 * static_cast<std::size_t>(e), 5,
                                             static_cast<int>(k) + 1) != expected[e])
                    throw std::runtime_error("thermo.inp line " + std::to_string(k + 1) +
                                             ": exponents other than -2..4");
            for (int e = 0; e < 5; ++e)
                iv.a[static_cast<std::size_t>(e)] =
                    real_field(b, 16 * static_cast<std::size_t>(e), 16, static_cast<int>(k) + 2);
            // The third line holds the last two coefficients, then a 16-column gap that is not
            // read, then the integration constants.
            iv.a[5] = real_field(c, 0, 16, static_cast<int>(k) + 3);
            iv.a[6] = real_field(c, 16, 16, static_cast<int>(k) + 3);
            iv.b1 = real_field(c, 48, 16, static_cast<int>(k) + 3);
            iv.b2 = real_field(c, 64, 16, static_cast<int>(k) + 3);
            sp.intervals.push_back(iv);
        }
        i += 2 + 3 * static_cast<std::size_t>(nint);
        // Consecutive entries of one name become one species: the intervals are appended in file
        // order, while formula, phase and molecular weight stay those of the first entry.
        if (!db.products.empty() && db.products.back().name == sp.name) {
            auto& prev = db.products.back().intervals;
            prev.insert(prev.end(), sp.intervals.begin(), sp.intervals.end());
        } else {
            db.products.push_back(std::move(sp));
        }
    }
    return db;
}

// Unlike read_thermo_inp, this keeps entries without intervals, goes on into the reactant section
// and does not merge equal names. The end of the file also ends the loop.
std::vector<NasaRecord> read_thermo_records(const std::filesystem::path& file) {
    const std::vector<std::string> lines = read_lines(file);
    std::vector<NasaRecord> out;
    bool reactants = false;
    for (std::size_t i = thermo_line(lines, file) + 2; i < lines.size();) {
        const std::string& l1 = lines[i];
        const int lineno = static_cast<int>(i) + 1;
        if (l1.rfind("END PRODUCTS", 0) == 0) {
            reactants = true;
            ++i;
            continue;
        }
        if (l1.rfind("END REACTANTS", 0) == 0) break;
        if (trim(l1).empty() || l1[0] == '!') {
            ++i;
            continue;
        }
        if (i + 2 >= lines.size())
            throw std::runtime_error(file.string() + ": entry cut short at the end of the file");
        NasaRecord r;
        r.name = trim(field(l1, 0, 18));
        r.comment = trim(field(l1, 18, 80));
        r.reactant_section = reactants;
        r.line = lineno;
        EntryHead head = entry_head(lines[i + 1], lineno + 1);
        r.formula = std::move(head.formula);
        r.phase = head.phase;
        r.molwt = head.molwt;
        r.h = head.h;
        // An entry without intervals gives its own temperature at the start of its third line; r.h
        // belongs to this temperature.
        r.t = head.intervals > 0 ? 298.15 : real_field(lines[i + 2], 0, 11, lineno + 2);
        out.push_back(std::move(r));
        i += head.intervals > 0 ? 2 + 3 * static_cast<std::size_t>(head.intervals) : 3;
    }
    return out;
}

// Gives Cp/R, H/(RT) and S/R; t must be above zero. H is the term-by-term integral of Cp/R divided
// by T, and S that of Cp/(RT), with b1 and b2 as integration constants. With only a[2] = 2.5 and t
// = 1000, cp is 2.5, h is 2.5 and s is 2.5 * ln 1000 = 17.27.
Dimless nasa_eval(const NasaInterval& iv, double t) {
    const auto& a = iv.a;
    const double lt = std::log(t);
    Dimless d{};
    d.cp = a[0] / (t * t) + a[1] / t + a[2] + a[3] * t + a[4] * t * t + a[5] * t * t * t +
           a[6] * t * t * t * t;
    d.h = -a[0] / (t * t) + a[1] * lt / t + a[2] + a[3] * t / 2 + a[4] * t * t / 3 +
          a[5] * t * t * t / 4 + a[6] * t * t * t * t / 5 + iv.b1 / t;
    d.s = -a[0] / (2 * t * t) - a[1] / t + a[2] * lt + a[3] * t + a[4] * t * t / 2 +
          a[5] * t * t * t / 3 + a[6] * t * t * t * t / 4 + iv.b2;
    return d;
}

// The returned reference points into sp. At least one interval is required, which read_thermo_inp
// ensures by passing over entries without any.
const NasaInterval& interval_at(const NasaSpecies& sp, double t) {
    // At a boundary of two intervals the upper one (they meet there, except
    // at a transition inside the entry, where the upper one starts the phase).
    for (auto it = sp.intervals.rbegin(); it != sp.intervals.rend(); ++it)
        if (t >= it->tlo && t <= it->thi) return *it;
    // Outside the entry the end interval is extrapolated; a t in a gap between two intervals gets
    // the last one.
    return t < sp.tmin() ? sp.intervals.front() : sp.intervals.back();
}

} // namespace kalp::pyrcal
