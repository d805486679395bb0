// Field editing. An integer field is read by one exact loop. A real field's
// characters are gathered into the form that std::from_chars takes (blanks
// left out, a D exponent as e, implied decimals as an exponent), which gives
// the correctly rounded value; the plain form of the data file is read
// directly, its double correctly rounded first (read_plain_real). Writing
// takes its digits from std::to_chars, which rounds the exact value to
// nearest; the fields round half away from zero instead, which differs only
// for a value that lies exactly halfway, so that case is found from the
// value's binary form and its digits rounded up. The F field of a single-
// precision value takes its digits from the value rounded as an integer.
#include "report/fields.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace kalp::rec {

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// 10^k as integers, k = 0..18.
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
                                       1000000000000000000ull};

// "00" to "99".
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// 10^k, exact in double for k <= 22.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Eight characters of a field as one word, the first in its lowest byte.
std::uint64_t eight(const char* p) {
    std::uint64_t x = 0;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    return x;
}

constexpr std::uint64_t BYTES_OF(unsigned char c) {
    return 0x0101010101010101ull * c;
}

// Passes over the blanks from p, eight at a time where the field has them.
[[gnu::always_inline]] inline const char* past_blanks(const char* p, const char* end) {
    while (end - p >= 8) {
        const std::uint64_t other = eight(p) ^ BYTES_OF(' ');
        if (other != 0) return p + std::countr_zero(other) / 8;
        p += 8;
    }
    while (p != end && *p == ' ') ++p;
    return p;
}

// Whether the eight characters of x are digits (each byte 0x30..0x39: its
// high half 3, and still 3 with 6 added); their value into `value`, two,
// four and eight at a time.
[[gnu::always_inline]] inline bool eight_digits(std::uint64_t x, std::uint64_t& value) {
    if (((x & BYTES_OF(0xF0)) | (((x + BYTES_OF(0x06)) & BYTES_OF(0xF0)) >> 4)) != BYTES_OF(0x33))
        return false;
    x = ((x & BYTES_OF(0x0F)) * 10 + ((x >> 8) & BYTES_OF(0x0F))) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    value = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
    return true;
}

// The plain form of a real field (the data file's, and most answers): blanks,
// an optional sign, then digits with a point up to the field's end, at most
// 19 digits of a value below 2^53 and 22 decimals: `m` the digits, `decimals`
// those after the point. Eight decimals that end the field (the data file's
// F15.8) are taken as one word. False for any other field.
struct PlainDigits {
    std::uint64_t m = 0;
    long decimals = 0;
    bool negative = false;
};

// The data file's own form, the plain form in 9 to 16 characters with eight
// decimals: the eight decimals are one word, the point the character before
// them, and what stands before the point (at most seven characters, within
// the field's first word) blanks, an optional sign and digits, which keep the
// value below 2^53. False leaves the field to the general way below (which
// gives the same for every field that this one takes).
[[gnu::always_inline]] inline bool eight_decimal_digits(std::string_view field, PlainDigits& out) {
    const std::size_t n = field.size();
    if (n < 9 || n > 16) return false;
    const char* const p = field.data();
    std::uint64_t decimals = 0;
    if (p[n - 9] != '.' || !eight_digits(eight(p + n - 8), decimals)) return false;
    // The first character other than a blank: at the point at the latest.
    std::size_t i = static_cast<std::size_t>(std::countr_zero(eight(p) ^ BYTES_OF(' '))) / 8;
    const std::size_t point = n - 9;
    const bool negative = p[i] == '-';
    if (i < point && (negative || p[i] == '+')) ++i;
    std::uint64_t m = 0;
    for (; i < point; ++i) {
        const unsigned dg = static_cast<unsigned char>(p[i]) - 48u;
        if (dg > 9) return false;
        m = m * 10 + dg;
    }
    out.m = m * 100000000 + decimals;
    out.decimals = 8;
    out.negative = negative;
    return true;
}

