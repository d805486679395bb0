// Results block and run date.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

struct ReportState {
    int POINT = 0;
    Array1<Word, cap::RESULT_COLUMNS> RESULT_LABEL1, RESULT_LABEL2;
    Array2<Real, cap::RESULT_ROWS, cap::RESULT_COLUMNS> RESULT;
    Array1<int, cap::RESULT_COLUMNS> RESULT_ITERATIONS;
    Array2<Real, cap::SPECIES, cap::RESULT_COLUMNS> RESULT_SPECIES;
    Array2<Real, cap::SPECIES, cap::RESULT_COLUMNS> RESULT_MOLE_FRACTION;
    Array1<int, 3> RUN_DATE; // year, month, day
};

} // namespace kalp
