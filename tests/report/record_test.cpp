// The record layer: layouts read and written as tables of cases, the unit
// reads and writes through an Io, and console carriage control.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "io/io.hpp"
#include "report/record.hpp"
#include "support/scratch_io.hpp"
#include "thermo/datafile.hpp"

using namespace kalp;

namespace {

// Records from a list; the end of the list is the end of the file.
class ListSource : public rec::RecordSource {
  public:
    explicit ListSource(std::vector<std::string> r) : recs_(std::move(r)) {}
    std::string next() override {
        if (taken_ == recs_.size()) fatal(where() + ": END OF FILE");
        return recs_[taken_++];
    }
    std::string where() const override { return "UNIT 99 (TEST.DAT)"; }
    std::size_t taken() const { return taken_; }

  private:
    std::vector<std::string> recs_;
    std::size_t taken_ = 0;
};

using V = std::variant<int, float, std::string>;

// Items of the kinds given one character each: i int, r Real, w Word, t
// 8-character text; values() is what they hold.
struct Items {
    explicit Items(const std::string& k)
        : kinds(k), ints(k.size(), -99), reals(k.size(), -99.0f), words(k.size(), Word("????")),
          texts(k.size(), std::string(8, '?')) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            switch (kinds[i]) {
            case 'i':
                items.emplace_back(&ints[i]);
                break;
            case 'r':
                items.emplace_back(&reals[i]);
                break;
            case 'w':
                items.emplace_back(&words[i]);
                break;
            default:
                items.emplace_back(rec::Text{texts[i].data(), 8});
            }
        }
    }
    std::vector<V> values() const {
        std::vector<V> out;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            switch (kinds[i]) {
            case 'i':
                out.emplace_back(ints[i]);
                break;
            case 'r':
                out.emplace_back(reals[i]);
                break;
            case 'w':
                out.emplace_back(words[i].str());
                break;
            default:
                out.emplace_back(texts[i]);
            }
        }
        return out;
    }
    std::string kinds;
    std::vector<int> ints;
    std::vector<Real> reals;
    std::vector<Word> words;
    std::vector<std::string> texts;
    std::vector<rec::In> items;
};

// Reads `records` with `layout` into items of the kinds given (Items);
// returns what they hold.
std::vector<V> read_items(const std::string& layout, const std::vector<std::string>& records,
                          const std::string& kinds, std::size_t* taken = nullptr) {
    Items items(kinds);
    ListSource src(records);
    rec::read(src, rec::layout(layout), items.items);
    if (taken != nullptr) *taken = src.taken();
    return items.values();
}

std::string show(const V& v) {
    if (auto* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
    if (auto* r = std::get_if<float>(&v)) {
        std::ostringstream o;
        o.precision(9);
        o << "real " << *r;
        return o.str();
    }
    return "text '" + std::get<std::string>(v) + "'";
}

struct ReadCase {
    const char* name;
    const char* layout;
    std::vector<std::string> records;
    const char* kinds;
    std::vector<V> expected;
};

std::vector<V> zeros_after(std::vector<V> head, int n, V zero) {
    for (int k = 0; k < n; ++k) head.push_back(zero);
    return head;
}

std::vector<V> blank_symbols_and_zeros(std::vector<V> head, int pairs) {
    for (int k = 0; k < pairs; ++k) {
        head.emplace_back(std::string("    "));
        head.emplace_back(0.0f);
    }
    return head;
}

} // namespace

