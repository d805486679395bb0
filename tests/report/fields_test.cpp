// Field editing: the F and E fields against the exact decimal expansion the
// C library prints, the F field's shorter way against the reference
// conversion, alone and in runs of fields as the report writes them; the real
// field read in its plain form against the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "report/fields.hpp"
#include "report/record.hpp"

using namespace kalp;

TEST(RecordWrite, FieldEditors) {
    // Exponents beyond two digits: sign and three digits, no letter.
    EXPECT_EQ(rec::edit_e(1.5e100, 12, 5), " 0.15000+101");
    EXPECT_EQ(rec::edit_e(1.5e-120, 12, 5, 1), " 1.50000-120");
    EXPECT_EQ(rec::edit_e(1.5e99, 12, 5, 1), " 1.50000E+99");
    EXPECT_EQ(rec::edit_e(1.5e99, 12, 5), " 0.15000+100");
    EXPECT_EQ(rec::edit_e(1e300, 12, 5), " 0.10000+301");
    EXPECT_EQ(rec::edit_e(1e-310, 12, 5), " 0.10000-309");
    EXPECT_EQ(rec::edit_f(1e300, 10, 2), "**********");
    EXPECT_EQ(rec::edit_f(-std::numeric_limits<double>::infinity(), 6, 1), "  -Inf");
    EXPECT_EQ(rec::edit_f(0.045, 6, 1), "   0.0"); // 0.045 is stored below the half
    EXPECT_EQ(rec::edit_f(2.5, 3, 0), " 3.");
    EXPECT_EQ(rec::edit_f(0.5, 2, 0), "1.");
    // Values that are not single-precision numbers: the reference alone.
    EXPECT_EQ(rec::edit_f(0.5 + std::ldexp(1.0, -30), 32, 29), " 0.50000000093132257461547851563");
    EXPECT_EQ(rec::edit_f(1e23, 30, 2), "    99999999999999991611392.00");
    EXPECT_EQ(rec::edit_f(-9.995, 6, 2), " -9.99"); // stored below the half
}

namespace {

// Reference editors from the exact decimal expansion that the C library
// prints for a double of a single-precision value (at most 149 decimals),
// rounded half away from zero on its digits.
std::string exact_digits(double a, int& int_digits) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.160f", a);
    std::string s(buf);
    const std::size_t point = s.find('.');
    int_digits = static_cast<int>(point);
    return s.substr(0, point) + s.substr(point + 1);
}

// digits rounded half away from zero to their first n (n >= 0); a carry adds
// a leading 1.
std::string rounded(const std::string& digits, int n) {
    std::string r = digits.substr(0, static_cast<std::size_t>(n));
    if (digits[static_cast<std::size_t>(n)] >= '5') {
        int k = n - 1;
        for (; k >= 0 && r[static_cast<std::size_t>(k)] == '9'; --k)
            r[static_cast<std::size_t>(k)] = '0';
        if (k < 0)
            r.insert(r.begin(), '1');
        else
            ++r[static_cast<std::size_t>(k)];
    }
    return r;
}

