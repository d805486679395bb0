// The results tape as a file: unit 9, FORT.9, a sequential file of unformatted
// records of 4-byte items (32-bit little-endian integers, IEEE single reals,
// 4-character text words). Each record is stored as
//     length L (4-byte little-endian integer, bytes) | L bytes of items | L again
// so that other tools can read the file record by record.
//
// The tape is connected on its first use in a run: an existing FORT.9 is kept
// and read from its first record; a missing one is created empty. Writing a
// record makes it the last record of the tape (everything after the current
// position is dropped), as on any sequential file. Every write reaches the
// disk at once, so the file is complete whenever the run ends.
//
// Reads never go past a record or past the end of the tape: the end of the
// tape, a record whose length words disagree, or a record shorter than its
// reader needs end the run with a diagnostic naming FORT.9 and what was being
// read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "state/types.hpp"

namespace kalp::tape {

// One item of a record: integer, real or text word.
using Item = std::variant<int, Real, Word>;

// A record read back from the tape.
class Record {
  public:
    Record(std::vector<std::uint8_t> bytes, std::string what);
    // Number of 4-byte items the record holds.
    int items() const { return static_cast<int>(bytes_.size() / 4); }
    // Item i (1-based) as an integer, a real or a word; fatal (a damaged tape)
    // when the record holds fewer items.
    int integer(int i) const;
    Real real(int i) const;
    Word word(int i) const;

  private:
    std::uint32_t raw(int i) const;
    std::vector<std::uint8_t> bytes_;
    std::string what_; // what was being read, for the diagnostic
};

// Appends one record at the current position (dropping every later record).
void write(std::span<const Item> items);
void write(std::initializer_list<Item> items);

// Reads the next record. `what` says what was being read (for example
// "LOOKING FOR FILE 3"); the end of the tape or a damaged record is fatal.
Record read(std::string_view what);

// Back to the first record.
void rewind();

// Connects the tape to an existing file for reading only, at its first record
// (the tape's companion tools read a tape of any name this way); a missing
// file is fatal, and so is any write.
void connect_for_reading(const std::filesystem::path& file);

// The record that the last read began at, counted from 1 at the start of the
// tape: it names the record of a diagnostic.
int record_number();

// True when the tape stands at its end (no record left to read).
bool at_end();

// The byte image of a record as it is stored: for tests and tools.
std::vector<std::uint8_t> encode(std::span<const Item> items);

} // namespace kalp::tape