TEST(RecordRead, TableOfCases) {
    const std::string long_record = "  7" + std::string(100000, 'x');
    const std::vector<ReadCase> cases = {
        {"control card",
         "(A3,9F8.0)",
         {"CHP    100.     50."},
         "wrrrrrrrrr",
         zeros_after({std::string("CHP "), 100.0f, 50.0f}, 7, 0.0f)},
        {"default real with point", "(F*)", {"68.5"}, "r", {68.5f}},
        {"default real without point", "(F*)", {"68"}, "r", {68e-7f}},
        {"100 against F*", "(F*)", {"100"}, "r", {0.00001f}},
        {"100. against F*", "(F*)", {"100."}, "r", {100.0f}},
        {"symbol pairs, comma-ended",
         "(11(A2,1X,F*))",
         {"C ,2.,H ,4."},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("C   "), 2.0f, std::string("H   "), 4.0f}, 9)},
        {"F15.8 without point", "(F15.8)", {"12"}, "r", {12e-8f}},
        {"blanks inside an integer", "(I5)", {" 1 2 "}, "i", {12}},
        {"blanks inside a real, implied decimals", "(F8.2)", {" 1 2 3 4"}, "r", {12.34f}},
        {"blank fields read zero", "(I5,F8.2,A4)", {""}, "irw", {0, 0.0f, std::string("    ")}},
        {"comma ends an I field", "(I8,I8)", {"12,34"}, "ii", {12, 34}},
        {"comma-separated defaults", "(3I*)", {"1,-2,+3"}, "iii", {1, -2, 3}},
        {"empty comma field reads zero", "(3F*)", {"1.,,3."}, "rrr", {1.0f, 0.0f, 3.0f}},
        {"text, comma skipped by X, value",
         "(A4,1X,F*)",
         {"ABCD,  2.5"},
         "wr",
         {std::string("ABCD"), 2.5f}},
        {"a field that starts with a comma is empty",
         "(A4,F*,F*)",
         {"ABCD,2.5"},
         "wrr",
         {std::string("ABCD"), 0.0f, 2.5f}},
        {"E exponent", "(F10.0)", {"1.5E3"}, "r", {1500.0f}},
        {"lower-case e exponent", "(F10.0)", {"1.5e3"}, "r", {1500.0f}},
        {"D exponent", "(F10.0)", {"1.5D+3"}, "r", {1500.0f}},
        {"blank inside an exponent", "(F10.0)", {"-2.5E -2"}, "r", {-0.025f}},
        {"sign-only exponent", "(F10.0)", {"1.5-3"}, "r", {0.0015f}},
        {"sign-only positive exponent", "(F10.0)", {"1.5+3"}, "r", {1500.0f}},
        {"implied decimals with an exponent", "(F10.2)", {"15E1"}, "r", {1.5f}},
        {"E field reads like F", "(E12.4)", {"  12345"}, "r", {1.2345f}},
        {"far below single precision reads zero", "(F10.0)", {"1.E-60"}, "r", {0.0f}},
        {"largest single-precision range", "(F10.0)", {"3.4E38"}, "r", {3.4e38f}},
        // 2^24 + 1 and 2^24 + 3 lie halfway between two singles: the even one.
        {"halfway reads to the even neighbour", "(F12.0)", {"16777217."}, "r", {16777216.0f}},
        {"halfway, even neighbour above", "(F12.0)", {"1.6777219E7"}, "r", {16777220.0f}},
        {"just above halfway", "(F20.0)", {"16777217.0000001"}, "r", {16777218.0f}},
        {"eight decimals", "(F15.8)", {"    -0.12345678"}, "r", {-0.12345678f}},
        {"more digits than a double holds",
         "(F40.0)",
         {"0.1000000000000000055511151231257827021"},
         "r",
         {0.1f}},
        {"lowest integer", "(I12)", {"-2147483648"}, "i", {std::numeric_limits<int>::min()}},
        {"short list takes the first field only",
         "(A3,2I8)",
         {"XEQ this is no number"},
         "w",
         {std::string("XEQ ")}},
        {"long list restarts on a new record",
         "(2I3)",
         {"  1  2", "  3  4", "  5"},
         "iiiii",
         {1, 2, 3, 4, 5}},
        {"long list restarts at the last top-level group",
         "(I3,2(I2))",
         {"  1 2 3", " 4 5"},
         "iiiii",
         {1, 2, 3, 4, 5}},
        {"repeated group",
         "(2(A1,I2))",
         {"A 1B 2"},
         "wiwi",
         {std::string("A   "), 1, std::string("B   "), 2}},
        {"slash goes to the next record", "(I3/I3)", {"  1xyz", "  2"}, "ii", {1, 2}},
        {"X skips columns", "(2X,I2)", {"ab12"}, "i", {12}},
        {"A narrower than the word", "(A2)", {"H2O"}, "w", {std::string("H2  ")}},
        {"A wider than the word takes the rightmost",
         "(A6)",
         {"  H2O "},
         "w",
         {std::string("H2O ")}},
        {"A narrower than a text item", "(A3)", {"ABCDEF"}, "t", {std::string("ABC     ")}},
        {"A wider than a text item", "(A10)", {"0123456789"}, "t", {std::string("23456789")}},
        {"A without width takes the item's length",
         "(A,A)",
         {"ABCDEFGHIJKL"},
         "wt",
         {std::string("ABCD"), std::string("EFGHIJKL")}},
        {"record shorter than the layout", "(A4,I4)", {"AB"}, "wi", {std::string("AB  "), 0}},
        {"long record", "(I3)", {long_record}, "i", {7}},
        // Free-form answers read by what they hold.
        {"a pair with blanks before it",
         "(11(A2,1X,F*))",
         {"CL,1., O ,4.,"},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("CL  "), 1.0f, std::string("O   "), 4.0f}, 9)},
        {"a symbol without its blank",
         "(11(A2,1X,F*))",
         {"C,1.,H,4."},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("C   "), 1.0f, std::string("H   "), 4.0f}, 9)},
        {"blanks before the comma",
         "(11(A2,1X,F*))",
         {"O  ,4.,Al   ,2."},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("O   "), 4.0f, std::string("Al  "), 2.0f}, 9)},
        {"a symbol longer than its field, read whole",
         "(11(A2,1X,F*))",
         {"ABC,1."},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("ABC "), 1.0f}, 10)},
        {"a blank for the comma, by the columns",
         "(11(A2,1X,F*))",
         {"C  1.,H  4."},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("C   "), 1.0f, std::string("H   "), 4.0f}, 9)},
        {"a blank for the comma, the number right after it",
         "(11(A2,1X,F*))",
         {"C 14.,CL 1.5,H .5"},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros(
             {std::string("C   "), 14.0f, std::string("CL  "), 1.5f, std::string("H   "), 0.5f},
             8)},
        {"letters and the number right after them",
         "(11(A2,1X,F*))",
         {"H4.,CL1.5,"},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("H   "), 4.0f, std::string("CL  "), 1.5f}, 9)},
        {"a long amount in a pair",
         "(11(A2,1X,F*))",
         {"C ,7.316500000000001,H ,10.336"},
         "wrwrwrwrwrwrwrwrwrwrwr",
         blank_symbols_and_zeros({std::string("C   "), 7.3165f, std::string("H   "), 10.336f}, 9)},
        {"a number past its field, read whole",
         "(3F*)",
         {"0.18000000000000002,1.,2."},
         "rrr",
         {0.18f, 1.0f, 2.0f}},
        {"past its field, ended by a blank",
         "(2F*)",
         {"1.0000000000000005 2."},
         "rr",
         {1.0f, 2.0f}},
        {"an integer past its field", "(2I*)", {"0000000000012,3"}, "ii", {12, 3}},
        {"fields that touch stay apart",
         "(2F*)",
         {"60.000000000000040.000000000000"},
         "rr",
         {60.0f, 40.0f}},
        {"binary bytes in a text field",
         "(A4)",
         {std::string("\x01\xff\0z", 4)},
         "w",
         {std::string("\x01\xff\0z", 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<V> got = read_items(c.layout, c.records, c.kinds);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(show(got[k]), show(c.expected[k])) << "item " << k + 1;
    }
}

TEST(RecordRead, RealsAgainstCorrectlyRoundedConversion) {
    // Fields as the data file and the cards write them (a point and eight
    // decimals, exponents, many digits, values halfway between two singles),
    // each read with F15.8 (or F30.0) and compared with the C++ library's
    // correctly rounded conversion of the same digits.
    std::uint32_t seed = 77;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<std::string> fields;
    char buf[64];
    for (int i = 0; i < 4000; ++i) {
        const double fixed = (static_cast<double>(next() % 2000000000u) - 1.0e9) / 1.0e8;
        std::snprintf(buf, sizeof buf, "%15.8f", fixed);
        fields.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.*E", static_cast<int>(next() % 12),
                      std::ldexp(static_cast<double>(next() % 16777216u), int(next() % 200) - 100));
        fields.emplace_back(buf);
        // A value halfway between two singles, with 9 to 17 significant digits.
        float lo = 0;
        const std::uint32_t bits = 0x00800000u + next() % 0x7E000000u;
        std::memcpy(&lo, &bits, sizeof lo);
        const double mid =
            (static_cast<double>(lo) + static_cast<double>(std::nextafter(lo, 2.0f * lo + 1.0f))) /
            2;
        std::snprintf(buf, sizeof buf, "%.*E", 8 + static_cast<int>(next() % 9), mid);
        fields.emplace_back(buf);
    }
    for (const std::string& f : fields) {
        SCOPED_TRACE(f);
        std::string digits;
        for (char c : f)
            if (c != ' ' && c != '+') digits += c;
        float expected = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
        if (res.ec != std::errc() || std::fabs(expected) > 3.0e38f) continue; // out of range
        if (expected != 0 && std::fabs(expected) < 1.0e-37f) continue;        // below single range
        const std::vector<V> got = read_items(f.size() <= 15 ? "(F15.8)" : "(F30.0)", {f}, "r");
        ASSERT_EQ(show(got[0]), show(V(expected)));
        // The plain form's shorter way gives the reference conversion's value.
        Real plain = -99, reference = -99;
        ASSERT_TRUE(rec::read_real(f, 8, plain));
        ASSERT_TRUE(rec::read_real_reference(f, 8, reference));
        ASSERT_EQ(show(V(plain)), show(V(reference)));
    }
}

