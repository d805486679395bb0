// The thermochemical data file PYRCAL.DAT (unit 21): element section, species
// header and five-record species entries. The heat-capacity, enthalpy and
// entropy functions of an entry are in thermo/species_properties.hpp.
#pragma once

#include <functional>

#include "state/thermo_state.hpp"

namespace kalp {

// The record layouts of the data file, shared by its reader and by the
// converter that writes it.
namespace datafile_layout {
inline constexpr const char* COUNT_LAYOUT = "(I12)";
inline constexpr const char* ELEMENT_LAYOUT = "(1X,A2,F15.8)";
inline constexpr const char* HEADER_LAYOUT = "(I12,I12)";
inline constexpr const char* ENTRY_LAYOUT =
    "(1X,A4,F15.8,A4,F15.8,A4,F15.8,A4,F15.8,/,I12,I12,I12,F15.8,F14.8,A4,A4,/,F15.8,F15.8,"
    "F15.8,F15.8,F15.8,/,I12,F15.8,F15.8,F15.8,F15.8,/,F15.8)";
} // namespace datafile_layout

// One species entry as read from the file.
struct SpeciesRecord {
    Array1<Word, 4> SYMBOL;
    Array1<Real, 4> ATOMS;
    int CHARGE = 0;
    int PHASE_CODE = 0;
    int ELEMENTS = 0; // pairs in use, 0..4
    Real H1200 = 0;   // kcal/mol
    Real S1200 = 0;   // cal/(mol K)
    Word NAME1, NAME2;
    Coefs COEF;
    int RESERVED = 0;
};

// Start-up: the count record and the element records into the element table
// of `th`.
void read_element_section(ThermoState& th);
// Species selection: pass over the element section, keeping nothing.
void pass_element_section();
void read_species_header(int& gas_record_count, int& record_count);
void read_species_entry(SpeciesRecord& entry);
// The same for a reader that keeps only some entries: `wanted` is asked once
// the entry's first two records are in (symbols, atoms, charge, phase code,
// element count, enthalpy, entropy, names; pairs beyond the element count
// already cleared). The coefficient records of an entry it refuses are only
// checked, field by field, to convert as they would (a damaged one ends the
// run just the same), and its COEF and RESERVED are left as they were.
// Returns whether the entry was read whole.
bool read_species_entry(SpeciesRecord& entry,
                        const std::function<bool(const SpeciesRecord&)>& wanted);
// Rewind and reconnect: the next read starts at the first record.
void reposition_data_file();

} // namespace kalp
