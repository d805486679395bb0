// The equilibrium survey behind the curation of PYRCAL.DAT. It measures two
// things for every NASA product species that the file may hold:
//
// - How much of the products it can become in any formulation whatever, at
//   200-6000 K and 0.01-5000 psia: this decides whether the file holds it.
//   For a neutral gas X that largest mole fraction is reached by the
//   formulation of X's own atoms. At given T and P the equilibria of all
//   formulations are the element potentials lambda (per RT) at which the
//   partial pressures over P, exp(-g_j - ln P + a_j.lambda), sum to 1 and no
//   condensed phase has G/RT below a_c.lambda. Further elements only add
//   positive terms and conditions, so they cannot raise ln x_X = -g_X - ln P
//   + a_X.lambda; and the largest a_X.lambda over the potentials of X's own
//   elements is the equilibrium whose element amounts are a_X (the condition
//   of that maximum is the element balance). So one equilibrium per
//   temperature and pressure settles every combination of elements, not only
//   those of up to four. A condensed phase in the same way holds some of the
//   products somewhere only if it holds them at its own formulation, where
//   it then holds all of them; pressure only steadies it, so 5000 psia is its
//   test. Ions are held by the charge balance, which the argument does not
//   cover: they are surveyed at their own formulation and with every other
//   element of the table added at 1:4, 1:1 and 4:1 in atoms, up to 6000 K.
// - How much of the products it becomes in typical formulations (propellants,
//   explosives, pyrotechnics, thermites): this sets its phase code, that is
//   the solver's first estimate and whether it is a minor species, held out
//   when a case brings more species than the table holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pyrcal/curation.hpp"
#include "pyrcal/nasa.hpp"

namespace kalp::pyrcal {

struct SurveyGrid {
    std::vector<double> gas_kelvin;     // neutral gases at their own formulation
    std::vector<double> ion_kelvin;     // charged species at their own formulation
    std::vector<double> partner_kelvin; // charged species with another element added
    std::vector<double> psia;           // all of these
    double condensed_step = 10;         // K, over each condensed phase's NASA range
    double condensed_psia = 5000;       // the pressure of the condensed test
    std::vector<double> partner_ratios; // atoms of the added element per atom of the ion's
    std::vector<double> typical_kelvin; // the typical formulations
    std::vector<double> typical_psia;
    double typical_ion_kelvin = 1500; // ions take part in the typical formulations from here
};

// 200-6000 K in 50 K steps for gases, 1000-6000 K in 100 K steps for ions at
// their own formulation and 2000-6000 K in 1000 K steps with another element;
// 0.01, 0.1, 1, 10, 100, 1000 and 5000 psia. Typical formulations at 300,
// 400, 600, 800, 1000, 1250, ..., 4000 K and 1.4696, 14.696, 146.96 and
// 1469.6 psia.
SurveyGrid default_grid();

struct SurveyFinding {
    std::string name;   // NASA name
    std::string kind;   // "gas", "ion" or "condensed"
    double largest = 0; // gas and ion: largest mole fraction; condensed: mol per 100 g
    double kelvin = 0;  // where
    double psia = 0;
    std::string formula;    // the formulation, in atoms ("AL 1 O 1", "F 1 + CS 1")
    double typical = 0;     // largest mole fraction in the typical formulations (gases)
    std::string typical_at; // "LOX-LH2/2 3500 K 1469.6 psia"
};

struct SurveyRun {
    std::vector<SurveyFinding> findings; // every eligible species, in NASA order
    int formulations = 0;                // typical formulations
    int points = 0;                      // equilibria solved
    int failed = 0;                      // of which did not converge
};

// Surveys every species that the rules let into the file, on `threads`
// threads. The same input gives the same result, whatever the threads.
SurveyRun run_survey(const NasaDatabase& db, const Rules& rules, const SurveyGrid& grid,
                     int threads);

// The elements of each typical formulation, with its label.
std::vector<std::pair<std::string, std::vector<std::string>>> typical_formulations();

void write_survey(const SurveyRun& run, const SurveyGrid& grid, const std::filesystem::path& file);

} // namespace kalp::pyrcal