TEST(RecordRead, RecordsTaken) {
    std::size_t taken = 0;
    // Every read starts at a new record, even with no items.
    read_items("(I3)", {"  1", "  2"}, "", &taken);
    EXPECT_EQ(taken, 1u);
    // A read that filled its last item leaves the rest of its record.
    read_items("(I3,I3)", {"  1  2", "  3"}, "i", &taken);
    EXPECT_EQ(taken, 1u);
    // A slash before the next data item is still acted on.
    read_items("(I3,/,I3)", {"  1", "  2"}, "i", &taken);
    EXPECT_EQ(taken, 2u);
    // The five-record species entry.
    read_items("(1X,A4,F15.8,/,I12,/,/,/,F15.8)", {"", "", "", "", ""}, "wrir", &taken);
    EXPECT_EQ(taken, 5u);
}

TEST(RecordRead, UnconvertibleFieldsEndTheRun) {
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"(I12)", "99999999999"},
        {"(I12)", "-2147483649"},
        {"(I5)", "12.5"},
        {"(I5)", "+"},
        {"(I5)", "1a"},
        {"(F10.0)", "1.2.3"},
        {"(F10.0)", "abc"},
        {"(F10.0)", "1E39"},
        {"(F*)", "1E999999999999"},
        {"(F40.0)", std::string(40, '9')},
        {"(F10.0)", "1.5E"},
        {"(F10.0)", "-"},
        {"(F10.0)", "E5"},
        {"(F10.0)", "inf"},
        {"(F10.0)", "nan"},
        {"(F10.0)", "1.5E+-3"},
        {"(F10.0)", "3.5E38"},
        {"(F10.0)", "-1E39"},
        {"(F10.0)", "\x01\xfe"},
        {"(F10.0)", "\t1.5"},
    };
    for (const auto& [lay, record] : bad) {
        SCOPED_TRACE(std::string(lay) + " " + record);
        const char* kind = std::string_view(lay).find('I') != std::string_view::npos ? "i" : "r";
        try {
            read_items(lay, {record}, kind);
            ADD_FAILURE() << "no diagnostic";
        } catch (const RunEnd& e) {
            EXPECT_NE(e.status, 0);
            EXPECT_NE(e.diagnostic.find("UNIT 99 (TEST.DAT)"), std::string::npos) << e.diagnostic;
            EXPECT_NE(e.diagnostic.find(lay), std::string::npos) << e.diagnostic;
        }
    }
}

TEST(RecordRead, DiagnosticNamesTheRecordAndLayout) {
    try {
        read_items("(A3,F8.0)", {"CHP   1x0."}, "wr");
        FAIL() << "no diagnostic";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.diagnostic, "UNIT 99 (TEST.DAT): CANNOT CONVERT THE FIELD \"   1x0.\" OF THE "
                                "RECORD \"CHP   1x0.\" READ WITH THE LAYOUT (A3,F8.0)");
    }
    EXPECT_THROW(read_items("(I3)", {}, "i"), RunEnd); // end of file
}

TEST(RecordRead, ProgramFaults) {
    EXPECT_THROW(read_items("(A4)", {"ABCD"}, "i"), std::logic_error);
    EXPECT_THROW(read_items("(I4)", {"12"}, "w"), std::logic_error);
    EXPECT_THROW(read_items("(1X)", {"12"}, "i"), std::logic_error);
    EXPECT_THROW(rec::Layout("(I4"), std::invalid_argument);
    EXPECT_THROW(rec::Layout("I4"), std::invalid_argument);
    EXPECT_THROW(rec::Layout("(Q4)"), std::invalid_argument);
    EXPECT_THROW(rec::Layout("(F8)"), std::invalid_argument);
    EXPECT_THROW(rec::Layout("(9999(9999(I1)))"), std::invalid_argument);
}

TEST(RecordRead, ArbitraryBytesNeverOverrun) {
    // Every read either fills its items or ends the run with a diagnostic.
    const char* layouts[] = {"(A3,9F8.0)", "(11(A2,1X,F*))", "(I*)", "(3I4,/,E12.4)",
                             "(1X,A4,F15.8,A4,F15.8,/,I12)"};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const std::string alphabet = "0123456789+-.,EeDd  \x01\xff\t*";
    int ended = 0, filled = 0;
    for (int n = 0; n < 3000; ++n) {
        std::vector<std::string> recs;
        for (int r = 0; r < 2; ++r) {
            std::string rec(next() % 120, ' ');
            for (char& ch : rec)
                ch = (next() % 4 == 0) ? static_cast<char>(next() % 256)
                                       : alphabet[next() % alphabet.size()];
            recs.push_back(rec);
        }
        const char* lay = layouts[n % 5];
        const char* kinds[] = {"wrrrrrrrrr", "wrwrwrwrwrwrwrwrwrwrwr", "i", "iiir", "wrwri"};
        try {
            read_items(lay, recs, kinds[n % 5]);
            ++filled;
        } catch (const RunEnd& e) {
            ASSERT_NE(e.diagnostic.find("UNIT 99 (TEST.DAT)"), std::string::npos);
            ++ended;
        }
    }
    EXPECT_GT(filled, 0);
    EXPECT_GT(ended, 0);
}

TEST(RecordLayout, ParsedOnceAndReused) {
    const rec::Layout& a = rec::layout("(1X,A2,F15.8)");
    rec::layout("(I12)");
    EXPECT_EQ(&a, &rec::layout("(1X,A2,F15.8)"));
    EXPECT_EQ(a.text(), "(1X,A2,F15.8)");
}

