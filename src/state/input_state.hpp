// Case input: reactant library, selection and proportions; condition lists and
// comments; added elements and modified species; optimisation, tabulation and
// derived-quantity cards.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

// PROPORTION_BASIS: what the proportion lines give (WTS, MOL, VOL; OPT, MOP, VOP).
enum class ProportionBasis : int {
    NONE = 0, // no proportions entered yet
    WEIGHT = 1,
    MOLES = 2,
    VOLUME = 3,
};

// MOD_COEFFICIENT_CODE: what a MOD species card does to the matching species
// (read from the card's columns 44-51).
namespace mod_code {
inline constexpr int SUPPRESS = 0;     // the matching species is suppressed
inline constexpr int NEW_ENTHALPY = 1; // its enthalpy is replaced
inline constexpr int NEW_DATA = 2;     // 2 or more: all its data replaced, or a new species
} // namespace mod_code

struct InputState {
    // Reactant library (10 slots)
    Array1<Word, cap::REACTANTS> REACTANT_NAME1, REACTANT_NAME2;
    Array1<Real, cap::REACTANTS> REACTANT_HF;      // kcal/mol
    Array1<Real, cap::REACTANTS> REACTANT_DENSITY; // g/cc
    // True for a density given as zero, negative or not at all: 1.0 g/cc is
    // then taken for the propellant density, and nothing that needs the
    // ingredient's own density (volume proportions, DVE) is computed with it.
    Array1<bool, cap::REACTANTS> REACTANT_DENSITY_MISSING;
    Array2<Real, cap::REACTANTS, cap::ELEMENTS> REACTANT_ATOMS;
    Array1<Real, cap::REACTANTS> REACTANT_MOLWT;
    Array1<Real, cap::REACTANTS> REACTANT_HF_PER_GRAM; // kcal/g
    int LIBRARY_COUNT = 0;
    Array1<Word, cap::ENTRY_ELEMENTS> ENTRY_SYMBOL;
    Array1<Real, cap::ENTRY_ELEMENTS> ENTRY_AMOUNT;
    int REACTANT_ELEMENT_COUNT = 0;

    // Selection and formulations
    Array1<int, cap::SELECTED> SELECTED;
    int SELECTED_COUNT = 0;
    Array2<Real, cap::SELECTED, cap::FORMULATIONS> PROPORTION;
    ProportionBasis PROPORTION_BASIS = ProportionBasis::NONE;
    int FORMULATION_COUNT = 0;
    // Values given on proportion line s: the place of its last value other
    // than zero (1..10). A case whose line gives more values than it selects
    // ingredients is not run.
    Array1<int, cap::FORMULATIONS> PROPORTION_VALUES;

    // Condition lists
    Array1<Real, cap::CHAMBER_PRESSURES> CHAMBER_PRESSURE; // psia
    int CHAMBER_PRESSURE_COUNT = 0;
    Array1<Real, cap::EXHAUST_GIVEN> EXHAUST_PRESSURE; // psia
    int EXHAUST_PRESSURE_COUNT = 0;
    Array1<Real, cap::AREA_RATIOS> AREA_RATIO;
    int AREA_RATIO_COUNT = 0;
    Array1<Real, cap::TEMPERATURES> TEMPERATURE; // K
    int TEMPERATURE_COUNT = 0;
    bool TEMPERATURE_OPTION = false; // TEM given: product states at given temperatures
    Array1<Real, cap::DETONATIONS> DETONATION_TEMPERATURE; // K
    int DETONATION_COUNT = 0;
    int ITMAX = 0;
    Real REACTANT_ENTHALPY = 0; // kcal/100 g
    Real PRINT_THRESHOLD = 0;
    Array1<Word, cap::COMMENT_WORDS> COMMENT_LINE;
    int COMMENT_LINE_COUNT = 0;

    // Added elements and modified species
    int FIRST_ADDED_ELEMENT = 0;
    int MODIFIED_SPECIES_BASE = 0; // 260: no MOD entries; entries in the slots above it
    int MOD_COEFFICIENT_CODE = 0;  // mod_code of the MOD card being read

    // Optimisation, tabulation and derived-quantity cards
    bool AAG_OPTION = false; // AAG given (NAA cancels)
    bool DVE_OPTION = false; // DVE given
    bool SOP_OPTION = false; // SOP given (NSO cancels)
    Real DVE_RATIO = 0;      // burnout weight per propellant volume, lb/ft3
    int DVE_ROW = 0, DVE_COLUMN = 0;
    Real AAG_VELOCITY = 0; // flight velocity / G0, s
    Real AAG_MACH = 0;     // flight Mach number
    int AAG_ROW = 0, AAG_COLUMN = 0;
    int OPT_VARIABLE_COUNT = 0;
    Array2<Real, cap::OPT_VARIABLES, cap::SELECTED> OPT_COEFFICIENT; // (relation, ingredient)
    Array1<Real, cap::OPT_VARIABLES> OPT_START, OPT_STEP, OPT_LOWER, OPT_UPPER;
    int SOP_ROW = 0;
    int SOP_COLUMN = 0;
    int TAB_COUNT = 0;
    int TAB_PENDING = 0;
    Array1<Word, cap::TAB_ENTRIES> TAB_NAME1, TAB_NAME2;
    Array1<int, cap::TAB_ENTRIES> TAB_ROW, TAB_COLUMN;
};

} // namespace kalp
