// kalp-tape: a results tape (FORT.9) as a table, one row per formulation
// record, read through the program's own tape reader (src/store), and written
// as CSV or JSON.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "state/types.hpp"

namespace kalp::tapetool {

// One formulation record with the block and file it belongs to.
struct Row {
    int file = 0;                        // file number on the tape
    int block = 0;                       // block of the file, from 1
    int formulation = 0;                 // record of the block, from 1
    Real chamber_pressure = 0;           // psia
    Real temperature = 0;                // K; 0 when no product temperature was given
    int status = 0;                      // 0 to 3
    std::vector<int> ingredient_columns; // column of each proportion (Table::ingredients)
    std::vector<Real> proportions;       // as entered
    Real density = 0;                    // g/cc
    std::vector<int> tabulated_columns;  // column of each value (Table::tabulated)
    std::vector<Real> tabulated;
};

struct Table {
    // Headers of the ingredient and tabulated columns, in order of first
    // appearance; every header of the table is distinct.
    std::vector<std::string> ingredients, tabulated;
    std::vector<Row> rows;
    // How the reading ended: every record read, or the note of a tape that
    // ends without its closing file mark; `damage` holds the diagnostic of a
    // damaged tape (the rows are those read before it).
    std::string note, damage;
};

// Reads the tape in `file` (any name) from its first record.
Table read_table(const std::filesystem::path& file);

// The status in words.
std::string status_words(int status);

void write_csv(const Table& t, std::ostream& out);
void write_json(const Table& t, std::ostream& out);

// The whole command: kalp-tape [--json] [FILE]; the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kalp::tapetool
