// The run's files and units, and the one way a run ends.
//
// Units (unit::, state/run_state.hpp): the data file PYRCAL.DAT, the answer
// file INPUT.DAT, the card file FOR002.DAT (opened at its first read), the
// report file FORT.3 (created at its first line) and the console. The
// stored-results tape (FORT.9) is binary and lives in src/store.
//
// Only the record layer (report/record.hpp) reads and writes text records through
// this interface; every other subsystem goes through the record layer.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "state/run_state.hpp"

namespace kalp {

// Thrown to end the run; caught only by run_program(). status 0 is an ordinary
// end (END); any other value is a run ended by a diagnostic.
struct RunEnd {
    int status = 0;
    std::string diagnostic; // empty for an ordinary end
};

// Ends the run with one diagnostic line and a non-zero status.
[[noreturn]] void fatal(std::string diagnostic, int status = 1);

// Asks the run in progress to end at its next record read or written (text
// line or tape record): the run then ends through fatal() with
// "RUN INTERRUPTED BY SIGNAL n" and the status 128 + n, with FORT.3 and the
// tape complete up to that record. Safe to call from a signal handler.
void request_interrupt(int signal) noexcept;
// Ends the run (as above) when an interruption has been asked for; called
// before every record, so that no record is left half written.
void poll_interrupt();

// File name of a unit, for diagnostics ("PYRCAL.DAT", "INPUT.DAT", ...).
std::string_view unit_file_name(int unit);
// "UNIT n (FILE)", as the diagnostics name a unit.
std::string unit_label(int unit);

// The open files of one run, rooted at the run's directory.
class Io {
  public:
    Io(std::filesystem::path dir, std::ostream& console);
    ~Io();
    Io(const Io&) = delete;
    Io& operator=(const Io&) = delete;

    // Opens PYRCAL.DAT and INPUT.DAT as existing files; fatal when missing.
    void open_startup_files();

    // Next record of a text unit (2, 21, 22), without its line end; false at
    // the end of the file (what + what_more names the read in any other
    // diagnostic). The record stays valid until the next read or rewind of
    // the unit. A UTF-8 byte-order mark that starts a file is passed over;
    // in INPUT.DAT a tab reads as a blank.
    bool next_record(int unit, std::string_view& record, std::string_view what,
                     std::string_view what_more = {});

    // The unread part of the unit's block, from its next record on, when
    // next_record would take the records there as they lie (none pending
    // given back, no interruption asked for, not the file's first record, no
    // tabs to blank); empty otherwise. Its records (whole_record) can be
    // looked at before they are taken; they stay valid until the unit is
    // next read.
    std::string_view unread_block(int unit) const;
    // Takes the records of unread_block() up to `at` (the last of them
    // `last`), as next_record would have taken them.
    void take_looked(int unit, std::size_t at, std::string_view last);

    // Whether the record last taken from a text unit ended with its line end
    // (only the last record of a file can lack one).
    bool record_ended(int unit);
    // Gives the record last taken from a text unit back: the next read takes
    // it again, unchanged.
    void give_back(int unit);

    // Rewinds a text unit and renews its connection (the data file's
    // reposition); the next read starts at the first record.
    void rewind(int unit);

    // Writes one line through carriage control: `line` starts with its control
    // character. On the console the control character is acted on; in FORT.3
    // it is written as the first column. `stay_open` leaves the cursor after the
    // text (a prompt). Unit 3 writes to FORT.3, creating it on the first line.
    void write_line(int unit, std::string_view line, bool stay_open = false);
    // Writes several lines to FORT.3 at once: `lines` holds them one after
    // the other, each followed by its line end; the same as write_line(3, ...)
    // for each of them (with `stay_open` for the last).
    void write_report_lines(std::string_view lines, bool stay_open = false);

    // Flushes the report and ends the console's open line.
    void finish();

    const std::filesystem::path& dir() const { return dir_; }
    std::ostream& console() { return console_; }

  private:
    // next_record beyond its quick case (a record lying whole in the block).
    bool next_record_slow(int unit, std::string_view& record, std::string_view what,
                          std::string_view what_more);

    struct Impl;
    void put_report(std::string_view text, bool stay_open);
    std::filesystem::path dir_;
    std::ostream& console_;
    std::unique_ptr<Impl> impl_;
};

// A record is kept up to MAX_RECORD characters; the rest of a longer one is
// passed over (no layout reaches that far), so no record, however long, can
// exhaust memory.
inline constexpr std::size_t MAX_RECORD = 65536;

// The record that starts at `at` in `block` when it lies whole there, ended
// by its line end within MAX_RECORD characters: without its line end (and a
// carriage return before it), and `at` past it. False otherwise.
inline bool whole_record(std::string_view block, std::size_t& at, std::string_view& record) {
    if (at >= block.size()) return false;
    const char* p = block.data() + at;
    const auto* nl =
        static_cast<const char*>(std::memchr(p, '\n', std::min(block.size() - at, MAX_RECORD + 1)));
    if (nl == nullptr) return false;
    std::size_t len = static_cast<std::size_t>(nl - p);
    at += len + 1;
    if (len > 0 && p[len - 1] == '\r') --len;
    record = std::string_view(p, len);
    return true;
}

// The Io of the run in progress (set by run_program for its duration).
Io& io();
void set_io(Io* io);

} // namespace kalp
