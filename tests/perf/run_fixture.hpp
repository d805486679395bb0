// Whole runs of the program on a scratch directory with the default data file:
// an answer file (and a card file) in, the console and the report out, and
// the results pages read back column by column.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace kalp::testing {

// One column of a results page, as printed.
struct Column {
    std::string label; // "CHAMBER", "THR(SHF)", "EXH(SHF)", "EXH(FRZ)" or blank
    double p = 0, isp = 0, t = 0, mw = 0, ngas = 0, gamma = 0, h = 0;
    int iterations = 0;
};

struct RunResult {
    int status = 0;
    std::string console, diagnostics;
    std::vector<std::string> report;

    // Every results column of the report, page after page.
    std::vector<Column> columns() const {
        std::vector<Column> out;
        for (std::size_t i = 1; i < report.size(); ++i) {
            const std::string& row = report[i];
            if (row.rfind(" PRESSURE(PSIA)", 0) != 0) continue;
            const std::string& head = report[i - 1];
            const std::size_t n = (row.size() - 15) / 14;
            std::vector<Column> page(n);
            for (std::size_t p = 0; p < n; ++p) {
                std::string l = head.size() > 22 + 12 * p ? head.substr(22 + 12 * p, 8) : "";
                l.erase(0, l.find_first_not_of(' '));
                l.erase(l.find_last_not_of(' ') + 1);
                page[p].label = l;
            }
            for (std::size_t r = i; r < i + 12 && r < report.size(); ++r) {
                const std::string key = report[r].substr(0, 15);
                for (std::size_t p = 0; p < n; ++p) {
                    const std::string f = report[r].substr(15 + 14 * p, 14);
                    const double v = std::atof(f.c_str());
                    Column& c = page[p];
                    if (key == " PRESSURE(PSIA)") c.p = v;
                    if (key == " ISP           ") c.isp = v;
                    if (key == " TEMPERATURE(K)") c.t = v;
                    if (key == " MOLECULAR WGT ") c.mw = v;
                    if (key == " MOLES GAS/100G") c.ngas = v;
                    if (key == " GAMMA         ") c.gamma = v;
                    if (key == " ENTH KCAL/100G") c.h = v;
                    if (key == " ITERATIONS    ") c.iterations = std::atoi(f.c_str());
                }
            }
            out.insert(out.end(), page.begin(), page.end());
        }
        return out;
    }
    // The amounts (moles per 100 g) of the species of every results column, in
    // the order of columns(): the "MOLES/100 GRAM" table of each page.
    std::vector<std::map<std::string, double>> amounts() const {
        std::vector<std::map<std::string, double>> out;
        for (std::size_t i = 1; i < report.size(); ++i) {
            if (report[i].rfind(" PRESSURE(PSIA)", 0) != 0) continue;
            const std::size_t n = (report[i].size() - 15) / 14;
            std::vector<std::map<std::string, double>> page(n);
            std::size_t r = i;
            while (r < report.size() && report[r].rfind(" MOLES/100 GRAM", 0) != 0) ++r;
            for (++r; r < report.size() && report[r].rfind(" GAS MOLE FRACS", 0) != 0; ++r) {
                const std::string& row = report[r];
                if (row.size() < 29 || row[0] != ' ' || row[1] == ' ') continue;
                std::string name = row.substr(1, 14);
                name.erase(name.find_last_not_of(' ') + 1);
                for (std::size_t p = 0; p < n && 15 + 14 * p + 14 <= row.size(); ++p)
                    page[p][name] = std::atof(row.substr(15 + 14 * p, 14).c_str());
            }
            out.insert(out.end(), page.begin(), page.end());
        }
        return out;
    }
    // The c* values of the "CSTAR (FT/SEC)=" lines.
    std::vector<double> cstar() const {
        std::vector<double> out;
        for (const auto& l : report) {
            const auto at = l.find("CSTAR (FT/SEC)=");
            if (at != std::string::npos) out.push_back(std::atof(l.c_str() + at + 15));
        }
        return out;
    }
    // Index of the first report line that starts with `text`, or -1.
    int find(const std::string& text, int from = 0) const {
        for (int i = from; i < static_cast<int>(report.size()); ++i)
            if (report[static_cast<std::size_t>(i)].rfind(text, 0) == 0) return i;
        return -1;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& l : report)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

class WholeRun : public ::testing::Test {
  protected:
    void SetUp() override { scratch_.default_data(); }

    static std::filesystem::path source() { return source_dir(); }

    RunResult run(const std::string& input, const std::string& cards = "") {
        scratch_.write("INPUT.DAT", input);
        if (!cards.empty()) scratch_.write("FOR002.DAT", cards);
        const RunOutput out = scratch_.run();
        RunResult r;
        r.status = out.status;
        r.console = out.console;
        r.diagnostics = out.diagnostics;
        r.report = scratch_.lines("FORT.3");
        return r;
    }
    // An example of examples/ as a user runs it.
    RunResult run_example(const std::string& name) {
        const auto ex = source() / "examples" / name;
        std::string cards;
        if (std::filesystem::exists(ex / "FOR002.DAT")) cards = slurp(ex / "FOR002.DAT");
        return run(slurp(ex / "INPUT.DAT"), cards);
    }
    static std::string slurp(const std::filesystem::path& p) { return file_text(p); }
    ScratchDir scratch_;
};

} // namespace kalp::testing
