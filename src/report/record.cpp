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
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "io/io.hpp"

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

// The constants of one Fw.d edit, worked out once for a layout's item.
struct FEdit {
    int w = 0, d = 0;
    // Which fast way the form allows: NONE; BLOCK (d <= 8, 0 < w <= 32);
    // IN_PLACE as well (d <= 7, 8 <= w <= 32).
    enum Way : std::uint8_t { NONE, BLOCK, IN_PLACE } way = NONE;
    double scale = 1; // 10^d
    // The masks and the point that let the point in among the last eight
    // digit characters (d <= 7; see put_f_in_place).
    std::uint64_t moved = 0, kept = 0, point = 0;
    // Whether a leading zero fits before the point of a value below one,
    // without and with a sign.
    bool zero_fits = false, zero_fits_signed = false;
    // d plus those (0 or 1): the fewest digit places from the first one
    // shown to the last decimal, without and with a sign.
    int places = 0, places_signed = 0;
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
    FEdit f;                     // F
};
struct WriteProgram {
    std::vector<WriteOp> ops;
    std::size_t restart = 0; // where a long value list starts its next line
    std::string text;        // the runs of text, and 32 blanks after the last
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
    static std::map<std::string, Layout, std::less<>> cache;
    // In front of it, the layouts last found by the address of their text
    // (a layout is nearly always a literal, met again at the same address);
    // the text itself is still compared, so a text at a reused address is
    // never taken for another.
    struct Recent {
        const char* text = nullptr;
        const Layout* layout = nullptr;
    };
    static std::array<Recent, 512> recent;
    const auto address = reinterpret_cast<std::uintptr_t>(text.data());
    Recent& r = recent[(address * 0x9E3779B97F4A7C15u >> 40) % recent.size()];
    if (r.text == text.data() && r.layout->text() == text) return *r.layout;
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(std::string(text), Layout(text)).first;
    r = {text.data(), &it->second};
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

std::string without_blanks(std::string_view f) {
    std::string s;
    for (char ch : f)
        if (ch != ' ') s += ch;
    return s;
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

// The characters of a field with its blanks passed over.
class NonBlank {
  public:
    explicit NonBlank(std::string_view f) : f_(f) { skip(); }
    bool done() const { return i_ == f_.size(); }
    char peek() const { return f_[i_]; }
    void take() {
        ++i_;
        skip();
    }

  private:
    void skip() {
        while (i_ < f_.size() && f_[i_] == ' ') ++i_;
    }
    std::string_view f_;
    std::size_t i_ = 0;
};

// Eight characters as one 64-bit word, the first in the lowest byte (on a
// little-endian machine; the word-wise scans below are used only there).
constexpr bool WORDWISE = std::endian::native == std::endian::little;
constexpr std::uint64_t EACH_BYTE = 0x0101010101010101u;
std::uint64_t load8(const char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return v;
}

// The first character of [p, end) that is not a blank; end when there is
// none. Eight characters are looked at together.
[[gnu::always_inline]] inline const char* skip_blanks(const char* p, const char* end) {
    if constexpr (WORDWISE) {
        const char* const begin = p;
        while (end - p >= 8) {
            const std::uint64_t v = load8(p) ^ (EACH_BYTE * ' ');
            if (v != 0) return p + (std::countr_zero(v) >> 3);
            p += 8;
        }
        if (p != end && end - begin >= 8) {
            // The last eight characters, of which the r still unseen stand highest.
            const auto r = static_cast<unsigned>(end - p);
            const std::uint64_t v = (load8(end - 8) ^ (EACH_BYTE * ' ')) >> (8 * (8 - r));
            return v == 0 ? end : p + (std::countr_zero(v) >> 3);
        }
    }
    while (p != end && *p == ' ') ++p;
    return p;
}

// An integer field: optional sign and digits, blanks ignored; blank reads 0.
bool parse_int(std::string_view field, int& out) {
    NonBlank s(field);
    if (s.done()) {
        out = 0;
        return true;
    }
    bool neg = false;
    if (s.peek() == '+' || s.peek() == '-') {
        neg = s.peek() == '-';
        s.take();
    }
    if (s.done()) return false;
    std::int64_t v = 0;
    const std::int64_t limit = neg ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    for (; !s.done(); s.take()) {
        if (!digit(s.peek())) return false;
        v = v * 10 + (s.peek() - '0');
        if (v > limit) return false;
    }
    out = static_cast<int>(neg ? -v : v);
    return true;
}

// A real field: optional sign, digits, optional point, digits, optional
// exponent (E or D and an optionally signed integer, or a sign and digits).
// Without a point the last d digits are decimals. Blanks ignored; blank reads
// 0. A value beyond the single-precision range is unconvertible; one below it
// reads as zero.
bool parse_real_text(std::string_view field, int d, Real& out) {
    std::string s = without_blanks(field);
    if (s.empty()) {
        out = 0;
        return true;
    }
    std::size_t i = 0, n = s.size();
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    std::string mant;
    bool point = false;
    long frac = 0;
    for (; i < n; ++i) {
        if (digit(s[i])) {
            mant += s[i];
            if (point) ++frac;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (mant.empty()) return false;
    long expo = 0;
    if (i < n) {
        char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        bool eneg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i == n) return false;
        for (; i < n; ++i) {
            if (!digit(s[i])) return false;
            if (expo < 1000000) expo = expo * 10 + (s[i] - '0');
        }
        if (eneg) expo = -expo;
    }
    long exp10 = expo - (point ? frac : d);
    std::size_t first = mant.find_first_not_of('0');
    if (first == std::string::npos) {
        out = neg ? -0.0f : 0.0f;
        return true;
    }
    mant.erase(0, first);
    // Decimal magnitude: the value lies in [10^(mag-1), 10^mag).
    long mag = static_cast<long>(mant.size()) + exp10;
    if (mag > 40) return false;
    if (mag < -50) {
        out = neg ? -0.0f : 0.0f;
        return true;
    }
    std::string text = mant + "e" + std::to_string(exp10);
    float v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        if (mag > 0) return false;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        return false;
    }
    out = neg ? -v : v;
    return true;
}

// 10^k, exact in double for k <= 22.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The same field the short way, for the ordinary forms: at most 15
// significant digits and a power of ten within 10^+-22, so that the digits m
// and 10^k are exact doubles and m x 10^k (or m / 10^k) is the exact value
// correctly rounded to double. Rounding that double to single precision gives
// the exact value correctly rounded, unless the double lies exactly halfway
// between two singles (then the exact value may lie on either side). False
// when the field needs the text conversion above.
// m x 10^exp10 (m a nonzero exact double, |exp10| <= 22) correctly rounded
// to single precision, with the sign; false when it is out of the normal
// single-precision range or the double lies halfway between two singles.
[[gnu::always_inline]] inline bool to_single(double m, long exp10, bool neg, Real& out) {
    const double v = exp10 >= 0 ? m * POW10[exp10] : m / POW10[-exp10];
    if (!(v >= static_cast<double>(std::numeric_limits<float>::min()) &&
          v <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // The 29 bits of a double below single precision: 1 then zeros is halfway.
    if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28)) return false;
    const auto f = static_cast<float>(v);
    if (std::isinf(f)) return false;
    out = neg ? -f : f;
    return true;
}

// The eight characters at p when all are digits: their value, found for all
// eight at once in one 64-bit word (first character in the lowest byte).
[[gnu::always_inline]] inline bool eight_digits(const char* p, std::uint64_t& value) {
    if constexpr (!WORDWISE) return false;
    std::uint64_t v = load8(p);
    // Every byte within '0'..'9': no byte of v - '0'... nor of v + 0x46... has its top bit.
    if (((v + 0x4646464646464646u) | (v - 0x3030303030303030u)) & 0x8080808080808080u) return false;
    v -= 0x3030303030303030u;
    v = (v * 10) + (v >> 8); // pairs of digits in every other byte
    v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
        32;
    value = v & 0xFFFFFFFFu;
    return true;
}

bool parse_real_short(std::string_view field, int d, Real& out) {
    const char* const end = field.data() + field.size();
    const char* p = skip_blanks(field.data(), end);
    if (p == end) {
        out = 0;
        return true;
    }
    bool neg = false;
    if (*p == '+' || *p == '-') {
        neg = *p == '-';
        ++p;
    }
    // The plain form first: digits, a point and digits up to the field's end.
    {
        const char* q = p;
        std::uint64_t m = 0;
        int digits = 0, frac = 0;
        for (unsigned dg; q != end && (dg = static_cast<unsigned char>(*q) - 48u) <= 9; ++q) {
            m = m * 10 + dg;
            ++digits;
        }
        if (q != end && *q == '.') {
            for (++q;;) {
                std::uint64_t eight = 0;
                if (end - q >= 8 && eight_digits(q, eight)) {
                    m = m * 100000000u + eight;
                    frac += 8;
                    q += 8;
                } else if (q != end &&
                           static_cast<unsigned>(static_cast<unsigned char>(*q) - 48u) <= 9) {
                    m = m * 10 + static_cast<unsigned>(*q - '0');
                    ++frac;
                    ++q;
                } else {
                    break;
                }
            }
            digits += frac;
        } else {
            frac = -1; // no point
        }
        // Up to 19 digits fit m; below 2^53 it is an exact double.
        if (q == end && digits > 0 && digits <= 19 && m < (std::uint64_t{1} << 53)) {
            if (m == 0) {
                out = neg ? -0.0f : 0.0f;
                return true;
            }
            const long exp10 = -(frac >= 0 ? frac : d);
            if (exp10 >= -22 && exp10 <= 22)
                return to_single(static_cast<double>(m), exp10, neg, out);
        }
    }
    std::uint64_t m = 0;
    int significant = 0;
    bool any = false, point = false;
    long frac = 0;
    for (; p != end; ++p) {
        const char c = *p;
        const unsigned dg = static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
        if (dg <= 9) {
            any = true;
            if (point) ++frac;
            if (m == 0 && dg == 0) continue;
            if (++significant > 15) return false;
            m = m * 10 + dg;
        } else if (c == ' ') {
            continue;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    NonBlank s(field.substr(static_cast<std::size_t>(p - field.data())));
    if (!any) return false;
    long expo = 0;
    if (!s.done()) {
        const char c = s.peek();
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
            s.take();
        else if (c != '+' && c != '-')
            return false;
        bool eneg = false;
        if (!s.done() && (s.peek() == '+' || s.peek() == '-')) {
            eneg = s.peek() == '-';
            s.take();
        }
        if (s.done()) return false;
        int exponent_digits = 0;
        for (; !s.done(); s.take()) {
            if (!digit(s.peek()) || ++exponent_digits > 4) return false;
            expo = expo * 10 + (s.peek() - '0');
        }
        if (eneg) expo = -expo;
    }
    if (m == 0) {
        out = neg ? -0.0f : 0.0f;
        return true;
    }
    const long exp10 = expo - (point ? frac : d);
    if (exp10 < -22 || exp10 > 22) return false;
    return to_single(static_cast<double>(m), exp10, neg, out);
}

bool parse_real(std::string_view field, int d, Real& out) {
    return parse_real_short(field, d, out) || parse_real_text(field, d, out);
}

// The ordinary forms of the fields, taken straight from the w columns of a
// field (before any comma is looked for: these forms hold none, so the field
// is the same either way). Each returns false when the field is not of its
// form, and the full conversion above then decides.

// The number of blanks that start a field of n characters, found eight at a
// time for a field of 8 to 16 characters.
[[gnu::always_inline]] inline std::size_t leading_blanks(const char* f, std::size_t n) {
    if constexpr (WORDWISE) {
        if (n >= 8 && n <= 16) {
            const std::uint64_t first = load8(f) ^ (EACH_BYTE * ' ');
            if (first != 0) return std::countr_zero(first) >> 3;
            if (n == 8) return 8;
            // The characters from the ninth on stand lowest after the shift.
            const std::uint64_t rest = (load8(f + n - 8) ^ (EACH_BYTE * ' ')) >> (8 * (16 - n));
            return rest == 0 ? n : 8 + (std::countr_zero(rest) >> 3);
        }
    }
    return static_cast<std::size_t>(skip_blanks(f, f + n) - f);
}

// An integer: blanks, then an optional sign and up to nine digits to the
// field's end (no bound can be passed); or blanks alone (zero).
[[gnu::always_inline]] inline bool int_plain(std::string_view field, int& out) {
    const char* const f = field.data();
    const std::size_t n = field.size();
    std::size_t k = leading_blanks(f, n);
    if (k == n) {
        out = 0;
        return true;
    }
    const bool neg = f[k] == '-';
    if (neg || f[k] == '+') ++k;
    if (k == n || n - k > 9) return false;
    int v = 0;
    for (; k != n; ++k) {
        const unsigned dg = static_cast<unsigned char>(f[k]) - 48u;
        if (dg > 9) return false;
        v = v * 10 + static_cast<int>(dg);
    }
    out = neg ? -v : v;
    return true;
}

// The data file's real: blanks, an optional sign, up to seven digits, a point
// and eight decimals to the field's end (9 to 16 characters). For such a
// field, m is its digits as an integer (at most 15 digits: an exact double),
// and its value is m / 10^8 as the plain form of parse_real_short takes it.
[[gnu::always_inline]] inline bool data_file_real(std::string_view field, bool& neg,
                                                  std::uint64_t& m) {
    const char* const f = field.data();
    const std::size_t n = field.size();
    if (n < 9 || n > 16 || f[n - 9] != '.') return false;
    std::uint64_t decimals = 0;
    if (!eight_digits(f + n - 8, decimals)) return false;
    // The point ends the blanks: k <= n - 9.
    std::size_t k = leading_blanks(f, n);
    neg = f[k] == '-';
    if (neg || f[k] == '+') ++k;
    std::uint64_t integer = 0;
    for (; k < n - 9; ++k) {
        const unsigned dg = static_cast<unsigned char>(f[k]) - 48u;
        if (dg > 9) return false;
        integer = integer * 10 + dg;
    }
    m = integer * 100000000u + decimals;
    return k == n - 9;
}

[[gnu::always_inline]] inline bool real_plain(std::string_view field, Real& out) {
    bool neg = false;
    std::uint64_t m = 0;
    if (!data_file_real(field, neg, m)) return false;
    if (m == 0) {
        out = neg ? -0.0f : 0.0f;
        return true;
    }
    // 10^-8 <= m / 10^8 < 10^7: within the normal single-precision range, so
    // only a double halfway between two singles is left to the longer ways.
    return to_single(static_cast<double>(m), -8, neg, out);
}

// Whether the field is of the data file's form: such a field always converts
// (its value is below 10^7, well within the single-precision range).
[[gnu::always_inline]] inline bool real_plain_converts(std::string_view field) {
    bool neg = false;
    std::uint64_t m = 0;
    return data_file_real(field, neg, m);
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
            return int_plain(c, unused);
        }
        return real_plain_converts(c);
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
            return p != nullptr && int_plain(c, **p);
        }
        auto* p = std::get_if<Real*>(target);
        return p != nullptr && real_plain(c, **p);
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
                    return parse_int(f, v);
                });
                if (!parse_int(f, *p)) {
                    if (src.tentative()) return false;
                    bad_field(src, lay, f, rec);
                }
            } else if (!int_plain(c, *p)) {
                const std::string_view f = up_to_comma(rec, c, col);
                if (!parse_int(f, *p)) {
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
                    return parse_real(f, d, v);
                });
                if (!parse_real(f, st.d, *p)) {
                    if (src.tentative()) return false;
                    bad_field(src, lay, f, rec);
                }
                // A value typed without a decimal point takes d implied
                // decimals: the run is told how it was read.
                if (*p != 0 && g_implied_decimal_note != nullptr && src.notes() &&
                    std::memchr(f.data(), '.', f.size()) == nullptr)
                    g_implied_decimal_note(trimmed(f), *p);
            } else if (!(CHECK ? real_plain_converts(c) : real_plain(c, *p))) {
                // A check needs only the form of the data file's fields, not their value.
                const std::string_view f = up_to_comma(rec, c, col);
                if (!parse_real(f, st.d, *p)) {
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

// ---------------------------------------------------------------------------
// Output fields
//
// Two ways to the same characters. The exact way expands the value into all
// its decimal digits and rounds the digit string. The short way serves a value
// that is a single-precision number (every Real written) when the digits
// wanted come from |v| x 10^k with 0 <= k <= 12: v has at most 24 significant
// bits and 10^k = 5^k 2^k with 5^k < 2^29, so the product needs at most 53
// bits and the double multiplication is exact; rounding half away from zero
// then looks at the exact fractional part of the product.

namespace {

// The exact decimal form of a value: |v| = 0.digits x 10^exp10, digits
// without leading or trailing zeros ("" for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exp10 = 0;
};

Decimal exact_decimal(double v) {
    Decimal dec;
    dec.negative = std::signbit(v);
    if (v == 0) return dec;
    const double a = std::fabs(v);
    // |v| = M x 2^q with M an odd integer: its expansion has exactly -q
    // decimals when q < 0, so "%.*f" with that many decimals is exact.
    int ex = 0;
    double m = std::frexp(a, &ex);
    auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
    int q = ex - 53;
    while ((mant & 1u) == 0) {
        mant >>= 1;
        ++q;
    }
    const int decimals = q < 0 ? -q : 0;
    char buf[1600]; // at most 309 integer digits, or 1074 decimals of a double
    int len = std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
    std::string_view s(buf, static_cast<std::size_t>(len));
    std::size_t point = s.find('.');
    std::size_t ilen = point == std::string_view::npos ? s.size() : point;
    dec.digits = std::string(s.substr(0, ilen));
    if (point != std::string_view::npos) dec.digits += s.substr(point + 1);
    dec.exp10 = static_cast<int>(ilen);
    std::size_t first = dec.digits.find_first_not_of('0');
    dec.digits.erase(0, first);
    dec.exp10 -= static_cast<int>(first);
    dec.digits.erase(dec.digits.find_last_not_of('0') + 1);
    return dec;
}

// The first n digits of dec (n >= 0), rounded half away from zero; the result
// has n digits, or n + 1 when rounding carried into a new leading digit.
std::string round_digits(const Decimal& dec, int n) {
    std::string r = dec.digits.substr(0, static_cast<std::size_t>(std::max(n, 0)));
    r.resize(static_cast<std::size_t>(std::max(n, 0)), '0');
    if (static_cast<int>(dec.digits.size()) > n && n >= 0 &&
        dec.digits[static_cast<std::size_t>(n)] >= '5') {
        int k = n - 1;
        for (; k >= 0; --k) {
            if (r[static_cast<std::size_t>(k)] == '9') {
                r[static_cast<std::size_t>(k)] = '0';
            } else {
                ++r[static_cast<std::size_t>(k)];
                break;
            }
        }
        if (k < 0) r.insert(r.begin(), '1');
    }
    return r;
}

std::string fit(const std::string& body, int w) {
    if (static_cast<int>(body.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

std::string non_finite(double v, int w) {
    return fit(std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf"), w);
}

bool all_zero(const std::string& s) {
    return s.find_first_not_of('0') == std::string::npos;
}

} // namespace

std::string edit_f_exact(double value, int w, int d) {
    if (!std::isfinite(value)) return non_finite(value, w);
    Decimal dec = exact_decimal(value);
    // |value| x 10^d rounded to an integer: its digits, no leading zeros.
    std::string r;
    if (!dec.digits.empty()) {
        int n = dec.exp10 + d;
        if (n >= 0) r = round_digits(dec, n);
        std::size_t nz = r.find_first_not_of('0');
        r = nz == std::string::npos ? std::string() : r.substr(nz);
    }
    std::string digits = r;
    if (static_cast<int>(digits.size()) < d)
        digits.insert(0, static_cast<std::size_t>(d) - digits.size(), '0');
    std::string ipart = digits.substr(0, digits.size() - static_cast<std::size_t>(d));
    std::string body = ipart + "." + digits.substr(ipart.size());
    std::string sign = dec.negative && !r.empty() ? "-" : "";
    if (ipart.empty() && (d == 0 || static_cast<int>(sign.size() + body.size()) < w)) sign += '0';
    return fit(sign + body, w);
}

std::string edit_e_exact(double value, int w, int d, int scale) {
    if (!std::isfinite(value)) return non_finite(value, w);
    Decimal dec = exact_decimal(value);
    // Significant digits: d + k with k <= 0 ("0.", -k zeros, the digits),
    // d + 1 with k > 0 (k digits before the point, d - k + 1 after).
    int n = scale <= 0 ? d + scale : d + 1;
    if (n < 1) return std::string(static_cast<std::size_t>(w), '*');
    std::string sig;
    int exponent = 0;
    if (dec.digits.empty()) {
        sig.assign(static_cast<std::size_t>(n), '0');
    } else {
        sig = round_digits(dec, n);
        exponent = dec.exp10;
        if (static_cast<int>(sig.size()) > n) { // carried: 0.999.. became 1.000..
            sig.pop_back();
            ++exponent;
        }
        exponent -= scale;
    }
    std::string mant;
    if (scale <= 0) {
        mant.assign(1, '.');
        mant.append(static_cast<std::size_t>(-scale), '0');
        mant += sig;
    } else {
        std::size_t k = static_cast<std::size_t>(scale);
        mant = sig.substr(0, k) + "." + sig.substr(k);
    }
    int ax = std::abs(exponent);
    if (ax > 999) return std::string(static_cast<std::size_t>(w), '*');
    char ebuf[8];
    if (ax <= 99)
        std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', ax);
    else
        std::snprintf(ebuf, sizeof ebuf, "%c%03d", exponent < 0 ? '-' : '+', ax);
    std::string sign = dec.negative && !all_zero(sig) ? "-" : "";
    std::string body = mant + ebuf;
    if (scale <= 0 && static_cast<int>(sign.size() + body.size()) < w) sign += '0';
    return fit(sign + body, w);
}

namespace {

constexpr int EXACT_SCALE = 12; // largest k of the short way

bool single_precision(double v) {
    return static_cast<double>(static_cast<float>(v)) == v;
}

// x >= 0, an exact product below 1e18, rounded half away from zero.
std::uint64_t round_half_away(double x) {
    const auto n = static_cast<std::uint64_t>(x);
    return x - static_cast<double>(n) >= 0.5 ? n + 1 : n;
}

// 32 blanks, copied as one block.
constexpr char BLANKS32[] = "                                ";

// The text of the lines of one write, grown as needed and written through
// plain pointers.
class Buffer {
  public:
    // n characters of room at the end, to be written by the caller; SLACK
    // more may be written past them (they are not part of the text): a field
    // or a run of text is copied in blocks of 32 characters.
    static constexpr std::size_t SLACK = 64;
    Buffer() { grow(256); }
    char* room(std::size_t n) {
        if (size_ + n + SLACK > cap_) grow(size_ + n + SLACK);
        char* r = data_.get() + size_;
        size_ += n;
        return r;
    }
    void append(const char* s, std::size_t n) {
        if (n != 0) std::memcpy(room(n), s, n);
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    // The text itself, and its end.
    char* data() { return data_.get(); }
    char* end() { return data_.get() + size_; }
    // The text ends at p (written through end()).
    void set_end(const char* p) { size_ = static_cast<std::size_t>(p - data_.get()); }
    // Room for n more characters after the text.
    void reserve(std::size_t n) {
        if (size_ + n + SLACK > cap_) grow(size_ + n + SLACK);
    }
    std::string_view view(std::size_t begin, std::size_t end) const {
        return {data_.get() + begin, end - begin};
    }

  private:
    void grow(std::size_t need) {
        std::size_t cap = cap_ < 256 ? 256 : cap_;
        while (cap < need) cap *= 2;
        auto bigger = std::make_unique<char[]>(cap);
        if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        cap_ = cap;
    }
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, cap_ = 0;
};

// n characters from s to p; up to 16 without a call, as two copies of a fixed
// size that overlap in the middle (both lie within the n characters).
void copy_short(char* p, const char* s, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(p, s, 8);
        std::memcpy(p + n - 8, s + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(p, s, 4);
        std::memcpy(p + n - 4, s + n - 4, 4);
    } else if (n > 16) {
        std::memcpy(p, s, n);
    } else {
        for (std::size_t i = 0; i < n; ++i) p[i] = s[i];
    }
}

// n blanks from p, written eight at a time (up to seven more may follow
// them, within the buffer's slack or the field written next).
void blanks(char* p, int n) {
    constexpr char EIGHT[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (n > 32) {
        std::memset(p, ' ', static_cast<std::size_t>(n));
        return;
    }
    // Up to four words of eight, without a call.
    if (n > 0) std::memcpy(p, EIGHT, 8);
    if (n > 8) std::memcpy(p + 8, EIGHT, 8);
    if (n > 16) std::memcpy(p + 16, EIGHT, 8);
    if (n > 24) std::memcpy(p + 24, EIGHT, 8);
}

// The field `body` (len characters) right-justified in the w columns at p
// (and the buffer's slack after them), or w asterisks when it does not fit;
// returns the end of the field.
char* put_right(char* p, const char* body, std::size_t len, std::size_t w) {
    if (len > w) {
        std::memset(p, '*', w);
    } else {
        blanks(p, static_cast<int>(w - len));
        copy_short(p + (w - len), body, len);
    }
    return p + w;
}

// The same at the end of the buffer.
void put_fitted(Buffer& out, const char* body, int len, int w) {
    if (w <= 0) return;
    put_right(out.room(static_cast<std::size_t>(w)), body, static_cast<std::size_t>(len),
              static_cast<std::size_t>(w));
}

// "00" to "99".
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// 10^k as integers, k = 0..19.
constexpr std::uint64_t POW10_INT[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

// The decimal digits of n: 0 for n = 0.
int digit_count(std::uint64_t n) {
    if (n == 0) return 0;
    // log10(2) ~ 1233/4096: t is the count for the bit length, or one less.
    const int t = (64 - std::countl_zero(n)) * 1233 >> 12;
    return t < 20 && n >= POW10_INT[t] ? t + 1 : t;
}

// The last `count` decimal digits of q (zeros once q runs out), written
// right to left ending before p; q keeps the digits above them.
char* digits_before(char* p, std::uint64_t& q, int count) {
    for (; count >= 2; count -= 2) {
        const auto r = static_cast<std::size_t>(q % 100);
        q /= 100;
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * r, 2);
    }
    if (count == 1) {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    }
    return p;
}

// The eight decimal digits of v < 10^8 as byte values 0..9, the first digit
// in the lowest byte, found for all eight at once in one 64-bit word: v
// splits into two halves of four digits (32-bit lanes), each half into two
// pairs (16-bit lanes), each pair into two digits (bytes). Within these
// ranges x / 100 is exactly x * 10486 >> 20 (x < 10^4) and x / 10 is
// x * 103 >> 10 (x < 100), and no lane reaches into the next.
std::uint64_t digit_bytes(std::uint32_t v) {
    const std::uint64_t halves = (v / 10000) | (std::uint64_t{v % 10000} << 32);
    const std::uint64_t high_pairs = ((halves * 10486) >> 20) & 0x0000007F0000007Fu;
    const std::uint64_t pairs = ((halves - 100 * high_pairs) << 16) + high_pairs;
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
    return tens + ((pairs - 10 * tens) << 8);
}

constexpr std::uint64_t ZEROS = 0x3030303030303030u; // eight '0'

// The last eight characters of a field of d <= 7 decimals, from the last
// eight digits `low` (the first in the lowest byte): the digits before the
// point one place on (the first of them goes before the eight), the point,
// the decimals.
[[gnu::always_inline]] inline std::uint64_t with_point(std::uint64_t low, const FEdit& e) {
    return ((low >> 8) & e.moved) | e.point | (low & e.kept);
}

FEdit f_edit(int w, int d) {
    FEdit e;
    e.w = w;
    e.d = d;
    if (WORDWISE && d >= 0 && d <= 8 && w > 0 && w <= 32) {
        e.way = d <= 7 && w >= 8 ? FEdit::IN_PLACE : FEdit::BLOCK;
        e.scale = POW10[d];
    }
    if (d >= 0 && d <= 7) {
        const int s = 8 * (7 - d);
        e.moved = (std::uint64_t{1} << s) - 1;
        e.kept = ~((std::uint64_t{0x100} << s) - 1);
        e.point = std::uint64_t{'.'} << s;
    }
    e.zero_fits = d == 0 || d + 1 < w;
    e.zero_fits_signed = d == 0 || d + 2 < w;
    e.places = d + (e.zero_fits ? 1 : 0);
    e.places_signed = d + (e.zero_fits_signed ? 1 : 0);
    return e;
}

// Fw.d of a single-precision value the block way, into the w columns at f
// (up to 32 characters from f may be written): false when the form allows
// no fast way, or when |v| x 10^d is not below 10^16 (the exact product is
// as in the short way). The rounded digits come as two words of eight
// characters, the first in the lowest byte; the field is put together
// right-aligned in a block of blanks and copied out whole.
[[gnu::noinline]] bool put_f_block(char* f, float value, const FEdit& e) {
    if (e.way == FEdit::NONE) return false;
    const double x = std::fabs(static_cast<double>(value)) * e.scale;
    if (!(x < 1e16)) return false; // also an infinity or NaN
    // x is below 2^53 or an even integer, so n stays below 10^16.
    const std::uint64_t n = round_half_away(x);
    const int w = e.w, d = e.d;
    const int negative = std::signbit(value) && n != 0 ? 1 : 0;
    std::uint64_t high = ZEROS, low = 0;
    int nd = 0; // digits of n (leading zero digits are zero bytes)
    if (n < 100000000u) {
        const std::uint64_t v = digit_bytes(static_cast<std::uint32_t>(n));
        nd = 8 - static_cast<int>(static_cast<unsigned>(std::countr_zero(v)) >> 3);
        low = v + ZEROS;
    } else {
        const std::uint64_t v = digit_bytes(static_cast<std::uint32_t>(n / 100000000u));
        nd = 16 - static_cast<int>(static_cast<unsigned>(std::countr_zero(v)) >> 3);
        high = v + ZEROS;
        low = digit_bytes(static_cast<std::uint32_t>(n % 100000000u)) + ZEROS;
    }
    // The field: [blanks][-][0]integer digits.d decimals, as in the short way.
    const int integer_digits = nd > d ? nd - d : 0;
    const bool zero_fits = negative != 0 ? e.zero_fits_signed : e.zero_fits;
    const int zero = integer_digits == 0 && zero_fits ? 1 : 0;
    const int len = integer_digits + 1 + d + zero + negative;
    if (len > w) {
        std::memset(f, '*', static_cast<std::size_t>(w));
        return true;
    }
    // The field ends at E in `block`: the sixteen digits with the point take
    // the 17 characters before E (a leading zero shown is one of them), the
    // sign the one before the first character shown, blanks the 32 before it
    // and the 32 from E on.
    constexpr int E = 56;
    char block[E + 32];
    std::memcpy(block + E, BLANKS32, 32);
    std::memcpy(block + E - 17, &high, 8);
    if (d == 8) {
        block[E - 9] = '.';
        std::memcpy(block + E - 8, &low, 8);
    } else {
        const std::uint64_t last = with_point(low, e);
        std::memcpy(block + E - 9, &low, 8);
        std::memcpy(block + E - 8, &last, 8);
    }
    if (negative != 0) block[E - len] = '-';
    std::memcpy(block + E - len - 32, BLANKS32, 32);
    std::memcpy(f, block + E - w, 32);
    return true;
}

// Fw.d of a single-precision value in place, into the w columns at f (up to
// 32 characters from f may be written), for a form that allows it (d <= 7,
// 8 <= w <= 32): false when |v| x 10^d does not round below 10^8. The usual
// field: all its characters lie within the last nine columns.
[[gnu::always_inline]] inline bool put_f_in_place(char* f, float value, const FEdit& e) {
    const double x = std::fabs(static_cast<double>(value)) * e.scale;
    if (!(x < 99999999.5)) return false; // also an infinity or NaN
    // Rounded half away from zero as x + 0.5 truncated: x = |v| x 10^d is
    // exact with at most 41 significant bits (24 of v, 17 of 5^d), and
    // below 2^27 the sum can round up onto an integer k only from within
    // k x 2^-53 below it, closer to k - 1/2 than any such x can lie.
    const auto n = static_cast<std::uint32_t>(x + 0.5);
    const std::uint64_t v = digit_bytes(n);
    const std::uint64_t low = v + ZEROS;
    // Digits of n: leading zero digits are zero bytes.
    const int nd = 8 - static_cast<int>(static_cast<unsigned>(std::countr_zero(v)) >> 3);
    const int negative =
        static_cast<int>((std::bit_cast<std::uint32_t>(value) >> 31) & (n != 0 ? 1u : 0u));
    // b characters from the first digit shown to the last decimal: the
    // digits of n with the point, or the point, the decimals and a leading
    // zero where it fits.
    const int places = negative != 0 ? e.places_signed : e.places;
    const int b = 1 + (nd > places ? nd : places);
    const int w = e.w;
    if (b + negative > w) {
        std::memset(f, '*', static_cast<std::size_t>(w));
        return true;
    }
    std::memcpy(f, BLANKS32, 32);
    // The last eight characters, in which the characters before the first
    // one shown are all '0' and become blanks ('0' - 0x10).
    std::uint64_t last = with_point(low, e);
    last -= (0x1010101010101010u >> (8 * b - 16)) >> 16; // b >= 2
    char* const end = f + w;
    std::memcpy(end - 8, &last, 8);
    if (b > 8) end[-9] = static_cast<char>(low & 0xFF); // then w > 8
    if (negative != 0) end[-1 - b] = '-';
    return true;
}

// Fw.d the short way; false when the value needs the exact way.
bool put_f_short(Buffer& out, double value, int w, int d) {
    if (d > EXACT_SCALE || !single_precision(value) || !std::isfinite(value)) return false;
    const double x = std::fabs(value) * POW10[d];
    if (!(x < 1e18)) return false;
    const std::uint64_t n = round_half_away(x);
    // The field: [blanks][-][0]integer digits.d decimals; the integer digits
    // are those of n above its last d, the leading zero is there when there
    // are none (and it fits, or d = 0).
    const int nd = digit_count(n);
    const int integer_digits = nd > d ? nd - d : 0;
    const bool negative = std::signbit(value) && n != 0;
    const int body = integer_digits + 1 + d;
    const bool zero = integer_digits == 0 && (d == 0 || body + (negative ? 1 : 0) < w);
    const int len = body + (zero ? 1 : 0) + (negative ? 1 : 0);
    if (w <= 0) return true;
    char* const f = out.room(static_cast<std::size_t>(w));
    if (len > w) {
        std::memset(f, '*', static_cast<std::size_t>(w));
        return true;
    }
    blanks(f, w - len);
    std::uint64_t q = n;
    char* p = digits_before(f + w, q, d);
    *--p = '.';
    p = digits_before(p, q, integer_digits);
    if (zero) *--p = '0';
    if (negative) *--p = '-';
    return true;
}

// Ew.d with scale factor `scale` the short way; false when the value needs
// the exact way.
bool put_e_short(Buffer& out, double value, int w, int d, int scale) {
    if (!single_precision(value) || !std::isfinite(value)) return false;
    const int n = scale <= 0 ? d + scale : d + 1; // significant digits
    if (n < 1 || n > 15 || scale > n) return false;
    // The significant digits as an integer of n digits, and the decimal
    // exponent e of |v| = 0.digits x 10^e.
    std::uint64_t sig = 0;
    int e = 0;
    const double a = std::fabs(value);
    if (a != 0) {
        e = static_cast<int>(std::floor(std::log10(a))) + 1;
        double x = 0;
        for (int tries = 0;; ++tries) {
            const int k = n - e;
            if (k < 0 || k > EXACT_SCALE || tries > 2) return false;
            x = a * POW10[k];
            if (x >= POW10[n])
                ++e;
            else if (x < POW10[n - 1])
                --e;
            else
                break;
        }
        sig = round_half_away(x);
        if (sig == static_cast<std::uint64_t>(POW10[n])) { // carried: 0.999.. became 1.000..
            sig /= 10;
            ++e;
        }
        e -= scale;
    }
    if (std::abs(e) > 99) return false;
    char digits[16];
    for (int i = n - 1; i >= 0; --i, sig /= 10) digits[i] = static_cast<char>('0' + sig % 10);
    char buf[48];
    int len = 0;
    const bool negative = std::signbit(value) && a != 0;
    if (negative) buf[len++] = '-';
    if (scale <= 0) {
        if (len + 1 + (-scale) + n + 4 < w) buf[len++] = '0';
        buf[len++] = '.';
        for (int i = 0; i < -scale; ++i) buf[len++] = '0';
        for (int i = 0; i < n; ++i) buf[len++] = digits[i];
    } else {
        for (int i = 0; i < scale; ++i) buf[len++] = digits[i];
        buf[len++] = '.';
        for (int i = scale; i < n; ++i) buf[len++] = digits[i];
    }
    const int ax = std::abs(e);
    buf[len++] = 'E';
    buf[len++] = e < 0 ? '-' : '+';
    buf[len++] = static_cast<char>('0' + ax / 10);
    buf[len++] = static_cast<char>('0' + ax % 10);
    put_fitted(out, buf, len, w);
    return true;
}

// Fw.d of a single-precision value past the fast way, into the w columns at f.
[[gnu::noinline]] void put_f_slow(char* f, Real value, int w, int d) {
    const auto x = static_cast<double>(value);
    Buffer b;
    if (!put_f_short(b, x, w, d)) b.append(edit_f_exact(x, w, d));
    std::memcpy(f, b.view(0, b.size()).data(), static_cast<std::size_t>(w));
}

// Fw.d of a single-precision value into the w columns at f (up to 32
// characters from f may be written).
void put_f_real(char* f, Real value, const FEdit& e) {
    if (e.way == FEdit::IN_PLACE && put_f_in_place(f, value, e)) return;
    if (!put_f_block(f, value, e)) put_f_slow(f, value, e.w, e.d);
}

void put_f(Buffer& out, double value, int w, int d) {
    if (w > 0 && single_precision(value))
        return put_f_real(out.room(static_cast<std::size_t>(w)), static_cast<Real>(value),
                          f_edit(w, d));
    if (!put_f_short(out, value, w, d)) out.append(edit_f_exact(value, w, d));
}

void put_e(Buffer& out, double value, int w, int d, int scale) {
    if (!put_e_short(out, value, w, d, scale)) out.append(edit_e_exact(value, w, d, scale));
}

} // namespace

std::string edit_f(double value, int w, int d) {
    Buffer b;
    put_f(b, value, w, d);
    return std::string(b.view(0, b.size()));
}

std::string edit_e(double value, int w, int d, int scale) {
    Buffer b;
    put_e(b, value, w, d, scale);
    return std::string(b.view(0, b.size()));
}

namespace {

// A text item of length L in w columns at p (room for max(w, L) characters,
// and the buffer's slack, from p); returns the end of the field. w < L: the
// leftmost w characters; w >= L: w - L blanks, then the item; w <= 0: the
// item as it is.
[[gnu::always_inline]] inline char* put_text(char* p, std::string_view item, int w) {
    const std::size_t L = item.size();
    if (w <= 0) {
        copy_short(p, item.data(), L);
        return p + L;
    }
    const auto W = static_cast<std::size_t>(w);
    if (W <= L) {
        copy_short(p, item.data(), W);
    } else {
        blanks(p, static_cast<int>(W - L));
        copy_short(p + (W - L), item.data(), L);
    }
    return p + W;
}

// Iw of v in the w columns at p (and the buffer's slack); returns the end
// of the field.
char* put_int(char* p, int v, int w) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return put_right(p, buf, static_cast<std::size_t>(res.ptr - buf), static_cast<std::size_t>(w));
}

// The value written with a real item: a Real, or an int as a Real.
[[gnu::noinline]] Real real_value(const Layout& lay, const Out& v) {
    if (auto* i = std::get_if<int>(&v)) return static_cast<Real>(*i);
    mismatch(lay, "a text written with a real item");
}

// The n fields of a run of F items, from f.
[[gnu::noinline]] void put_f_run(char* f, const Out* values, std::size_t n, const FEdit& edit,
                                 const Layout& lay) {
    const FEdit e = edit; // a copy the field stores cannot reach
    const auto w = static_cast<std::size_t>(e.w);
    const auto value = [&](std::size_t j) {
        const auto* r = std::get_if<Real>(&values[j]);
        return r != nullptr ? *r : real_value(lay, values[j]);
    };
    if (e.way == FEdit::IN_PLACE) {
        for (std::size_t j = 0; j < n; ++j, f += w) {
            const Real x = value(j);
            if (!put_f_in_place(f, x, e) && !put_f_block(f, x, e)) put_f_slow(f, x, e.w, e.d);
        }
        return;
    }
    for (std::size_t j = 0; j < n; ++j, f += w) put_f_real(f, value(j), e);
}

// The lines of one or more formatted writes, kept in one text with a line
// end after each line; reused from write to write.
struct Lines {
    Buffer text;
    std::vector<std::size_t> ends; // where each line's line end stands
    bool open = false;             // the last write ended with '$'
    void clear() {
        text.clear();
        ends.clear();
        open = false;
    }
    std::size_t count() const { return ends.size(); }
    std::string_view line(std::size_t i) const {
        return text.view(i == 0 ? 0 : ends[i - 1] + 1, ends[i]);
    }
};

// Formats one write after the lines already in `out`. The characters go in
// through a cursor p, with room made for a whole line at its start.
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
    Buffer& line = out.text;
    line.reserve(program.width);
    char* p = line.end();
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
            line.set_end(p);
            line.reserve(program.restart_width);
            p = line.end();
            op = first + program.restart;
            continue;
        }
        // The text before the item (the program's text has 32 more
        // characters after any run).
        if (op->len <= 32)
            std::memcpy(p, text + op->at, 32);
        else
            std::memcpy(p, text + op->at, op->len);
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
            put_f_run(p, v, n, op->f, lay);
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
                    if (op->w <= 0) { // a text of its own length: room for it too
                        line.set_end(p);
                        line.reserve(s->size() + program.width);
                        p = line.end();
                    }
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
                p = put_int(p, *i, op->w);
            } else {
                const auto* r = std::get_if<Real>(v);
                const Real x = r != nullptr ? *r : real_value(lay, *v);
                line.set_end(p);
                put_e(line, static_cast<double>(x), op->w, op->d, scale);
                p = line.end();
            }
            ++v;
        }
        ++op;
    }
    end_line();
    line.set_end(p);
    out.open = open;
}

// The lines to their unit: FORT.3 takes them all at once.
void put_lines(int unit, const Lines& lines) {
    Io& files = io();
    if (unit == unit::REPORT_FILE) {
        files.write_report_lines(lines.text.view(0, lines.text.size()), lines.open);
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
            op.f = f_edit(it.w, it.d);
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
    p.text.append(BLANKS32, 32);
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
                return parse_int(text, v);
            };
            f = comma_ended(rec, c, col, w, converts);
            int v = 0;
            zero = parse_int(f, v) && v == 0;
        } else {
            const auto converts = [d](std::string_view text) {
                Real v = 0;
                return parse_real(text, d, v);
            };
            f = comma_ended(rec, c, col, w, converts);
            Real v = 0;
            zero = parse_real(f, d, v) && v == 0;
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