TEST(RecordLayout, ANewTextAtTheSameAddressIsANewLayout) {
    std::string text = "(I3)";
    const char* address = text.data();
    const rec::Layout& a = rec::layout(text);
    text = "(I4)";
    ASSERT_EQ(text.data(), address);
    const rec::Layout& b = rec::layout(text);
    EXPECT_EQ(a.text(), "(I3)");
    EXPECT_EQ(b.text(), "(I4)");
    EXPECT_EQ(rec::format(rec::layout(text), std::vector<rec::Out>{7}),
              std::vector<std::string>{"   7"});
}

namespace {

struct WriteCase {
    const char* layout;
    std::vector<rec::Out> values;
    std::vector<std::string> lines;
    bool stay_open = false;
};

} // namespace

TEST(RecordWrite, TableOfCases) {
    using SV = std::string_view;
    using Reals = std::span<const Real>;
    static const Real ROW[] = {1.5f, -2.25f, 300.0f, 0.5f, 7.0f};
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const std::vector<WriteCase> cases = {
        {"(F6.2)", {12.5f}, {" 12.50"}},
        {"(F4.1)", {99.5f}, {"99.5"}},
        {"(F4.1)", {100.0f}, {"****"}},
        {"(1PE14.5)", {12.5f}, {"   1.25000E+01"}},
        {"(I4)", {7}, {"   7"}},
        {"(A6)", {Word("H2O")}, {"  H2O "}},
        {"(A2)", {Word("H2O")}, {"H2"}},
        {"(A)", {Word("H2O")}, {"H2O "}},
        {"(A3,A10)", {SV("ABCDEFGH"), SV("ABCDEFGH")}, {"ABC  ABCDEFGH"}},
        // fixed point: rounding half away from zero, leading zero when it fits
        {"(F5.2)", {0.5f}, {" 0.50"}},
        {"(F3.2)", {0.5f}, {".50"}},
        {"(F5.1)", {-0.5f}, {" -0.5"}},
        {"(F3.1)", {-0.5f}, {"-.5"}},
        {"(F5.2)", {-0.001f}, {" 0.00"}},
        {"(F5.2)", {0.125f}, {" 0.13"}},
        {"(F5.2)", {-0.125f}, {"-0.13"}},
        {"(F4.0)", {12.5f}, {" 13."}},
        {"(F3.0)", {0.4f}, {" 0."}},
        {"(F1.0)", {0.4f}, {"*"}},
        {"(F8.3)", {0.0005f}, {"   0.001"}},
        {"(F10.2)", {-1234.567f}, {"  -1234.57"}},
        {"(F7.2)", {-1234.567f}, {"*******"}},
        {"(F6.1)", {3}, {"   3.0"}},
        {"(F12.1)", {1.0e9f}, {"1000000000.0"}},
        {"(F6.1)", {nan}, {"   NaN"}},
        // E: d significant digits after "0.", or 1P with one before the point
        {"(E12.5)", {12.5f}, {" 0.12500E+02"}},
        {"(E11.5)", {12.5f}, {"0.12500E+02"}},
        {"(E10.5)", {12.5f}, {".12500E+02"}},
        {"(E11.5)", {-12.5f}, {"-.12500E+02"}},
        {"(E9.5)", {12.5f}, {"*********"}},
        {"(E12.5)", {0.0f}, {" 0.00000E+00"}},
        {"(1PE12.5)", {0.0f}, {" 0.00000E+00"}},
        {"(1PE12.5)", {9.999999f}, {" 1.00000E+01"}},
        {"(E12.3)", {0.00012345f}, {"   0.123E-03"}},
        {"(1PE12.4)", {-1.0e-10f}, {" -1.0000E-10"}},
        {"(E10.2)", {0.125f}, {"  0.13E+00"}},
        {"(1P,E12.5,F8.2)", {12.5f, 12.5f}, {" 1.25000E+01   12.50"}},
        {"(1PE11.4,E11.4)", {12.5f, 12.5f}, {" 1.2500E+01 1.2500E+01"}},
        // integers
        {"(I4)", {-7}, {"  -7"}},
        {"(I3)", {-17}, {"-17"}},
        {"(I2)", {-17}, {"**"}},
        {"(I11)", {std::numeric_limits<int>::min()}, {"-2147483648"}},
        // literals, X, slash, dollar
        {"(' ENTER',2X,'X = '$)", {}, {" ENTER  X = "}, true},
        {"(1X,'A',/,1X,'B')", {}, {" A", " B"}},
        {"('0IT''S')", {}, {"0IT'S"}},
        {"(1X,'A'/'0B')", {}, {" A", "0B"}},
        {"()", {}, {""}},
        // short value lists: literals and X before the first unfilled item are written
        {"(1X,'N=',I3,' M=',I3,' END')", {1}, {" N=  1 M="}},
        {"(1X,'N=',I3)", {}, {" N="}},
        // long value lists: a new line, from the last top-level group
        {"(1X,3I3)", {1, 2, 3, 4, 5}, {"   1  2  3", "   4  5"}},
        {"(1X,'V',2(I3))", {1, 2, 3, 4, 5}, {" V  1  2", "  3  4", "  5"}},
        {"(1X,'V',2(I3),'|')", {1, 2, 3, 4, 5}, {" V  1  2|", "  3  4|", "  5"}},
        {"(1X,2(A2,F6.1))", {Word("C"), 2.0f, Word("H"), 4.0f}, {" C    2.0H    4.0"}},
        // a span of reals: its values in turn, across runs, text and a new line
        {"(1X,2A4,6X,6F8.3)",
         {Word("H2O"), Word("(L)"), Reals(ROW, 3)},
         {" H2O (L)          1.500  -2.250 300.000"}},
        {"(1X,2F6.1,'|',2F6.1)", {Reals(ROW, 3), 4.0f}, {"    1.5  -2.3| 300.0   4.0"}},
        {"(1X,3F5.1)", {Reals(ROW, 5)}, {"   1.5 -2.3300.0", "   0.5  7.0"}},
        {"(1X,F5.1,E10.3,I3)",
         {Reals(ROW, 0), Reals(ROW, 1), Reals(ROW + 1, 1), 7},
         {"   1.5-0.225E+01  7"}},
        {"(1X,F5.1,F5.1)", {Reals(ROW, 1), Reals(ROW, 0)}, {"   1.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        bool open = false;
        std::vector<std::string> got = rec::format(rec::layout(c.layout), c.values, &open);
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(open, c.stay_open);
    }
}

TEST(RecordWrite, ProgramFaults) {
    EXPECT_THROW(rec::format(rec::layout("(I4)"), std::vector<rec::Out>{1.5f}), std::logic_error);
    EXPECT_THROW(rec::format(rec::layout("(A4)"), std::vector<rec::Out>{1}), std::logic_error);
    EXPECT_THROW(rec::format(rec::layout("(F4.1)"), std::vector<rec::Out>{Word("AB")}),
                 std::logic_error);
    EXPECT_THROW(rec::format(rec::layout("(' A')"), std::vector<rec::Out>{1}), std::logic_error);
    // the values of a span are reals
    static const Real row[] = {1.5f, 2.5f};
    EXPECT_THROW(rec::format(rec::layout("(F4.1,I4)"), std::vector<rec::Out>{std::span(row)}),
                 std::logic_error);
    EXPECT_THROW(
        rec::format(rec::layout("(A4)"), std::vector<rec::Out>{std::span<const Real>(row)}),
        std::logic_error);
}

// ---------------------------------------------------------------------------
// Unit reads and writes through the run's Io.

namespace {

class IoFixture : public kalp::testing::ScratchIo {
  protected:
    void put(const char* name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // A new Io for the run's files as they now stand.
    void reopen() {
        set_io(nullptr);
        io_ = std::make_unique<Io>(dir_, console_);
        set_io(io_.get());
        io_->open_startup_files();
    }
    std::string file(const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST_F(IoFixture, ConsoleActsOnCarriageControl) {
    rec::write(unit::CONSOLE, "(' FIRST')");
    rec::write(unit::CONSOLE, "('0AFTER AN EMPTY LINE')");
    rec::write(unit::CONSOLE, "('1NEW PAGE')");
    rec::write(unit::CONSOLE, "('+OVER')");
    rec::write(unit::CONSOLE, "(' ENTER X: '$)");
    rec::write(unit::CONSOLE, "(' NEXT',/,' LAST')");
    rec::write_list(unit::CONSOLE, {"LIST", " FORM"});
    io_->finish();
    EXPECT_EQ(console_.str(),
              "FIRST\n\nAFTER AN EMPTY LINE\n\fNEW PAGE\rOVER\nENTER X: \nNEXT\nLAST\nLIST FORM\n");
}

TEST_F(IoFixture, PromptLeavesTheCursorOnItsLine) {
    rec::write(unit::CONSOLE, "(' VALUE?'$)");
    EXPECT_EQ(console_.str(), "VALUE?");
    rec::write(unit::CONSOLE, "('0DONE')");
    EXPECT_EQ(console_.str(), "VALUE?\n\nDONE");
}

TEST_F(IoFixture, ReportFileKeepsTheControlColumn) {
    rec::write(unit::REPORT_FILE, "(' FIRST')");
    rec::write(unit::REPORT_FILE, "('0SECOND',/,'1THIRD')");
    rec::write(unit::REPORT_FILE, "(1X,F6.2)", {12.5f});
    rec::write_list(unit::REPORT_FILE, {"A", "B"});
    io_->finish();
    EXPECT_EQ(file("FORT.3"), " FIRST\n0SECOND\n1THIRD\n  12.50\n AB\n");
}

TEST_F(IoFixture, APageKeepsTheLinesBeforeAFault) {
    // A write that faults in its second line (a real for an I item): the
    // page keeps the lines before, the first line of that write among them,
    // and drops the rest of it; the writes after it find their room blank.
    rec::Page page;
    page.add(rec::layout("(1X,F8.3)"), {-12.5f});
    const std::vector<rec::Out> faulty{123456, 7, 1.5f};
    EXPECT_THROW(page.add(rec::layout("(1X,I6,/,1X,I3,I3)"), faulty), std::logic_error);
    page.add(rec::layout("(1X,I2)"), {4});
    page.write(unit::REPORT_FILE);
    page.add(rec::layout("(1X,F5.1)"), {0.25f});
    page.write(unit::REPORT_FILE);
    io_->finish();
    EXPECT_EQ(file("FORT.3"), "  -12.500\n 123456\n  4\n   0.3\n");
}

TEST_F(IoFixture, AReportThatCannotBeWrittenEndsTheRun) {
    // A device that takes no data: the writes fail once the file's buffer
    // goes to it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", dir_ / "FORT.3");
    try {
        for (int i = 0; i < 100000; ++i) rec::write(unit::REPORT_FILE, "(1X,I6,93X)", {i});
        FAIL() << "no diagnostic";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.diagnostic, "UNIT 3 (FORT.3): CANNOT WRITE THE REPORT FILE");
    }
}

TEST_F(IoFixture, ALineLongerThanTheReportBufferGoesWholeToTheFile) {
    // 70,000 characters: more than the lines gathered before a write.
    const std::string text(70000, 'x');
    rec::write(unit::REPORT_FILE, "(' FIRST')");
    rec::write(unit::REPORT_FILE, "(1X,A)", {std::string_view(text)});
    rec::write(unit::REPORT_FILE, "(' LAST')");
    io_->finish();
    EXPECT_EQ(file("FORT.3"), " FIRST\n " + text + "\n LAST\n");

    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    set_io(nullptr);
    io_ = std::make_unique<Io>(dir_, console_);
    set_io(io_.get());
    std::filesystem::remove(dir_ / "FORT.3");
    std::filesystem::create_symlink("/dev/full", dir_ / "FORT.3");
    try {
        rec::write(unit::REPORT_FILE, "(1X,A)", {std::string_view(text)});
        FAIL() << "no diagnostic";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.diagnostic, "UNIT 3 (FORT.3): CANNOT WRITE THE REPORT FILE");
    }
}

TEST_F(IoFixture, UnitReadsAndTheirDiagnostics) {
    put("PYRCAL.DAT", "");
    put("INPUT.DAT", "CHP     100.\r\n 1\nXEQ\n  1x\n");
    io_->open_startup_files();
    Word w;
    Real p = 0;
    rec::read(unit::ANSWER, "(A3,9F8.0)", {&w, &p});
    EXPECT_EQ(w, Word("CHP"));
    EXPECT_EQ(p, 100.0f);
    int n = 0;
    rec::read(unit::ANSWER, "(I*)", {&n});
    EXPECT_EQ(n, 1);
    rec::read(unit::ANSWER, "(A3,2I8)", {&w});
    EXPECT_EQ(w, Word("XEQ"));
    try {
        rec::read(unit::ANSWER, "(I*)", {&n});
        FAIL() << "no diagnostic";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.diagnostic, "UNIT 22 (INPUT.DAT): CANNOT CONVERT THE FIELD \"  1x\" OF THE "
                                "RECORD \"  1x\" READ WITH THE LAYOUT (I*)");
    }
    try {
        rec::read(unit::ANSWER, "(A3,2I8)", {&w});
        FAIL() << "no diagnostic";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.diagnostic, "UNIT 22 (INPUT.DAT): END OF FILE WHILE READING A RECORD WITH "
                                "THE LAYOUT (A3,2I8)");
    }
}

TEST_F(IoFixture, ManyRecordsAndARewind) {
    // Records of every length from 1 to 80 columns, enough to cross many
    // blocks of the file reader.
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "%6d", i);
        text += head + std::string(static_cast<std::size_t>(i % 75), 'x') + (i % 3 ? "\n" : "\r\n");
    }
    put("PYRCAL.DAT", text);
    put("INPUT.DAT", "");
    io_->open_startup_files();
    int n = 0;
    Word tail;
    for (int i = 0; i < 20000; ++i) {
        rec::read(unit::DATA, "(I6,A4)", {&n, &tail});
        ASSERT_EQ(n, i);
        ASSERT_EQ(tail.str(),
                  std::string(static_cast<std::size_t>(std::min(i % 75, 4)), 'x') +
                      std::string(static_cast<std::size_t>(4 - std::min(i % 75, 4)), ' '));
    }
    EXPECT_THROW(rec::read(unit::DATA, "(I6)", {&n}), RunEnd);
    io_->rewind(unit::DATA);
    rec::read(unit::DATA, "(I6)", {&n});
    EXPECT_EQ(n, 0);
    rec::read(unit::DATA, "(I6)", {&n});
    EXPECT_EQ(n, 1);
}

