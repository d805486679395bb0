// The record layer: layout parsing, field conversion, and the unit reads and
// writes built on them.
//
// A layout is parsed once into a flat list of edit items (repeat counts
// expanded), with the position where a long value list restarts: the start of
// the last top-level parenthesised group, or the first item when there is none.
#include "report/record.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "report/io.hpp"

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

} // namespace

struct Layout::Node {
    std::vector<Item> items;
    std::size_t restart = 0;
    bool any_data = false;     // some data item in the layout
    bool restart_data = false; // some data item from the restart position on
};

Layout::Layout(std::string_view text) : text_(text), root_(std::make_unique<Node>()) {
    Parser p(text);
    root_->items = p.parse(root_->restart);
    for (std::size_t i = 0; i < root_->items.size(); ++i) {
        if (!is_data(root_->items[i].kind)) continue;
        root_->any_data = true;
        if (i >= root_->restart) root_->restart_data = true;
    }
}
Layout::~Layout() = default;
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

const Layout& layout(std::string_view text) {
    // Node-based: references stay valid while layouts are added.
    static std::map<std::string, Layout, std::less<>> cache;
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

std::string without_blanks(std::string_view f) {
    std::string s;
    for (char ch : f)
        if (ch != ' ') s += ch;
    return s;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// An integer field: optional sign and digits, blanks ignored; blank reads 0.
bool parse_int(std::string_view field, int& out) {
    std::string s = without_blanks(field);
    if (s.empty()) {
        out = 0;
        return true;
    }
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    if (i == s.size()) return false;
    std::int64_t v = 0;
    const std::int64_t limit = neg ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    for (; i < s.size(); ++i) {
        if (!digit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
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
bool parse_real(std::string_view field, int d, Real& out) {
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

void fill_text(std::string_view field, char* p, int len) {
    // w < L: the field fills from the left, blanks after; w >= L: the
    // rightmost L characters.
    std::size_t L = static_cast<std::size_t>(len);
    if (field.size() < L) {
        for (std::size_t k = 0; k < L; ++k) p[k] = k < field.size() ? field[k] : ' ';
    } else {
        field = field.substr(field.size() - L);
        for (std::size_t k = 0; k < L; ++k) p[k] = field[k];
    }
}

class Reader {
  public:
    Reader(RecordSource& src, const Layout& lay) : src_(src), lay_(lay) {}

    void next_record() {
        rec_ = src_.next();
        pos_ = 0;
    }

    // The w columns from the current position, blanks past the record's end.
    std::string text_field(int w) {
        std::string f(static_cast<std::size_t>(w), ' ');
        for (std::size_t k = 0; k < f.size(); ++k)
            if (pos_ + k < rec_.size()) f[k] = rec_[pos_ + k];
        pos_ += static_cast<std::size_t>(w);
        return f;
    }
    // A numeric field: at most w columns, ended early by a comma (the next
    // field starts after it).
    std::string numeric_field(int w) {
        std::string f;
        std::size_t end = pos_ + static_cast<std::size_t>(w);
        std::size_t k = pos_;
        for (; k < end && k < rec_.size(); ++k) {
            if (rec_[k] == ',') {
                pos_ = k + 1;
                return f;
            }
            f += rec_[k];
        }
        pos_ = end;
        return f;
    }
    void skip(int n) { pos_ += static_cast<std::size_t>(n); }

    [[noreturn]] void bad_field(const std::string& field) const {
        fatal(src_.where() + ": CANNOT CONVERT THE FIELD \"" + shown(field) +
              "\" OF THE RECORD \"" + shown(rec_) + "\" READ WITH THE LAYOUT " + lay_.text());
    }

  private:
    RecordSource& src_;
    const Layout& lay_;
    std::string rec_;
    std::size_t pos_ = 0;
};

[[noreturn]] void mismatch(const Layout& lay, const char* what) {
    throw std::logic_error("layout " + lay.text() + ": " + what);
}

void read_item(Reader& r, const Layout& lay, const Item& it, const In& target) {
    switch (it.kind) {
    case Kind::A: {
        if (auto* w = std::get_if<Word*>(&target)) {
            fill_text(r.text_field(it.w > 0 ? it.w : 4), (*w)->c.data(), 4);
        } else if (auto* t = std::get_if<Text>(&target)) {
            if (t->len < 0) mismatch(lay, "a text item of negative length");
            fill_text(r.text_field(it.w > 0 ? it.w : t->len), t->p, t->len);
        } else {
            mismatch(lay, "an A item read into a number");
        }
        return;
    }
    case Kind::I:
    case Kind::ISTAR: {
        auto* p = std::get_if<int*>(&target);
        if (p == nullptr) mismatch(lay, "an I item read into a non-integer");
        std::string f = r.numeric_field(it.w);
        if (!parse_int(f, **p)) r.bad_field(f);
        return;
    }
    default: { // F, E, F*
        auto* p = std::get_if<Real*>(&target);
        if (p == nullptr) mismatch(lay, "a real item read into a non-real");
        std::string f = r.numeric_field(it.w);
        if (!parse_real(f, it.d, **p)) r.bad_field(f);
        return;
    }
    }
}

} // namespace

void read(RecordSource& src, const Layout& lay, std::span<const In> items) {
    const Layout::Node& node = lay.root();
    if (!items.empty() && !node.any_data) mismatch(lay, "values for a layout without data items");
    Reader r(src, lay);
    r.next_record();
    std::size_t k = 0;
    for (std::size_t i = 0;;) {
        if (i == node.items.size()) {
            if (k == items.size()) return;
            // More items than the layout: a new record, from the restart point.
            if (!node.restart_data) mismatch(lay, "more values than the layout can repeat");
            r.next_record();
            i = node.restart;
            continue;
        }
        const Item& it = node.items[i++];
        switch (it.kind) {
        case Kind::X:
            r.skip(it.w);
            break;
        case Kind::SLASH:
            r.next_record();
            break;
        case Kind::LIT:
        case Kind::DOLLAR:
        case Kind::SCALE:
            break;
        default:
            if (k == items.size()) return;
            read_item(r, lay, it, items[k++]);
        }
    }
}

// ---------------------------------------------------------------------------
// Output fields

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

std::string edit_f(double value, int w, int d) {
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

std::string edit_e(double value, int w, int d, int scale) {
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

std::string text_out(std::string_view item, int w) {
    // w < L: the leftmost w characters; w >= L: w - L blanks, then the item.
    if (w <= 0) return std::string(item);
    std::size_t W = static_cast<std::size_t>(w);
    if (W < item.size()) return std::string(item.substr(0, W));
    return std::string(W - item.size(), ' ') + std::string(item);
}

std::string write_item(const Layout& lay, const Item& it, const Out& v, int scale) {
    switch (it.kind) {
    case Kind::A:
        if (auto* w = std::get_if<Word>(&v)) return text_out(w->view(), it.w);
        if (auto* s = std::get_if<std::string_view>(&v)) return text_out(*s, it.w);
        mismatch(lay, "a number written with an A item");
    case Kind::I:
    case Kind::ISTAR:
        if (auto* i = std::get_if<int>(&v)) return fit(std::to_string(*i), it.w);
        mismatch(lay, "a non-integer written with an I item");
    default: {
        double x = 0;
        if (auto* r = std::get_if<Real>(&v))
            x = static_cast<double>(*r);
        else if (auto* i = std::get_if<int>(&v))
            x = static_cast<double>(static_cast<Real>(*i));
        else
            mismatch(lay, "a text written with a real item");
        if (it.kind == Kind::E) return edit_e(x, it.w, it.d, scale);
        return edit_f(x, it.w, it.d);
    }
    }
}

} // namespace

std::vector<std::string> format(const Layout& lay, std::span<const Out> values, bool* stay_open) {
    const Layout::Node& node = lay.root();
    if (!values.empty() && !node.any_data) mismatch(lay, "values for a layout without data items");
    std::vector<std::string> lines(1);
    bool open = false;
    int scale = 0;
    std::size_t k = 0;
    for (std::size_t i = 0;;) {
        if (i == node.items.size()) {
            if (k == values.size()) break;
            // More values than the layout: a new line, from the restart point.
            if (!node.restart_data) mismatch(lay, "more values than the layout can repeat");
            lines.emplace_back();
            i = node.restart;
            continue;
        }
        const Item& it = node.items[i++];
        switch (it.kind) {
        case Kind::X:
            lines.back().append(static_cast<std::size_t>(it.w), ' ');
            break;
        case Kind::LIT:
            lines.back() += it.lit;
            break;
        case Kind::SLASH:
            lines.emplace_back();
            break;
        case Kind::DOLLAR:
            open = true;
            break;
        case Kind::SCALE:
            scale = it.w;
            break;
        default:
            if (k == values.size()) {
                i = node.items.size();
                break;
            }
            lines.back() += write_item(lay, it, values[k++], scale);
        }
    }
    if (stay_open != nullptr) *stay_open = open;
    return lines;
}

// ---------------------------------------------------------------------------
// Unit reads and writes

namespace {

class UnitSource : public RecordSource {
  public:
    UnitSource(int unit, std::string_view what) : unit_(unit), what_(what) {}
    std::string next() override { return io().read_record(unit_, what_); }
    std::string where() const override {
        return "UNIT " + std::to_string(unit_) + " (" + std::string(unit_file_name(unit_)) + ")";
    }

  private:
    int unit_;
    std::string what_;
};

} // namespace

void read(int unit, std::string_view layout_text, std::span<const In> items) {
    const Layout& lay = layout(layout_text);
    UnitSource src(unit, "A RECORD WITH THE LAYOUT " + lay.text());
    read(src, lay, items);
}

void read(int unit, std::string_view layout_text, std::initializer_list<In> items) {
    read(unit, layout_text, std::span<const In>(items.begin(), items.size()));
}

void write(int unit, std::string_view layout_text, std::span<const Out> values) {
    bool open = false;
    std::vector<std::string> lines = format(layout(layout_text), values, &open);
    for (std::size_t i = 0; i < lines.size(); ++i)
        io().write_line(unit, lines[i], open && i + 1 == lines.size());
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
