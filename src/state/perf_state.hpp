// Case execution: composition, nozzle, detonation and optimisation items.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

// Which continuation follows the post-solution step of the case driver.
enum class Stage : int {
    NONE = 0,
    NEXT_TEMPERATURE = 1, // given-temperature loop without expansion
    THROAT = 2,           // after the chamber solution
    EXHAUST = 3,          // after each exhaust-pressure solution
    AREA_RATIO = 4,       // after each area-ratio solution
    FROZEN = 5,           // after each frozen solution
    AFTER_THROAT = 6,     // c* line, then the exhaust pressures
};

// SET_STATUS: the mark of a formulation, stored first in its tape record and
// listed as "*", "$" or "$*".
namespace set_status {
inline constexpr int SETTLED = 0;
inline constexpr int THROAT_UNSETTLED = 1; // "*": the throat search did not settle
// "$": a point used more than ITMAX iterations, a detonation did not settle,
// or the formulation was not run (refused input)
inline constexpr int POINT_NOT_CONVERGED = 2;
inline constexpr int BOTH = 3;                // "$*"
inline constexpr int OPTIMISATION_END = 1234; // the record that ends an optimisation block
} // namespace set_status

// OPT_DIRECTION: the way the search of a relation steps its right-hand side.
enum class OptDirection : int {
    DOWN = 0,
    UP = 1,
};

struct PerfState {
    // Case driver
    int PRESSURE_INDEX = 0;
    int TEMPERATURE_INDEX = 0;
    int FORMULATION_INDEX = 0;
    Real CHAMBER_ATM = 0; // CHAMBER_PRESSURE(PRESSURE_INDEX) / PSIA_PER_ATM
    Stage STAGE = Stage::NONE;
    int EXPANSION_COUNT = 0;
    // The expansion points of the formulation, in order: the exhaust pressures
    // (EXP), then the pressures the area ratios (EPS) came to; the frozen
    // points are solved at them.
    Array1<Real, cap::EXHAUST_PRESSURES> EXPANSION_PRESSURE;    // psia
    Array1<Real, cap::EXHAUST_PRESSURES> EXPANSION_TEMPERATURE; // K
    int SET_STATUS = 0;                                         // set_status
    int CASE_ELEMENT_COUNT_PLUS1 = 0;
    // True when the case's formulations go from the chamber through the
    // nozzle (not a detonation, nor given temperatures without expansion).
    bool CASE_EXPANDS = false;
    bool CHAMBER_SAVED = false; // a chamber point of the current species selection is saved
    Real CASE_START_TIME = 0;   // seconds of the day

    // Nozzle: the isentropic point solved before the last one (atm, K; P 0
    // when there is none), with the last one the chord of the next exhaust
    // point's start temperature.
    Real ISENTROPE_P_BEFORE = 0;
    Real ISENTROPE_T_BEFORE = 0;
    Array1<Real, cap::SPECIES> ISENTROPE_Y_BEFORE; // its moles per 100 g
    // Nozzle: reference state of the area-ratio estimates
    Real HREF = 0; // cal per 100 g
    Real TREF = 0; // K

    // Composition of the formulation (per 100 g unless stated)
    Real TOTAL_MASS = 0;
    Real TOTAL_VOLUME = 0;
    Real TOTAL_MOLES = 0;
    Array1<Real, cap::SELECTED> INGREDIENT_VOLUME;
    Array1<Real, cap::SELECTED> INGREDIENT_MOLES;
    Array1<Real, cap::REACTANTS> WEIGHT_PERCENT; // by library reactant
    Real PROPELLANT_DENSITY = 0;                 // g/cc
    Real MIXTURE_MOLWT = 0;                      // g/mol
    Real TOTAL_GRAM_ATOMS = 0;

    // Detonation of the current formulation (carried from one initial
    // temperature to the next)
    Real UNBURNED_DENSITY = 0; // g/cc
    Real BURNED_MOLWT = 0;     // g/mol
    Real DET_GAMMA = 0;        // isentropic exponent of the burned gas
    Real DET_VELOCITY = 0;     // ft/s
    // Iterations of the last initial temperature that iterated (a later one
    // that converges at once prints it again); the composition page of the
    // detonation starts its line count from it.
    int DET_ITERATIONS = 0;

    // Optimisation search, per relation v
    Array1<Real, cap::OPT_VARIABLES> OPT_VALUE; // current right-hand side
    Array1<OptDirection, cap::OPT_VARIABLES> OPT_DIRECTION;
    Array1<int, cap::OPT_VARIABLES> OPT_DOWN_STEPS; // downward steps taken
    Array1<Real, cap::OPT_VARIABLES> OPT_BEST;      // best objective of the current search
    Real OPT_OBJECTIVE = 0;       // the trial's objective; after a search, its best
    int OPT_CURRENT = 0;          // relation being judged
    int OPT_TRIALS = 0;           // trials since the search started
    bool SOP_ENTRY_NAMED = false; // the SOP entry was named as matching no result of a trial
};

} // namespace kalp
