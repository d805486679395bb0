// nasa_hf: the heats of formation of thermo.inp's records, for the ingredient
// library (data/INGREDIENTS.DAT) and its test.
//
//   nasa_hf THERMO_INP [NAME ...]
//
// One line per record named (every record when none is), tab-separated: the
// name, "product" or "reactant" (the section), "gas" or "condensed", the
// formula as symbol and atoms pairs, the molecular weight (g/mol), the
// temperature (K) and the enthalpy there, in J/mol and in kcal/mol (4.184 J
// to the calorie): for a record with temperature intervals its heat of
// formation at 298.15 K, for a record of one temperature (a liquid at its
// boiling point, a fuel blend) its enthalpy at that temperature. A name that
// is not in the file: a message, exit status 1.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "pyrcal/nasa.hpp"

using namespace kalp::pyrcal;

namespace {

void print(const NasaRecord& r) {
    std::string formula;
    for (const auto& [sym, n] : r.formula) {
        char b[48];
        std::snprintf(b, sizeof b, "%s%s %.6g", formula.empty() ? "" : " ", sym.c_str(), n);
        formula += b;
    }
    std::printf("%s\t%s\t%s\t%s\t%.7g\t%.3f\t%.3f\t%.5f\n", r.name.c_str(),
                r.reactant_section ? "reactant" : "product", r.phase == 0 ? "gas" : "condensed",
                formula.c_str(), r.molwt, r.t, r.h, r.h / 4184.0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: nasa_hf THERMO_INP [NAME ...]\n";
        return 1;
    }
    try {
        const std::vector<NasaRecord> records = read_thermo_records(argv[1]);
        if (argc == 2)
            for (const NasaRecord& r : records) print(r);
        int status = 0;
        for (int a = 2; a < argc; ++a) {
            bool found = false;
            for (const NasaRecord& r : records)
                if (r.name == argv[a]) {
                    print(r);
                    found = true;
                    break;
                }
            if (!found) {
                std::cerr << "nasa_hf: no record " << argv[a] << " in " << argv[1] << "\n";
                status = 1;
            }
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "nasa_hf: " << e.what() << "\n";
        return 1;
    }
}
