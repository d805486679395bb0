// Which NASA species go into PYRCAL.DAT, with which phase code, name and
// functions: the curation rule, the phase-code scheme and the extension of
// condensed phases beyond their NASA range.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pyrcal/fit.hpp"
#include "pyrcal/model.hpp"
#include "pyrcal/nasa.hpp"
#include "state/thermo_state.hpp"

namespace kalp::pyrcal {

// Phase codes.
inline constexpr int CODE_MAIN = 0;                  // main products, first estimate 1.0
inline constexpr int CODE_MAJOR = 10;                // other gases reaching 1E-2 mole fraction
inline constexpr int CODE_SECONDARY = 20;            // gases reaching 1E-3; every monatomic gas
inline constexpr int CODE_MINOR = phase_code::MINOR; // minor gases, suppressible
inline constexpr int CODE_ION = 35;                  // ions and the electron (first estimate 1E-6)
inline constexpr int CODE_SOLID = 75;                // 75-78: solid phases by temperature range
inline constexpr int CODE_LIQUID = 79;

// A jump of H/RT larger than this at an interval boundary inside a condensed
// entry is a transition inside the entry (a fault of the source data).
inline constexpr double JUMP_H_RT = 0.05;

struct Rules {
    // Element symbols as NASA writes them ("AL", "CL"); they are upper case.
    std::vector<std::string> elements;
    std::vector<std::string> main_products{"H2O", "CO2", "CO", "H2", "N2", "HCL", "HF"};
    // Which species the file holds: those that reach these amounts in some
    // formulation (the survey's "largest").
    double keep_gas = 1e-6;       // neutral gases, mole fraction
    double keep_ion = 1e-6;       // ions, mole fraction
    double keep_condensed = 1e-4; // condensed phases, mol per 100 g
    std::vector<std::string> always_condensed{"H2O(cr)", "H2O(L)"};
    // The phase code of a neutral gas, from its largest mole fraction in the
    // typical formulations: code 10 from `major` on, 20 from `secondary` (and
    // every monatomic gas), minor (30) below.
    double major = 1e-2;
    double secondary = 1e-3;
    int max_elements = 4;
};

// The default rules: 39 elements relevant to propellants, explosives and
// pyrotechnics.
Rules default_rules();

// What the survey found for each species (by NASA name): the largest
// amount over every formulation (gases and ions: mole fraction; condensed
// phases: mol per 100 g) and the largest mole fraction in the typical
// formulations.
struct Amounts {
    double largest = 0;
    double typical = 0;
};
struct Survey {
    std::map<std::string, Amounts> species;
    std::vector<std::string> header; // the survey's comment lines
};
Survey read_survey(const std::filesystem::path& file);

struct Entry {
    const NasaSpecies* sp = nullptr;
    std::string name; // at most 8 characters
    int code = 0;
    int charge = 0;
    std::vector<std::pair<std::string, double>> elements; // program symbols ("AL"), no electron
    Amounts amounts;
    SpeciesModel model;
    Fit fit;
};

struct Curation {
    std::vector<std::pair<std::string, double>> elements; // symbol, atomic weight
    std::vector<Entry> entries;                           // gases, then condensed
    int gas_count = 0;
    std::vector<std::string> notes; // extensions, renamed species, ...
};

// Applies the rules. The atomic weights are the molecular weights of the
// monatomic gases. Throws std::runtime_error when an element has no
// monatomic gas.
Curation curate(const NasaDatabase& db, const Survey& survey, const Rules& rules);

// Names cut to 8 characters, unique and recognisable (same order as `names`).
std::vector<std::string> short_names(const std::vector<std::string>& names);

// Builds the functions of a condensed phase: NASA inside its range; beyond
// it Cp held constant, or, where that lets the phase beat the phase holding
// the range (or gain entropy on its own vapour), the Cp of that phase.
SpeciesModel condensed_model(const NasaSpecies& x, const NasaDatabase& db, std::string* note);

// Largest |dG/RT| of a condensed phase's fit against its functions inside
// its own range, and largest lead of the fit over the condensed phase that
// holds T outside it (positive: the fit would wrongly be the stable phase);
// 200-6000 K, 5 K steps, double precision.
struct CondensedFit {
    double in_range = 0;
    double worst_at = 0; // K, where in_range is reached
    double lead = 0;
    double step = 0; // largest step of H/RT, S/R or G/RT at 1200 K between the two sets
};
CondensedFit check_condensed(const Fit& f, const SpeciesModel& m, const NasaDatabase& db);

// What a condensed phase's fit aims at: in_range and lead at most this.
inline constexpr double CONDENSED_TARGET = 1.8e-3;

// The fit of a condensed phase: the plain fit where it meets the target,
// otherwise fitted on G first (see curation.cpp). `note` says which.
Fit fit_condensed(const SpeciesModel& m, const NasaDatabase& db, std::string* note);

// The phase that holds T for the substance of `x` (another of its condensed
// phases, or its gas above all of them), or null.
const NasaSpecies* holder_of(const NasaSpecies& x, const NasaDatabase& db, double t_kelvin);

} // namespace kalp::pyrcal
