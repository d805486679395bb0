// ELM, NEL, MOD and NMO end to end: the card layouts, the entries left in the
// element and species tables, and the chaining to the word of the
// terminating card.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/dialog_fixture.hpp"
#include "state/case_state.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

struct Pair {
    const char* symbol;
    const char* atoms;
};

// A species card, (A3,4(A2,F6.0),I2,I6,I8,2F8.0,2A4).
std::string species_card(std::vector<Pair> pairs, int charge, int phase, int code, const char* h,
                         const char* s, const char* name, const char* word = "") {
    char buf[128];
    std::string c = word;
    c.resize(3, ' ');
    pairs.resize(4, Pair{"", ""});
    for (const Pair& p : pairs) {
        std::snprintf(buf, sizeof buf, "%-2s%6s", p.symbol, p.atoms);
        c += buf;
    }
    std::snprintf(buf, sizeof buf, "%2d%6d%8d%8s%8s%-8s", charge, phase, code, h, s, name);
    return c + buf + "\n";
}

// A coefficient card: five values in columns 4-43.
std::string coefficient_card(const char* cols13, std::vector<const char*> values) {
    char buf[16];
    std::string c = cols13;
    c.resize(3, ' ');
    for (const char* v : values) {
        std::snprintf(buf, sizeof buf, "%8s", v);
        c += buf;
    }
    return c + "\n";
}

// An element card: symbol in columns 4-7, atomic weight in columns 11-18.
std::string element_card(const char* symbol, const char* weight) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "   %-4s   %8s\n", symbol, weight);
    return buf;
}

// A data file whose element section holds n elements E1, E2, ...
std::string element_section_of(int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12d\n", n);
    std::string s = buf;
    for (int e = 1; e <= n; ++e) {
        std::snprintf(buf, sizeof buf, " %c%c%15.8f\n", 'A' + (e - 1) / 26, 'A' + (e - 1) % 26,
                      1.0 * e);
        s += buf;
    }
    return s;
}

} // namespace

// Three species cards and a card holding NTH: three entries in slots 258 to
// 260 in card order from the top, and NTH runs at once.
TEST(Mod, ThreeCardsThenAWord) {
    const std::string cards =
        species_card({{"C", "1."}, {"O", "2."}}, 0, 0, 2, "-90.1", "65.2", "CO2NEW") +
        coefficient_card("", {"1.", "2.", "3.", "4.", "5."}) +
        coefficient_card("XEQ", {"6.", "7.", "8.", "9.", "10."}) +
        species_card({{"H", "2."}, {"O", "1."}}, 0, 0, 1, "-55.5", "", "H2O") +
        species_card({{"AL", "1."}, {"CL", "3."}}, 0, 52, 0, "", "", "ALCL3(S)") +
        species_card({}, 0, 0, 0, "", "", "", "NTH");
    KalpRun r("1\nMOD\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto& th = cs.thermo;
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 257);
    EXPECT_TRUE(th.SPECIES_REBUILD);
    EXPECT_TRUE(cs.run.NO_THROAT);
    EXPECT_FALSE(r.has_report());
    EXPECT_EQ(r.console,
              welcome_console(1) + prompt_console() + card_warning_console() + prompt_console());

    // First card, code 2: everything given, ten coefficients.
    EXPECT_EQ(th.SPECIES_NAME1(260), Word("CO2N"));
    EXPECT_EQ(th.SPECIES_NAME2(260), Word("EW"));
    EXPECT_EQ(th.MODIFIED_SYMBOL(260, 1), Word("C"));
    EXPECT_EQ(th.MODIFIED_SYMBOL(260, 2), Word("O"));
    EXPECT_FLOAT_EQ(th.MODIFIED_ATOMS(260, 2), 2.0f);
    EXPECT_FLOAT_EQ(th.MODIFIED_ATOMS(260, 3), 0.0f);
    EXPECT_EQ(th.MODIFIED_CHARGE(260), 0);
    EXPECT_FLOAT_EQ(th.SPECIES_H1200(260), -90.1f);
    EXPECT_FLOAT_EQ(th.SPECIES_S1200(260), 65.2f);
    for (int k = 1; k <= 10; ++k) EXPECT_FLOAT_EQ(th.SPECIES_COEF(260)(k), float(k)) << k;
    // Second, code 1: the enthalpy only, no coefficient cards.
    EXPECT_EQ(th.SPECIES_NAME1(259), Word("H2O"));
    EXPECT_FLOAT_EQ(th.SPECIES_H1200(259), -55.5f);
    EXPECT_FLOAT_EQ(th.SPECIES_S1200(259), -1.0E10f);
    // Third, code 0: suppresses the matching species.
    EXPECT_EQ(th.SPECIES_NAME1(258), Word("ALCL"));
    EXPECT_EQ(th.MODIFIED_PHASE(258), 52);
    EXPECT_EQ(th.MODIFIED_SYMBOL(258, 2), Word("CL"));
    EXPECT_FLOAT_EQ(th.SPECIES_H1200(258), -1.0E10f);
}

