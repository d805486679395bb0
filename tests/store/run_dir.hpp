// Whole runs on a scratch directory with the project's data file: the answer
// and card files written by the test, the report and the results tape read
// back. The tape is parsed here from its bytes (length word, items, length
// word; little-endian), independently of the program's own tape reader.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace kalp::test {

// A scratch directory with the default data file, run in-process.
class RunDir : public kalp::testing::ScratchDir {
  public:
    RunDir() { default_data(); }

    // A run in-process; returns the exit status.
    int run() {
        const kalp::testing::RunOutput r = ScratchDir::run();
        console = r.console;
        diagnostics = r.diagnostics;
        return r.status;
    }
    std::vector<std::string> report() const { return lines("FORT.3"); }
    std::vector<std::uint8_t> tape_bytes() const { return bytes("FORT.9"); }

    std::string console, diagnostics;
};

// One record of the tape as its raw 4-byte items.
struct RawRecord {
    std::vector<std::uint32_t> items;
    int integer(std::size_t i) const { return static_cast<int>(items.at(i)); }
    float real(std::size_t i) const { return std::bit_cast<float>(items.at(i)); }
    std::string word(std::size_t i) const {
        std::string w;
        for (int k = 0; k < 4; ++k) w += static_cast<char>(items.at(i) >> (8 * k));
        return w;
    }
};

// Splits the tape into records; a frame that does not close fails the test.
inline std::vector<RawRecord> records(const std::vector<std::uint8_t>& b) {
    auto get = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b.at(at)) |
               static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
               static_cast<std::uint32_t>(b.at(at + 2)) << 16 |
               static_cast<std::uint32_t>(b.at(at + 3)) << 24;
    };
    std::vector<RawRecord> out;
    std::size_t at = 0;
    while (at < b.size()) {
        const std::uint32_t len = get(at);
        EXPECT_EQ(len % 4, 0u);
        RawRecord r;
        for (std::size_t i = 0; i < len / 4; ++i) r.items.push_back(get(at + 4 + 4 * i));
        EXPECT_EQ(get(at + 4 + len), len) << "record at byte " << at;
        out.push_back(r);
        at += 8 + len;
    }
    return out;
}

// Lines of a report that start with `head`.
inline std::vector<std::string> starting(const std::vector<std::string>& lines,
                                         const std::string& head) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(head, 0) == 0) out.push_back(l);
    return out;
}

} // namespace kalp::test
