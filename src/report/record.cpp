// The record layer: layout parsing, field conversion, and the unit reads and
// writes built on them.
//
// A layout is parsed once into a flat list of edit items (repeat counts
// expanded), with the position where a long value list restarts: the start of
// the last top-level parenthesised group, or the first item when there is none.
#include "report/record.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "io/io.hpp"
#include "report/fields.hpp"

namespace kalp::rec {

// ---------------------------------------------------------------------------
// Parsed layouts

namespace {

enum class Kind { A, I, F, E, FSTAR, ISTAR, X, LIT, SLASH, DOLLAR, SCALE };

struct Item {
    Kind kind = Kind::X;
    int w = 0;       // width (A: 0 means the item's own length); X: columns; P: factor
    int d = 0;       // decimals of F and E
    std::string lit; // literal text
};

Item item(Kind k, int w = 0) {
    Item it;
    it.kind = k;
    it.w = w;
    return it;
}

bool is_data(Kind k) {
    return k == Kind::A || k == Kind::I || k == Kind::F || k == Kind::E || k == Kind::FSTAR ||
           k == Kind::ISTAR;
}

// Default widths of the comma-ended items: F* is F15.7, I* is I12.
constexpr int FSTAR_W = 15;
constexpr int FSTAR_D = 7;
constexpr int ISTAR_W = 12;

// Bounds on layout texts (they are program constants; these only stop a typo
// from expanding without end).
constexpr int MAX_COUNT = 10000;
constexpr std::size_t MAX_ITEMS = 100000;

class Parser {
  public:
    explicit Parser(std::string_view t) : t_(t) {}

    std::vector<Item> parse(std::size_t& restart) {
        skip_blanks();
        if (!eat('(')) fail("a layout starts with '('");
        std::vector<Item> out;
        restart = 0;
        list(out, true, restart);
        skip_blanks();
        if (i_ != t_.size()) fail("text after the closing ')'");
        return out;
    }

  private:
    std::string_view t_;
    std::size_t i_ = 0;

