// The acceptance figures of a generated data file, measured on the values as
// the program reads them and with the program's own single-precision functions.
#pragma once

#include <string>
#include <vector>

#include "pyrcal/curation.hpp"
#include "pyrcal/pyrcal_file.hpp"

namespace kalp::pyrcal {

struct SpeciesError {
    std::string name; // file name (8 characters at most)
    std::string nasa; // NASA name
    int code = 0;
    double max_dg = 0; // max |dG/RT| against NASA, 300-6000 K (condensed: inside the NASA range)
    double at_t = 0;   // where
    double max_dh = 0; // max |dH|, kcal/mol, same range
    double min_cp = 0; // smallest Cp, 200-6000 K, cal/(mol K)
};

struct Figures {
    std::vector<SpeciesError> species; // in file order
    std::vector<std::string> lines;    // the report
    bool ok = true;                    // every acceptance figure met
};

// Measures `cur` as read back in `file` (entries in the same order).
Figures measure(const Curation& cur, const DataFile& file, const NasaDatabase& db);

// Largest number of entries, not counting minor ones, whose elements all lie
// in some set of `k` elements; with `ions`, charged species and the electron
// count as well. `best` receives such a set.
int max_nonminor_count(const DataFile& file, int k, bool ions, std::vector<std::string>* best);

// Entries selected for the element set, minor ones not counted; with
// `ions`, charged species and the electron as well.
int nonminor_count(const DataFile& file, const std::vector<std::string>& elements, bool ions);

// Entries selected for the element set (all codes); with `ions`, charged
// species and the electron as well.
int selected_count(const DataFile& file, const std::vector<std::string>& elements, bool ions);

} // namespace kalp::pyrcal