std::string fitted(const std::string& body, int w) {
    if (static_cast<int>(body.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

// The exact decimal expansion of |v|: digits with the first idig before the point.
struct Expansion {
    std::string digits;
    int idig = 0;
};

std::string reference_f(float v, const Expansion& x, int w, int d) {
    const std::string& digits = x.digits;
    const int idig = x.idig;
    std::string r = rounded(digits, idig + d); // |v| x 10^d, leading zeros kept
    r.erase(0, std::min(r.find_first_not_of('0'), r.size()));
    const bool negative = std::signbit(v) && !r.empty();
    if (r.size() < static_cast<std::size_t>(d))
        r.insert(0, static_cast<std::size_t>(d) - r.size(), '0');
    const std::string ipart = r.substr(0, r.size() - static_cast<std::size_t>(d));
    std::string body = ipart + "." + r.substr(ipart.size());
    std::string sign = negative ? "-" : "";
    if (ipart.empty() && (d == 0 || static_cast<int>(sign.size() + body.size()) < w)) sign += '0';
    return fitted(sign + body, w);
}

// Ew.d without a scale factor (k = 0) and with 1P (k = 1).
std::string reference_e(float v, const Expansion& x, int w, int d, int k) {
    const int n = k == 0 ? d : d + 1;
    std::string sig(static_cast<std::size_t>(n), '0');
    int e = 0;
    if (v != 0) {
        const std::string& digits = x.digits;
        const int idig = x.idig;
        const std::size_t first = digits.find_first_not_of('0');
        e = idig - static_cast<int>(first);
        sig = rounded(digits.substr(first), n);
        if (static_cast<int>(sig.size()) > n) {
            sig.pop_back();
            ++e;
        }
        e -= k;
    }
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", e < 0 ? '-' : '+', std::abs(e) % 100);
    const std::string mant = k == 0 ? "." + sig : sig.substr(0, 1) + "." + sig.substr(1);
    std::string sign = std::signbit(v) && v != 0 ? "-" : "";
    if (k == 0 && static_cast<int>(sign.size() + mant.size() + 4) < w) sign += '0';
    return fitted(sign + mant + ebuf, w);
}

} // namespace

TEST(RecordWrite, FieldEditorsAgainstTheExactDecimalExpansion) {
    // Values from everywhere in the single-precision range, decimal ties
    // (k + 1/2) / 10^d that floats hold exactly or only nearly, and values
    // just below a power of ten, where rounding carries into a new digit.
    std::vector<float> values = {0.0f, -0.0f, 0.5f, 0.125f, -2.5f, 9.5f, 99.95f, 0.0005f};
    std::uint32_t seed = 2024;
    // The high bits of the generator (its low bits repeat with short periods).
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t bits = next();
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) values.push_back(f);
        const int d = static_cast<int>(next() % 10);
        const double tie = (static_cast<double>(next() % 200000) + 0.5) / std::pow(10.0, d);
        values.push_back(static_cast<float>(next() % 2 ? tie : -tie));
        const float below = std::nextafter(static_cast<float>(std::pow(10.0, d % 8)), 0.0f);
        values.push_back(below);
        values.push_back(static_cast<float>(next() % 100000000) / 1.0e4f);
    }
    int compared = 0;
    for (float v : values) {
        Expansion x;
        x.digits = exact_digits(std::fabs(static_cast<double>(v)), x.idig);
        for (int d : {0, 1, 2, 3, 4, 6, 8, 9, 12}) {
            for (int w : {d + 2, d + 4, 15, 24}) {
                ASSERT_EQ(rec::edit_f(v, w, d), reference_f(v, x, w, d))
                    << std::hexfloat << v << " F" << w << "." << d;
                ASSERT_EQ(rec::edit_f_reference(v, w, d), reference_f(v, x, w, d))
                    << std::hexfloat << v << " F" << w << "." << d;
                ++compared;
            }
        }
        for (int d : {1, 3, 5, 6, 8}) {
            ASSERT_EQ(rec::edit_e(v, d + 7, d), reference_e(v, x, d + 7, d, 0))
                << std::hexfloat << v << " E" << d + 7 << "." << d;
            ASSERT_EQ(rec::edit_e(v, d + 8, d, 1), reference_e(v, x, d + 8, d, 1))
                << std::hexfloat << v << " 1PE" << d + 8 << "." << d;
            ASSERT_EQ(rec::edit_e(v, d + 5, d), reference_e(v, x, d + 5, d, 0))
                << std::hexfloat << v << " E" << d + 5 << "." << d;
        }
    }
    EXPECT_GT(compared, 100000);
}

namespace {

// Values where the fast ways of the field editors have their edges: decimal
// ties and their neighbours, powers of ten and the values either side (where
// rounding carries into a new digit: 9.9995 to 10.000), the limits of the
// fast ways (10^8, 2^32 and 10^18 units of the last decimal), huge and tiny values,
// subnormals, both zeros and the non-finite values; then random bit patterns.
std::vector<float> edge_values() {
    std::vector<float> v = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min()};
    auto near = [&v](double x) {
        const auto f = static_cast<float>(x);
        for (float g : {f, std::nextafter(f, 0.0f), std::nextafter(f, 2 * f + 1)}) {
            v.push_back(g);
            v.push_back(-g);
        }
    };
    for (int e = -40; e <= 38; ++e) near(std::pow(10.0, e));
    for (int d = 0; d <= 9; ++d) {
        const double unit = std::pow(10.0, -d);
        for (double k : {0.0, 1.0, 2.0, 4.0, 9.0, 12.0, 99.0, 12345.0, 9999999.0, 99999999.0,
                         999999999.0, 9999999999999999.0})
            near((k + 0.5) * unit); // a tie, held exactly or only nearly
        for (double top : {1e8, 1e9, 1e16}) near(top * unit);
        near(9.9995 * std::pow(10.0, d % 4));
        near(0.99995);
    }
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 1500; ++i) {
        const std::uint32_t bits = next();
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        v.push_back(f);
        // and values of the sizes a report prints
        v.push_back(static_cast<float>(static_cast<int>(next() % 2000001) - 1000000) /
                    static_cast<float>(std::pow(10.0, next() % 8)));
    }
    return v;
}

} // namespace