    [[noreturn]] void fail(const std::string& why) const {
        throw std::invalid_argument("layout \"" + std::string(t_) + "\": " + why + " at column " +
                                    std::to_string(i_ + 1));
    }
    void skip_blanks() {
        while (i_ < t_.size() && t_[i_] == ' ') ++i_;
    }
    char peek() {
        skip_blanks();
        return i_ < t_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t_[i_])))
                              : '\0';
    }
    bool eat(char c) {
        if (peek() == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool digit_next() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
    int number() {
        if (!digit_next()) fail("a number is expected");
        long v = 0;
        while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) {
            v = v * 10 + (t_[i_] - '0');
            if (v > MAX_COUNT) fail("number too large");
            ++i_;
        }
        return static_cast<int>(v);
    }
    static void append(std::vector<Item>& out, const std::vector<Item>& part, int times) {
        for (int r = 0; r < times; ++r) {
            if (out.size() + part.size() > MAX_ITEMS)
                throw std::invalid_argument("layout expands to too many items");
            out.insert(out.end(), part.begin(), part.end());
        }
    }

    // The items up to the matching ')', consumed.
    void list(std::vector<Item>& out, bool top, std::size_t& restart) {
        for (;;) {
            char c = peek();
            if (c == '\0') fail("missing ')'");
            if (c == ')') {
                ++i_;
                return;
            }
            if (c == ',') {
                ++i_;
                continue;
            }
            element(out, top, restart);
        }
    }

    void element(std::vector<Item>& out, bool top, std::size_t& restart) {
        char c = peek();
        if (c == '\'' || c == '"') {
            ++i_;
            Item it = item(Kind::LIT);
            for (;;) {
                if (i_ >= t_.size()) fail("unterminated text");
                if (t_[i_] == c) {
                    if (i_ + 1 < t_.size() && t_[i_ + 1] == c) {
                        it.lit += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                it.lit += t_[i_++];
            }
            out.push_back(std::move(it));
            return;
        }
        if (c == '$') {
            ++i_;
            out.push_back(item(Kind::DOLLAR));
            return;
        }
        bool negative = false;
        if (c == '-' || c == '+') {
            negative = c == '-';
            ++i_;
            if (!digit_next()) fail("a number is expected after the sign");
        }
        bool counted = digit_next();
        int r = counted ? number() : 1;
        c = peek();
        if (c == 'P') { // scale factor; may be followed directly by its E item
            ++i_;
            if (!counted) fail("P needs a factor");
            out.push_back(item(Kind::SCALE, negative ? -r : r));
            return;
        }
        if (negative) fail("a sign belongs only to a scale factor");
        if (counted && r == 0) fail("a repeat count of zero");
        if (c == 'X') {
            ++i_;
            out.push_back(item(Kind::X, r));
            return;
        }
        if (c == '/') {
            ++i_;
            append(out, {item(Kind::SLASH)}, r);
            return;
        }
        if (c == '(') {
            ++i_;
            std::vector<Item> group;
            std::size_t unused = 0;
            list(group, false, unused);
            if (top) restart = out.size();
            append(out, group, r);
            return;
        }
        Item it = item(Kind::A);
        ++i_;
        switch (c) {
        case 'A':
            it.kind = Kind::A;
            if (digit_next()) it.w = positive();
            break;
        case 'I':
            if (eat('*')) {
                it.kind = Kind::ISTAR;
                it.w = ISTAR_W;
            } else {
                it.kind = Kind::I;
                it.w = positive();
            }
            break;
        case 'F':
        case 'E':
            if (c == 'F' && eat('*')) {
                it.kind = Kind::FSTAR;
                it.w = FSTAR_W;
                it.d = FSTAR_D;
                break;
            }
            it.kind = c == 'F' ? Kind::F : Kind::E;
            it.w = positive();
            if (!eat('.')) fail("a '.' and decimals are expected");
            it.d = number();
            break;
        default:
            --i_;
            fail(std::string("unknown edit item '") + c + "'");
        }
        append(out, {it}, r);
    }
    int positive() {
        int v = number();
        if (v == 0) fail("a width of zero");
        return v;
    }
};

// A layout's items as written. Each op writes the text before its item (the
// X items and texts since the item before, as one run), then the item; A
// items of one width in a row, and F items of one form, are one run of
// fields; F* is F15.7 and I* is I12. Text after the last item is an op of
// its own (TEXT), and so is text before the restart point.
struct WriteOp {
    enum Code : std::uint8_t { TEXT, A, I, F, E, SLASH, DOLLAR, SCALE };
    Code code = TEXT;
    int w = 0; // A, I, F, E: width (A: 0 for the value's own length); SCALE: factor
    int d = 0; // F, E: decimals
    std::size_t at = 0, len = 0; // the text before the item, within the program's text
    std::size_t count = 1;       // A, F: the fields of the run
    bool blank = true;           // the text before the item is blanks alone (X items)
};
struct WriteProgram {
    std::vector<WriteOp> ops;
    std::size_t restart = 0; // where a long value list starts its next line
    std::string text;        // the runs of text
    // The most characters that the ops write from the first op (and from the
    // restart point) to the end of the line, with the line ends; an A item
    // of its value's own length counts a word (4).
    std::size_t width = 0, restart_width = 0;
};

// A layout as a read takes it: each data item with the records taken and the
// columns passed over before it (slashes and X items; text, $ and scale
// factors do nothing on input). A step without a field ends the layout, or
// stands at the restart position so that a restart takes only what follows.
//
// Fields that follow one another in a record stand at columns known from the
// layout, as long as no comma has moved them: `col` is that column (or -1 when
// an A item of no stated width comes before it), and `run` counts the fields
// from this one to the last one of the same record, which ends at column
// `run_end`. A read that finds itself at `col` in a record reaching `run_end`
// takes them one after the other, each from its own columns.
//
// The comma-ended items (F*, I*) are free-form answers, and so is a text item
// that stands before one, with the columns of an X item between them (a
// symbol and its amount, with 1X): they are read by what they hold, not by their
// columns alone (see comma_ended and text_before_value), and take no part in
// runs.
enum class Take : std::uint8_t { none, text, integer, real };
enum class Form : std::uint8_t {
    fixed,             // the field's own w columns (up to a comma in a numeric field)
    comma_ended,       // F*, I*
    text_before_value, // Aw, then nX, then F* or I*
};
struct ReadStep {
    Take take = Take::none;
    Form form = Form::fixed;
    int w = 0;       // width (text: 0 means the item's own length)
    int d = 0;       // decimals of a real
    int records = 0; // records taken before the field
    int skip = 0;    // columns passed over before it, after its last record change
    long col = -1;
    int run = 0;
    long run_end = 0;
};

} // namespace

struct Layout::Node {
    std::vector<Item> items;
    std::size_t restart = 0;
    bool any_data = false;     // some data item in the layout
    bool restart_data = false; // some data item from the restart position on
    WriteProgram writes;
    std::vector<ReadStep> steps; // the last one ends the layout
    std::size_t restart_step = 0;
};

namespace {
void compile_writes(Layout::Node& node);

void build_read_steps(Layout::Node& node) {
    ReadStep next;
    long col = 0; // the column reached in the record, -1 when not known
    for (std::size_t i = 0;; ++i) {
        if (i == node.restart && i > 0) {
            node.steps.push_back(next);
            next = ReadStep();
            node.restart_step = node.steps.size();
        }
        if (i == node.items.size()) break;
        const Item& it = node.items[i];
        switch (it.kind) {
        case Kind::SLASH:
            ++next.records;
            next.skip = 0;
            col = 0;
            break;
        case Kind::X:
            next.skip += it.w;
            if (col >= 0) col += it.w;
            break;
        case Kind::A:
        case Kind::I:
        case Kind::ISTAR:
        case Kind::F:
        case Kind::E:
        case Kind::FSTAR: {
            next.take = it.kind == Kind::A                             ? Take::text
                        : it.kind == Kind::I || it.kind == Kind::ISTAR ? Take::integer
                                                                       : Take::real;
            const auto comma_item = [&](std::size_t j) {
                return j < node.items.size() &&
                       (node.items[j].kind == Kind::FSTAR || node.items[j].kind == Kind::ISTAR);
            };
            if (it.kind == Kind::FSTAR || it.kind == Kind::ISTAR)
                next.form = Form::comma_ended;
            else if (it.kind == Kind::A && it.w > 0 && i + 1 < node.items.size() &&
                     node.items[i + 1].kind == Kind::X && node.items[i + 1].w == 1 &&
                     comma_item(i + 2))
                next.form = Form::text_before_value;
            next.w = it.w;
            next.d = it.d;
            const bool fixed = it.w > 0 && next.form == Form::fixed;
            next.col = fixed ? col : -1;
            col = fixed && col >= 0 ? col + it.w : -1;
            node.steps.push_back(next);
            next = ReadStep();
            break;
        }
        default:
            break;
        }
    }
    node.steps.push_back(next);
    // The runs, from the last step back.
    for (std::size_t i = node.steps.size() - 1; i-- > 0;) {
        ReadStep& st = node.steps[i];
        if (st.take == Take::none || st.col < 0) continue;
        const ReadStep& after = node.steps[i + 1];
        if (after.take != Take::none && after.records == 0 && after.col >= 0) {
            st.run = after.run + 1;
            st.run_end = after.run_end;
        } else {
            st.run = 1;
            st.run_end = st.col + st.w;
        }
    }
}

} // namespace

Layout::Layout(std::string_view text) : text_(text), root_(std::make_unique<Node>()) {
    Parser p(text);
    root_->items = p.parse(root_->restart);
    for (std::size_t i = 0; i < root_->items.size(); ++i) {
        if (!is_data(root_->items[i].kind)) continue;
        root_->any_data = true;
        if (i >= root_->restart) root_->restart_data = true;
    }
    compile_writes(*root_);
    build_read_steps(*root_);
}
Layout::~Layout() = default;
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

const Layout& layout(std::string_view text) {
    // Node-based: references stay valid while layouts are added.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    static std::unordered_map<std::string, Layout, Hash, std::equal_to<>> cache;
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(std::string(text), Layout(text)).first;
    return it->second;
}

// ---------------------------------------------------------------------------
// Input fields

namespace {

// Shown in a diagnostic: printable characters only, and not too long.
std::string shown(std::string_view s, std::size_t limit = 100) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
    }
    if (s.size() > limit) out += "...";
    return out;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The text without the blanks that start and end it.
std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void fill_text(std::string_view avail, std::size_t w, char* p, int len) {
    // The field is the w columns `avail` followed by blanks up to w.
    // w < L: the field fills from the left, blanks after; w >= L: the
    // rightmost L characters.
    const std::size_t L = static_cast<std::size_t>(len);
    if (w == L && avail.size() == L) {
        std::memcpy(p, avail.data(), L);
        return;
    }
    auto at = [&](std::size_t k) { return k < avail.size() ? avail[k] : ' '; };
    if (w < L) {
        for (std::size_t k = 0; k < L; ++k) p[k] = k < w ? at(k) : ' ';
    } else {
        for (std::size_t k = 0; k < L; ++k) p[k] = at(w - L + k);
    }
}

// Where a read takes its records: a RecordSource, or a unit of the run. A
// record stays valid until the next one is taken.
// Every field of a record ends at or before this column unless the record
// says otherwise (UnitRecords::limit).
constexpr std::size_t NO_LIMIT = static_cast<std::size_t>(-1);

class SourceRecords {
  public:
    explicit SourceRecords(RecordSource& src) : src_(src) {}
    std::string_view next() {
        held_ = src_.next();
        return held_;
    }
    std::string where() const { return src_.where(); }
    std::size_t limit() const { return NO_LIMIT; }
    [[noreturn]] void beyond_limit(const Layout&, std::string_view) const {
        throw std::logic_error("a record of a source has no limit");
    }
    bool tentative() const { return false; }
    bool ended() const { return false; }
    bool notes() const { return false; }

  private:
    RecordSource& src_;
    std::string held_;
};

class UnitRecords {
  public:
    UnitRecords(int unit, const Layout& lay, int& taken, bool tentative)
        : unit_(unit), lay_(lay), taken_(taken), tentative_(tentative) {}
    std::string_view next() {
        if (io_ == nullptr) io_ = &io();
        std::string_view rec;
        if (!io_->next_record(unit_, rec, "A RECORD WITH THE LAYOUT ", lay_.text())) {
            // A tentative read (Read::take_if) ends here instead of the run.
            if (tentative_) {
                ended_ = true;
                return {};
            }
            fatal(where() + ": END OF FILE WHILE READING A RECORD WITH THE LAYOUT " + lay_.text());
        }
        ++taken_;
        limit_ = NO_LIMIT;
        if (unit_ == unit::CARD) {
            // A tab in a card: the columns from it on are ambiguous.
            if (const void* tab = std::memchr(rec.data(), '\t', rec.size()))
                limit_ = static_cast<std::size_t>(static_cast<const char*>(tab) - rec.data());
        } else if (unit_ == unit::DATA && !io_->record_ended(unit_)) {
            // The file ends inside this record: a field that it does not
            // hold whole was cut with the file.
            limit_ = rec.size();
        }
        return rec;
    }
    std::string where() const { return unit_label(unit_); }
    // The column at or before which every field read from the record in hand
    // must end.
    std::size_t limit() const { return limit_; }
    [[noreturn, gnu::noinline]] void beyond_limit(const Layout& lay, std::string_view rec) const {
        if (unit_ == unit::CARD)
            fatal(where() + ": THE CARD \"" + shown(rec) +
                  "\" HOLDS A TAB AMONG ITS FIELDS (LAYOUT " + lay.text() +
                  "): ITS COLUMNS ARE AMBIGUOUS; TYPE BLANKS INSTEAD");
        fatal(where() + ": THE FILE ENDS INSIDE A FIELD OF ITS LAST RECORD \"" + shown(rec) +
              "\" (LAYOUT " + lay.text() + "): THE FILE IS CUT, OR THAT RECORD LACKS ITS LINE END");
    }
    bool tentative() const { return tentative_; }
    // A tentative read met the end of the file.
    bool ended() const { return ended_; }
    // Whether values typed without a decimal point are noted: the answers of
    // INPUT.DAT, read for good.
    bool notes() const { return unit_ == unit::ANSWER && !tentative_; }

  private:
    int unit_;
    const Layout& lay_;
    int& taken_;
    bool tentative_;
    bool ended_ = false;
    Io* io_ = nullptr;
    std::size_t limit_ = NO_LIMIT;
};

// Where the fields of the free-form answers are noted (set_implied_decimal_note).
ImpliedDecimalNote g_implied_decimal_note = nullptr;

template <class Records>
[[noreturn, gnu::noinline]] void bad_field(const Records& src, const Layout& lay,
                                           std::string_view field, std::string_view record) {
    fatal(src.where() + ": CANNOT CONVERT THE FIELD \"" + shown(field) + "\" OF THE RECORD \"" +
          shown(record) + "\" READ WITH THE LAYOUT " + lay.text());
}

[[noreturn]] void mismatch(const Layout& lay, const char* what) {
    throw std::logic_error("layout " + lay.text() + ": " + what);
}

// The part within the record of the w columns from column `col`, which moves
// past them (the columns past the record's end read as blanks).
[[gnu::always_inline]] inline std::string_view columns(std::string_view rec, std::size_t& col,
                                                       std::size_t w) {
    const std::size_t pos = col;
    col += w;
    if (pos >= rec.size()) return {};
    return {rec.data() + pos, std::min(rec.size() - pos, w)};
}

// A numeric field is its columns up to a comma, if they hold one; the next
// field then starts after the comma (at `col`).
[[gnu::noinline]] std::string_view comma_cut(std::string_view rec, std::string_view c,
                                             std::size_t* col) {
    const auto* comma = static_cast<const char*>(std::memchr(c.data(), ',', c.size()));
    if (comma == nullptr) return c;
    const auto len = static_cast<std::size_t>(comma - c.data());
    *col = static_cast<std::size_t>(c.data() - rec.data()) + len + 1;
    return c.substr(0, len);
}
[[gnu::always_inline]] inline std::string_view up_to_comma(std::string_view rec, std::string_view c,
                                                           std::size_t& col) {
    if (c.empty()) return c;
    std::size_t moved = col;
    const std::string_view f = comma_cut(rec, c, &moved);
    col = moved;
    return f;
}

// A character that a number can go on with: a digit, a point, an exponent
// letter or a sign.
bool continues_number(char c) {
    return digit(c) || c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == '+' ||
           c == '-';
}

// A comma-ended field (F*, I*): its w columns `c`, taken from column `col`
// on (which has moved past them), up to a comma; the next field then starts
// after the comma. A number that fills the w columns and runs on past them
// (no comma among them, a character other than a blank in the last, and the
// next one continuing the number) is read whole, up to the comma or blank
// that ends it, when the whole of it converts (`converts`); the next field
// starts after it (after the comma that ends it). A field of w columns that
// merely touches the next one (60.000000000000040.000000000000) still ends at
// its w columns, as the whole would not convert.
template <class Converts>
std::string_view comma_ended(std::string_view rec, std::string_view c, std::size_t& col,
                             std::size_t w, Converts converts) {
    if (c.empty()) return c;
    if (std::memchr(c.data(), ',', c.size()) != nullptr) return up_to_comma(rec, c, col);
    if (c.size() < w || col >= rec.size() || c.back() == ' ' || !continues_number(rec[col]))
        return c;
    std::size_t end = col;
    while (end < rec.size() && rec[end] != ',' && rec[end] != ' ') ++end;
    const auto start = static_cast<std::size_t>(c.data() - rec.data());
    const std::string_view whole = rec.substr(start, end - start);
    if (!converts(whole)) return c;
    col = end < rec.size() && rec[end] == ',' ? end + 1 : end;
    return whole;
}

bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A text item of w columns before a comma-ended value, one X column between
// them: a symbol and its amount (C ,1.). Blanks before the text are passed
// over, and the text runs to the first blank or comma. It ends there, and the
// value starts after the comma that follows it (blanks before that comma
// ignored), or at a number that follows it after blanks (a blank for the
// comma: C 14.), when it has at most w characters (or at most a word's four
// letters: a symbol too long for its field, read whole so that it can be
// named); a text of letters with a number right after them (H4.) ends at the
// number. `col` is left one column before the value, for the X item to pass
// over. Otherwise the text is the w columns at `col`, as in a fixed-column
// record. The ways differ only where the columns alone would cut the symbol
// or the amount, or read an amount of zero.
std::string_view text_before_value(std::string_view rec, std::size_t& col, std::size_t w) {
    const auto starts_number = [](char c) { return digit(c) || c == '.' || c == '+' || c == '-'; };
    std::size_t s = col;
    while (s < rec.size() && rec[s] == ' ') ++s;
    std::size_t e = s;
    while (e < rec.size() && rec[e] != ',' && rec[e] != ' ') ++e;
    std::size_t t = e;
    while (t < rec.size() && rec[t] == ' ') ++t;
    const std::string_view text = rec.substr(std::min(s, rec.size()), e - s);
    const bool fits =
        text.size() <= w || (text.size() <= 4 && std::all_of(text.begin(), text.end(), letter));
    if (t < rec.size() && fits && (rec[t] == ',' || (t > e && starts_number(rec[t])))) {
        col = rec[t] == ',' ? t : t - 1;
        return text;
    }
    std::size_t l = s;
    while (l < e && letter(rec[l])) ++l;
    if (l > s && l < e && l - s <= 4 && starts_number(rec[l])) {
        col = l - 1;
        return rec.substr(s, l - s);
    }
    return columns(rec, col, w);
}

// A field of a run, whole in its record, of its ordinary form: taken (or,
// for a check, found to convert); false leaves it to the full way.
template <bool CHECK>
[[gnu::always_inline]] inline bool take_plain(const ReadStep& st, std::string_view c,
                                              const In* target) {
    if constexpr (CHECK) {
        (void)target;
        if (st.take == Take::text) return true;
        if (st.take == Take::integer) {
            int unused = 0;
            return read_int(c, unused);
        }
        Real unused = 0;
        return read_real(c, st.d, unused);
    } else {
        if (st.take == Take::text) {
            if (auto* word = std::get_if<Word*>(target)) {
                fill_text(c, c.size(), (*word)->c.data(), 4);
                return true;
            }
            const auto* t = std::get_if<Text>(target);
            if (t == nullptr || t->len < 0) return false;
            fill_text(c, c.size(), t->p, t->len);
            return true;
        }
        if (st.take == Take::integer) {
            auto* p = std::get_if<int*>(target);
            return p != nullptr && read_int(c, **p);
        }
        auto* p = std::get_if<Real*>(target);
        return p != nullptr && read_real(c, st.d, **p);
    }
}

// Takes the layout's steps from the position `at` until the items run out,
// stopping at the field that would take the next one (or at the layout's
// end) with the records and columns before it already taken. A read fills
// `items`; a check (CHECK) takes `count` items, converting each field only to
// see that it converts. True when done; false when a tentative read
// (src.tentative()) meets the end of the file or a field that does not convert,
// which end any other read with a diagnostic.
template <bool CHECK, class Records>
bool advance(Records& src, const Layout& lay, ReadPosition& at, std::span<const In> items,
             std::size_t count) {
    const Layout::Node& node = lay.root();
    const std::size_t wanted = CHECK ? count : items.size();
    if (wanted != 0 && !node.any_data) mismatch(lay, "values for a layout without data items");
    std::string_view rec = at.record;
    std::size_t col = at.column;
    if (!at.started) {
        at.started = true;
        rec = src.next();
        if (src.ended()) return false;
        col = 0;
    }
    const ReadStep* const steps = node.steps.data();
    const std::size_t end = node.steps.size() - 1;
    std::size_t s = at.step;
    bool moved = at.moved;
    bool full_way = false; // the field at step s is not taken as part of a run
    for (std::size_t k = 0;;) {
        const ReadStep& st = steps[s];
        if (!moved) {
            for (int n = st.records; n > 0; --n) {
                rec = src.next();
                if (src.ended()) return false;
                col = 0;
            }
            col += static_cast<std::size_t>(st.skip);
        }
        moved = false;
        if (st.take == Take::none && s != end) {
            ++s;
            continue;
        }
        if (k == wanted) {
            at.record = rec;
            at.column = col;
            at.step = s;
            at.moved = true;
            return true;
        }
        if (st.take == Take::none) {
            // More items than the layout: a new record, from the restart point.
            if (!node.restart_data) mismatch(lay, "more values than the layout can repeat");
            rec = src.next();
            if (src.ended()) return false;
            col = 0;
            s = node.restart_step;
            continue;
        }
        if (st.run > 1 && !full_way && static_cast<long>(col) == st.col &&
            rec.size() >= static_cast<std::size_t>(st.run_end) &&
            static_cast<std::size_t>(st.run_end) <= src.limit()) {
            // A run of fields whole in the record.
            const std::size_t n = std::min(static_cast<std::size_t>(st.run), wanted - k);
            std::size_t j = 0;
            for (; j < n; ++j) {
                const ReadStep& f = steps[s + j];
                const std::string_view c(rec.data() + f.col, static_cast<std::size_t>(f.w));
                if (!take_plain<CHECK>(f, c, CHECK ? nullptr : &items[k + j])) break;
            }
            k += j;
            s += j;
            if (j == n) {
                col = static_cast<std::size_t>(steps[s - 1].col + steps[s - 1].w);
            } else {
                // This field, at its column, goes the full way.
                col = static_cast<std::size_t>(steps[s].col);
                moved = true;
                full_way = true;
            }
            continue;
        }
        full_way = false;
        const auto w = static_cast<std::size_t>(st.w);
        // A check converts into these, and keeps nothing.
        int unused_int = 0;
        Real unused_real = 0;
        if (st.take == Take::text) {
            std::size_t width = w;
            Word* word = nullptr;
            const Text* t = nullptr;
            if constexpr (CHECK) {
                if (w == 0) mismatch(lay, "an A item without a width checked");
            } else if (auto* const* wp = std::get_if<Word*>(&items[k])) {
                word = *wp;
                if (w == 0) width = 4;
            } else if ((t = std::get_if<Text>(&items[k])) != nullptr) {
                if (t->len < 0) mismatch(lay, "a text item of negative length");
                if (w == 0) width = static_cast<std::size_t>(t->len);
            } else {
                mismatch(lay, "an A item read into a number");
            }
            if (col + width > src.limit()) src.beyond_limit(lay, rec);
            std::string_view text;
            if (st.form == Form::text_before_value) {
                text = text_before_value(rec, col, w);
                width = std::max(width, text.size());
            } else {
                text = columns(rec, col, width);
            }
            if constexpr (!CHECK) {
                if (word != nullptr)
                    fill_text(text, width, word->c.data(), 4);
                else
                    fill_text(text, width, t->p, t->len);
            }
        } else if (st.take == Take::integer) {
            int* p = &unused_int;
            if constexpr (!CHECK) {
                auto* target = std::get_if<int*>(&items[k]);
                if (target == nullptr) mismatch(lay, "an I item read into a non-integer");
                p = *target;
            }
            if (col + w > src.limit()) src.beyond_limit(lay, rec);
            const std::string_view c = columns(rec, col, w);
            if (st.form == Form::comma_ended) {
                const std::string_view f = comma_ended(rec, c, col, w, [](std::string_view f) {
                    int v = 0;
                    return read_int(f, v);
                });
                if (!read_int(f, *p)) {
                    if (src.tentative()) return false;
                    bad_field(src, lay, f, rec);
                }
            } else {
                const std::string_view f = up_to_comma(rec, c, col);
                if (!read_int(f, *p)) {
                    if (src.tentative()) return false;
                    bad_field(src, lay, f, rec);
                }
            }
        } else {
            Real* p = &unused_real;
            if constexpr (!CHECK) {
                auto* target = std::get_if<Real*>(&items[k]);
                if (target == nullptr) mismatch(lay, "a real item read into a non-real");
                p = *target;
            }
            if (col + w > src.limit()) src.beyond_limit(lay, rec);
            const std::string_view c = columns(rec, col, w);
            if (st.form == Form::comma_ended) {
                const int d = st.d;
                const std::string_view f = comma_ended(rec, c, col, w, [d](std::string_view f) {
                    Real v = 0;
                    return read_real(f, d, v);
                });
                if (!read_real(f, st.d, *p)) {
                    if (src.tentative()) return false;
                    bad_field(src, lay, f, rec);
                }
                // A value typed without a decimal point takes d implied
                // decimals: the run is told how it was read.
                if (*p != 0 && g_implied_decimal_note != nullptr && src.notes() &&
                    std::memchr(f.data(), '.', f.size()) == nullptr)
                    g_implied_decimal_note(trimmed(f), *p);
            } else {
                const std::string_view f = up_to_comma(rec, c, col);
                if (!read_real(f, st.d, *p)) {
                    if (src.tentative()) return false;
                    bad_field(src, lay, f, rec);
                }
            }
        }
        ++k;
        ++s;
    }
}

} // namespace