// Symbols match the element table without regard to case or blanks: the
// entry holds the table's symbols.
TEST(Mod, SymbolsWithoutRegardToCase) {
    const std::string cards =
        species_card({{"c", "1."}, {" O", "2."}, {"Al", "1."}}, 0, 0, 0, "", "", "X") + "NTH\n";
    KalpRun r("1\nMOD\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 259);
    EXPECT_EQ(cs.thermo.MODIFIED_SYMBOL(260, 1), Word("C"));
    EXPECT_EQ(cs.thermo.MODIFIED_SYMBOL(260, 2), Word("O"));
    EXPECT_EQ(cs.thermo.MODIFIED_SYMBOL(260, 3), Word("AL"));
    EXPECT_FALSE(r.has_report());
}

// Counts 2. and 0. for pairs 1 and 2: pair 3 is not in use and not looked up.
TEST(Mod, PairsEndAtTheFirstCountOfZero) {
    const std::string cards =
        species_card({{"H", "2."}, {"O", "0."}, {"ZZ", "1."}}, 0, 0, 0, "", "", "H2") + "NTH\n";
    KalpRun r("1\nMOD\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 259);
    EXPECT_FALSE(r.has_report());
}

// Coefficient code 0 followed by the terminating card: one suppressing entry.
TEST(Mod, SuppressingEntry) {
    KalpRun r("0\nMOD\nEND\n", species_card({{"N", "2."}}, 0, 0, 0, "5.", "6.", "N2") + "NTH\n");
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 259);
    EXPECT_FLOAT_EQ(cs.thermo.SPECIES_H1200(260), -1.0E10f);
    EXPECT_FLOAT_EQ(cs.thermo.SPECIES_S1200(260), 6.0f);
}

// A symbol that the element table lacks: the message, and the card is dropped
// with its coefficient cards; the list goes on.
TEST(Mod, InvalidSymbolDropsTheCard) {
    const std::string cards =
        species_card({{"C", "1."}, {"XX", "1."}}, 0, 0, 2, "1.", "2.", "BAD") +
        coefficient_card("", {"1.", "2.", "3.", "4.", "5."}) +
        coefficient_card("", {"6.", "7.", "8.", "9.", "10."}) +
        species_card({{"H", "1."}}, 0, 0, 1, "52.1", "", "H") + "NTH\n";
    KalpRun r("1\nMOD\nEND\n", cards);
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(r.report(), "          THE ELEMENT XX IS INVALID.\n");
    EXPECT_NE(r.console.find("THE ELEMENT XX IS INVALID."), std::string::npos);
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 259);
    EXPECT_EQ(cs.thermo.SPECIES_NAME1(260), Word("H"));
    EXPECT_FLOAT_EQ(cs.thermo.SPECIES_H1200(260), 52.1f);
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// At most 160 entries: the selection keeps 100 slots. Cards beyond are
// refused with a message, and the list still ends at its word.
TEST(Mod, AtMost160Entries) {
    std::string cards;
    for (int k = 1; k <= 162; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "S%d", k);
        cards += species_card({{"H", "1."}}, 0, 0, 1, "1.", "", name);
    }
    KalpRun r("1\nMOD\nEND\n", cards + "NTH\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 100);
    EXPECT_EQ(cs.thermo.SPECIES_NAME1(101), Word("S160"));
    EXPECT_EQ(r.report(), lines({
                              "          THE MODIFIED SPECIES S161     IS NOT TAKEN: AT MOST 160 "
                              "MODIFIED SPECIES.",
                              "          THE MODIFIED SPECIES S162     IS NOT TAKEN: AT MOST 160 "
                              "MODIFIED SPECIES.",
                          }));
    EXPECT_NE(r.console.find("THE MODIFIED SPECIES S161"), std::string::npos);
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// Each MOD discards the earlier entries; NMO cancels them and forces a new
// selection.
TEST(Mod, ReplacedAndCancelled) {
    const std::string two = species_card({{"H", "1."}}, 0, 0, 1, "1.", "", "A") +
                            species_card({{"H", "1."}}, 0, 0, 1, "1.", "", "B") + "NPA\n";
    const std::string one = species_card({{"H", "1."}}, 0, 0, 1, "1.", "", "C") + "NPA\n";
    KalpRun r("0\nMOD\nMOD\nEND\n", two + one);
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 259);
    EXPECT_EQ(cs.thermo.SPECIES_NAME1(260), Word("C"));
    KalpRun s("0\nMOD\nNMO\nEND\n", two);
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 260);
    EXPECT_TRUE(cs.thermo.SPECIES_REBUILD);
    // MOD whose first card carries a word: no entries.
    KalpRun t("0\nMOD\nEND\n", "NTH\n");
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 260);
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// Two element cards and a card holding NEL: the table first grows by 2, then
// NEL, executed at once, restores the file's count.
TEST(Elm, TwoElementsThenNel) {
    const std::string cards = element_card("XE", "131.3") + element_card("B", "10.81");
    KalpRun r("0\nELM\nEND\n", cards + "NEL\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 6);
    KalpRun s("0\nELM\nEND\n", cards + "NTH\n");
    const auto& th = cs.thermo;
    EXPECT_EQ(th.ELEMENT_COUNT, 8);
    EXPECT_EQ(th.ELEMENT_SYMBOL(7), Word("XE"));
    EXPECT_FLOAT_EQ(th.ATOMIC_WEIGHT(7), 131.3f);
    EXPECT_EQ(th.ELEMENT_SYMBOL(8), Word("B"));
    EXPECT_FLOAT_EQ(th.ATOMIC_WEIGHT(8), 10.81f);
    EXPECT_TRUE(cs.run.NO_THROAT);
    EXPECT_EQ(s.console,
              welcome_console(0) + prompt_console() + card_warning_console() + prompt_console());
}

// The added elements are there at once for LIB and for MOD cards; a symbol
// written in four columns is held as its first two.
TEST(Elm, AddedElementsServeLibAndMod) {
    // ELM ends with a card holding MOD, whose card names XE; then LIB.
    KalpRun s("0\nELM\nLIB\n\nXENON\n0.,3.\nXE,1.\n*\nEND\n",
              element_card("XEON", "131.3") + "MOD\n" +
                  species_card({{"XE", "1."}}, 0, 0, 1, "1.", "", "XE") + "NTH\n");
    ASSERT_EQ(s.status, 0) << s.diagnostics;
    EXPECT_EQ(cs.thermo.ELEMENT_SYMBOL(7), Word("XE"));
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 259);
    EXPECT_EQ(cs.thermo.MODIFIED_SYMBOL(260, 1), Word("XE"));
    EXPECT_EQ(cs.input.LIBRARY_COUNT, 1);
    EXPECT_FLOAT_EQ(cs.input.REACTANT_ATOMS(1, 7), 1.0f);
    EXPECT_NEAR(cs.input.REACTANT_MOLWT(1), 131.3, 1e-3);
}

