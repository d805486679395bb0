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

#include "dialog/run.hpp"

namespace kalp::test {

class RunDir {
  public:
    RunDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kalp_run_XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        std::filesystem::copy_file(std::filesystem::path(KALP_SOURCE_DIR) / "data" / "PYRCAL.DAT",
                                   dir_ / "PYRCAL.DAT");
    }
    ~RunDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Copies the answer and card files of examples/NAME.
    void example(const std::string& name) const {
        const auto src = std::filesystem::path(KALP_SOURCE_DIR) / "examples" / name;
        for (const char* f : {"INPUT.DAT", "FOR002.DAT"})
            if (std::filesystem::exists(src / f))
                std::filesystem::copy_file(src / f, dir_ / f,
                                           std::filesystem::copy_options::overwrite_existing);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    }
    // A run in-process; returns the exit status.
    int run() {
        std::ostringstream con, diag;
        const int status = run_program(dir_, con, diag);
        console = con.str();
        diagnostics = diag.str();
        return status;
    }
    std::vector<std::string> report() const {
        std::ifstream in(dir_ / "FORT.3");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::vector<std::uint8_t> tape_bytes() const {
        std::ifstream in(dir_ / "FORT.9", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string console, diagnostics;

  private:
    std::filesystem::path dir_;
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