void read(RecordSource& src, const Layout& lay, std::span<const In> items) {
    SourceRecords records(src);
    ReadPosition at;
    advance<false>(records, lay, at, items, 0);
}

namespace {

// A text item of length L in w columns at p, which hold blanks; returns the
// end of the field. w < L: the leftmost w characters; w >= L: w - L blanks,
// then the item; w <= 0: the item as it is.
char* put_text(char* p, std::string_view item, int w) {
    const std::size_t L = item.size();
    if (w <= 0) {
        std::memcpy(p, item.data(), L);
        return p + L;
    }
    const auto W = static_cast<std::size_t>(w);
    if (W <= L)
        std::memcpy(p, item.data(), W);
    else
        std::memcpy(p + (W - L), item.data(), L);
    return p + W;
}

// The value written with a real item: a Real, or an int as a Real.
[[gnu::noinline]] Real real_value(const Layout& lay, const Out& v) {
    if (auto* i = std::get_if<int>(&v)) return static_cast<Real>(*i);
    mismatch(lay, "a text written with a real item");
}

// The n fields of a run of F items, from f.
void put_f_run(char* f, const Out* values, std::size_t n, int w, int d, const Layout& lay) {
    for (std::size_t j = 0; j < n; ++j, f += w) {
        const auto* r = std::get_if<Real>(&values[j]);
        put_f(f, r != nullptr ? *r : real_value(lay, values[j]), w, d);
    }
}

// The lines of one or more formatted writes, kept in one text with a line
// end after each line; reused from write to write.
struct Lines {
    std::string text;
    std::vector<std::size_t> ends; // where each line's line end stands
    bool open = false;             // the last write ended with '$'
    void clear() {
        text.clear();
        ends.clear();
        open = false;
    }
    std::size_t count() const { return ends.size(); }
    std::string_view line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1] + 1;
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

// Formats one write after the lines already in `out`. The characters go in
// through a cursor p; the text beyond it is blanks, room for a whole line
// made at its start, so that a field writes only the characters it shows.
void format_into(Lines& out, const Layout& lay, std::span<const Out> values) {
    const Layout::Node& node = lay.root();
    if (!values.empty() && !node.any_data) mismatch(lay, "values for a layout without data items");
    const WriteProgram& program = node.writes;
    const WriteOp* const first = program.ops.data();
    const WriteOp* const last = first + program.ops.size();
    const char* const text = program.text.data();
    const Out* v = values.data();
    const Out* const v_end = v + values.size();
    bool open = false;
    int scale = 0;
    std::string& line = out.text;
    char* p = nullptr;
    // n blank characters of room from the cursor at `at`.
    const auto room = [&](std::size_t at, std::size_t n) {
        if (at + n > line.size()) line.resize(at + n, ' ');
        p = line.data() + at;
    };
    room(line.size(), program.width);
    const auto end_line = [&] {
        out.ends.push_back(static_cast<std::size_t>(p - line.data()));
        *p++ = '\n';
    };
    for (const WriteOp* op = first;;) {
        if (op == last) {
            if (v == v_end) break;
            // More values than the layout: a new line, from the restart point.
            if (!node.restart_data) mismatch(lay, "more values than the layout can repeat");
            end_line();
            room(static_cast<std::size_t>(p - line.data()), program.restart_width);
            op = first + program.restart;
            continue;
        }
        // The text before the item (blanks are there already).
        if (!op->blank) std::memcpy(p, text + op->at, op->len);
        p += op->len;
        switch (op->code) {
        case WriteOp::TEXT:
            break;
        case WriteOp::SLASH:
            end_line();
            break;
        case WriteOp::DOLLAR:
            open = true;
            break;
        case WriteOp::SCALE:
            scale = op->w;
            break;
        case WriteOp::F: {
            // The run's fields, as far as the values go (the write ends at
            // the first item without a value).
            const auto n = std::min(op->count, static_cast<std::size_t>(v_end - v));
            put_f_run(p, v, n, op->w, op->d, lay);
            p += n * static_cast<std::size_t>(op->w);
            v += n;
            if (n < op->count) op = last - 1;
            break;
        }
        case WriteOp::A: {
            const auto n = std::min(op->count, static_cast<std::size_t>(v_end - v));
            for (std::size_t j = 0; j < n; ++j) {
                if (auto* w = std::get_if<Word>(&v[j])) {
                    if (op->w <= 0 || op->w == 4) {
                        std::memcpy(p, w->c.data(), 4);
                        p += 4;
                    } else {
                        p = put_text(p, w->view(), op->w);
                    }
                } else if (auto* s = std::get_if<std::string_view>(&v[j])) {
                    if (op->w <= 0) // a text of its own length: room for it too
                        room(static_cast<std::size_t>(p - line.data()), s->size() + program.width);
                    p = put_text(p, *s, op->w);
                } else {
                    mismatch(lay, "a number written with an A item");
                }
            }
            v += n;
            if (n < op->count) op = last - 1;
            break;
        }
        default: // I, E
            if (v == v_end) {
                op = last - 1;
                break;
            }
            if (op->code == WriteOp::I) {
                const auto* i = std::get_if<int>(v);
                if (i == nullptr) mismatch(lay, "a non-integer written with an I item");
                put_i(p, *i, op->w);
                p += op->w;
            } else {
                const auto* r = std::get_if<Real>(v);
                const Real x = r != nullptr ? *r : real_value(lay, *v);
                put_e(p, x, op->w, op->d, scale);
                p += op->w;
            }
            ++v;
        }
        ++op;
    }
    end_line();
    line.resize(static_cast<std::size_t>(p - line.data()));
    out.open = open;
}

// The lines to their unit: FORT.3 takes them all at once.
void put_lines(int unit, const Lines& lines) {
    Io& files = io();
    if (unit == unit::REPORT_FILE) {
        files.write_report_lines(lines.text, lines.open);
        return;
    }
    const std::size_t count = lines.count();
    for (std::size_t i = 0; i < count; ++i)
        files.write_line(unit, lines.line(i), lines.open && i + 1 == count);
}

} // namespace

