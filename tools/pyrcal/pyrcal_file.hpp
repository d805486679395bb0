// PYRCAL.DAT written through the record layer and read back through the
// program's data-file reader.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pyrcal/curation.hpp"
#include "thermo/datafile.hpp"

namespace kalp::pyrcal {

// The file as the program reads it.
struct DataFile {
    std::vector<std::pair<Word, Real>> elements;
    int gas_record_count = 0;
    int record_count = 0;
    std::vector<SpeciesRecord> entries;
};

// The file's content in the program's single precision.
DataFile to_data_file(const Curation& cur);

// The records of the file, without line ends, written through the record
// layer. Throws std::runtime_error when a value does not fit its field.
std::vector<std::string> format_data_file(const DataFile& d);

void write_records(const std::vector<std::string>& records, const std::filesystem::path& file);

// Reads `file` with the program's reader (element section, species header,
// every entry), from a scratch directory under `scratch`. A read error ends
// with std::runtime_error carrying the reader's diagnostic.
DataFile read_data_file(const std::filesystem::path& file, const std::filesystem::path& scratch);

} // namespace kalp::pyrcal
