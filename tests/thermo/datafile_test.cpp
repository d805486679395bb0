// The data-file reader on small hand-made PYRCAL.DAT files, and the
// heat-capacity, enthalpy and entropy functions against an independent
// integration of the heat capacity.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "support/scratch_io.hpp"
#include "thermo/datafile.hpp"

using namespace kalp;

namespace {

// Right-justified in w columns.
std::string rj(const std::string& s, std::size_t w) {
    // Text as wide as the field or wider is returned whole, never cut, so a value that is too long
    // would push the later fields of its record out of their columns.
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
// Left-justified in w columns.
std::string lj(const std::string& s, std::size_t w) {
    // As in rj(), text that is too long is not cut.
    return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// One element record in the layout (1X,A2,F15.8): a blank, the symbol in 2 columns and the weight
// in 15, 18 columns in all. "C" with "12.011" gives " C " followed by nine blanks and the number.
std::string element(const char* sym, const char* weight) {
    return " " + lj(sym, 2) + rj(weight, 15) + "\n";
}

// One species entry as the text of its fields. Text rather than numbers lets a test write a field
// that cannot be converted, or one without a decimal point. coef must keep its ten elements, since
// entry() indexes all of them.
struct Entry {
    std::vector<std::pair<std::string, std::string>> pairs; // symbol (4 cols), atoms
    std::string charge = "0", phase = "0", elements = "0";
    std::string h1200 = "0.", s1200 = "0.";
    std::string name1, name2;
    std::vector<std::string> coef = std::vector<std::string>(10, "0.");
    std::string reserved = "0";
};

// Lays the entry out as five records: the pairs at 19 columns each after a leading blank; charge,
// phase, pair count, H1200, S1200 and the two name halves; coefficients 1 to 5; the reserved field
// with coefficients 6 to 9; and coefficient 10 alone. All given pairs are written whatever the
// declared count says, so the two can disagree.
std::string entry(const Entry& e) {
    std::string r1 = " ";
    for (const auto& [sym, atoms] : e.pairs) r1 += lj(sym, 4) + rj(atoms, 15);
    std::string r2 = rj(e.charge, 12) + rj(e.phase, 12) + rj(e.elements, 12) + rj(e.h1200, 15) +
                     rj(e.s1200, 14) + lj(e.name1, 4) + lj(e.name2, 4);
    std::string r3;
    for (int k = 0; k < 5; ++k) r3 += rj(e.coef[static_cast<std::size_t>(k)], 15);
    std::string r4 = rj(e.reserved, 12);
    for (int k = 5; k < 9; ++k) r4 += rj(e.coef[static_cast<std::size_t>(k)], 15);
    std::string r5 = rj(e.coef[9], 15);
    return r1 + "\n" + r2 + "\n" + r3 + "\n" + r4 + "\n" + r5 + "\n";
}

// The coefficients all differ, so a value read into the wrong place shows up. Tests change single
// fields of this entry to make a damaged one.
Entry carbon_dioxide() {
    Entry e;
    // Pairs 3 and 4 hold data that ELEMENTS = 2 leaves out.
    e.pairs = {{"C", "1."}, {"O", "2."}, {"N", "7."}, {"H", "9."}};
    e.elements = "2";
    e.h1200 = "-83.47";
    e.s1200 = "67.68";
    e.name1 = "CO2";
    e.coef = {"14.7", "-1.2", "0.35", "-0.041", "0.0019", "5.1", "12.4", "-7.3", "2.05", "-0.22"};
    e.reserved = "-12345";
    return e;
}

class DataFile : public kalp::testing::ScratchIo {
  protected:
    // The base SetUp() comes first because it makes the directory that dir_ names. INPUT.DAT is
    // created empty.
    void SetUp() override {
        ScratchIo::SetUp();
        std::ofstream(dir_ / "INPUT.DAT") << "";
    }
    // The data file has to be written before the start-up files are opened. Assigning io_ destroys
    // the former Io, so set_io() must follow at once: until then the routines would still be given
    // the old one.
    void open(const std::string& data) {
        std::ofstream(dir_ / "PYRCAL.DAT", std::ios::binary) << data;
        io_ = std::make_unique<Io>(dir_, console_);
        set_io(io_.get());
        io_->open_startup_files();
    }
    // A data file of no elements and the one species entry whose records are
    // given, read up to that entry.
    void open_at_entry(const std::string& records) {
        // Counts stand in 12 columns: no elements, then 1 gas species of 1 in total. The file is
        // read in sequence, so the element section and the species header must both be consumed
        // before an entry can be read.
        open("           0\n           1           1\n" + records);
        read_element_section(cs.thermo);
        int gas = 0, total = 0;
        read_species_header(gas, total);
    }
    // Runs f and returns the diagnostic it ends with, checking that the exit status is not 0. If f
    // returns normally the test is marked failed and an empty string comes back. The parameter is
    // a plain function pointer, so a lambda passed here cannot capture.
    std::string fatal_of(void (*f)()) {
        try {
            f();
        } catch (const RunEnd& e) {
            EXPECT_NE(e.status, 0);
            return e.diagnostic;
        }
        ADD_FAILURE() << "no diagnostic";
        return "";
    }
};

} // namespace

// Follows the order the reader depends on: element section, species header, then the entries one
// by one. Afterwards it repositions and goes through the same records again.
TEST_F(DataFile, ReadsElementsHeaderAndEntriesAndRereadsAfterReposition) {
    Entry atoms_without_point;
    atoms_without_point.pairs = {{"C", "12"}};
    atoms_without_point.elements = "1";
    atoms_without_point.phase = "81";
    atoms_without_point.name1 = "C(S)";
    open("           3\n" + element("C", "12.011") + element("H", "1.008") +
         element("O", "15.9994") + "           1           2\n" + entry(carbon_dioxide()) +
         entry(atoms_without_point));
    // A reference to the live store, so the checks below see what each later read leaves there.
    const auto& th = cs.thermo;

    read_element_section(cs.thermo);
    EXPECT_EQ(th.ELEMENT_COUNT, 3);
    EXPECT_EQ(th.ELEMENT_SYMBOL(1).str(), "C   ");
    EXPECT_EQ(th.ELEMENT_SYMBOL(3).str(), "O   ");
    // Compared exactly: the conversion must give the same float as the literal in the test.
    EXPECT_EQ(th.ATOMIC_WEIGHT(1), 12.011f);
    EXPECT_EQ(th.ATOMIC_WEIGHT(3), 15.9994f);
    EXPECT_TRUE(th.ELEMENT_SYMBOL(4).blank());

    int gas = 0, total = 0;
    read_species_header(gas, total);
    EXPECT_EQ(gas, 1);
    EXPECT_EQ(total, 2);

    SpeciesRecord e;
    read_species_entry(e);
    EXPECT_EQ(e.SYMBOL(1).str(), "C   ");
    EXPECT_EQ(e.ATOMS(1), 1.0f);
    EXPECT_EQ(e.SYMBOL(2).str(), "O   ");
    EXPECT_EQ(e.ATOMS(2), 2.0f);
    // ELEMENTS = 2: the third and fourth pairs are not part of the entry.
    EXPECT_TRUE(e.SYMBOL(3).blank());
    EXPECT_EQ(e.ATOMS(3), 0.0f);
    EXPECT_TRUE(e.SYMBOL(4).blank());
    EXPECT_EQ(e.ATOMS(4), 0.0f);
    EXPECT_EQ(e.ELEMENTS, 2);
    EXPECT_EQ(e.H1200, -83.47f);
    EXPECT_EQ(e.S1200, 67.68f);
    EXPECT_EQ(e.NAME1.str(), "CO2 ");
    EXPECT_TRUE(e.NAME2.blank());
    EXPECT_EQ(e.COEF(1), 14.7f);
    EXPECT_EQ(e.COEF(5), 0.0019f);
    EXPECT_EQ(e.COEF(6), 5.1f);
    EXPECT_EQ(e.COEF(10), -0.22f);
    EXPECT_EQ(e.RESERVED, -12345);

    // Read into the record that still holds the first entry. The blank second symbol below shows
    // that the oxygen pair of CO2 does not survive into an entry with one pair.
    read_species_entry(e);
    EXPECT_EQ(e.NAME1.str(), "C(S)");
    EXPECT_EQ(e.PHASE_CODE, 81);
    EXPECT_EQ(e.ATOMS(1), 12e-8f); // no decimal point: 8 implied decimals
    EXPECT_TRUE(e.SYMBOL(2).blank());

    // Reposition: the file reads again from its first record; the pass keeps
    // nothing.
    cs.thermo.ELEMENT_COUNT = 7;
    // The planted count of 7 differs from the 3 in the file, so a pass that stored the section
    // would be noticed.
    reposition_data_file();
    pass_element_section();
    EXPECT_EQ(th.ELEMENT_COUNT, 7);
    read_species_header(gas, total);
    EXPECT_EQ(total, 2);
    read_species_entry(e);
    EXPECT_EQ(e.NAME1.str(), "CO2 ");
}

// The function given to read_species_entry() decides whether the entry is kept. When it answers
// false the coefficient records are still consumed, but the record's coefficients and reserved
// field are not changed, and the call returns false.
TEST_F(DataFile, AnEntryNotWantedHasItsCoefficientsCheckedOnly) {
    Entry water;
    water.pairs = {{"H", "2."}, {"O", "1."}, {"C", "5."}};
    water.elements = "2";
    water.charge = "1";
    water.h1200 = "-49.5";
    water.name1 = "H2O+";
    Entry co2 = carbon_dioxide();
    open("           0\n           2           2\n" + entry(water) + entry(co2));
    read_element_section(cs.thermo);
    int gas = 0, total = 0;
    read_species_header(gas, total);

    SpeciesRecord e;
    // Marker values that are not in the file: if they are still there afterwards, nothing was
    // stored over them.
    e.COEF(1) = 99;
    e.RESERVED = 7;
    int asked = 0;
    // The question comes with the first two records read and the pairs beyond
    // the element count cleared.
    const bool whole = read_species_entry(e, [&](const SpeciesRecord& seen) {
        // Counted so that a reader that never asks, or asks twice, fails the test.
        ++asked;
        EXPECT_EQ(seen.NAME1.str(), "H2O+");
        EXPECT_EQ(seen.CHARGE, 1);
        EXPECT_EQ(seen.ELEMENTS, 2);
        EXPECT_EQ(seen.H1200, -49.5f);
        EXPECT_EQ(seen.ATOMS(2), 1.0f);
        EXPECT_TRUE(seen.SYMBOL(3).blank());
        EXPECT_EQ(seen.ATOMS(3), 0.0f);
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(whole);
    EXPECT_EQ(e.COEF(1), 99.0f); // left as it was
    EXPECT_EQ(e.RESERVED, 7);
    // The next entry is read from its first record, and read whole.
    EXPECT_TRUE(read_species_entry(e, [](const SpeciesRecord&) { return true; }));
    EXPECT_EQ(e.NAME1.str(), "CO2 ");
    EXPECT_EQ(e.COEF(10), -0.22f);
    EXPECT_EQ(e.RESERVED, -12345);
}

TEST_F(DataFile, AnEntryNotWantedStillEndsTheRunOnADamagedField) {
    // Each damaged coefficient record of an entry the reader does not keep
    // gives the diagnostic of a whole read, as does an end of file in it.
    struct Case {
        int coef; // the damaged coefficient, 1..10; 0 damages the reserved field
        const char* field;
        const char* diagnostic;
    };
    // The damage is spread over all three coefficient records: coefficient 3 is in the first, 6
    // and the reserved field in the second, 10 in the last. 3.5E38 and 1.0E+39 are well formed but
    // exceed the largest float, about 3.4028E38, and 1.5 is no integer. The quoted fields keep
    // their padding, 15 columns for a coefficient and 12 for the reserved field.
    const std::vector<Case> cases = {
        {3, "1.2.3", "CANNOT CONVERT THE FIELD \"          1.2.3\" OF THE RECORD"},
        {10, "3.5E38", "CANNOT CONVERT THE FIELD \"         3.5E38\" OF THE RECORD"},
        {6, "1.0E+39", "CANNOT CONVERT THE FIELD \"        1.0E+39\" OF THE RECORD"},
        {0, "1.5", "CANNOT CONVERT THE FIELD \"         1.5\" OF THE RECORD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Entry bad = carbon_dioxide();
        if (c.coef == 0)
            bad.reserved = c.field;
        else
            bad.coef[static_cast<std::size_t>(c.coef - 1)] = c.field;
        // The Io of the pass before is detached and then destroyed, in that order, so that
        // set_io() never holds a dead pointer. This happens before PYRCAL.DAT is written again.
        set_io(nullptr);
        io_.reset();
        open_at_entry(entry(bad));
        // Both lambdas read the same entry, one refusing it and one taking it whole. Each makes
        // its own record because fatal_of() takes only functions without captures.
        const auto not_wanted = [] {
            SpeciesRecord e;
            read_species_entry(e, [](const SpeciesRecord&) { return false; });
        };
        const auto whole = [] {
            SpeciesRecord e;
            read_species_entry(e);
        };
        const std::string d = fatal_of(not_wanted);
        EXPECT_NE(d.find(c.diagnostic), std::string::npos) << d;
        // The first read stopped inside the entry. To reach it again the file goes back to its
        // first record, and element section and header are read once more. The whole read must
        // then end with the very same text.
        reposition_data_file();
        read_element_section(cs.thermo);
        int gas = 0, total = 0;
        read_species_header(gas, total);
        // Equality, not a search: skipping an entry may not change a single character of the
        // diagnostic.
        EXPECT_EQ(fatal_of(whole), d);
    }
}

// The pair count is checked before the question is put, so a record with an impossible count never
// reaches the caller's function. That function fails the test if it is called.
TEST_F(DataFile, AnEntryOfTooManyPairsIsNotOfferedToTheReader) {
    Entry bad = carbon_dioxide();
    bad.elements = "7";
    bad.name1 = "XY";
    open_at_entry(entry(bad));
    // The name appears as two fields of 4 columns, so "XY" with an empty second half leaves seven
    // blanks before DECLARES.
    EXPECT_EQ(fatal_of([] {
                  SpeciesRecord e;
                  read_species_entry(e, [](const SpeciesRecord&) -> bool {
                      ADD_FAILURE() << "asked";
                      return false;
                  });
              }),
              "UNIT 21 (PYRCAL.DAT): THE SPECIES ENTRY XY       DECLARES 7 ELEMENT PAIRS; AN ENTRY "
              "HOLDS 0 TO 4");
}

// A count of 0 is a valid section. The 5 and the -1 values are planted beforehand so that the
// zeros must come from the file. The second half checks that passing over an empty section also
// stops right at the species header.
TEST_F(DataFile, EmptyElementSection) {
    open("           0\n           0           0\n");
    cs.thermo.ELEMENT_COUNT = 5;
    read_element_section(cs.thermo);
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 0);
    int gas = -1, total = -1;
    read_species_header(gas, total);
    EXPECT_EQ(gas, 0);
    EXPECT_EQ(total, 0);
    reposition_data_file();
    pass_element_section();
    read_species_header(gas, total);
    EXPECT_EQ(total, 0);
}

// A negative count is no error: it is taken as an empty section and stored as 0, not as -4.
TEST_F(DataFile, NegativeElementCountReadsNone) {
    open("          -4\n           0           0\n");
    read_element_section(cs.thermo);
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 0);
}

// 56 is one more than the table holds. All 56 records are present, so the refusal comes from the
// declared count and not from a short file. The blank first symbol shows that the table is not
// filled before the check.
TEST_F(DataFile, MoreThan55ElementsIsFatalAndStoresNothing) {
    std::string data = "          56\n";
    for (int i = 0; i < 56; ++i) data += element("C", "12.011");
    open(data);
    EXPECT_EQ(fatal_of([] { read_element_section(cs.thermo); }),
              "UNIT 21 (PYRCAL.DAT): THE ELEMENT SECTION DECLARES 56 ELEMENTS; THE ELEMENT TABLE "
              "HOLDS 55");
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 0);
    EXPECT_TRUE(cs.thermo.ELEMENT_SYMBOL(1).blank());
}

// The largest count allowed: the last record has to land in position 55 of a table indexed from 1.
TEST_F(DataFile, FiftyFiveElementsFit) {
    std::string data = "          55\n";
    for (int i = 0; i < 55; ++i) data += element("H", "1.008");
    open(data);
    read_element_section(cs.thermo);
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 55);
    EXPECT_EQ(cs.thermo.ELEMENT_SYMBOL(55).str(), "H   ");
}

// 5 and -1 lie just outside the allowed 0 to 4. The entry itself still has four pairs written, so
// only the declared count is wrong.
TEST_F(DataFile, EntryWithTooManyOrNegativePairsIsFatal) {
    for (const char* pairs : {"5", "-1"}) {
        SCOPED_TRACE(pairs);
        Entry bad = carbon_dioxide();
        bad.elements = pairs;
        bad.name1 = "XY";
        bad.name2 = "Z";
        open_at_entry(entry(bad));
        EXPECT_EQ(fatal_of([] {
                      SpeciesRecord e;
                      read_species_entry(e);
                  }),
                  "UNIT 21 (PYRCAL.DAT): THE SPECIES ENTRY XY  Z    DECLARES " +
                      std::string(pairs) + " ELEMENT PAIRS; AN ENTRY HOLDS 0 TO 4");
    }
}

TEST_F(DataFile, TruncatedEntryEndsTheRun) {
    std::string whole = entry(carbon_dioxide());
    // The entry ends in a newline, so the search starts one character before it and finds the
    // newline that closes the fourth record. Keeping everything up to there drops the record of
    // coefficient 10 and leaves four whole ones.
    open_at_entry(whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1));
    std::string d = fatal_of([] {
        SpeciesRecord e;
        read_species_entry(e);
    });
    // Only the beginning is compared: rfind with position 0 gives 0 exactly when the text starts
    // with these words.
    EXPECT_EQ(d.rfind("UNIT 21 (PYRCAL.DAT): END OF FILE", 0), 0u) << d;
}

// The second weight has the letter O in place of a zero, while the first element is good. The
// diagnostic quotes the field in its full 15 columns, then the whole record and the layout it was
// read with.
TEST_F(DataFile, UnconvertibleFieldEndsTheRun) {
    open("           2\n" + element("C", "12.011") + element("H", "1.0O8"));
    std::string d = fatal_of([] { read_element_section(cs.thermo); });
    EXPECT_EQ(d, "UNIT 21 (PYRCAL.DAT): CANNOT CONVERT THE FIELD \"          1.0O8\" OF THE RECORD "
                 "\" H           1.0O8\" READ WITH THE LAYOUT (1X,A2,F15.8)");
}
