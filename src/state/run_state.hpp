// Start-up, units, dialog items and option switches (start-up and control-word
// loop; control words and switches).
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

// Unit numbers, as the dialog and the diagnostics name the files.
namespace unit {
inline constexpr int CARD = 2;        // FOR002.DAT
inline constexpr int REPORT_FILE = 3; // FORT.3
inline constexpr int CONSOLE = 6;
inline constexpr int TAPE = 9;    // FORT.9
inline constexpr int DATA = 21;   // PYRCAL.DAT
inline constexpr int ANSWER = 22; // INPUT.DAT
} // namespace unit

// SPECIES_PRINT: what the report shows of a case (OUT or NOV), and whether the
// last species selection ended the problem.
enum class SpeciesPrint : int {
    ALL = 0,                   // OUT: species lists, propellant tables, results pages
    SUPPRESSED = 88,           // NOV: none of them
    SUPPRESSED_RESTARTED = 77, // NOV while a selection restarts without minor species
    ENDED_SUPPRESSED = 66,     // a selection under NOV ended the problem
    ENDED = 99,                // a selection ended the problem
};

// MINOR_OPTION: whether minor species (phase code 30) are selected.
enum class MinorOption : int {
    INCLUDED = 0,                 // MIN
    SUPPRESSED = 1,               // NMI
    SUPPRESSED_BY_SELECTION = -1, // the selection overflowed; the next one includes them again
};

struct RunState {
    // Where the report goes: unit::REPORT_FILE or unit::CONSOLE
    int REPORT_UNIT = 0;

    // Dialog items
    Word CONTROL_WORD;
    int CONTROL_WORD_INDEX = 0;
    int DIALOG_ANSWER = 0;
    Array1<Word, cap::CONTROL_SLOTS> CONTROL_WORD_TABLE;

    // Problems named on the console and the report so far (input refused, a
    // case abandoned, a point not converged): the exit status is 2 when any.
    // A tally of the lines written rather than a setting of the run: counted
    // by report_problem wherever the run is read (the solver and the case
    // routines read it only).
    mutable int PROBLEM_COUNT = 0;

    // Switches
    bool NO_THROAT = false;   // NTH (THR: the throat is solved)
    bool ION_OPTION = false;  // ION: ionic species and the electron considered
    bool DEBUG_PRINT = false; // PAN: the solver's trace lines
    SpeciesPrint SPECIES_PRINT = SpeciesPrint::ALL;
    MinorOption MINOR_OPTION = MinorOption::INCLUDED;
    bool FROZEN_OPTION = false;         // FRZ: frozen-composition points
    bool NUMBER_DENSITY_OPTION = false; // PCC: species as number densities
    bool ENTHALPY_OPTION = false;       // ENT: the reactant enthalpy given, not computed

    // The solver's convergence bounds
    Real PRESSURE_TOLERANCE = 0;
    Real TEMPERATURE_TOLERANCE = 0;
    Real RATIO_TOLERANCE = 0;
    Real CHANGE_TOLERANCE = 0;
};

} // namespace kalp
