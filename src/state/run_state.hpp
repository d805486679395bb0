// Start-up, units, dialog items and option switches (start-up and control-word
// loop; control words and switches).
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

struct RunState {
    // Units
    int DATA_UNIT = 0;
    int CARD_UNIT = 0;
    int REPORT_UNIT = 0; // 3: FORT.3, 6: console
    int TAPE_UNIT = 0;

    // Dialog items
    Word CONTROL_WORD;
    int CONTROL_WORD_INDEX = 0;
    int DIALOG_ANSWER = 0;
    Array1<Word, cap::CONTROL_SLOTS> CONTROL_WORD_TABLE;

    // Switches
    int NO_THROAT = 0;
    int ION_OPTION = 0;
    int DEBUG_PRINT = 0;
    int SPECIES_PRINT = 0;
    int MINOR_OPTION = 0;
    int FROZEN_OPTION = 0;
    int NUMBER_DENSITY_OPTION = 0;
    int ENTHALPY_OPTION = 0;

    // Gas constant, cal/(mol K), and the solver's convergence bounds
    Real RGAS = 0;
    Real PRESSURE_TOLERANCE = 0;
    Real TEMPERATURE_TOLERANCE = 0;
    Real RATIO_TOLERANCE = 0;
    Real CHANGE_TOLERANCE = 0;
};

} // namespace kalp