TEST(RecordWrite, FastFieldsAgainstTheReference) {
    const std::vector<float> values = edge_values();
    int compared = 0;
    for (float f : values) {
        const auto v = static_cast<double>(f);
        for (int d : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
            for (int w : {1, d + 1, d + 2, d + 3, 8, 9, 10, 11, 14, 17, 24, 32, 33}) {
                ASSERT_EQ(rec::edit_f(v, w, d), rec::edit_f_reference(v, w, d))
                    << std::hexfloat << f << " F" << w << "." << d;
                ++compared;
            }
        }
        if (!std::isfinite(f)) continue;
        Expansion x;
        x.digits = exact_digits(std::fabs(v), x.idig);
        for (int d : {1, 4, 6}) {
            ASSERT_EQ(rec::edit_e(v, d + 7, d), reference_e(f, x, d + 7, d, 0))
                << std::hexfloat << f;
            ASSERT_EQ(rec::edit_e(v, d + 7, d, 1), reference_e(f, x, d + 7, d, 1))
                << std::hexfloat << f;
        }
    }
    EXPECT_GT(compared, 100000);
}

TEST(RecordWrite, RunsOfFieldsAgainstTheReference) {
    // Fields written side by side (each written in a block that reaches past
    // its own columns), with text and words around them, in layouts as the
    // report uses them: each line is the exact fields put together.
    const std::vector<float> values = edge_values();
    struct Form {
        const char* layout;
        int w, d, count;
    };
    const Form forms[] = {{"(1X,2A4,6X,6F14.6)", 14, 6, 6},
                          {"(1X,2A4,6X,6F8.4)", 8, 4, 6},
                          {"(1X,2A4,6X,6F6.3)", 6, 3, 6},
                          {"(1X,2A4,6X,6F33.2)", 33, 2, 6},
                          {"(1X,2A4,6X,6F9.0)", 9, 0, 6},
                          {"(1X,2A4,6X,6F17.8)", 17, 8, 6},
                          // the narrowest of the usual fields: a sign in the first column
                          {"(1X,2A4,6X,6F10.1)", 10, 1, 6},
                          {"(1X,2A4,6X,6F10.7)", 10, 7, 6},
                          {"(1X,2A4,6X,6F14.3)", 14, 3, 6}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.layout);
        const rec::Layout& lay = rec::layout(form.layout);
        for (std::size_t i = 0; i + 6 <= values.size(); i += 5) {
            std::vector<rec::Out> row{Word("H2O"), Word("(L)")};
            std::string want = " H2O (L)       ";
            for (std::size_t j = 0; j < 6; ++j) {
                row.emplace_back(values[i + j]);
                want += rec::edit_f_reference(values[i + j], form.w, form.d);
            }
            // a short row ends after its last value
            const std::size_t n = 2 + (i / 5) % 7;
            row.resize(n);
            want.resize(15 + (n - 2) * static_cast<std::size_t>(form.w));
            ASSERT_EQ(rec::format(lay, row), std::vector<std::string>{want}) << i;
        }
    }
}

TEST(RecordRead, PlainFormAgainstTheReference) {
    // Fields of the data file's form (a point and eight decimals, the eight
    // taken as one word), of other widths and decimals, and each with one
    // character changed: read_real gives the reference's outcome and value,
    // and real_converts says whether it converts.
    std::uint32_t seed = 31;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const std::string alphabet = "0123456789 .+-,eEdD/:x\x7f\xff";
    std::vector<std::string> fields = {"", "        ", "       .", "       -.", "  0.00000000",
                                       "99999999999999.", "9007199254740993.0", "1.000000000",
                                       // Eight decimals in 9 to 16 characters.
                                       "      .12345678", "     -.00000000", "1234567.12345678",
                                       "+1234567.12345678", " - 1.00000000", "  +-1.00000000",
                                       "      1 .00000000", "  12 34.00000000", "    -12.0000000 ",
                                       "-.00000001"};
    char buf[64];
    for (int i = 0; i < 20000; ++i) {
        const double v = (static_cast<double>(next() % 4000000000u) - 2.0e9) /
                         std::pow(10.0, static_cast<double>(next() % 12));
        const int w = 8 + static_cast<int>(next() % 16);
        const int d = static_cast<int>(next() % 10);
        if (i % 2 == 0)
            std::snprintf(buf, sizeof buf, "%15.8f", v);
        else
            std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
        std::string f = buf;
        fields.push_back(f);
        f[next() % f.size()] = alphabet[next() % alphabet.size()];
        fields.push_back(f);
    }
    int plain = 0;
    for (const std::string& f : fields) {
        for (int d : {0, 8}) {
            SCOPED_TRACE("\"" + f + "\" d " + std::to_string(d));
            Real got = -99, want = -99;
            const bool read = rec::read_real(f, d, got);
            ASSERT_EQ(read, rec::read_real_reference(f, d, want));
            ASSERT_EQ(rec::real_converts(f, d), read);
            if (read) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want));
            }
            plain += read && f.find('.') != std::string::npos;
        }
    }
    EXPECT_GT(plain, 40000);
}
