// Thermochemical data: the element table, the case elements and the species
// table loaded by the species selection.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

// Heat-capacity coefficients of one species: 1..5 the set from 1200 K up,
// 6..10 the set below 1200 K.
using Coefs = Array1<Real, cap::SPECIES_COEFS>;

// Phase codes of species entries (the data file's and MOD's): the tens give
// the class and the first estimate of the amount.
namespace phase_code {
inline constexpr int MINOR = 30;    // a minor gas, suppressed under NMI
inline constexpr int LAST_GAS = 50; // a MOD entry of a code up to this is a gas
} // namespace phase_code

// A real of NOT_GIVEN or less in a modified species entry's SPECIES_H1200 or
// SPECIES_S1200: the card does not give that value.
inline constexpr Real NOT_GIVEN = -1.0E10f;
inline bool given(Real value) {
    return value > NOT_GIVEN;
}

struct ThermoState {
    // Element table
    Array1<Word, cap::ELEMENTS> ELEMENT_SYMBOL;
    Array1<Real, cap::ELEMENTS> ATOMIC_WEIGHT;
    int ELEMENT_COUNT = 0;

    // Case elements
    Array1<Word, cap::CASE_ELEMENTS> CASE_ELEMENT;
    Array1<int, cap::CASE_ELEMENTS> CASE_ELEMENT_INDEX;
    int CASE_ELEMENT_COUNT = 0;
    Array1<Word, cap::CASE_ELEMENTS> PREVIOUS_CASE_ELEMENT;
    int PREVIOUS_CASE_ELEMENT_COUNT = 0;
    bool PREVIOUS_ION_OPTION = false;
    bool SPECIES_REBUILD = false; // the next XEQ selects the species again

    // Species table (gases first, then condensed; MOD entries above
    // MODIFIED_SPECIES_BASE)
    Array1<Word, cap::SPECIES> SPECIES_NAME1, SPECIES_NAME2;
    Array1<Real, cap::SPECIES> SPECIES_H1200; // kcal/mol
    Array1<Real, cap::SPECIES> SPECIES_S1200; // cal/(mol K)
    Array1<Coefs, cap::SPECIES> SPECIES_COEF; // SPECIES_COEF(k)(1..10)
    Array2<Real, cap::SPECIES, cap::CASE_ELEMENTS> SPECIES_ATOMS;
    int SPECIES_COUNT = 0;
    int GAS_SPECIES_COUNT = 0;
    int FIRST_CONDENSED = 0;         // GAS_SPECIES_COUNT + 1
    int CONDENSED_SPECIES_COUNT = 0; // SPECIES_COUNT - GAS_SPECIES_COUNT

    // Modified species (MOD): entries in slots MODIFIED_SPECIES_BASE+1..260
    // (the base is an input item), the first card in slot 260. Their
    // enthalpy, entropy, name and coefficients sit in the species table's own
    // slots; NOT_GIVEN in SPECIES_H1200 or SPECIES_S1200 marks a value not given.
    Array2<Word, cap::SPECIES, cap::SPECIES_PAIRS> MODIFIED_SYMBOL;
    Array2<Real, cap::SPECIES, cap::SPECIES_PAIRS> MODIFIED_ATOMS;
    Array1<int, cap::SPECIES> MODIFIED_CHARGE;
    Array1<int, cap::SPECIES> MODIFIED_PHASE;
    Array1<int, cap::SPECIES> MODIFIED_ELEMENT_COUNT; // leading pairs in use, set by XDATA

    // Species selection bookkeeping
    int LIST_LINES = 0; // lines on the current page of the species lists
    // False from start-up, whose element read leaves the data file at its
    // species header; true once a selection has repositioned it to its first
    // record.
    bool DATA_FILE_REWOUND = false;
};

} // namespace kalp