// A second ELM fills again from the first added slot.
TEST(Elm, GivenTwice) {
    const std::string cards = element_card("XE", "131.3") + element_card("B", "10.81") + "NPA\n" +
                              element_card("KR", "83.8") + "NPA\n";
    KalpRun r("0\nELM\nELM\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 7);
    EXPECT_EQ(cs.thermo.ELEMENT_SYMBOL(7), Word("KR"));
    // A word on the first card changes nothing.
    KalpRun s("0\nELM\nELM\nEND\n", element_card("XE", "131.3") + "NPA\nNTH\n");
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 7);
    EXPECT_EQ(cs.thermo.ELEMENT_SYMBOL(7), Word("XE"));
    EXPECT_FLOAT_EQ(cs.thermo.ATOMIC_WEIGHT(7), 131.3f);
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// With 55 elements in the data file: the warning, no card read (there is no
// card file), and the prompt follows.
TEST(Elm, FullTableReadsNoCard) {
    KalpRun r("0\nELM\nNTH\nEND\n", "", element_section_of(55));
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 55);
    EXPECT_TRUE(cs.run.NO_THROAT);
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + card_warning_console() +
                             prompt_console() + prompt_console());
}

// Filling the table to slot 55: the prompt follows without a terminating
// card, and the next card stays for the next card word.
TEST(Elm, FillsUpToSlot55) {
    std::string cards = element_card("Y1", "1.") + element_card("Y2", "2.");
    KalpRun r("0\nELM\nELM\nEND\n", cards + "NTH\n", element_section_of(53));
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.thermo.ELEMENT_COUNT, 55);
    EXPECT_EQ(cs.thermo.ELEMENT_SYMBOL(55), Word("Y2"));
    // The second ELM starts again at slot 54 and meets NTH on its first card:
    // nothing changes, and NTH runs.
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// With the program's data file: three suppressing cards and a card holding
// XEQ. The case runs at once, right after the card-file warning, and its
// species selection applies the three entries.
TEST(Mod, ThreeCardsThenXeqRunsTheCase) {
    std::ifstream data(std::string(KALP_SOURCE_DIR) + "/data/PYRCAL.DAT", std::ios::binary);
    ASSERT_TRUE(data) << "data/PYRCAL.DAT";
    std::stringstream pyrcal;
    pyrcal << data.rdbuf();
    const std::string cards = species_card({{"H", "2."}, {"O", "2."}}, 0, 0, 0, "", "", "H2O2") +
                              species_card({{"H", "1."}, {"O", "2."}}, 0, 0, 0, "", "", "HO2") +
                              species_card({{"O", "3."}}, 0, 0, 0, "", "", "O3") + "XEQ\n";
    KalpRun r("1\nLIB\n\nH2\n-2.154,0.07\nH ,2.\nO2\n-3.102,1.14\nO ,2.\n*\n"
              "WTS\n11.19,88.81\n0\nMOD\nEND\n",
              cards, pyrcal.str());
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.MODIFIED_SPECIES_BASE, 257);
    EXPECT_NE(r.console.find(card_warning_console() + "KALP IS NOW EXECUTING\n"),
              std::string::npos);
    const std::string report = r.report();
    const std::size_t suppressed = report.find("    SPECIES SUPPRESSED\n");
    const std::size_t considered = report.find("0   SPECIES CONSIDERED\n");
    ASSERT_NE(suppressed, std::string::npos);
    ASSERT_NE(considered, std::string::npos);
    for (const char* name : {"\n  H2O2    \n", "\n  HO2     \n", "\n  O3      \n"}) {
        const std::size_t at = report.find(name, suppressed);
        EXPECT_LT(at, considered) << name;
    }
    EXPECT_EQ(report.find("\n  H2O2 ", considered), std::string::npos);
}
