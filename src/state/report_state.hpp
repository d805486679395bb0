// Results block and run date.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

// The rows of RESULT: what each column (point) holds. SOP, DVE, AAG and TAB
// cards name an entry by these numbers; rows 12, 13 and 15 to 19 stay empty.
namespace result_row {
inline constexpr int PRESSURE = 1;       // psia
inline constexpr int ISP = 2;            // s
inline constexpr int TEMPERATURE = 3;    // K
inline constexpr int MOLWT = 4;          // g per mol of products, 100 / YTOT
inline constexpr int GAS_MOLES = 5;      // YBAR, mol per 100 g
inline constexpr int GAMMA = 6;          // Cp/Cv of the composition held fixed
inline constexpr int ENTROPY = 7;        // SBAR, cal/K per 100 g
inline constexpr int ENTHALPY = 8;       // HBAR, kcal per 100 g
inline constexpr int GAS_MOLWT = 9;      // g per mol of gas
inline constexpr int DENSITY_LB = 10;    // lb/ft3
inline constexpr int HEAT_CAPACITY = 11; // CBAR, cal/K per 100 g
inline constexpr int DENSITY_G = 14;     // g/cc
// Row 20 holds figures of the formulation rather than of a point, each in
// its own column.
inline constexpr int FIGURES = 20;
inline constexpr int VELOCITY_INCREMENT_COLUMN = 1; // DVE, ft/s
inline constexpr int AAG_ISP_COLUMN = 2;            // air-augmented specific impulse, s
inline constexpr int CSTAR_COLUMN = 3;              // characteristic velocity, ft/s
} // namespace result_row

struct ReportState {
    int POINT = 0;
    // Columns of the last page OUTPUT made (printed, or emptied under NOV):
    // the results entries a formulation leaves are those of its last page.
    int PAGE_COLUMNS = 0;
    Array1<Word, cap::RESULT_COLUMNS> RESULT_LABEL1, RESULT_LABEL2;
    Array2<Real, cap::RESULT_ROWS, cap::RESULT_COLUMNS> RESULT;
    Array1<int, cap::RESULT_COLUMNS> RESULT_ITERATIONS;
    Array2<Real, cap::SPECIES, cap::RESULT_COLUMNS> RESULT_SPECIES;
    Array2<Real, cap::SPECIES, cap::RESULT_COLUMNS> RESULT_MOLE_FRACTION;
    Array1<int, 3> RUN_DATE; // year, month, day
};

} // namespace kalp