[[gnu::always_inline]] inline bool plain_digits(std::string_view field, PlainDigits& out) {
    if (eight_decimal_digits(field, out)) return true;
    const char* p = field.data();
    const char* const end = p + field.size();
    p = past_blanks(p, end);
    if (p == end) return false;
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    std::uint64_t m = 0;
    const char* const first = p;
    for (unsigned dg; p != end && (dg = static_cast<unsigned char>(*p) - 48u) <= 9; ++p)
        m = m * 10 + dg;
    const long integer = p - first;
    if (p == end || *p != '.') return false;
    const char* const point = p++;
    std::uint64_t eight_more = 0;
    if (end - p == 8 && eight_digits(eight(p), eight_more)) {
        m = m * 100000000 + eight_more;
        p = end;
    }
    for (unsigned dg; p != end && (dg = static_cast<unsigned char>(*p) - 48u) <= 9; ++p)
        m = m * 10 + dg;
    const long decimals = p - point - 1;
    // Up to 19 digits fit m; below 2^53 it is an exact double.
    if (p != end || integer + decimals == 0 || integer + decimals > 19 || decimals > 22 ||
        m >= (std::uint64_t{1} << 53))
        return false;
    out.m = m;
    out.decimals = decimals;
    out.negative = negative;
    return true;
}

// The plain form's value: the digits m and 10^k are exact doubles and
// m / 10^k is the exact value correctly rounded to double; rounding that to
// single precision gives the exact value correctly rounded, unless the double
// lies halfway between two singles. False for any other field, or such a
// double: the reference conversion then decides.
bool read_plain_real(std::string_view field, Real& out) {
    PlainDigits digits;
    if (!plain_digits(field, digits)) return false;
    const double v = static_cast<double>(digits.m) / POW10[digits.decimals];
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // Halfway between two singles: a 1 and 28 zeros below single precision.
    if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28)) return false;
    const auto f = static_cast<float>(v);
    out = digits.negative ? -f : f;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

bool read_int(std::string_view field, int& out) {
    const char* p = field.data();
    const char* const end = p + field.size();
    p = past_blanks(p, end);
    if (p == end) {
        out = 0;
        return true;
    }
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    // The digits, blanks among them passed over; beyond the range of int
    // (its negative end one further) is false.
    const std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + (negative ? 1 : 0);
    std::int64_t v = 0;
    bool any = false;
    for (; p != end; ++p) {
        if (*p == ' ') continue;
        const auto dg = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
        if (dg > 9) return false;
        v = v * 10 + dg;
        if (v > limit) return false;
        any = true;
    }
    if (!any) return false; // a sign alone
    out = static_cast<int>(negative ? -v : v);
    return true;
}