TEST_F(IoFixture, VeryLongRecordsAndBinaryBytes) {
    put("PYRCAL.DAT", "");
    put("INPUT.DAT",
        "  5" + std::string(300000, '9') + "\n" + std::string("A\0\xff\x7f", 4) + "\n  6");
    io_->open_startup_files();
    int n = 0;
    rec::read(unit::ANSWER, "(I3)", {&n});
    EXPECT_EQ(n, 5);
    Word w;
    rec::read(unit::ANSWER, "(A4)", {&w});
    EXPECT_EQ(w.str(), std::string("A\0\xff\x7f", 4));
    rec::read(unit::ANSWER, "(I3)", {&n}); // a last record without a line end
    EXPECT_EQ(n, 6);
    EXPECT_THROW(rec::read(unit::ANSWER, "(I3)", {&n}), RunEnd);
}

TEST_F(IoFixture, AReadInPartsTakesWhatOneReadTakes) {
    // Each layout is read whole, then in two parts split at every item: the
    // same items are filled, and the next read finds the same record.
    struct Case {
        const char* layout;
        std::vector<std::string> records;
        const char* kinds;
    };
    const std::vector<Case> cases = {
        {"(1X,A4,F15.8,A4,F15.8,/,I12,I12,A4,/,F15.8,/,F15.8)",
         {" C          1.00000000O          2.00000000", "          -1           2CO2",
          "   -83.47000000", "     0.00190000"},
         "wrwriiwrr"},
        {"(I3,2X,I3,/)", {"  1    2", "  3", "  4"}, "ii"},
        {"(I3,/,2(A2,I3))", {"  1", "AB  2CD  3", "EF  4GH  5", "IJ  6"}, "iwiwiwiwi"},
        {"(F8.0,F8.0)", {"1.5,2.5,", "3.5"}, "rrr"},
    };
    for (const Case& c : cases) {
        const std::size_t n = std::strlen(c.kinds);
        auto run = [&](std::size_t split) {
            std::string text;
            for (const std::string& r : c.records) text += r + "\n";
            put("PYRCAL.DAT", text + "NEXT\nLAST\n");
            put("INPUT.DAT", "");
            reopen();
            std::vector<int> ints(n);
            std::vector<Real> reals(n);
            std::vector<Word> words(n);
            std::vector<rec::In> items;
            for (std::size_t k = 0; k < n; ++k) {
                if (c.kinds[k] == 'i') items.emplace_back(&ints[k]);
                if (c.kinds[k] == 'r') items.emplace_back(&reals[k]);
                if (c.kinds[k] == 'w') items.emplace_back(&words[k]);
            }
            rec::Read read(unit::DATA, rec::layout(c.layout));
            const std::span<const rec::In> all(items);
            read.take(all.first(split));
            read.take(all.subspan(split));
            Word next;
            rec::read(unit::DATA, "(A4)", {&next});
            std::ostringstream o;
            o.precision(9);
            for (std::size_t k = 0; k < n; ++k)
                o << ints[k] << ' ' << reals[k] << ' ' << words[k].str() << ';';
            return o.str() + " then " + next.str();
        };
        const std::string whole = run(n);
        for (std::size_t split = 0; split < n; ++split)
            EXPECT_EQ(run(split), whole) << c.layout << " split at " << split;
    }
}

