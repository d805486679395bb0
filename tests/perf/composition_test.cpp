// Composition step: masses, volumes, moles, enthalpy, density and gram-atoms
// of a formulation, worked by hand, with the exact propellant-table lines.
#include <gtest/gtest.h>

#include "perf/case_parts.hpp"
#include "perf/composition.hpp"
#include "perf/scratch_run.hpp"

using namespace kalp;

namespace {

// Runs PROPEL on a small case store filled by hand, then compares the values it leaves in the
// input, perf and eq parts, and the lines it prints, with arithmetic done on paper. A test fills
// library slots with reactant, picks slots and amounts with select, and sets its options before
// the call, because PROPEL takes everything from the store. Mole and volume amounts are
// overwritten by masses during the call, so RESTORE_PROPORTIONS comes after it. The OXID and FUEL
// pair at 75 and 25 g recurs as a baseline against which an option's effect shows.
class Composition : public kalp::testing::ScratchRun {
  protected:
    void SetUp() override {
        own_store(); // the case store stays at zero
        ScratchRun::SetUp();
        auto& th = store().thermo;
        // Round atomic weights, so that every figure below is exact.
        th.ELEMENT_COUNT = 3;
        th.ELEMENT_SYMBOL(1) = "H";
        th.ATOMIC_WEIGHT(1) = 1.0f;
        th.ELEMENT_SYMBOL(2) = "C";
        th.ATOMIC_WEIGHT(2) = 12.0f;
        th.ELEMENT_SYMBOL(3) = "O";
        th.ATOMIC_WEIGHT(3) = 15.0f;
        // The case elements point at entries 1 and 3 of the element table and skip carbon, so case
        // position and table position differ for oxygen: its atoms go into column 3 of
        // REACTANT_ATOMS, but its gram-atoms come out in eq.B(2).
        th.CASE_ELEMENT_COUNT = 2;
        th.CASE_ELEMENT(1) = "H";
        th.CASE_ELEMENT_INDEX(1) = 1;
        th.CASE_ELEMENT(2) = "O";
        th.CASE_ELEMENT_INDEX(2) = 3;
    }
    // Library slot k: name, heat of formation (kcal/mol), density, atoms of H and O.
    void reactant(int k, const char* n1, const char* n2, Real hf, Real rho, Real h, Real o) {
        auto& in = store().input;
        in.REACTANT_NAME1(k) = n1;
        in.REACTANT_NAME2(k) = n2;
        in.REACTANT_HF(k) = hf;
        in.REACTANT_DENSITY(k) = rho;
        in.REACTANT_ATOMS(k, 1) = h;
        in.REACTANT_ATOMS(k, 3) = o;
        // The factors 1 and 15 repeat the atomic weights given in SetUp and must change with them.
        // At least one atom count has to be nonzero, since the next line divides by this weight:
        // OXID gives 2 * 15 = 30, then -3 / 30 = -0.1 kcal/g.
        in.REACTANT_MOLWT(k) = h * 1.0f + o * 15.0f;
        in.REACTANT_HF_PER_GRAM(k) = hf / in.REACTANT_MOLWT(k);
        // Taking the maximum lets slots be filled in any order and with gaps: filling 3, 5 and
        // then 1 leaves the count at 5.
        in.LIBRARY_COUNT = std::max(in.LIBRARY_COUNT, k);
    }
    void select(std::initializer_list<int> ks, ProportionBasis basis,
                std::initializer_list<Real> amounts) {
        auto& in = store().input;
        in.SELECTED_COUNT = 0;
        for (int k : ks) in.SELECTED(++in.SELECTED_COUNT) = k;
        int j = 0;
        // Amounts go by position in the selection, not by library slot: with slots {3, 5} and
        // amounts {75, 25}, PROPORTION(1, 1) = 75 belongs to slot 3. Give one amount per slot, as
        // a shorter list would leave earlier values standing.
        for (Real a : amounts) in.PROPORTION(++j, 1) = a;
        in.PROPORTION_BASIS = basis;
        in.FORMULATION_COUNT = 1;
        store().perf.FORMULATION_INDEX = 1;
    }
};

// O2 of molecular weight 30 at 2 g/cc and H2 of 2 at 1 g/cc, 75 and 25 g.
TEST_F(Composition, WeightsGiveTheTablesByHand) {
    reactant(1, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(2, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    select({1, 2}, ProportionBasis::WEIGHT, {75, 25});
    PROPEL(solver_of(store()), store().input, store().perf);

    const auto& pf = store().perf;
    EXPECT_FLOAT_EQ(pf.TOTAL_MASS, 100);
    // 75 g at 2 g/cc is 37.5 cc and 25 g at 1 g/cc is 25 cc, so the density below is 100 / 62.5 =
    // 1.6.
    EXPECT_FLOAT_EQ(pf.TOTAL_VOLUME, 62.5f);
    EXPECT_FLOAT_EQ(pf.PROPELLANT_DENSITY, 1.6f);
    // 75 / 30 and 25 / 2 moles; the mean molecular weight is then 100 g over these 15 moles.
    EXPECT_FLOAT_EQ(pf.TOTAL_MOLES, 2.5f + 12.5f);
    EXPECT_FLOAT_EQ(pf.MIXTURE_MOLWT, 100 / 15.0f);
    // -3/30 kcal/g * 75 + -1/2 kcal/g * 25 = -20 kcal/100 g.
    EXPECT_FLOAT_EQ(store().input.REACTANT_ENTHALPY, -20);
    // The assigned enthalpy is the same figure in calories, a thousand times the kilocalories.
    EXPECT_FLOAT_EQ(store().eq.H_ASSIGNED, -20000);
    EXPECT_FLOAT_EQ(store().eq.B(1), 25); // H: 2 atoms * 25 g / 2
    EXPECT_FLOAT_EQ(store().eq.B(2), 5);  // O: 2 atoms * 75 g / 30
    // The smaller of the two gram-atom figures, 25 and 5.
    EXPECT_FLOAT_EQ(store().eq.BMIN, 5);
    // Running sum after each ingredient's addition: H 0, 25; O 5, 5.
    EXPECT_FLOAT_EQ(pf.TOTAL_GRAM_ATOMS, 0 + 25 + 5 + 5);
    EXPECT_FLOAT_EQ(pf.WEIGHT_PERCENT(1), 75);

    // The whole report is compared, so an extra, missing or reordered line fails as surely as a
    // wrong digit. The first character of each line belongs to the layout too: a blank, or the 0
    // before ENTHALPY.
    const std::vector<std::string> want = {
        "     COMPUTER RUN DATE   7/ 5/2006",
        "  PROPELLANT     HF     DENSITY   WEIGHT    MOLES    VOLUME",
        " OXID       -3.0000    2.0000   75.0000    2.5000   0.37500E+02",
        " FUEL       -1.0000    1.0000   25.0000   12.5000   0.25000E+02",
        "   ",
        " GRAM ATOMS      H       O       ",
        " /100 GRAMS 25.0000  5.0000",
        "0ENTHALPY = -20.00000           DENSITY =1.600",
    };
    EXPECT_EQ(report(), want);
}

TEST_F(Composition, MolesPrintAsMassesAndReturnAfterwards) {
    reactant(1, "OXYG", "EN  ", 0, 1.0f, 0, 2); // 30
    reactant(2, "HYDR", "OGEN", 0, 1.0f, 2, 0); // 2
    select({1, 2}, ProportionBasis::MOLES, {1, 1});
    PROPEL(solver_of(store()), store().input, store().perf);
    // The mole amount has been replaced in place by its mass, 1 mol * 30 g/mol; the rows checked
    // below show that mass under WEIGHT and the original 1 under MOLES.
    EXPECT_FLOAT_EQ(store().input.PROPORTION(1, 1), 30);
    EXPECT_FLOAT_EQ(store().input.PROPORTION(2, 1), 2);
    const auto lines = report();
    // Stops the test before lines[2] and lines[3] are read from a report that is too short.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], " OXYGEN      0.0000    1.0000   30.0000    1.0000   0.30000E+02");
    EXPECT_EQ(lines[3], " HYDROGEN    0.0000    1.0000    2.0000    1.0000   0.20000E+01");
    RESTORE_PROPORTIONS(store().input, store().perf);
    EXPECT_FLOAT_EQ(store().input.PROPORTION(1, 1), 1);
    EXPECT_FLOAT_EQ(store().input.PROPORTION(2, 1), 1);
}

TEST_F(Composition, VolumesBecomeMassesAndReturn) {
    reactant(1, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(2, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    // 37.5 cc * 2 g/cc = 75 g and 25 cc * 1 g/cc = 25 g, the same mixture as in the weight test,
    // hence the same total and density.
    select({1, 2}, ProportionBasis::VOLUME, {37.5f, 25});
    PROPEL(solver_of(store()), store().input, store().perf);
    EXPECT_FLOAT_EQ(store().perf.TOTAL_MASS, 100);
    EXPECT_FLOAT_EQ(store().perf.PROPELLANT_DENSITY, 1.6f);
    RESTORE_PROPORTIONS(store().input, store().perf);
    EXPECT_FLOAT_EQ(store().input.PROPORTION(1, 1), 37.5f);
    EXPECT_FLOAT_EQ(store().input.PROPORTION(2, 1), 25);
}

TEST_F(Composition, GivenEnthalpyIsUsedUnchanged) {
    reactant(1, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(2, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    select({1, 2}, ProportionBasis::WEIGHT, {75, 25});
    // With this option set, the 12.5 stored below must survive: the ingredients' own heats would
    // give -20 and overwrite it. The density is still worked out from the ingredients.
    store().run.ENTHALPY_OPTION = true;
    store().input.REACTANT_ENTHALPY = 12.5f;
    PROPEL(solver_of(store()), store().input, store().perf);
    EXPECT_FLOAT_EQ(store().eq.H_ASSIGNED, 12500);
    EXPECT_EQ(report().back(), "0ENTHALPY =  12.50000           DENSITY =1.600");
}

TEST_F(Composition, SelectionOrderOfTheLibraryDoesNotMatter) {
    reactant(1, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(2, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    select({1, 2}, ProportionBasis::WEIGHT, {75, 25});
    PROPEL(solver_of(store()), store().input, store().perf);
    // Copied out before the second run, which writes its results into the same store.
    const Real b1 = store().eq.B(1), b2 = store().eq.B(2), h = store().eq.H_ASSIGNED;
    const Real rho = store().perf.PROPELLANT_DENSITY;

    reactant(3, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(5, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    // Slot 1 now holds an unselected ingredient with very different figures. Code that used the
    // selection position 1 where it needed library slot 3 would pick it up and miss every saved
    // value.
    reactant(1, "JUNK", "    ", 50.0f, 9.0f, 7, 7);
    select({3, 5}, ProportionBasis::WEIGHT, {75, 25});
    PROPEL(solver_of(store()), store().input, store().perf);
    EXPECT_FLOAT_EQ(store().eq.B(1), b1);
    EXPECT_FLOAT_EQ(store().eq.B(2), b2);
    EXPECT_FLOAT_EQ(store().eq.H_ASSIGNED, h);
    EXPECT_FLOAT_EQ(store().perf.PROPELLANT_DENSITY, rho);
    // Weight percentages are filed by library slot, unlike the proportions, so they are read at 3
    // and 5.
    EXPECT_FLOAT_EQ(store().perf.WEIGHT_PERCENT(3), 75);
    EXPECT_FLOAT_EQ(store().perf.WEIGHT_PERCENT(5), 25);
}

TEST_F(Composition, IonsLeaveTheElectronOutOfTheTableAndOfBmin) {
    reactant(1, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(2, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    select({1, 2}, ProportionBasis::WEIGHT, {75, 25});
    store().run.ION_OPTION = true;
    // A leftover value in the position after the two case elements, which is the electron's;
    // PROPEL has to reset it to 0. That zero must not count towards BMIN, which would otherwise
    // drop from 5 to 0.
    store().eq.B(3) = 99;
    PROPEL(solver_of(store()), store().input, store().perf);
    EXPECT_FLOAT_EQ(store().eq.B(3), 0);
    EXPECT_FLOAT_EQ(store().eq.BMIN, 5);
    const auto lines = report();
    EXPECT_EQ(lines[5], " GRAM ATOMS      H       O       ");
    EXPECT_EQ(lines[6], " /100 GRAMS 25.0000  5.0000");
}

TEST_F(Composition, AirLeftOutOfTheDensity) {
    reactant(1, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(2, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    select({1, 2}, ProportionBasis::WEIGHT, {75, 25});
    // The second ingredient's 25 g and 25 cc drop out of the density, which would be 1.6 with them
    // included.
    store().input.AAG_OPTION = true;
    PROPEL(solver_of(store()), store().input, store().perf);
    EXPECT_FLOAT_EQ(store().perf.PROPELLANT_DENSITY, 2.0f); // 75 g in 37.5 cc
}

// An ingredient given zero is absent: its row shows zeros, and the mass,
// the enthalpy and the gram-atoms are those of the others alone.
TEST_F(Composition, ZeroProportionIsAnAbsentIngredient) {
    reactant(1, "OXYG", "EN  ", -3.0f, 2.0f, 0, 2);
    reactant(2, "HYDR", "OGEN", -1.0f, 1.0f, 2, 0);
    select({1, 2}, ProportionBasis::MOLES, {1, 0});
    PROPEL(solver_of(store()), store().input, store().perf);
    const auto& pf = store().perf;
    EXPECT_FLOAT_EQ(pf.TOTAL_MASS, 30);
    EXPECT_FLOAT_EQ(pf.WEIGHT_PERCENT(1), 100);
    EXPECT_FLOAT_EQ(pf.WEIGHT_PERCENT(2), 0);
    EXPECT_FLOAT_EQ(pf.PROPELLANT_DENSITY, 2);
    EXPECT_FLOAT_EQ(pf.MIXTURE_MOLWT, 30);
    // The total here is 30 g, not 100, so the scaling to 100 g becomes visible: -0.1 kcal/g * 100
    // = -10, and oxygen below gets 2 / 30 * 100 = 6.67 gram-atoms.
    EXPECT_FLOAT_EQ(store().input.REACTANT_ENTHALPY, -3.0f / 30 * 100);
    EXPECT_FLOAT_EQ(store().eq.B(1), 0);               // H
    EXPECT_FLOAT_EQ(store().eq.B(2), 2.0f / 30 * 100); // O
    RESTORE_PROPORTIONS(store().input, store().perf);
    EXPECT_FLOAT_EQ(store().input.PROPORTION(1, 1), 1);
    EXPECT_FLOAT_EQ(store().input.PROPORTION(2, 1), 0);
    const auto rep = report();
    ASSERT_GE(rep.size(), 4u);
    // The absent ingredient keeps its row with its heat of formation and density; only its weight,
    // moles and volume are zero.
    EXPECT_EQ(rep[3], " HYDROGEN   -1.0000    1.0000    0.0000    0.0000   0.00000E+00");
}

TEST_F(Composition, NoOutputPrintsNothingButComputes) {
    reactant(1, "OXID", "    ", -3.0f, 2.0f, 0, 2);
    reactant(2, "FUEL", "    ", -1.0f, 1.0f, 2, 0);
    select({1, 2}, ProportionBasis::WEIGHT, {75, 25});
    // Suppressing the print must not skip the arithmetic, so the enthalpy is checked along with
    // the empty report.
    store().run.SPECIES_PRINT = SpeciesPrint::SUPPRESSED;
    PROPEL(solver_of(store()), store().input, store().perf);
    EXPECT_FLOAT_EQ(store().eq.H_ASSIGNED, -20000);
    EXPECT_TRUE(report().empty());
}

} // namespace
