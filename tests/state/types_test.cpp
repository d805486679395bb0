/*
 * Checks the bounds of the one-based arrays, the blank padding of four-character words and the
 * zeroing of the shared state cs by reset_state.
 */
#include <gtest/gtest.h>

#include "state/case_state.hpp"
#include "state/types.hpp"

using namespace kalp;

TEST(Array1, OneBasedAndChecked) {
    Array1<int, 3> a;
    a(1) = 7;
    a(3) = 9;
    EXPECT_EQ(a.data()[0], 7);
    EXPECT_EQ(a.data()[2], 9);
    EXPECT_THROW(a(0), TableIndexError);
    EXPECT_THROW(a(4), TableIndexError);
}

TEST(Array2, RowsAndColumnsChecked) {
    Array2<Real, 2, 3> m;
    m(2, 3) = 1.5f;
    EXPECT_EQ(m(2, 3), 1.5f);
    // One of these pairs would land inside the six elements in either storage order, so each index
    // needs its own check.
    EXPECT_THROW(m(3, 1), TableIndexError);
    EXPECT_THROW(m(1, 4), TableIndexError);
}

TEST(Word, BlankPaddedWholeComparison) {
    EXPECT_EQ(Word("CHP").str(), "CHP ");
    EXPECT_EQ(Word("CHP"), Word::from("CHP "));
    EXPECT_NE(Word("chp"), Word("CHP"));
    EXPECT_TRUE(Word().blank());
}

TEST(CaseState, ResetClearsEverything) {
    cs.input.CHAMBER_PRESSURE(1) = 1000;
    cs.run.REPORT_UNIT = unit::REPORT_FILE;
    reset_state();
    EXPECT_EQ(cs.input.CHAMBER_PRESSURE(1), 0);
    EXPECT_EQ(cs.run.REPORT_UNIT, 0);
}