TEST_F(IoFixture, ACheckRefusesExactlyTheFieldsAReadRefuses) {
    // Fields of every kind the data file and the cards hold, and damaged and
    // edge ones, each checked and each read with the same layouts: both take
    // the same fields and refuse the others with the same diagnostic.
    std::uint32_t seed = 2024;
    // The high bits of the generator (its low bits repeat with short periods).
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    std::vector<std::string> fields = {"",
                                       " ",
                                       "0.00000000",
                                       "-0.00000000",
                                       "+0.00000000",
                                       ".00000000",
                                       "-.00000000",
                                       "9999999.99999999",
                                       "-9999999.99999999",
                                       "99999999.99999999",
                                       "1.00000000E5",
                                       "3.5E38",
                                       "3.4E38",
                                       "1.0E+39",
                                       "1E-50",
                                       "1.2.3",
                                       "  - 1.5",
                                       " 1 2.50000000",
                                       "12,5",
                                       "1.5,",
                                       ",",
                                       "-",
                                       "+",
                                       ".",
                                       "-.",
                                       "1.5E",
                                       "E5",
                                       "1.5E+-3",
                                       "0.1234567890123",
                                       "12345678901234",
                                       "inf",
                                       "nan",
                                       "\t1.5",
                                       "1.0O8",
                                       "    17.0012798x",
                                       "  -120.12345678",
                                       "2147483647",
                                       "-2147483648",
                                       "2147483648",
                                       "   +12"};
    const std::string alphabet = "0123456789 .+-,EeDdx";
    char buf[64];
    for (int i = 0; i < 6000; ++i) {
        std::snprintf(buf, sizeof buf, "%15.8f",
                      (static_cast<double>(next() % 20000000u) - 1.0e7) /
                          std::pow(10.0, static_cast<double>(next() % 9)));
        std::string f = buf;
        if (next() % 4 == 0) f[next() % f.size()] = alphabet[next() % alphabet.size()];
        fields.push_back(f);
        std::snprintf(buf, sizeof buf, "%.*E", static_cast<int>(next() % 9),
                      std::ldexp(static_cast<double>(next() % 16777216u), int(next() % 300) - 150));
        fields.push_back(buf);
        std::string r(next() % 16, ' ');
        for (char& ch : r) ch = alphabet[next() % alphabet.size()];
        fields.push_back(r);
        std::snprintf(buf, sizeof buf, "%12d", static_cast<int>(next() << 8) >> (next() % 32));
        std::string n = buf;
        if (next() % 4 == 0) n[next() % n.size()] = alphabet[next() % alphabet.size()];
        fields.push_back(n);
    }
    for (const char* layout :
         {"(F15.8)", "(F14.8)", "(F8.0)", "(E12.4)", "(F*)", "(I12)", "(I5)"}) {
        SCOPED_TRACE(layout);
        std::string text;
        for (const std::string& f : fields) text += f + "\n";
        put("PYRCAL.DAT", text);
        put("INPUT.DAT", "");
        auto outcomes = [&](bool check) {
            reopen();
            std::vector<std::string> out;
            const bool integer = std::strchr(layout, 'I') != nullptr;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                try {
                    rec::Read read(unit::DATA, rec::layout(layout));
                    int i = 0;
                    Real r = 0;
                    if (check)
                        read.check(1);
                    else if (integer)
                        read.take({&i});
                    else
                        read.take({&r});
                    out.emplace_back("taken");
                } catch (const RunEnd& e) {
                    out.push_back(e.diagnostic);
                }
            }
            return out;
        };
        const std::vector<std::string> read = outcomes(false);
        const std::vector<std::string> checked = outcomes(true);
        int refused = 0;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            ASSERT_EQ(checked[k], read[k]) << "field \"" << fields[k] << "\"";
            refused += read[k] != "taken";
        }
        EXPECT_GT(refused, 1000);
        EXPECT_LT(refused, static_cast<int>(fields.size()) - 3000);
    }
}

