// The results tape file FORT.9: byte layout of its records, sequential
// rewriting, and the diagnostics for a tape that is short or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "store/tape_file.hpp"
#include "support/scratch_io.hpp"

using namespace kalp;
namespace fs = std::filesystem;

namespace {

class TapeFile : public kalp::testing::ScratchIo {
  protected:
    // A new run on the same directory: the tape is connected afresh.
    void new_run() { reset_state(); }

    // Reads the disk file through its own stream while the tape is still connected, so callers
    // rely on each write having reached the file by then.
    std::vector<std::uint8_t> bytes() const {
        std::ifstream in(dir_ / "FORT.9", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void put_bytes(const std::vector<std::uint8_t>& b) const {
        std::ofstream out(dir_ / "FORT.9", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture. Exceptions other
    // than RunEnd pass through.
    static std::string diagnostic_of(void (*f)()) {
        try {
            f();
        } catch (const RunEnd& e) {
            return e.diagnostic;
        }
        // Contains none of the texts searched for, so a run that did not end fails the caller's
        // checks.
        return "(no diagnostic)";
    }
};

} // namespace

TEST_F(TapeFile, RecordsAreLengthFramedLittleEndian) {
    tape::write({101});
    tape::write({2, Word("AP  "), Word("ALUM")});
    tape::write({0, 1.5f, -2});
    // Three items of 4 bytes give the length 12. 1.5f is 0x3FC00000 and is stored as 00 00 C0 3F.
    const std::vector<std::uint8_t> want = {
        4,    0,    0,    0,    101, 0, 0, 0, 4,   0,   0,    0,              // file mark 101
        12,   0,    0,    0,    2,   0, 0, 0, 'A', 'P', ' ',  ' ',  'A', 'L', // count 2, two words
        'U',  'M',  12,   0,    0,   0,                                       //
        12,   0,    0,    0,    0,   0, 0, 0, 0,   0,   0xC0, 0x3F,           // 0, 1.5f
        0xFE, 0xFF, 0xFF, 0xFF, 12,  0, 0, 0};                                // -2
    EXPECT_EQ(bytes(), want);
}

TEST_F(TapeFile, ReadsBackInOrderAndAFewerItemReadIsFine) {
    tape::write({101});
    tape::write({3, 1000.0f, Word("H2O ")});
    tape::rewind();
    EXPECT_EQ(tape::read("TEST").integer(1), 101);
    const tape::Record r = tape::read("TEST");
    EXPECT_EQ(r.items(), 3);
    EXPECT_EQ(r.integer(1), 3); // only the first item is needed to tell the kind
    EXPECT_EQ(r.real(2), 1000.0f);
    EXPECT_EQ(r.word(3), Word("H2O"));
    EXPECT_TRUE(tape::at_end());
}

TEST_F(TapeFile, WritingInsideTheTapeDropsEveryLaterRecord) {
    for (int v : {101, 1, 2, 102, 3}) tape::write({v});
    tape::rewind();
    tape::read("TEST");
    tape::read("TEST");
    // Two reads leave the tape after record 1, so this write replaces 2 and drops 102 and 3.
    tape::write({7, 7});
    // Each kept record takes 4 + 4 + 4 = 12 bytes, the new one 4 + 8 + 4 = 16: 40 in all.
    EXPECT_EQ(bytes().size(), 2 * 12u + 16u);
    // The file on disk and a new run agree.
    new_run();
    EXPECT_EQ(tape::read("TEST").integer(1), 101);
    EXPECT_EQ(tape::read("TEST").integer(1), 1);
    EXPECT_EQ(tape::read("TEST").integer(2), 7);
    EXPECT_TRUE(tape::at_end());
}

TEST_F(TapeFile, ANewRunStartsAtTheFirstRecordOfTheExistingTape) {
    tape::write({101});
    tape::write({102});
    new_run();
    EXPECT_EQ(tape::read("TEST").integer(1), 101);
    // The read above matters: without it the write would replace 101, the first record.
    tape::write({9}); // replaces 102
    new_run();
    tape::read("TEST");
    EXPECT_EQ(tape::read("TEST").integer(1), 9);
}

TEST_F(TapeFile, ShortOrDamagedTapesEndTheRunWithADiagnostic) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // The third case announces 8 bytes but holds 4. In the fifth both length words agree, but 3 is
    // no multiple of 4. The last length, 0xFFFFFFFC, is a multiple of 4, and adding the 8 framing
    // bytes in 32 bits would wrap to 4, so the end check must not overflow.
    const std::vector<Case> cases = {
        {{}, "END OF TAPE WHILE TEST"},
        {{4, 0}, "INCOMPLETE LENGTH WORD"},
        {{8, 0, 0, 0, 1, 0, 0, 0}, "RUNS PAST THE END"},
        {{4, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0}, "LENGTH WORDS DISAGREE"},
        {{3, 0, 0, 0, 1, 0, 0, 3, 0, 0, 0}, "RECORD LENGTH 3"},
        {{0xFC, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, "RUNS PAST THE END"},
    };
    for (const Case& c : cases) {
        put_bytes(c.bytes);
        // Comes after put_bytes so that the read connects to the new bytes, not to the previous
        // case's tape.
        new_run();
        const std::string d = diagnostic_of([] { tape::read("TEST"); });
        EXPECT_NE(d.find("FORT.9"), std::string::npos) << d;
        EXPECT_NE(d.find(c.says), std::string::npos) << d;
    }
}

TEST_F(TapeFile, AnItemBeyondTheRecordIsADamagedTape) {
    tape::write({2, Word("AP  ")});
    tape::rewind();
    // The read itself succeeds; asking a two-item record for item 5 ends the run, with the text
    // given to read in the diagnostic.
    const std::string d = diagnostic_of([] { tape::read("READING THE LIBRARY").word(5); });
    EXPECT_NE(d.find("DAMAGED TAPE"), std::string::npos) << d;
    EXPECT_NE(d.find("READING THE LIBRARY"), std::string::npos) << d;
}
