// Thermochemical data: the element table, the case elements and the species
// table loaded by the species selection.
#pragma once

#include "state/capacity.hpp"
#include "state/types.hpp"

namespace kalp {

// Heat-capacity coefficients of one species: 1..5 the set from 1200 K up,
// 6..10 the set below 1200 K.
using Coefs = Array1<Real, cap::SPECIES_COEFS>;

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
    int PREVIOUS_ION_OPTION = 0;
    int SPECIES_REBUILD = 0;

    // Species table (gases first, then condensed; MOD entries above
    // MODIFIED_SPECIES_BASE)
    Array1<Word, cap::SPECIES> SPECIES_NAME1, SPECIES_NAME2;
    Array1<Real, cap::SPECIES> SPECIES_H1200; // kcal/mol
    Array1<Real, cap::SPECIES> SPECIES_S1200; // cal/(mol K)
    Array1<Coefs, cap::SPECIES> SPECIES_COEF; // SPECIES_COEF(k)(1..10)
    Array2<Real, cap::SPECIES, cap::CASE_ELEMENTS> SPECIES_ATOMS;
    int SPECIES_COUNT = 0;
    int GAS_SPECIES_COUNT = 0;
    int FIRST_CONDENSED = 0;
};

} // namespace kalp