TEST_F(IoFixture, RecordsLookedAtInTheBlockReadAsRecordByRecord) {
    // A species entry of the data file, with one character changed or a
    // record cut short, read from the data file in the two parts of the
    // species selection (the coefficient records read or only checked),
    // after a first record that puts the end of the file's first block at
    // each place in the entry: the values and the diagnostics of a read of
    // the same records one by one.
    const std::vector<std::string> entry = {
        " C        1.00000000O        2.00000000         0.00000000         0.00000000",
        "           0           0           2   -83.42258453   66.75114441CO2     ",
        "    19.85587311   -40.81756210   125.20228577  -172.41659546    84.43682861",
        "           0     4.38345861    20.15877724   -20.19443321    11.40030956",
        "    -2.76504993"};
    const std::string kinds = "wrwrwrwriiirrwwrrrrrirrrrr";
    const std::string layout = datafile_layout::ENTRY_LAYOUT;
    std::size_t length = 0;
    for (const std::string& r : entry) length += r.size() + 1;
    const std::string alphabet = "0123456789 .+-,Ex";
    std::uint32_t seed = 7;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    // What a read of the records gives: their values, or the diagnostic
    // without the unit that it names.
    auto outcome = [](auto read) -> std::string {
        try {
            std::string out;
            for (const V& v : read()) out += show(v) + "; ";
            return out;
        } catch (const RunEnd& e) {
            return e.diagnostic.substr(e.diagnostic.find(':'));
        }
    };
    int refused = 0;
    for (std::size_t end_at = 0; end_at <= length + 1; ++end_at) {
        std::vector<std::string> records = entry;
        std::string& r = records[next() % records.size()];
        if (next() % 5 == 0)
            r.resize(next() % r.size());
        else
            r[next() % r.size()] = alphabet[next() % alphabet.size()];
        // The first record ends `end_at` characters before the block's end.
        std::string text(65536 - 1 - std::min<std::size_t>(end_at, 65535), 'F');
        text += "\n";
        for (const std::string& rec : records) text += rec + "\n";
        put("PYRCAL.DAT", text + "END\n");
        put("INPUT.DAT", "");
        const std::string reference = outcome([&] { return read_items(layout, records, kinds); });
        for (bool check : {false, true}) {
            SCOPED_TRACE(std::to_string(end_at) + (check ? " checked" : " read"));
            reopen();
            Word first;
            rec::read(unit::DATA, "(A1)", {&first});
            const std::string got = outcome([&] {
                Items items(kinds);
                rec::Read read(unit::DATA, rec::layout(layout));
                const std::span<const rec::In> all(items.items);
                read.take(all.first(15));
                if (check)
                    read.check(11);
                else
                    read.take(all.subspan(15));
                std::vector<V> values = items.values();
                if (check) values.resize(15);
                return values;
            });
            if (check && reference.front() != ':') {
                // A check keeps no coefficients: the values of the first two
                // records.
                std::size_t cut = 0;
                for (int k = 0; k < 15; ++k) cut = reference.find("; ", cut) + 2;
                EXPECT_EQ(got, reference.substr(0, cut));
            } else {
                EXPECT_EQ(got, reference);
            }
            Word after;
            if (reference.front() != ':') {
                rec::read(unit::DATA, "(A3)", {&after});
                EXPECT_EQ(after.str(), "END ");
            }
        }
        refused += reference.front() == ':';
    }
    EXPECT_GT(refused, 30);
}

// A UTF-8 byte-order mark at the start of each text file is passed over (also
// after the data file's rewind); anywhere else it is part of the record.
TEST_F(IoFixture, AByteOrderMarkStartingAFileIsPassedOver) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const char* name : {"PYRCAL.DAT", "INPUT.DAT", "FOR002.DAT"}) {
        SCOPED_TRACE(name);
        put("PYRCAL.DAT", "");
        put("INPUT.DAT", "");
        put(name, bom + "  7\n" + bom + "8\n");
        std::filesystem::remove(dir_ / "FORT.3");
        reopen();
        const int unit = std::string(name) == "PYRCAL.DAT"  ? 21
                         : std::string(name) == "INPUT.DAT" ? 22
                                                            : 2;
        int n = 0;
        rec::read(unit, "(I3)", {&n});
        EXPECT_EQ(n, 7);
        Word w;
        rec::read(unit, "(A4)", {&w});
        EXPECT_EQ(w.str(), bom + "8");
        if (unit == 21) {
            io_->rewind(21);
            rec::read(21, "(I3)", {&n});
            EXPECT_EQ(n, 7);
        }
    }
}