bool read_real_reference(std::string_view field, int d, Real& out) {
    // The field as std::from_chars takes it: [-]digits[.digits][e exponent].
    // Its characters less the blanks, and an exponent of at most 9 characters.
    char small[48];
    std::string large;
    char* text = small;
    if (field.size() + 10 > sizeof small) {
        large.resize(field.size() + 10);
        text = large.data();
    }
    std::size_t n = 0, i = 0;
    const auto skip_blanks = [&] {
        while (i < field.size() && field[i] == ' ') ++i;
    };
    skip_blanks();
    if (i == field.size()) {
        out = 0;
        return true;
    }
    if (field[i] == '-' || field[i] == '+') {
        if (field[i] == '-') text[n++] = '-';
        ++i;
    }
    // The mantissa; `magnitude` is the decimal exponent of its first
    // significant digit plus one (0.01 has -1, 1.0 has 1).
    bool point = false, any = false, significant = false;
    long magnitude = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (digit(c)) {
            any = true;
            if (c != '0') significant = true;
            if (!point && significant) ++magnitude;
            if (point && !significant) --magnitude;
        } else if (c == '.' && !point) {
            point = true;
        } else if (c != ' ') {
            break;
        }
        if (c != ' ') text[n++] = c;
    }
    if (!any) return false;
    // The exponent: E or D and an optionally signed integer, or a sign and
    // digits.
    long exponent = 0;
    skip_blanks();
    if (i < field.size()) {
        const char c = field[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        skip_blanks();
        bool negative = false;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
        skip_blanks();
        if (i == field.size()) return false;
        for (; i < field.size(); ++i) {
            if (field[i] == ' ') continue;
            if (!digit(field[i])) return false;
            // Beyond a million the value is out of range whatever the digits.
            if (exponent < 1000000) exponent = exponent * 10 + (field[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (!point) exponent -= d; // implied decimals
    if (exponent != 0) {
        text[n++] = 'e';
        n = static_cast<std::size_t>(std::to_chars(text + n, text + n + 9, exponent).ptr - text);
    }
    float v = 0;
    const auto res = std::from_chars(text, text + n, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large, or too small to be held: then zero with its sign.
        if (magnitude + exponent > 0) return false;
        v = text[0] == '-' ? -0.0f : 0.0f;
    } else if (res.ec != std::errc() || res.ptr != text + n || std::isinf(v)) {
        return false;
    }
    out = v;
    return true;
}

bool read_real(std::string_view field, int d, Real& out) {
    return read_plain_real(field, out) || read_real_reference(field, d, out);
}

bool real_converts(std::string_view field, int d) {
    // A field of the plain form holds at most 19 digits and 22 decimals: a
    // value within the single-precision range.
    PlainDigits digits;
    Real unused = 0;
    return plain_digits(field, digits) || read_real_reference(field, d, unused);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

std::string stars(int w) {
    return std::string(static_cast<std::size_t>(std::max(w, 0)), '*');
}

// The field `body` right-justified in w columns, or w asterisks when it does
// not fit.
std::string fit(const std::string& body, int w) {
    if (static_cast<int>(body.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

std::string non_finite(double v, int w) {
    return fit(std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf"), w);
}

// For a > 0 finite: a = odd x 2^q; returns q.
int binary_exponent(double a, std::uint64_t& odd) {
    int e = 0;
    const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(a, &e), 53));
    const int zeros = std::countr_zero(m);
    odd = m >> zeros;
    return e - 53 + zeros;
}

// Adds one to the last digit of [first, last), passing over a point; true
// when the carry runs out of the first digit (all were nines, now zeros).
bool round_up(char* first, char* last) {
    for (char* p = last; p-- != first;) {
        if (*p == '.') continue;
        if (*p != '9') {
            ++*p;
            return false;
        }
        *p = '0';
    }
    return true;
}

// The field of a value: [-][0]integer digits.decimals, right-justified.
// `digits` are the rounded digits, the last d of them the decimals; a zero
// before the point is there when there are no integer digits and it fits.
void put_fixed(char* p, bool negative, const char* digits, int count, int w, int d) {
    const int integer = count > d ? count - d : 0;
    const int body = integer + 1 + d;
    const bool zero = integer == 0 && (d == 0 || body + (negative ? 1 : 0) < w);
    const int len = body + (zero ? 1 : 0) + (negative ? 1 : 0);
    if (len > w) {
        std::memset(p, '*', static_cast<std::size_t>(w));
        return;
    }
    char* q = p + (w - len);
    if (negative) *q++ = '-';
    if (zero) *q++ = '0';
    std::memcpy(q, digits, static_cast<std::size_t>(integer));
    q += integer;
    *q++ = '.';
    const int shown = count - integer; // decimals among the digits
    std::memset(q, '0', static_cast<std::size_t>(d - shown));
    std::memcpy(q + (d - shown), digits + integer, static_cast<std::size_t>(shown));
}

// Fw.d of n x 10^-d with its sign (n the rounded digits), right-justified
// in the w columns at p: [blanks][-][0]integer digits.decimals, the zero
// where there are no integer digits and it fits.
template <class U> void put_rounded(char* p, U n, bool negative, int w, int d) {
    // Columns for the digits: all but the point and the sign. They must hold
    // the decimals, the digits of n, and for F.0 at least the zero.
    const int room = w - 1 - (negative ? 1 : 0);
    if (d > room || (d == 0 && room < 1) || (room < 19 && std::uint64_t{n} >= POW10_INT[room])) {
        std::memset(p, '*', static_cast<std::size_t>(w));
        return;
    }
    // From the right: the decimals, the point, the integer digits, two
    // digits at a time, then a zero when there are none (where it fits).
    char* q = p + w;
    int count = d;
    for (; count >= 2; count -= 2, n /= 100) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (n % 100), 2);
    }
    if (count == 1) {
        *--q = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    *--q = '.';
    if (n == 0) {
        if (d == 0 || d + 1 + (negative ? 1 : 0) < w) *--q = '0';
    } else {
        for (; n >= 10; n /= 100) {
            q -= 2;
            std::memcpy(q, DIGIT_PAIRS + 2 * (n % 100), 2);
        }
        if (n != 0) *--q = static_cast<char>('0' + n);
    }
    if (negative) *--q = '-';
}

} // namespace

std::string edit_f_reference(double value, int w, int d) {
    if (!std::isfinite(value)) return non_finite(value, w);
    if (d + 1 > w) return stars(w); // the point and the decimals alone do not fit
    const double a = std::fabs(value);
    // At most 309 integer digits, the point and d + 1 decimals.
    std::string text(static_cast<std::size_t>(d) + 320, '\0');
    char* first = text.data() + 1; // room for a carry into a new digit
    char* last =
        std::to_chars(first, text.data() + text.size(), a, std::chars_format::fixed, d).ptr;
    std::uint64_t odd = 0;
    if (a != 0 && binary_exponent(a, odd) == -(d + 1)) {
        // Exactly halfway (d + 1 decimals, the last a 5): away from zero.
        last = std::to_chars(first, text.data() + text.size(), a, std::chars_format::fixed, d + 1)
                   .ptr -
               1;
        if (d == 0) --last; // the point
        if (round_up(first, last)) *--first = '1';
    }
    // The digits without the point and the zeros that lead them.
    std::string digits;
    for (const char* p = first; p != last; ++p)
        if (*p != '.' && (*p != '0' || !digits.empty())) digits += *p;
    std::string out(static_cast<std::size_t>(w), ' ');
    put_fixed(out.data(), std::signbit(value) && !digits.empty(), digits.data(),
              static_cast<int>(digits.size()), w, d);
    return out;
}

std::string edit_f(double value, int w, int d) {
    if (w <= 0) return {};
    if (static_cast<double>(static_cast<Real>(value)) != value)
        return edit_f_reference(value, w, d);
    std::string out(static_cast<std::size_t>(w), ' ');
    put_f(out.data(), static_cast<Real>(value), w, d);
    return out;
}

void put_f(char* p, Real value, int w, int d) {
    // For d <= 12, |v| x 10^d is exact in double: v has 24 significant bits
    // and 10^d = 5^d 2^d with 5^d < 2^28. Below 10^18 it is rounded half away
    // from zero as an integer n, whose digits are the field's.
    if (d <= 12 && std::isfinite(value)) {
        const double x = std::fabs(static_cast<double>(value)) * POW10[d];
        if (x < 1e18) {
            auto n = static_cast<std::uint64_t>(x);
            if (x - static_cast<double>(n) >= 0.5) ++n;
            const bool negative = std::signbit(value) && n != 0;
            if (n <= 0xFFFFFFFFu)
                put_rounded(p, static_cast<std::uint32_t>(n), negative, w, d);
            else
                put_rounded(p, n, negative, w, d);
            return;
        }
    }
    const std::string f = edit_f_reference(value, w, d);
    std::memcpy(p, f.data(), f.size());
}

void put_f_run(char* p, std::span<const Real> values, int w, int d) {
    for (const Real v : values) {
        put_f(p, v, w, d);
        p += w;
    }
}

std::string edit_e(double value, int w, int d, int scale) {
    if (!std::isfinite(value)) return non_finite(value, w);
    // Significant digits: d + k with k <= 0 ("0.", -k zeros, the digits),
    // d + 1 with k > 0 (k digits before the point, d - k + 1 after).
    const int n = scale <= 0 ? d + scale : d + 1;
    if (n < 1) return stars(w);
    const double a = std::fabs(value);
    // The digits of d.ddd...e+xx, n + 1 of them at most, and 10^x.
    char small[64];
    std::string large;
    char* digits = small;
    if (n + 32 > static_cast<int>(sizeof small)) {
        large.resize(static_cast<std::size_t>(n) + 32);
        digits = large.data();
    }
    const auto scientific = [&](int count) {
        char* const end =
            std::to_chars(digits, digits + n + 32, a, std::chars_format::scientific, count - 1).ptr;
        // The point after the first digit taken out; the exponent after the 'e'.
        const char* e = digits + (count > 1 ? count + 2 : 2);
        if (count > 1) std::memmove(digits + 1, digits + 2, static_cast<std::size_t>(count - 1));
        if (*e == '+') ++e;
        int x = 0;
        std::from_chars(e, end, x);
        return x;
    };
    int exponent = 0; // |value| = 0.digits x 10^exponent
    if (a == 0) {
        std::memset(digits, '0', static_cast<std::size_t>(n));
    } else {
        // A value that lies halfway has n + 1 significant digits, the last a
        // 5: found from its binary form, odd x 2^q, whose digits end at 10^q
        // (q < 0), or end at 10^q with 5^q dividing the odd part (q >= 0);
        // they start at 10^x, so x = n + q. Only then are n + 1 digits looked
        // at, which are then exact.
        std::uint64_t odd = 0;
        const int q = binary_exponent(a, odd);
        bool halfway = false;
        if (std::fabs(std::log10(a) - (n + q)) < 2) {
            const int x = scientific(n + 1);
            halfway = digits[n] == '5' && x == n + q;
            for (int k = 0; halfway && k < q; ++k, odd /= 5) halfway = odd % 5 == 0;
            if (halfway) {
                exponent = x + 1;
                if (round_up(digits, digits + n)) {
                    digits[0] = '1';
                    ++exponent;
                }
            }
        }
        if (!halfway) exponent = scientific(n) + 1;
        exponent -= scale;
    }
    const int ax = std::abs(exponent);
    if (ax > 999) return stars(w);
    const bool negative = std::signbit(value) && std::find_if(digits, digits + n, [](char c) {
                                                     return c != '0';
                                                 }) != digits + n;
    // [-][0].zeros digits, or [-]digits.digits; then the exponent.
    std::string body;
    if (negative) body += '-';
    if (scale <= 0) {
        if (static_cast<int>(body.size()) + 1 - scale + n + 4 < w) body += '0';
        body += '.';
        body.append(static_cast<std::size_t>(-scale), '0');
        body.append(digits, static_cast<std::size_t>(n));
    } else {
        body.append(digits, static_cast<std::size_t>(scale));
        body += '.';
        body.append(digits + scale, static_cast<std::size_t>(n - scale));
    }
    char e[4] = {'E', exponent < 0 ? '-' : '+'};
    if (ax > 99) { // the letter gives way to a third digit
        e[0] = exponent < 0 ? '-' : '+';
        e[1] = static_cast<char>('0' + ax / 100);
    }
    e[2] = static_cast<char>('0' + ax / 10 % 10);
    e[3] = static_cast<char>('0' + ax % 10);
    body.append(e, 4);
    return fit(body, w);
}

void put_e(char* p, Real value, int w, int d, int scale) {
    const std::string f = edit_e(value, w, d, scale);
    std::memcpy(p, f.data(), f.size());
}

void put_i(char* p, int v, int w) {
    char text[12];
    const auto len = static_cast<int>(std::to_chars(text, text + sizeof text, v).ptr - text);
    if (len > w) {
        std::memset(p, '*', static_cast<std::size_t>(w));
        return;
    }
    std::memcpy(p + (w - len), text, static_cast<std::size_t>(len));
}

} // namespace kalp::rec
