// pyrcal_gen: writes the thermochemical data file PYRCAL.DAT from the NASA
// Glenn database thermo.inp and the equilibrium survey, reads it back with the
// program's reader and prints the acceptance figures.
//
//   pyrcal_gen THERMO_INP SURVEY_TSV PYRCAL_DAT [FIGURES_TXT]
//
// The last line says whether every acceptance figure is met. Exit status 0
// once the file is written and read back, 1 on an error.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "pyrcal/curation.hpp"
#include "pyrcal/figures.hpp"
#include "pyrcal/nasa.hpp"
#include "pyrcal/pyrcal_file.hpp"

using namespace kalp::pyrcal;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: pyrcal_gen THERMO_INP SURVEY_TSV PYRCAL_DAT [FIGURES_TXT]\n";
        return 1;
    }
    try {
        const NasaDatabase db = read_thermo_inp(argv[1]);
        const Survey survey = read_survey(argv[2]);
        const Curation cur = curate(db, survey, default_rules());
        const auto records = format_data_file(to_data_file(cur));
        const std::filesystem::path out = argv[3];
        write_records(records, out);
        const std::filesystem::path scratch =
            std::filesystem::temp_directory_path() / ("pyrcal_gen_" + std::to_string(::getpid()));
        const DataFile back = read_data_file(out, scratch);
        std::filesystem::remove_all(scratch);
        std::vector<std::string> lines;
        lines.push_back("Source: " + std::filesystem::path(argv[1]).filename().string() + " of " +
                        db.date + ", " + std::to_string(db.products.size()) + " product species");
        lines.push_back(
            "Written: " + std::to_string(cur.elements.size()) + " elements, " +
            std::to_string(cur.entries.size()) + " species (" + std::to_string(cur.gas_count) +
            " gases, " +
            std::to_string(cur.entries.size() - static_cast<std::size_t>(cur.gas_count)) +
            " condensed), " + std::to_string(records.size()) + " records");
        const bool same = format_data_file(back) == records;
        lines.push_back(std::string("Read back with the program's reader: ") +
                        (same ? "every record reproduced exactly" : "RECORDS DIFFER"));
        Figures fig = measure(cur, back, db);
        if (!same) fig.ok = false;
        lines.push_back("");
        lines.insert(lines.end(), fig.lines.begin(), fig.lines.end());
        lines.push_back("");
        lines.push_back("Notes:");
        for (const auto& n : cur.notes) lines.push_back("  " + n);
        lines.push_back("");
        lines.push_back(fig.ok ? "Every acceptance figure is met." : "SOME FIGURES ARE NOT MET.");
        std::ostream* os = &std::cout;
        std::ofstream f;
        if (argc > 4) {
            f.open(argv[4]);
            os = &f;
        }
        for (const auto& l : lines) *os << l << '\n';
        if (argc > 4) std::cout << lines.back() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pyrcal_gen: " << e.what() << '\n';
        return 1;
    }
}
