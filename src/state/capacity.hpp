// Fixed capacities of the case state. Nothing is allocated per case; no input
// may store beyond these.
#pragma once

namespace kalp::cap {

inline constexpr int ELEMENTS = 55;      // element table slots
inline constexpr int CASE_ELEMENTS = 11; // elements of one case (10 with ions + electron)
inline constexpr int SPECIES = 260;      // species table slots
inline constexpr int SPECIES_COEFS = 10; // heat-capacity coefficients per species
inline constexpr int SPECIES_PAIRS = 4;  // (symbol, atoms) pairs of a species entry
inline constexpr int SELECTION_ROOM =
    100;                                  // species slots MOD entries always leave to the selection
inline constexpr int REACTANTS = 10;      // reactant library
inline constexpr int SELECTED = 9;        // selected ingredients
inline constexpr int FORMULATIONS = 40;   // proportion lines
inline constexpr int ENTRY_ELEMENTS = 11; // composition line of a reactant
inline constexpr int CHAMBER_PRESSURES = 10; // CHP
inline constexpr int EXHAUST_GIVEN = 10;     // EXP entries
inline constexpr int EXHAUST_PRESSURES = 20; // expansion points: EXP plus EPS
inline constexpr int AREA_RATIOS = 10;       // EPS
inline constexpr int TEMPERATURES = 20;      // TEM
inline constexpr int DETONATIONS = 10;       // DET
inline constexpr int COMMENT_WORDS = 13;     // SAY line, 52 characters
inline constexpr int CONTROL_SLOTS = 58;     // control-word table
inline constexpr int CONTROL_WORDS = 53;     // slots holding a word
inline constexpr int VARIABLES = 23;         // solver unknowns (GMAT rows)
inline constexpr int GMAT_COLUMNS = 24;      // GMAT columns (right-hand side last)
inline constexpr int CONDENSED_IN_SOLUTION = 20;
inline constexpr int RESULT_ROWS = 20;
inline constexpr int RESULT_COLUMNS = 6;
inline constexpr int TAB_ENTRIES = 10;
inline constexpr int OPT_VARIABLES = 9; // optimisation relations (OPT, MOP, VOP card pairs)

} // namespace kalp::cap
