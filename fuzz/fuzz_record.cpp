// The record layer alone. A first byte below 0x80 picks one of the layouts
// the program reads with, and the rest are its records; from 0x80 on it picks
// one of the layouts the program writes with, and the rest are the values, as
// 4-byte items (IEEE single reals of any bit pattern: NaN, infinities,
// subnormals; integers of any value); each real is also written in F
// fields both ways (the shorter ones and the reference), which must agree,
// and the values written again with each run of reals as one span.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/io.hpp"
#include "report/record.hpp"

namespace {

// The layouts the program reads with, each with the kinds of its items
// (W word, I integer, R real), repeated to fill the layout and past it.
struct Case {
    std::string_view layout;
    std::string_view kinds;
};
constexpr Case kCases[] = {
    {"(A3,2I8)", "W"},
    {"(A3,2I8)", "WII"},
    {"(I*)", "I"},
    {"(10F*)", "RRRRRRRRRR"},
    {"(9I*)", "IIIIIIIII"},
    {"(11(A2,1X,F*))", "WRWRWRWRWRWRWRWRWRWRWR"},
    {"(A3,9F8.0)", "WRRRRRRRRR"},
    {"(12A4,A4)", "WWWWWWWWWWWWW"},
    {"(1X,A2,F15.8)", "WR"},
    {"(I12,I12)", "II"},
    {"(1X,A4,F15.8,A4,F15.8,A4,F15.8,A4,F15.8,/,I12,I12,I12,F15.8,F14.8,A4,A4,/,F15.8,F15.8,"
     "F15.8,F15.8,F15.8,/,I12,F15.8,F15.8,F15.8,F15.8,/,F15.8)",
     "WRWRWRWRIIIRRWWRRRRRIRRRRR"},
    {"(2(I3,E10.3))", "IRIRIRIR"},
};

// Layouts the program writes numbers with, each with the kinds of its items
// (I integer, R real, W word).
constexpr Case kWrites[] = {
    {"(1X,A2,14F9.3)", "WRRRRRRRRRRRRRR"},
    {"(2X,2F13.3,F10.3,E16.6,F17.3)", "RRRRR"},
    {"(1X,2A4,4F10.4,2X,E12.5)", "WWRRRRR"},
    {"(1X,2A4,6X,6F14.6)", "WWRRRRRR"},
    {"(3A5,6F14.3)", "WWWRRRRRR"},
    {"(3A5,6I14)", "WWWIIIIII"},
    {"(1X,2A5,11F8.4)", "WWRRRRRRRRRRR"},
    {"(10(1X,F11.6))", "RRRRRRRRRRRRRRRRRRRR"},
    {"('0ENTHALPY =',F10.5,10X,' DENSITY =',F5.3)", "RR"},
    {"(' TO=',F6.0,'  YBAR=',F6.4,'  HBAR=',F11.3,'  CBAR=',F6.3)", "RRRR"},
    {"('1ITER=',I3,' TOL=',F8.6,' TOLMAX=',F8.6,' TOLT=',F8.6)", "IRRR"},
    {"(5X,'COMPUTER RUN DATE',2X,I2,'/',I2,'/',I4)", "III"},
    {"(1X,A4,F15.8,A4,F15.8,A4,F15.8,A4,F15.8,/,I12,I12,I12,F15.8,F14.8,A4,A4,/,F15.8,F15.8,"
     "F15.8,F15.8,F15.8,/,I12,F15.8,F15.8,F15.8,F15.8,/,F15.8)",
     "WRWRWRWRIIIRRWWRRRRRIRRRRR"},
    {"(1P,3E14.6)", "RRR"},
};

// The F field's shorter ways give the reference's text for every value, in
// the forms the report writes and at the edges of those ways.
void check_fields(kalp::Real v) {
    constexpr int forms[][2] = {{14, 6}, {14, 3}, {10, 4}, {10, 7},
                                {10, 1}, {9, 3},  {12, 5}, {16, 6}};
    for (const auto& f : forms)
        if (kalp::rec::edit_f(v, f[0], f[1]) != kalp::rec::edit_f_reference(v, f[0], f[1]))
            __builtin_trap();
}

void write_case(std::string_view all) {
    const Case& c = kWrites[(static_cast<unsigned char>(all[0]) & 0x7f) % std::size(kWrites)];
    const auto& lay = kalp::rec::layout(c.layout);
    std::string_view rest = all.substr(1);
    std::vector<kalp::rec::Out> values;
    for (char k : c.kinds) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4 && !rest.empty(); ++b, rest.remove_prefix(1))
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest[0])) << (8 * b);
        if (k == 'I') values.emplace_back(static_cast<int>(v));
        if (k == 'R') {
            values.emplace_back(std::bit_cast<kalp::Real>(v));
            check_fields(std::bit_cast<kalp::Real>(v));
        }
        if (k == 'W') {
            kalp::Word w;
            for (int b = 0; b < 4; ++b)
                w.c[static_cast<std::size_t>(b)] = static_cast<char>(v >> (8 * b));
            values.emplace_back(w);
        }
    }
    const auto lines = kalp::rec::format(lay, values);
    // The same values with each run of reals as one span of them: the same
    // lines.
    std::vector<kalp::Real> reals;
    reals.reserve(values.size());
    std::vector<kalp::rec::Out> spans;
    for (std::size_t i = 0; i < values.size();) {
        if (!std::holds_alternative<kalp::Real>(values[i])) {
            spans.push_back(values[i++]);
            continue;
        }
        const std::size_t first = reals.size();
        for (; i < values.size() && std::holds_alternative<kalp::Real>(values[i]); ++i)
            reals.push_back(std::get<kalp::Real>(values[i]));
        spans.emplace_back(std::span<const kalp::Real>(reals.data() + first, reals.size() - first));
    }
    if (kalp::rec::format(lay, spans) != lines) __builtin_trap();
}

class Lines : public kalp::rec::RecordSource {
  public:
    explicit Lines(std::string_view text) : rest_(text) {}
    std::string next() override {
        if (done_) kalp::fatal("END OF FUZZ INPUT");
        auto at = rest_.find('\n');
        std::string rec(rest_.substr(0, at));
        if (at == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(at + 1);
        return rec;
    }
    std::string where() const override { return "fuzz input"; }

  private:
    std::string_view rest_;
    bool done_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view all(reinterpret_cast<const char*>(data), size);
    if (static_cast<unsigned char>(all[0]) >= 0x80) {
        write_case(all);
        return 0;
    }
    const Case& c = kCases[static_cast<unsigned char>(all[0]) % std::size(kCases)];
    const auto& lay = kalp::rec::layout(c.layout);
    Lines src(all.substr(1));
    std::vector<int> ints(64);
    std::vector<kalp::Real> reals(64);
    std::vector<kalp::Word> words(64);
    std::vector<kalp::rec::In> items;
    std::size_t i = 0;
    for (char k : c.kinds) {
        if (k == 'W') items.emplace_back(&words[i]);
        if (k == 'I') items.emplace_back(&ints[i]);
        if (k == 'R') items.emplace_back(&reals[i]);
        ++i;
    }
    try {
        kalp::rec::read(src, lay, items);
    } catch (const kalp::RunEnd&) {
    }
    return 0;
}
