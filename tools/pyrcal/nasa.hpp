// The NASA Glenn thermodynamic database thermo.inp (9-coefficient format):
// the product species, their composition and temperature intervals, and the
// dimensionless functions Cp/R, H/RT and S/R of an interval.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kalp::pyrcal {

struct NasaInterval {
    double tlo = 0, thi = 0;   // K
    std::array<double, 7> a{}; // Cp/R = a1/T^2 + a2/T + a3 + a4 T + ... + a7 T^4
    double b1 = 0, b2 = 0;     // integration constants of H/RT and S/R
};

struct NasaSpecies {
    std::string name;                                    // as written in thermo.inp
    int phase = 0;                                       // 0 gas, otherwise condensed
    std::vector<std::pair<std::string, double>> formula; // NASA symbols ("AL", "E"), atoms
    double molwt = 0;                                    // g/mol
    std::vector<NasaInterval> intervals;                 // ascending; consecutive entries merged
    int line = 0;                                        // line of the name record

    double tmin() const { return intervals.front().tlo; }
    double tmax() const { return intervals.back().thi; }
    bool gas() const { return phase == 0; }
    // NASA counts electrons: a positive ion has E with -1 per charge.
    int charge() const;
    // Elements other than the electron.
    std::vector<std::pair<std::string, double>> elements() const;
    bool is_electron() const { return elements().empty() && charge() == -1; }
};

struct NasaDatabase {
    std::string date; // date of the file's common temperature record
    std::vector<NasaSpecies> products;
};

// Reads the product section (up to "END PRODUCTS"). Consecutive entries with
// one name (a phase split at a transition) become one species with all their
// intervals. Throws std::runtime_error naming the line on a malformed entry.
NasaDatabase read_thermo_inp(const std::filesystem::path& file);

// One record of thermo.inp as a reactant's source: every entry of the product
// section and of the reactant section that follows it ("END PRODUCTS" up to
// "END REACTANTS"), with the enthalpy it assigns. An entry with temperature
// intervals gives its heat of formation at 298.15 K; an entry of one
// temperature only (most reactant records: a liquid at its boiling point, a
// fuel blend) gives its enthalpy at that temperature.
struct NasaRecord {
    std::string name;                                    // as written in thermo.inp
    std::string comment;                                 // the rest of the name line
    bool reactant_section = false;                       // after "END PRODUCTS"
    int phase = 0;                                       // 0 gas, otherwise condensed
    std::vector<std::pair<std::string, double>> formula; // NASA symbols, atoms
    double molwt = 0;                                    // g/mol
    double h = 0;                                        // J/mol, at t
    double t = 0;                                        // K
    int line = 0;                                        // line of the name record
};

// Every record of both sections, in the order of the file. Throws
// std::runtime_error naming the line on a malformed entry.
std::vector<NasaRecord> read_thermo_records(const std::filesystem::path& file);

struct Dimless {
    double cp; // Cp/R
    double h;  // H/RT
    double s;  // S/R at 1 bar
};
Dimless nasa_eval(const NasaInterval& iv, double t_kelvin);

// The interval of `sp` that holds T (the upper one where two meet at T); the
// nearest one outside its range.
const NasaInterval& interval_at(const NasaSpecies& sp, double t_kelvin);

} // namespace kalp::pyrcal
