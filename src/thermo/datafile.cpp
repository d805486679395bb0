// The thermochemical data file PYRCAL.DAT on unit 21: element section, species
// header and species entries, read through the record layer.
#include "thermo/datafile.hpp"

#include <string>

#include "io/io.hpp"
#include "report/record.hpp"

namespace kalp {

using namespace datafile_layout;

namespace {

constexpr int ENTRY_PAIRS = 4;         // (symbol, atoms) pairs of a species entry
constexpr int COEF_RECORD_FIELDS = 11; // ten coefficients and the reserved field

std::string data_file() {
    return unit_label(unit::DATA);
}

} // namespace

void read_element_section(ThermoState& th) {
    int count = 0;
    rec::read(unit::DATA, COUNT_LAYOUT, {&count});
    if (count > cap::ELEMENTS)
        fatal(data_file() + ": THE ELEMENT SECTION DECLARES " + std::to_string(count) +
              " ELEMENTS; THE ELEMENT TABLE HOLDS " + std::to_string(cap::ELEMENTS));
    // A count of zero or less: no element records, an empty table.
    if (count < 0) count = 0;
    const rec::Layout& element_layout = rec::layout(ELEMENT_LAYOUT);
    for (int i = 1; i <= count; ++i)
        rec::read(unit::DATA, element_layout, {&th.ELEMENT_SYMBOL(i), &th.ATOMIC_WEIGHT(i)});
    th.ELEMENT_COUNT = count;
}

void pass_element_section() {
    int count = 0;
    rec::read(unit::DATA, COUNT_LAYOUT, {&count});
    // An empty read still takes one record.
    const rec::Layout& element_layout = rec::layout(ELEMENT_LAYOUT);
    for (int i = 1; i <= count; ++i) rec::read(unit::DATA, element_layout, {});
}

void read_species_header(int& gas_record_count, int& record_count) {
    rec::read(unit::DATA, HEADER_LAYOUT, {&gas_record_count, &record_count});
}

void read_species_entry(SpeciesRecord& e) {
    read_species_entry(e, nullptr);
}

bool read_species_entry(SpeciesRecord& e, const std::function<bool(const SpeciesRecord&)>& wanted) {
    static const rec::Layout& entry_layout = rec::layout(ENTRY_LAYOUT);
    rec::Read read(unit::DATA, entry_layout);
    // The first two records: what the species is made of, and its names.
    read.take({&e.SYMBOL(1), &e.ATOMS(1), &e.SYMBOL(2), &e.ATOMS(2), &e.SYMBOL(3), &e.ATOMS(3),
               &e.SYMBOL(4), &e.ATOMS(4), &e.CHARGE, &e.PHASE_CODE, &e.ELEMENTS, &e.H1200, &e.S1200,
               &e.NAME1, &e.NAME2});
    const bool pairs_in_range = e.ELEMENTS >= 0 && e.ELEMENTS <= ENTRY_PAIRS;
    // Pairs beyond ELEMENTS are not part of the entry.
    if (pairs_in_range)
        for (int j = e.ELEMENTS + 1; j <= ENTRY_PAIRS; ++j) {
            e.SYMBOL(j) = Word();
            e.ATOMS(j) = 0;
        }
    const bool whole = !pairs_in_range || !wanted || wanted(e);
    // The coefficient records (with the reserved field between the two sets).
    if (whole)
        read.take({&e.COEF(1), &e.COEF(2), &e.COEF(3), &e.COEF(4), &e.COEF(5), &e.RESERVED,
                   &e.COEF(6), &e.COEF(7), &e.COEF(8), &e.COEF(9), &e.COEF(10)});
    else
        read.check(COEF_RECORD_FIELDS);
    if (!pairs_in_range)
        fatal(data_file() + ": THE SPECIES ENTRY " + e.NAME1.str() + e.NAME2.str() + " DECLARES " +
              std::to_string(e.ELEMENTS) + " ELEMENT PAIRS; AN ENTRY HOLDS 0 TO " +
              std::to_string(ENTRY_PAIRS));
    return whole;
}

void reposition_data_file() {
    io().rewind(unit::DATA);
}

} // namespace kalp