namespace {

void compile_writes(Layout::Node& node) {
    WriteProgram& p = node.writes;
    std::size_t pending = 0; // where the text not yet taken by an op starts
    const auto add = [&](WriteOp op) {
        op.at = pending;
        op.len = p.text.size() - pending;
        op.blank = p.text.find_first_not_of(' ', pending) == std::string::npos;
        pending = p.text.size();
        p.ops.push_back(op);
    };
    for (std::size_t i = 0; i < node.items.size(); ++i) {
        const Item& it = node.items[i];
        if (i == node.restart) {
            // The restart point starts an op of its own.
            if (p.text.size() > pending) add(WriteOp{});
            p.restart = p.ops.size();
        }
        // An item joins the run of the op before when no text lies between
        // them and the restart point does not either.
        WriteOp* run = !p.ops.empty() && p.text.size() == pending && i != node.restart
                           ? &p.ops.back()
                           : nullptr;
        WriteOp op;
        switch (it.kind) {
        case Kind::X:
            p.text.append(static_cast<std::size_t>(it.w), ' ');
            continue;
        case Kind::LIT:
            p.text += it.lit;
            continue;
        case Kind::SLASH:
            op.code = WriteOp::SLASH;
            break;
        case Kind::DOLLAR:
            op.code = WriteOp::DOLLAR;
            break;
        case Kind::SCALE:
            op.code = WriteOp::SCALE;
            op.w = it.w;
            break;
        case Kind::A:
            if (run != nullptr && run->code == WriteOp::A && run->w == it.w) {
                ++run->count;
                continue;
            }
            op.code = WriteOp::A;
            op.w = it.w;
            break;
        case Kind::I:
        case Kind::ISTAR:
            op.code = WriteOp::I;
            op.w = it.w;
            break;
        case Kind::F:
        case Kind::FSTAR:
            if (run != nullptr && run->code == WriteOp::F && run->w == it.w && run->d == it.d) {
                ++run->count;
                continue;
            }
            op.code = WriteOp::F;
            op.w = it.w;
            op.d = it.d;
            break;
        case Kind::E:
            op.code = WriteOp::E;
            op.w = it.w;
            op.d = it.d;
            break;
        }
        add(op);
    }
    if (p.text.size() > pending) add(WriteOp{});
    if (node.restart >= node.items.size()) p.restart = p.ops.size();
    // The widths, with the line end of the pass.
    p.width = p.restart_width = 1;
    for (std::size_t k = 0; k < p.ops.size(); ++k) {
        const WriteOp& op = p.ops[k];
        const auto w = static_cast<std::size_t>(std::max(op.w, 0));
        std::size_t n = op.len;
        switch (op.code) {
        case WriteOp::A:
            n += op.count * (w > 0 ? w : 4);
            break;
        case WriteOp::F:
            n += op.count * w;
            break;
        case WriteOp::I:
        case WriteOp::E:
            n += w;
            break;
        case WriteOp::SLASH:
            n += 1;
            break;
        default:
            break;
        }
        p.width += n;
        if (k >= p.restart) p.restart_width += n;
    }
}

} // namespace

