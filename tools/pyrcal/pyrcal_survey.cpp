// pyrcal_survey: the equilibrium survey that decides which NASA product
// species PYRCAL.DAT holds (see survey.hpp).
//
//   pyrcal_survey THERMO_INP SURVEY_TSV [THREADS]
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "pyrcal/curation.hpp"
#include "pyrcal/nasa.hpp"
#include "pyrcal/survey.hpp"

using namespace kalp::pyrcal;

// Runs the survey from the command line: loads the database, computes the equilibria under the
// default rules and grid, writes the table and prints the counts. Equilibria that do not converge
// are only counted; the exit status stays 0.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: pyrcal_survey THERMO_INP SURVEY_TSV [THREADS]\n";
        return 1;
    }
    try {
        const NasaDatabase db = read_thermo_inp(argv[1]);
        // Text that is no number makes std::stoi throw, which ends in the handler below.
        const int threads = argc > 3 ? std::stoi(argv[3]) : 4;
        const SurveyGrid grid = default_grid();
        const SurveyRun run = run_survey(db, default_rules(), grid, threads);
        write_survey(run, grid, argv[2]);
        std::cout << run.findings.size() << " species, " << run.points << " equilibria, "
                  << run.failed << " not converged\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pyrcal_survey: " << e.what() << '\n';
        return 1;
    }
}
