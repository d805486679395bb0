// kalp-tape against the program's own listing: the tool run in-process on a
// tape, its CSV parsed, and each CSV row laid out as the RED listing lays out
// a formulation ("(1X,A2,14F9.3)" with the status mark), to be compared with
// the listing rows of the report.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "report/record.hpp"
#include "tape_table.hpp"

namespace kalp::testing {

struct TapeCsv {
    int status = 0;
    std::string out, err;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    std::size_t column(const std::string& name) const {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

// Fields of a CSV line (the test tapes' names hold no comma or quote).
inline std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string x; std::getline(s, x, ',');) f.push_back(x);
    if (!line.empty() && line.back() == ',') f.emplace_back();
    return f;
}

inline TapeCsv kalp_tape(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    TapeCsv t;
    t.status = tapetool::run(args, out, err);
    t.out = out.str();
    t.err = err.str();
    std::istringstream lines(t.out);
    std::string l;
    if (std::getline(lines, l)) t.header = csv_fields(l);
    while (std::getline(lines, l)) t.rows.push_back(csv_fields(l));
    return t;
}

// The listing lines of a CSV row: the status mark, the proportions, the
// density and the tabulated values, fourteen values a line.
inline std::vector<std::string> listing_lines(const TapeCsv& t, const std::vector<std::string>& r) {
    static const char* marks[] = {"  ", "* ", "$ ", "$*"};
    const std::size_t density = t.column("density_g_cc");
    std::vector<Real> values;
    for (std::size_t i = t.column("status_code") + 1; i < r.size(); ++i)
        if (!r[i].empty() || i == density) values.push_back(std::strtof(r[i].c_str(), nullptr));
    std::vector<std::string> out;
    std::string mark = marks[std::atoi(r[t.column("status_code")].c_str())];
    for (std::size_t at = 0; at < values.size(); at += 14) {
        std::vector<rec::Out> items{Word::from(mark)};
        for (std::size_t k = at; k < values.size() && k < at + 14; ++k)
            items.emplace_back(values[k]);
        out.push_back(rec::format(rec::layout("(1X,A2,14F9.3)"), items).at(0));
        mark = "  ";
    }
    return out;
}

// The formulation rows of the listings on a report, by file listed.
inline std::map<int, std::vector<std::string>> listed_rows(const std::vector<std::string>& report) {
    static const std::regex row(R"(^ (  |\* |\$ |\$\*)( {0,8}-?[0-9]*\.[0-9]{3}|\*{9})+$)");
    std::map<int, std::vector<std::string>> out;
    int file = 0;
    for (const std::string& l : report) {
        if (l.rfind(" BEGIN FILE", 0) == 0)
            file = std::atoi(l.c_str() + 11);
        else if (file != 0 && std::regex_match(l, row))
            out[file].push_back(l);
    }
    return out;
}

// kalp-tape reads `tape` whole, and its rows of the files that `report`
// lists are those the listing prints, figure for figure.
inline void expect_csv_matches_listing(const std::filesystem::path& tape,
                                       const std::vector<std::string>& report) {
    const TapeCsv t = kalp_tape({tape.string()});
    EXPECT_EQ(t.status, 0) << t.err;
    const auto listed = listed_rows(report);
    ASSERT_FALSE(listed.empty());
    std::map<int, std::vector<std::string>> got;
    for (const auto& r : t.rows) {
        const int file = std::atoi(r.at(0).c_str());
        if (listed.count(file) == 0) continue;
        for (const std::string& l : listing_lines(t, r)) got[file].push_back(l);
    }
    EXPECT_EQ(got, listed);
}

} // namespace kalp::testing
