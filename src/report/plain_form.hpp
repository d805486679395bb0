// The plain forms of a numeric field, recognised eight characters at a time:
// the real fields of the data file (a point and eight decimals, F15.8 and
// F14.8) and its integer fields (I12). report/fields.cpp reads the plain
// real form behind read_real and real_converts; report/read.cpp reads the
// fields of a record's run in these forms inline, and sends every other field
// to read_real, real_converts and read_int. Each of these ways gives, for the
// fields that it takes, exactly what those give (tests/report/fields_test.cpp);
// false leaves the field to them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "state/types.hpp"

namespace kalp::rec::plain {

// Eight characters of a field as one word, the first in its lowest byte.
[[gnu::always_inline]] inline std::uint64_t eight(const char* p) {
    std::uint64_t x = 0;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    return x;
}

constexpr std::uint64_t BYTES_OF(unsigned char c) {
    return 0x0101010101010101ull * c;
}

// Whether the eight characters of x are digits: each byte 0x30..0x39, its
// high half 3, and still 3 with 6 added. (A byte of 0xFA or more carries
// into the next one, which then reads as no digit: only a field that is not
// of the form is refused for it.)
[[gnu::always_inline]] inline bool eight_digits(std::uint64_t x) {
    return ((x & BYTES_OF(0xF0)) | (((x + BYTES_OF(0x06)) & BYTES_OF(0xF0)) >> 4)) ==
           BYTES_OF(0x33);
}

// The same, and their value into `value`, two, four and eight at a time.
[[gnu::always_inline]] inline bool eight_digits(std::uint64_t x, std::uint64_t& value) {
    if (!eight_digits(x)) return false;
    x = ((x & BYTES_OF(0x0F)) * 10 + ((x >> 8) & BYTES_OF(0x0F))) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    value = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
    return true;
}

// The plain form of a real field (the data file's, and most answers): blanks,
// an optional sign, then digits with a point up to the field's end: `m` the
// digits, `decimals` those after the point.
struct PlainDigits {
    std::uint64_t m = 0;
    long decimals = 0;
    bool negative = false;
};

// The data file's own form, the plain form in 9 to 16 characters with eight
// decimals: the eight decimals are one word, the point the character before
// them, and what stands before the point (at most seven characters, within
// the field's first word) blanks, an optional sign and digits, which keep the
// value below 2^53. False for any other field.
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

// The value m / 10^k of a plain field, `v` that quotient in double: m and 10^k
// exact doubles, v is the exact value correctly rounded to double, and
// rounding v to single precision gives the exact value correctly rounded,
// unless v lies halfway between two singles (false: the reference conversion
// then decides).
[[gnu::always_inline]] inline bool single_of(double v, bool negative, Real& out) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // Halfway between two singles: a 1 and 28 zeros below single precision.
    if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28)) return false;
    const auto f = static_cast<float>(v);
    out = negative ? -f : f;
    return true;
}

// read_real of a field of the data file's own form (eight_decimal_digits).
[[gnu::always_inline]] inline bool read_eight_decimals(std::string_view field, Real& out) {
    PlainDigits digits;
    return eight_decimal_digits(field, digits) &&
           single_of(static_cast<double>(digits.m) / 1e8, digits.negative, out);
}

// Whether a field of 9 to 16 characters with a point and eight decimals
// converts, told by its characters alone: before the point blanks, an
// optional sign and digits, or these with blanks among the digits (which
// read_real ignores); such a value, below 10^7, is within the single-
// precision range. The characters before the point are one word: the sign
// and the blanks read as zeros (bit 0x10 set: a blank, and only a blank among
// the characters 0x20 to 0x29, becomes a zero, a digit stays itself), its
// eight then digits.
[[gnu::always_inline]] inline bool eight_decimals_convert(std::string_view field) {
    const std::size_t n = field.size();
    if (n < 9 || n > 16) return false;
    const char* const p = field.data();
    const std::size_t point = n - 9;
    if (p[point] != '.' || !eight_digits(eight(p + n - 8))) return false;
    const std::uint64_t before = (std::uint64_t{1} << (8 * point)) - 1;
    std::uint64_t x = eight(p) & before;
    // The first character other than a blank: at the point at the latest,
    // where x holds a zero byte.
    const int at = std::countr_zero(x ^ BYTES_OF(' ')) & ~7;
    const auto first = static_cast<unsigned char>(x >> at);
    if (first == '-' || first == '+')
        x ^= static_cast<std::uint64_t>(first ^ static_cast<unsigned char>(' ')) << at;
    x |= BYTES_OF('0') & ~before;
    // The bytes with bit 0x10 clear must be blanks (their low half zero).
    const std::uint64_t clear = (~x & BYTES_OF(0x10)) >> 4;
    return (x & (clear * 0x0F)) == 0 && eight_digits(x | BYTES_OF(0x10));
}

// read_int of a field of the data file's integer form, in 8 to 16
// characters: blanks, an optional sign and up to nine digits, a digit last.
[[gnu::always_inline]] inline bool read_plain_int(std::string_view field, int& out) {
    const std::size_t n = field.size();
    if (n < 8 || n > 16) return false;
    const char* const p = field.data();
    std::size_t i = n;
    int v = 0;
    for (int scale = 1; i > 0 && n - i < 9; scale *= 10) {
        const unsigned dg = static_cast<unsigned char>(p[i - 1]) - 48u;
        if (dg > 9) break;
        v += static_cast<int>(dg) * scale;
        --i;
    }
    if (i == n) return false;
    const bool negative = i > 0 && p[i - 1] == '-';
    if (i > 0 && (negative || p[i - 1] == '+')) --i;
    // The i characters before the sign or the digits are blanks: the first
    // eight, and the eight that end them, as words.
    const std::uint64_t front = i >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * i)) - 1;
    if (((eight(p) ^ BYTES_OF(' ')) & front) != 0) return false;
    if (i > 8 && eight(p + i - 8) != BYTES_OF(' ')) return false;
    out = negative ? -v : v;
    return true;
}

} // namespace kalp::rec::plain