// A tab in an answer reads as a blank; in a card it is refused when a field
// read lies at or after it (its columns are ambiguous), and left alone after
// the last field read.
TEST_F(IoFixture, TabsInAnswersAndCards) {
    put("PYRCAL.DAT", "");
    put("INPUT.DAT", "C\t,1.,H ,\t4.\n");
    put("FOR002.DAT", "CHP    100.\tnote\n   ISP\t         2       3\n");
    io_->open_startup_files();
    Word c, h;
    Real nc = 0, nh = 0;
    rec::read(22, "(2(A2,1X,F*))", {&c, &nc, &h, &nh});
    EXPECT_EQ(c, Word("C"));
    EXPECT_EQ(nc, 1.0f);
    EXPECT_EQ(h, Word("H"));
    EXPECT_EQ(nh, 4.0f);
    Word w;
    Real p = 0;
    rec::read(2, "(A3,9F8.0)", {&w, &p});
    EXPECT_EQ(p, 100.0f);
    Word n1, n2;
    int row = 0;
    try {
        rec::read(2, "(A3,2A4,2X,I4,I8)", {&w, &n1, &n2, &row});
        FAIL() << "no diagnostic";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.diagnostic, "UNIT 2 (FOR002.DAT): THE CARD \"   ISP?         2       3\" HOLDS "
                                "A TAB AMONG ITS FIELDS (LAYOUT (A3,2A4,2X,I4,I8)): ITS COLUMNS "
                                "ARE AMBIGUOUS; TYPE BLANKS INSTEAD");
    }
}

// Only the last record of a file can lack its line end: a data-file field
// that such a record does not hold whole was cut with the file, and ends the
// run, in a read and in a check alike. Whole fields, and the answer file's
// short last record, are read.
TEST_F(IoFixture, ADataFileCutInsideItsLastRecord) {
    struct Case {
        const char* text;
        bool refused;
    } cases[] = {
        {"    12.50000000\n   -0.6125", true},
        {"    12.50000000\n    -0.61254388", false},
        {"    12.50000000\n   -0.6125\n", false},
        {"    12.50000000\n  ", true},
    };
    for (const Case& c : cases) {
        for (bool check : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (check ? " (check)" : ""));
            put("PYRCAL.DAT", c.text);
            put("INPUT.DAT", "  5");
            reopen();
            Real v = 0;
            rec::read(21, "(F15.8)", {&v});
            EXPECT_EQ(v, 12.5f);
            try {
                rec::Read read(21, rec::layout("(F15.8)"));
                if (check)
                    read.check(1);
                else
                    read.take({&v});
                EXPECT_FALSE(c.refused);
            } catch (const RunEnd& e) {
                EXPECT_TRUE(c.refused) << e.diagnostic;
                EXPECT_NE(e.diagnostic.find("UNIT 21 (PYRCAL.DAT): THE FILE ENDS INSIDE A FIELD OF "
                                            "ITS LAST RECORD"),
                          std::string::npos);
            }
            int n = 0;
            rec::read(22, "(I3)", {&n});
            EXPECT_EQ(n, 5);
        }
    }
}

// A tentative read takes a record of its layout; one that is not (or the end
// of the file) is left for the next read. What the record holds beyond the
// fields taken is named as typed.
TEST_F(IoFixture, ATentativeReadAndWhatARecordHoldsBeyond) {
    put("PYRCAL.DAT", "");
    put("INPUT.DAT", "  1100. \nCHP\n1,2,3,4,5,6,7,8,9,10, 0 ,x,\n1.,2.,,0.\n");
    io_->open_startup_files();
    Real v = 0;
    {
        rec::Read r(22, rec::layout("(10F*)"));
        EXPECT_TRUE(r.take_if({&v}));
        EXPECT_EQ(v, 1100.0f);
        EXPECT_EQ(r.text_taken(), "1100.");
        EXPECT_FALSE(r.more_beyond());
    }
    {
        rec::Read r(22, rec::layout("(10F*)"));
        EXPECT_FALSE(r.take_if({&v}));
    }
    Word w;
    rec::read(22, "(A3,2I8)", {&w});
    EXPECT_EQ(w, Word("CHP"));
    {
        rec::Read r(22, rec::layout("(9I*)"));
        std::vector<int> n(9);
        std::vector<rec::In> items(n.size());
        for (std::size_t k = 0; k < n.size(); ++k) items[k] = &n[k];
        r.take(items);
        EXPECT_EQ(n[8], 9);
        EXPECT_TRUE(r.more_beyond());
        EXPECT_EQ(r.beyond(), "10, 0 ,x,");
        EXPECT_EQ(r.values_beyond(), (std::vector<std::string>{"10", "x"}));
    }
    {
        rec::Read r(22, rec::layout("(10F*)"));
        Real a = 0, b = 0;
        r.take({&a, &b});
        EXPECT_EQ(r.values_beyond(), std::vector<std::string>{});
        EXPECT_TRUE(r.more_beyond()); // ",0.": an empty field, and a zero (no value)
        EXPECT_EQ(r.beyond(), ",0.");
    }
    rec::Read r(22, rec::layout("(10F*)"));
    EXPECT_FALSE(r.take_if({&v})); // the end of the file
}

namespace {
std::vector<std::string> g_notes;
void note(std::string_view field, Real value) {
    std::ostringstream o;
    o << field << " as " << value;
    g_notes.push_back(o.str());
}
} // namespace

// A non-zero comma-ended real typed without a decimal point is noted with the
// value it takes; fields of a fixed width, and tentative reads, are not.
TEST_F(IoFixture, ARealAnswerWithoutADecimalPointIsNoted) {
    put("PYRCAL.DAT", "          12\n");
    put("INPUT.DAT", "1000,1000.,0,-25\n1e3\n7\n");
    io_->open_startup_files();
    g_notes.clear();
    rec::set_implied_decimal_note(note);
    Real a = 0, b = 0, c = 0, d = 0, e = 0;
    rec::read(22, "(10F*)", {&a, &b, &c, &d});
    rec::read(22, "(10F*)", {&e});
    rec::read(21, "(F12.8)", {&a});
    rec::Read tentative(22, rec::layout("(10F*)"));
    EXPECT_TRUE(tentative.take_if({&a}));
    rec::set_implied_decimal_note(nullptr);
    EXPECT_EQ(g_notes,
              (std::vector<std::string>{"1000 as 0.0001", "-25 as -2.5e-06", "1e3 as 0.0001"}));
}