std::vector<std::string> format(const Layout& lay, std::span<const Out> values, bool* stay_open) {
    Lines lines;
    format_into(lines, lay, values);
    if (stay_open != nullptr) *stay_open = lines.open;
    std::vector<std::string> out;
    out.reserve(lines.count());
    for (std::size_t i = 0; i < lines.count(); ++i) out.emplace_back(lines.line(i));
    return out;
}

// ---------------------------------------------------------------------------
// Unit reads and writes

void read(int unit, std::string_view layout_text, std::span<const In> items) {
    Read(unit, layout(layout_text)).take(items);
}

void read(int unit, std::string_view layout_text, std::initializer_list<In> items) {
    read(unit, layout_text, std::span<const In>(items.begin(), items.size()));
}

void read(int unit, const Layout& lay, std::initializer_list<In> items) {
    Read(unit, lay).take(items);
}

void set_implied_decimal_note(ImpliedDecimalNote note) {
    g_implied_decimal_note = note;
}

void Read::take(std::span<const In> items) {
    UnitRecords records(unit_, lay_, taken_, false);
    advance<false>(records, lay_, at_, items, 0);
}

bool Read::take_if(std::span<const In> items) {
    const int before = taken_;
    UnitRecords records(unit_, lay_, taken_, true);
    if (advance<false>(records, lay_, at_, items, 0)) return true;
    if (taken_ > before) give_back();
    return false;
}

