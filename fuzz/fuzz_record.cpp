// The record layer's reader alone: the first line of the input picks one of
// the layouts the program reads with, the rest are its records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/io.hpp"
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
