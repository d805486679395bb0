// The README's short example against the example it shows: its INPUT.DAT
// (the README's annotations in brackets taken off) must be examples/lox-lh2's
// answer file, and every line of its report excerpt must be a line of that
// example's golden report, in the same order, so that neither can drift.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path SOURCE = KALP_SOURCE_DIR;

std::string rstrip(std::string s) {
    s.erase(s.find_last_not_of(" \r") + 1);
    return s;
}

std::vector<std::string> lines_of(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(rstrip(l));
    return out;
}

// The fenced blocks of the README section headed `heading`, in order.
std::vector<std::vector<std::string>> blocks_of_section(const std::string& heading) {
    std::vector<std::vector<std::string>> blocks;
    bool in_section = false, in_block = false;
    for (const std::string& l : lines_of(SOURCE / "README.md")) {
        if (l.rfind("## ", 0) == 0) in_section = l == "## " + heading;
        if (!in_section) continue;
        if (l.rfind("```", 0) == 0) {
            in_block = !in_block;
            if (in_block) blocks.emplace_back();
            continue;
        }
        if (in_block) blocks.back().push_back(l);
    }
    return blocks;
}

TEST(ReadmeExample, InputIsTheLoxLh2Example) {
    const auto blocks = blocks_of_section("A short example");
    ASSERT_GE(blocks.size(), 2U);
    std::vector<std::string> shown;
    for (std::string l : blocks[0]) {
        const auto note = l.find('[');
        if (note != std::string::npos) l.erase(note);
        shown.push_back(rstrip(l));
    }
    EXPECT_EQ(shown, lines_of(SOURCE / "examples" / "lox-lh2" / "INPUT.DAT"));
}

TEST(ReadmeExample, OutputLinesAreInTheGoldenReport) {
    const auto blocks = blocks_of_section("A short example");
    ASSERT_GE(blocks.size(), 2U);
    const auto report = lines_of(SOURCE / "tests" / "golden" / "lox-lh2" / "FORT.3");
    std::size_t at = 0;
    for (const std::string& l : blocks[1]) {
        if (l == " ...") continue;
        while (at < report.size() && report[at] != l) ++at;
        ASSERT_LT(at, report.size()) << "README line not in the report (in order): \"" << l << "\"";
        ++at;
    }
}

} // namespace