void Read::check(int count) {
    UnitRecords records(unit_, lay_, taken_, false);
    advance<true>(records, lay_, at_, {}, count > 0 ? static_cast<std::size_t>(count) : 0);
}

void Read::give_back() {
    if (taken_ != 1)
        throw std::logic_error("layout " + lay_.text() +
                               ": only a read of one record gives it back");
    io().give_back(unit_);
    taken_ = 0;
    at_ = ReadPosition();
}

std::string_view Read::beyond() const {
    return at_.record.substr(std::min(at_.column, at_.record.size()));
}

bool Read::more_beyond() const {
    return beyond().find_first_not_of(" ,") != std::string_view::npos;
}

std::string Read::text_taken() const {
    std::string_view t = trimmed(at_.record.substr(0, std::min(at_.column, at_.record.size())));
    if (!t.empty() && t.back() == ',') t = trimmed(t.substr(0, t.size() - 1));
    return shown(t);
}

std::vector<std::string> Read::values_beyond() const {
    // Read as the layout's comma-ended items read.
    const ReadStep* kind = nullptr;
    for (const ReadStep& st : lay_.root().steps)
        if (st.form == Form::comma_ended) kind = &st;
    if (kind == nullptr) mismatch(lay_, "values beyond a layout without comma-ended items");
    const auto w = static_cast<std::size_t>(kind->w);
    const int d = kind->d;
    const std::string_view rec = at_.record;
    std::vector<std::string> values;
    for (std::size_t col = std::min(at_.column, rec.size()); col < rec.size();) {
        const std::string_view c = columns(rec, col, w);
        std::string_view f;
        bool zero = false;
        if (kind->take == Take::integer) {
            const auto converts = [](std::string_view text) {
                int v = 0;
                return read_int(text, v);
            };
            f = comma_ended(rec, c, col, w, converts);
            int v = 0;
            zero = read_int(f, v) && v == 0;
        } else {
            const auto converts = [d](std::string_view text) {
                Real v = 0;
                return read_real(text, d, v);
            };
            f = comma_ended(rec, c, col, w, converts);
            Real v = 0;
            zero = read_real(f, d, v) && v == 0;
        }
        if (!zero) values.push_back(shown(trimmed(f)));
    }
    return values;
}

void write(int unit, const Layout& lay, std::span<const Out> values) {
    // Formatted whole before the first line goes out, as one write.
    static Lines lines;
    lines.clear();
    format_into(lines, lay, values);
    put_lines(unit, lines);
}

struct Page::Impl {
    Lines lines;
};

Page::Page() : impl_(std::make_unique<Impl>()) {}
Page::~Page() = default;

void Page::add(const Layout& lay, std::span<const Out> values) {
    // A line left open by '$' ends where the next line starts, so only the
    // last write's '$' counts.
    format_into(impl_->lines, lay, values);
}

void Page::add(const Layout& lay, std::initializer_list<Out> values) {
    add(lay, std::span<const Out>(values.begin(), values.size()));
}

void Page::write(int unit) {
    if (impl_->lines.count() != 0) put_lines(unit, impl_->lines);
    impl_->lines.clear();
}

void Page::clear() {
    impl_->lines.clear();
}

void write(int unit, std::string_view layout_text, std::span<const Out> values) {
    write(unit, layout(layout_text), values);
}

void write(int unit, std::string_view layout_text, std::initializer_list<Out> values) {
    write(unit, layout_text, std::span<const Out>(values.begin(), values.size()));
}

void write_list(int unit, std::initializer_list<std::string_view> texts) {
    std::string line = " ";
    for (std::string_view t : texts) line += t;
    io().write_line(unit, line);
}

} // namespace kalp::rec
