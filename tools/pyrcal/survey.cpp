// The curation survey: the equilibrium of every species' own formulation,
// and the typical formulations.
#include "pyrcal/survey.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "pyrcal/equilibrium.hpp"
#include "pyrcal/model.hpp"

namespace kalp::pyrcal {

namespace {

// Computes chemical equilibria to find the largest amount each eligible product species reaches,
// first in mixtures built around its own atoms and then in a table of typical formulations.
// run_survey builds the candidate list and hands out one task per species (anywhere) and two per
// formulation (typical) to a pool of threads. Both build a System, the candidates that a set of
// elements allows, and solve it over temperatures and pressures, keeping maxima in Best.
// Candidates are known by their index in one shared, read-only list, so results from different
// tasks line up. write_survey then prints the findings as a table.
constexpr double PSIA_PER_ATM = 14.696;

using Atoms = std::vector<std::pair<std::string, double>>;

// The parts need not add up to 100, because typical divides by their sum.
struct Formulation {
    std::string label;
    std::vector<std::pair<std::string, double>> mix; // ingredient, mass parts
};

// Ingredients of the typical formulations, in atoms per molecule.
const std::map<std::string, std::vector<std::pair<std::string, double>>> INGREDIENTS = {
    {"H2", {{"H", 2}}},
    {"O2", {{"O", 2}}},
    {"N2", {{"N", 2}}},
    {"F2", {{"F", 2}}},
    {"CL2", {{"CL", 2}}},
    {"RP1", {{"C", 1}, {"H", 1.95}}},
    {"CH4", {{"C", 1}, {"H", 4}}},
    {"N2H4", {{"N", 2}, {"H", 4}}},
    {"MMH", {{"C", 1}, {"H", 6}, {"N", 2}}},
    {"UDMH", {{"C", 2}, {"H", 8}, {"N", 2}}},
    {"N2O4", {{"N", 2}, {"O", 4}}},
    {"HNO3", {{"H", 1}, {"N", 1}, {"O", 3}}},
    {"H2O2", {{"H", 2}, {"O", 2}}},
    {"CLF3", {{"CL", 1}, {"F", 3}}},
    {"CLF5", {{"CL", 1}, {"F", 5}}},
    {"NF3", {{"N", 1}, {"F", 3}}},
    {"NH3", {{"N", 1}, {"H", 3}}},
    {"AP", {{"N", 1}, {"H", 4}, {"CL", 1}, {"O", 4}}},
    {"AN", {{"N", 2}, {"H", 4}, {"O", 3}}},
    {"ADN", {{"N", 4}, {"H", 4}, {"O", 4}}},
    {"HMX", {{"C", 4}, {"H", 8}, {"N", 8}, {"O", 8}}},
    {"RDX", {{"C", 3}, {"H", 6}, {"N", 6}, {"O", 6}}},
    {"TNT", {{"C", 7}, {"H", 5}, {"N", 3}, {"O", 6}}},
    {"NC", {{"C", 6}, {"H", 7.3}, {"N", 2.7}, {"O", 10.4}}},
    {"NG", {{"C", 3}, {"H", 5}, {"N", 3}, {"O", 9}}},
    {"HTPB", {{"C", 7.3}, {"H", 11}, {"O", 0.14}}},
    {"PTFE", {{"C", 2}, {"F", 4}}},
    {"VITON", {{"C", 5}, {"H", 3.5}, {"F", 6.5}}},
    {"PVC", {{"C", 2}, {"H", 3}, {"CL", 1}}},
    {"GAP", {{"C", 3}, {"H", 5}, {"N", 3}, {"O", 1}}},
    {"AL", {{"AL", 1}}},
    {"MG", {{"MG", 1}}},
    {"B", {{"B", 1}}},
    {"BE", {{"BE", 1}}},
    {"LI", {{"LI", 1}}},
    {"ZR", {{"ZR", 1}}},
    {"TI", {{"TI", 1}}},
    {"FE", {{"FE", 1}}},
    {"SI", {{"SI", 1}}},
    {"W", {{"W", 1}}},
    {"NI", {{"NI", 1}}},
    {"ZN", {{"ZN", 1}}},
    {"CU", {{"CU", 1}}},
    {"MN", {{"MN", 1}}},
    {"CR", {{"CR", 1}}},
    {"MO", {{"MO", 1}}},
    {"C", {{"C", 1}}},
    {"S", {{"S", 1}}},
    {"P", {{"P", 1}}},
    {"FE2O3", {{"FE", 2}, {"O", 3}}},
    {"CUO", {{"CU", 1}, {"O", 1}}},
    {"CR2O3", {{"CR", 2}, {"O", 3}}},
    {"MNO2", {{"MN", 1}, {"O", 2}}},
    {"NIO", {{"NI", 1}, {"O", 1}}},
    {"ZNO", {{"ZN", 1}, {"O", 1}}},
    {"PBO", {{"PB", 1}, {"O", 1}}},
    {"PB3O4", {{"PB", 3}, {"O", 4}}},
    {"MOO3", {{"MO", 1}, {"O", 3}}},
    {"TIO2", {{"TI", 1}, {"O", 2}}},
    {"SIO2", {{"SI", 1}, {"O", 2}}},
    {"WO3", {{"W", 1}, {"O", 3}}},
    {"KNO3", {{"K", 1}, {"N", 1}, {"O", 3}}},
    {"KCLO4", {{"K", 1}, {"CL", 1}, {"O", 4}}},
    {"KCLO3", {{"K", 1}, {"CL", 1}, {"O", 3}}},
    {"NANO3", {{"NA", 1}, {"N", 1}, {"O", 3}}},
    {"NACL", {{"NA", 1}, {"CL", 1}}},
    {"NAN3", {{"NA", 1}, {"N", 3}}},
    {"SRNO3", {{"SR", 1}, {"N", 2}, {"O", 6}}},
    {"BANO3", {{"BA", 1}, {"N", 2}, {"O", 6}}},
    {"CSNO3", {{"CS", 1}, {"N", 1}, {"O", 3}}},
    {"CACO3", {{"CA", 1}, {"C", 1}, {"O", 3}}},
    {"CANO3", {{"CA", 1}, {"N", 2}, {"O", 6}}},
    {"LICLO4", {{"LI", 1}, {"CL", 1}, {"O", 4}}},
    {"PBN6", {{"PB", 1}, {"N", 6}}},
    {"PBSTY", {{"C", 6}, {"H", 3}, {"N", 3}, {"O", 9}, {"PB", 1}}},
    {"SF6", {{"S", 1}, {"F", 6}}},
    {"HE", {{"HE", 1}}},
    {"NE", {{"NE", 1}}},
    {"AR", {{"AR", 1}}},
    {"KR", {{"KR", 1}}},
    {"XE", {{"XE", 1}}},
    {"BR2", {{"BR", 2}}},
    {"I2", {{"I", 2}}},
    {"CH2BR2", {{"C", 1}, {"H", 2}, {"BR", 2}}},
    {"KI", {{"K", 1}, {"I", 1}}},
    {"AGIO3", {{"AG", 1}, {"I", 1}, {"O", 3}}},
    {"NH4I", {{"N", 1}, {"H", 4}, {"I", 1}}},
    {"HEX", {{"C", 6}, {"CL", 6}}},
    {"MGCO3", {{"MG", 1}, {"C", 1}, {"O", 3}}},
    {"BN", {{"B", 1}, {"N", 1}}},
};

// Each ingredient must be a key of INGREDIENTS, or the lookup throws std::out_of_range. The label
// is written to the table as the place where a species peaks. A formulation with an element
// outside the rules is skipped as a whole by run_survey.
const std::vector<Formulation> FORMULATIONS = {
    {"LOX-LH2/1", {{"O2", 80}, {"H2", 20}}},
    {"LOX-LH2/2", {{"O2", 86}, {"H2", 14}}},
    {"LOX-LH2/3", {{"O2", 89}, {"H2", 11}}},
    {"LOX-RP1/1", {{"O2", 65}, {"RP1", 35}}},
    {"LOX-RP1/2", {{"O2", 72}, {"RP1", 28}}},
    {"LOX-RP1/3", {{"O2", 78}, {"RP1", 22}}},
    {"LOX-CH4/1", {{"O2", 70}, {"CH4", 30}}},
    {"LOX-CH4/2", {{"O2", 78}, {"CH4", 22}}},
    {"NTO-MMH/1", {{"N2O4", 60}, {"MMH", 40}}},
    {"NTO-MMH/2", {{"N2O4", 68}, {"MMH", 32}}},
    {"NTO-MMH/3", {{"N2O4", 75}, {"MMH", 25}}},
    {"HNO3-UDMH/1", {{"HNO3", 72}, {"UDMH", 28}}},
    {"H2O2-RP1/1", {{"H2O2", 88}, {"RP1", 12}}},
    {"N2H4/1", {{"N2H4", 100}}},
    {"LF2-LH2/1", {{"F2", 88}, {"H2", 12}}},
    {"LF2-LH2/2", {{"F2", 94}, {"H2", 6}}},
    {"CLF5-N2H4/1", {{"CLF5", 70}, {"N2H4", 30}}},
    {"CLF3-N2H4/1", {{"CLF3", 73}, {"N2H4", 27}}},
    {"NF3-N2H4/1", {{"NF3", 62}, {"N2H4", 38}}},
    {"AP-HTPB/1", {{"AP", 80}, {"HTPB", 20}}},
    {"AP-HTPB/2", {{"AP", 88}, {"HTPB", 12}}},
    {"AP-AL-HTPB/1", {{"AP", 68}, {"AL", 18}, {"HTPB", 14}}},
    {"AP-AL-HTPB/2", {{"AP", 60}, {"AL", 25}, {"HTPB", 15}}},
    {"AP-AL-HTPB/3", {{"AP", 75}, {"AL", 15}, {"HTPB", 10}}},
    {"AP-AL-HTPB-HMX/1", {{"AP", 50}, {"AL", 18}, {"HMX", 20}, {"HTPB", 12}}},
    {"AP-AL-FE2O3/1", {{"AP", 69}, {"AL", 17}, {"HTPB", 12}, {"FE2O3", 2}}},
    {"AP-AL-CUCR/1", {{"AP", 69}, {"AL", 17}, {"HTPB", 12}, {"CUO", 1}, {"CR2O3", 1}}},
    {"AP-AL-ZR/1", {{"AP", 65}, {"AL", 10}, {"ZR", 10}, {"HTPB", 15}}},
    {"AP-MG-HTPB/1", {{"AP", 65}, {"MG", 20}, {"HTPB", 15}}},
    {"AP-B-HTPB/1", {{"AP", 60}, {"B", 20}, {"HTPB", 20}}},
    {"AP-B-HTPB/2", {{"AP", 35}, {"B", 35}, {"HTPB", 30}}},
    {"AP-BE-HTPB/1", {{"AP", 70}, {"BE", 13}, {"HTPB", 17}}},
    {"AP-LI-HTPB/1", {{"AP", 62}, {"LI", 20}, {"HTPB", 18}}},
    {"AP-PVC/1", {{"AP", 75}, {"PVC", 25}}},
    {"AN-HTPB/1", {{"AN", 85}, {"HTPB", 15}}},
    {"AN-HTPB/2", {{"AN", 70}, {"AL", 15}, {"HTPB", 15}}},
    {"ADN-GAP/1", {{"ADN", 70}, {"GAP", 30}}},
    {"DB/1", {{"NC", 55}, {"NG", 45}}},
    {"DB/2", {{"NC", 50}, {"NG", 35}, {"AL", 15}}},
    {"DB-PBO/1", {{"NC", 52}, {"NG", 42}, {"PBO", 3}, {"C", 3}}},
    {"HMX/1", {{"HMX", 100}}},
    {"HMX/2", {{"HMX", 85}, {"HTPB", 15}}},
    {"RDX-TNT/1", {{"RDX", 60}, {"TNT", 40}}},
    {"TNT/1", {{"TNT", 100}}},
    {"TNT-AL/1", {{"TNT", 80}, {"AL", 20}}},
    {"AN-FO/1", {{"AN", 94}, {"RP1", 6}}},
    {"PETN-like/1", {{"NG", 100}}},
    {"BLACKPOWDER/1", {{"KNO3", 75}, {"C", 15}, {"S", 10}}},
    {"KNO3-SUGAR/1", {{"KNO3", 65}, {"C", 15}, {"HTPB", 20}}},
    {"B-KNO3/1", {{"B", 24}, {"KNO3", 71}, {"HTPB", 5}}},
    {"MTV/1", {{"MG", 55}, {"PTFE", 40}, {"VITON", 5}}},
    {"MTV/2", {{"MG", 40}, {"PTFE", 55}, {"VITON", 5}}},
    {"MG-NANO3/1", {{"MG", 50}, {"NANO3", 42}, {"HTPB", 8}}},
    {"MG-SRNO3-PVC/1", {{"MG", 30}, {"SRNO3", 50}, {"PVC", 12}, {"HTPB", 8}}},
    {"MG-BANO3-PVC/1", {{"MG", 30}, {"BANO3", 52}, {"PVC", 10}, {"HTPB", 8}}},
    {"MG-KCLO4-CSNO3/1", {{"MG", 30}, {"KCLO4", 20}, {"CSNO3", 40}, {"HTPB", 10}}},
    {"CANO3-MG/1", {{"CANO3", 50}, {"MG", 35}, {"HTPB", 15}}},
    {"THERMITE-FE/1", {{"AL", 25}, {"FE2O3", 75}}},
    {"THERMITE-FE/2", {{"AL", 35}, {"FE2O3", 65}}},
    {"THERMITE-CU/1", {{"AL", 18}, {"CUO", 82}}},
    {"THERMITE-MO/1", {{"AL", 36}, {"MOO3", 64}}},
    {"THERMITE-W/1", {{"AL", 30}, {"WO3", 70}}},
    {"THERMITE-NI/1", {{"AL", 20}, {"NIO", 80}}},
    {"THERMITE-CR/1", {{"AL", 26}, {"CR2O3", 74}}},
    {"THERMITE-MN/1", {{"AL", 30}, {"MNO2", 70}}},
    {"THERMITE-SI/1", {{"AL", 35}, {"SIO2", 65}}},
    {"THERMITE-PB/1", {{"SI", 12}, {"PB3O4", 88}}},
    {"TI-KCLO4/1", {{"TI", 33}, {"KCLO4", 67}}},
    {"ZR-KCLO4/1", {{"ZR", 50}, {"KCLO4", 50}}},
    {"ZR-FE2O3/1", {{"ZR", 45}, {"FE2O3", 55}}},
    {"B-TI/1", {{"B", 31}, {"TI", 69}}},
    {"B-TI/2", {{"B", 20}, {"TI", 40}, {"AP", 40}}},
    {"ZN-S/1", {{"ZN", 67}, {"S", 33}}},
    {"ZN-HEX/1", {{"ZN", 35}, {"HEX", 45}, {"ZNO", 20}}},
    {"RED-P/1", {{"P", 50}, {"KNO3", 35}, {"HTPB", 15}}},
    {"RED-P/2", {{"P", 30}, {"KCLO3", 60}, {"C", 10}}},
    {"SI-KNO3/1", {{"SI", 30}, {"KNO3", 60}, {"C", 10}}},
    {"CR-MN-DELAY/1", {{"CR", 30}, {"MN", 20}, {"KCLO4", 40}, {"BANO3", 10}}},
    {"W-KCLO4/1", {{"W", 50}, {"KCLO4", 40}, {"NIO", 5}, {"HTPB", 5}}},
    {"CU-AP/1", {{"AP", 70}, {"CU", 10}, {"HTPB", 20}}},
    {"NI-AL/1", {{"NI", 68}, {"AL", 32}}},
    {"NI-AL/2", {{"NI", 40}, {"AL", 20}, {"AP", 40}}},
    {"LICLO4/1", {{"LICLO4", 80}, {"HTPB", 20}}},
    {"LI-SF6/1", {{"LI", 25}, {"SF6", 75}}},
    {"AL-SF6/1", {{"AL", 20}, {"SF6", 80}}},
    {"NAN3/1", {{"NAN3", 62}, {"KNO3", 30}, {"SIO2", 8}}},
    {"PB-PRIMER/1", {{"PBN6", 40}, {"PBSTY", 40}, {"BANO3", 20}}},
    {"CACO3-AP/1", {{"AP", 70}, {"AL", 10}, {"HTPB", 15}, {"CACO3", 5}}},
    {"TIO2-AP/1", {{"AP", 70}, {"HTPB", 25}, {"TIO2", 5}}},
    {"ZNO-AN/1", {{"AN", 80}, {"HTPB", 15}, {"ZNO", 5}}},
    {"AP-AL-SIO2/1", {{"AP", 68}, {"AL", 17}, {"HTPB", 13}, {"SIO2", 2}}},
    {"MGCO3/1", {{"AP", 60}, {"MG", 15}, {"HTPB", 15}, {"MGCO3", 10}}},
    {"BN-AP/1", {{"AP", 70}, {"BN", 10}, {"HTPB", 20}}},
    {"HALON/1", {{"CH2BR2", 30}, {"H2", 10}, {"O2", 60}}},
    {"HALON/2", {{"AP", 70}, {"AL", 15}, {"HTPB", 10}, {"CH2BR2", 5}}},
    {"IODINE/1", {{"I2", 40}, {"AL", 30}, {"KNO3", 30}}},
    {"IODINE/2", {{"AP", 60}, {"AL", 15}, {"HTPB", 10}, {"NH4I", 15}}},
    {"AGIO3/1", {{"AGIO3", 60}, {"AL", 40}}},
    {"NOBLE/1", {{"H2", 5}, {"O2", 40}, {"HE", 55}}},
    {"NOBLE/2", {{"H2", 5}, {"O2", 40}, {"AR", 55}}},
    {"NOBLE/3", {{"H2", 5}, {"O2", 40}, {"NE", 55}}},
    {"NOBLE/4", {{"H2", 5}, {"O2", 40}, {"KR", 55}}},
    {"NOBLE/5", {{"H2", 5}, {"O2", 40}, {"XE", 55}}},
    {"KCLO3-C/1", {{"KCLO3", 70}, {"C", 20}, {"S", 10}}},
    {"NACL-AP/1", {{"AP", 65}, {"AL", 15}, {"HTPB", 15}, {"NACL", 5}}},
    {"BE-N2O4/1", {{"BE", 20}, {"N2O4", 50}, {"N2H4", 30}}},
    {"LI-F2/1", {{"LI", 27}, {"F2", 73}}},
    {"H2-F2-LI/1", {{"LI", 20}, {"F2", 60}, {"H2", 20}}},
    {"AL-O2/1", {{"AL", 50}, {"O2", 50}}},
    {"MG-H2O/1", {{"MG", 50}, {"H2O2", 50}}},
    {"B-F/1", {{"B", 15}, {"CLF3", 65}, {"N2H4", 20}}},
    {"AL-AP-CL/1", {{"AL", 30}, {"AP", 70}}},
    {"SI-F/1", {{"SI", 25}, {"PTFE", 75}}},
    {"TI-C/1", {{"TI", 80}, {"C", 20}}},
    {"ZR-C/1", {{"ZR", 88}, {"C", 12}}},
    {"FE-S/1", {{"FE", 64}, {"S", 36}}},
    {"MO-S/1", {{"MO", 60}, {"S", 40}}},
    {"MN-O2/1", {{"MN", 60}, {"O2", 40}}},
    // The families of missing products found against NASA CEA.
    {"S-LH2", {{"S", 30}, {"H2", 70}}},
    {"KNO3-LF2", {{"KNO3", 50}, {"F2", 50}}},
    {"BE-LF2", {{"BE", 30}, {"F2", 70}}},
    {"BE-C", {{"BE", 50}, {"C", 50}}},
    {"BE-S", {{"BE", 30}, {"S", 70}}},
    {"B-LF2-LOX", {{"B", 20}, {"F2", 40}, {"O2", 40}}},
    {"B-S", {{"B", 25}, {"S", 75}}},
    {"B-S-H", {{"B", 20}, {"S", 60}, {"H2", 20}}},
    {"MG-S", {{"MG", 40}, {"S", 60}}},
    {"MG-H2", {{"MG", 50}, {"H2", 50}}},
    {"MG-AL-O2", {{"MG", 20}, {"AL", 30}, {"O2", 50}}},
    {"AL-CH4", {{"AL", 50}, {"CH4", 50}}},
    {"AL-S", {{"AL", 40}, {"S", 60}}},
    {"AL-O2-F2", {{"AL", 40}, {"O2", 30}, {"F2", 30}}},
    {"KNO3-LH2", {{"KNO3", 50}, {"H2", 50}}},
    {"KNO3-AL-LF2", {{"KNO3", 30}, {"AL", 20}, {"F2", 50}}},
    {"NTO-LF2", {{"N2O4", 50}, {"F2", 50}}},
    {"PTFE-O2", {{"PTFE", 50}, {"O2", 50}}},
    {"S-O2-F2", {{"S", 30}, {"O2", 30}, {"F2", 40}}},
};

// Accepts a species with at most max_elements elements, each of them listed in the rules. The
// electron has no elements and so passes, which the ionised systems need.
bool eligible(const NasaSpecies& sp, const Rules& rules) {
    const auto els = sp.elements();
    if (static_cast<int>(els.size()) > rules.max_elements) return false;
    for (const auto& [s, n] : els)
        if (std::find(rules.elements.begin(), rules.elements.end(), s) == rules.elements.end())
            return false;
    return true;
}

// A species of the survey: gases with their functions over 200-6000 K
// (NASA's, Cp held beyond their range, as the data file holds them);
// condensed phases are taken inside their NASA range only.
struct Candidate {
    // Points into the caller's database, which must outlive the candidate list.
    const NasaSpecies* sp;
    SpeciesModel gas_model;
    Atoms atoms; // elements, then "E" (NASA's electron count) for a charged species
};

// Gibbs energy over RT, from G = H - TS. The factor 1000 brings h to the unit of t * s. For h =
// 10, s = 20 and t = 500 the numerator is 10000 - 10000 = 0.
double g_over_rt(const Props& p, double t) {
    return (p.h * 1000.0 - t * p.s) / (RGAS * t);
}

// The species made of some elements (and, with ions, "E" as one more
// column), and their equilibrium system at a temperature.
struct System {
    // The order of these symbols fixes the order of every amount vector, both for the species and
    // for the mixture, so the two can be balanced against each other.
    std::vector<std::string> columns;
    std::vector<std::size_t> gases, condensed; // indexes into the candidates

    // Selects the candidates whose atoms all appear among the columns; a subset is enough, so a
    // system of H and O takes in H2 and O2 as well as H2O. Without ions there is no "E" column,
    // which shuts out every charged species and the electron. The elements passed in must be
    // distinct, since amounts would count a repeated column twice.
    System(const std::vector<Candidate>& all, std::vector<std::string> els, bool ions) {
        std::sort(els.begin(), els.end());
        columns = els;
        if (ions) columns.emplace_back("E");
        for (std::size_t i = 0; i < all.size(); ++i) {
            bool in = true;
            for (const auto& [sym, n] : all[i].atoms)
                if (std::find(columns.begin(), columns.end(), sym) == columns.end()) in = false;
            if (in) (all[i].sp->gas() ? gases : condensed).push_back(i);
        }
    }

    // Spreads a list of atoms over the columns. Symbols that repeat are summed, as when two
    // ingredients both bring H, and a column without atoms stays 0. A mixture listed without "E"
    // therefore gets 0 electrons, which makes it neutral overall. A symbol that has no column is
    // dropped without notice.
    std::vector<double> amounts(const Atoms& atoms) const {
        std::vector<double> b(columns.size(), 0.0);
        for (const auto& [sym, n] : atoms)
            for (std::size_t k = 0; k < columns.size(); ++k)
                if (columns[k] == sym) b[k] += n;
        return b;
    }

    // The system at T; `present` receives the candidates of its condensed
    // phases (those whose NASA range holds T).
    EqSystem at(const std::vector<Candidate>& all, double t,
                std::vector<std::size_t>& present) const {
        EqSystem s;
        s.columns = static_cast<int>(columns.size());
        // With no "E" column the electron index keeps its default.
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (columns[k] == "E") s.electron = static_cast<int>(k);
        // Gases are added in the order of the member list, so entry k of a result's gas_x belongs
        // to gases[k].
        for (std::size_t i : gases)
            s.gases.push_back({amounts(all[i].atoms), g_over_rt(all[i].gas_model.at(t), t)});
        present.clear();
        for (std::size_t i : condensed) {
            const NasaSpecies& sp = *all[i].sp;
            // Both ends of the range count as inside, so two phases that meet at a transition
            // temperature can both take part there.
            if (t < sp.tmin() || t > sp.tmax()) continue;
            s.condensed.push_back({amounts(all[i].atoms), g_over_rt(nasa_props(sp, t), t)});
            // Pushed together with s.condensed, so that position k in one matches position k in
            // the other; scan relies on this to find its target.
            present.push_back(i);
        }
        return s;
    }
};

// Writes the atoms as symbol and count pairs, so H 2 and O 1 give "H 2 O 1". The separator is left
// out while the text is still empty.
std::string atoms_text(const Atoms& f) {
    std::string out;
    char b[64];
    for (const auto& [s, n] : f) {
        std::snprintf(b, sizeof b, "%s%s %g", out.empty() ? "" : " ", s.c_str(), n);
        out += b;
    }
    return out;
}

// Every worker thread adds to its own instance, so no locking is needed; run_survey sums them at
// the end.
struct Counts {
    int points = 0, failed = 0;
};

// A running maximum together with the conditions that gave it. It starts at -1, below any real
// amount, so an offer of 0 is still recorded with its place, while a value left at -1 means that
// nothing was offered.
struct Best {
    double value = -1;
    double kelvin = 0, psia = 0;
    std::string at;
    void offer(double v, double t, double p, const std::string& where) {
        // The strict comparison keeps the first of equal offers, so ties go to the condition
        // scanned earliest.
        if (v > value) value = v, kelvin = t, psia = p, at = where;
    }
};

// The largest amount of candidate `target` over the temperatures and
// pressures at element amounts b: a gas's partial pressure over P, or a
// condensed phase's moles times `per_mole`.
void scan(const std::vector<Candidate>& all, const System& sys, std::size_t target,
          const std::vector<double>& b, const std::vector<double>& kelvin,
          const std::vector<double>& psia, double per_mole, const std::string& where, Best& best,
          Counts& n) {
    // A condensed target is looked up among the phases present at the temperature, a gas among the
    // system's gases.
    const bool cond = !all[target].sp->gas();
    std::vector<std::size_t> present;
    for (double t : kelvin) {
        // The system depends on temperature alone, so it is built once here and reused for all
        // pressures.
        const EqSystem es = sys.at(all, t, present);
        const auto& list = cond ? present : sys.gases;
        const auto it = std::find(list.begin(), list.end(), target);
        // A condensed phase is absent outside its range. Such a temperature is skipped before
        // anything is solved and does not count as a point.
        if (it == list.end()) continue;
        const auto k = static_cast<std::size_t>(it - list.begin());
        for (double p : psia) {
            // The grid holds psia and the solver takes atmospheres: 146.96 psia becomes 10.
            const EqState st = equilibrium(es, b, p / PSIA_PER_ATM);
            ++n.points;
            if (!st.ok) {
                ++n.failed; // left out
                continue;
            }
            best.offer(cond ? st.cond_n[k] * per_mole : st.gas_x[k], t, p, where);
        }
    }
}

// The largest amount of X over every formulation (see survey.hpp).
Best anywhere(const std::vector<Candidate>& all, std::size_t x, const Rules& rules,
              const SurveyGrid& grid, Counts& n) {
    const NasaSpecies& sp = *all[x].sp;
    const Atoms own = sp.elements();
    std::vector<std::string> els;
    double atoms = 0;
    // The total number of atoms sets the scale for the partner element further down.
    for (const auto& [s, a] : own) els.push_back(s), atoms += a;
    Best best;
    // Leaves the value at -1, which run_survey reports as 0.
    if (els.empty()) return best; // the electron
    // Ions enter the system only when the target itself is charged; neutral species are surveyed
    // without them, which keeps their systems smaller.
    const bool charged = sp.charge() != 0;
    const System sys(all, els, charged);
    const std::string text = atoms_text(own);
    if (!sp.gas()) {
        std::vector<double> kelvin;
        // Clips the species' range to the temperatures the model covers.
        const double lo = std::max(T_LOW, sp.tmin()), hi = std::min(T_HIGH, sp.tmax());
        for (double t = lo; t < hi; t += grid.condensed_step) kelvin.push_back(t);
        // The loop stops short of the upper end, which is added here exactly once. From 300 to 520
        // K in steps of 100 the list is 300, 400, 500, 520.
        kelvin.push_back(hi);
        // The amounts stand for one formula unit in moles, that is molwt grams, so 100 / molwt
        // scales the result to 100 g. At 40 g/mol, one mole fully condensed counts as 1 * 100 / 40
        // = 2.5.
        scan(all, sys, x, sys.amounts(own), kelvin, {grid.condensed_psia}, 100.0 / sp.molwt, text,
             best, n);
        return best;
    }
    // The 0 stands in the per_mole place, which scan does not use for a gas.
    scan(all, sys, x, sys.amounts(own), charged ? grid.ion_kelvin : grid.gas_kelvin, grid.psia, 0,
         text, best, n);
    if (!charged) return best;
    // The mixture is neutral overall, so an ion needs something to balance its charge. Each other
    // element of the rules is therefore tried as a partner, and the results compete in the same
    // best as the ion's own atoms. On the default grid one partner costs 3 ratios * 5 temperatures
    // * 7 pressures = 105 equilibria.
    for (const auto& y : rules.elements) {
        // An element the ion already holds is no partner, and would give the system a repeated
        // column.
        if (std::find(els.begin(), els.end(), y) != els.end()) continue;
        std::vector<std::string> with = els;
        with.push_back(y);
        const System sys2(all, with, true);
        for (double r : grid.partner_ratios) {
            Atoms mix = own;
            // The ratio is per atom of the ion: with two atoms, ratios of 0.25, 1 and 4 add 0.5, 2
            // and 8 atoms of the partner.
            mix.emplace_back(y, r * atoms);
            char label[64];
            std::snprintf(label, sizeof label, " + %s %g", y.c_str(), r * atoms);
            scan(all, sys2, x, sys2.amounts(mix), grid.partner_kelvin, grid.psia, 0, text + label,
                 best, n);
        }
    }
    return best;
}

// The largest mole fraction of every gas over one typical formulation.
std::vector<Best> typical(const std::vector<Candidate>& all, const Formulation& f, bool ions,
                          const std::map<std::string, double>& weights, const SurveyGrid& grid,
                          Counts& n) {
    // Atoms in 100 g of the mixture, with an element listed once for each ingredient that brings
    // it.
    Atoms per100g;
    double parts = 0;
    for (const auto& [ing, w] : f.mix) parts += w;
    for (const auto& [ing, w] : f.mix) {
        const auto& atoms = INGREDIENTS.at(ing);
        double mw = 0;
        // Each element needs a weight from the database, or the lookup throws.
        for (const auto& [e, a] : atoms) mw += a * weights.at(e);
        // Grams of the ingredient, over its molar mass, times atoms per molecule. For 20 parts of
        // H2 in 100, 20 / 2.016 * 2 gives about 19.84 moles of H atoms.
        for (const auto& [e, a] : atoms) per100g.emplace_back(e, 100.0 * w / parts / mw * a);
    }
    std::vector<std::string> els;
    for (const auto& [e, a] : per100g)
        if (std::find(els.begin(), els.end(), e) == els.end()) els.push_back(e);
    const System sys(all, els, ions);
    const std::vector<double> b = sys.amounts(per100g);
    // One slot per candidate, not per gas of this system, so that run_survey can compare
    // formulations by index. Slots of species outside the system keep -1.
    std::vector<Best> best(all.size());
    std::vector<std::size_t> present;
    for (double t : grid.typical_kelvin) {
        // The run with ions leaves out the colder temperatures, which the run without ions still
        // covers.
        if (ions && t < grid.typical_ion_kelvin) continue;
        const EqSystem es = sys.at(all, t, present);
        for (double p : grid.typical_psia) {
            const EqState st = equilibrium(es, b, p / PSIA_PER_ATM);
            ++n.points;
            if (!st.ok) {
                ++n.failed; // left out
                continue;
            }
            char where[96];
            std::snprintf(where, sizeof where, "%s %g K %g psia", f.label.c_str(), t, p);
            // Condensed phases take part in the equilibrium and draw atoms from the gas, but only
            // gases are recorded.
            for (std::size_t j = 0; j < sys.gases.size(); ++j)
                best[sys.gases[j]].offer(st.gas_x[j], t, p, where);
        }
    }
    return best;
}

} // namespace

// Fills the temperatures, pressures and ratios of the survey. A neutral gas is solved at 117
// temperatures and 7 pressures, 819 equilibria, so a finer step here lengthens the run in
// proportion. The gas and ion lists need an even step and at least two entries, because
// write_survey states their step from the first two.
SurveyGrid default_grid() {
    SurveyGrid g;
    for (int t = 200; t <= 6000; t += 50) g.gas_kelvin.push_back(t);
    for (int t = 1000; t <= 6000; t += 100) g.ion_kelvin.push_back(t);
    for (int t = 2000; t <= 6000; t += 1000) g.partner_kelvin.push_back(t);
    g.psia = {0.01, 0.1, 1, 10, 100, 1000, 5000};
    g.partner_ratios = {0.25, 1, 4};
    g.typical_kelvin = {300, 400, 600, 800, 1000};
    for (int t = 1250; t <= 4000; t += 250) g.typical_kelvin.push_back(t);
    // These are 0.1, 1, 10 and 100 atm.
    g.typical_psia = {1.4696, 14.696, 146.96, 1469.6};
    return g;
}

// Collects candidates and atomic weights, runs all tasks on a pool of threads, then merges the
// results in candidate order. The findings thus follow the order of the database and do not depend
// on how tasks fell to the threads.
SurveyRun run_survey(const NasaDatabase& db, const Rules& rules, const SurveyGrid& grid,
                     int threads) {
    std::vector<Candidate> all;
    std::map<std::string, double> weights;
    for (const auto& sp : db.products) {
        // A neutral gas of a single atom gives its element's atomic weight; the first such entry
        // counts. An ion carries "E" as a second formula entry and is passed over. This comes
        // before the eligibility test, so weights are gathered from rejected species too.
        if (sp.gas() && sp.formula.size() == 1 && sp.formula[0].second == 1.0 &&
            !weights.count(sp.formula[0].first))
            weights[sp.formula[0].first] = sp.molwt;
        if (!eligible(sp, rules)) continue;
        // A condensed species gets an empty gas model, which is never evaluated because System::at
        // uses it for gases only.
        Candidate c{&sp, sp.gas() ? SpeciesModel(sp) : SpeciesModel(), sp.elements()};
        // The electron count is the negative of the charge: -1 for a singly positive ion, 1 for
        // the electron itself.
        if (sp.charge() != 0) c.atoms.emplace_back("E", -sp.charge());
        all.push_back(std::move(c));
    }
    // Tasks: every species, then every typical formulation of the rules'
    // elements, without and with ions.
    std::vector<const Formulation*> kept;
    for (const auto& f : FORMULATIONS) {
        bool in = true;
        for (const auto& [ing, w] : f.mix)
            for (const auto& [e, a] : INGREDIENTS.at(ing))
                in = in && std::find(rules.elements.begin(), rules.elements.end(), e) !=
                               rules.elements.end();
        if (in) kept.push_back(&f);
    }
    const std::size_t forms = kept.size();
    const std::size_t tasks = all.size() + 2 * forms;
    // Both result vectors have their full size before the threads start, and each slot is written
    // by a single task, so they need no lock.
    std::vector<Best> own(all.size());
    std::vector<std::vector<Best>> seen(2 * forms);
    std::atomic<std::size_t> next{0};
    // At least one worker runs, even for a thread count of 0 or less.
    std::vector<Counts> counts(static_cast<std::size_t>(std::max(1, threads)));
    auto work = [&](std::size_t worker) {
        // The atomic counter gives each task number to one worker, so long and short tasks balance
        // themselves. A worker ends at the first number past the last task.
        for (std::size_t i; (i = next++) < tasks;) {
            if (i < all.size()) {
                own[i] = anywhere(all, i, rules, grid, counts[worker]);
            } else {
                const std::size_t f = i - all.size();
                // Even numbers are runs without ions, odd ones with them: f = 3 is the second kept
                // formulation with ions.
                seen[f] = typical(all, *kept[f / 2], f % 2 == 1, weights, grid, counts[worker]);
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < counts.size(); ++w) pool.emplace_back(work, w);
    // All workers must have finished before their results are read below.
    for (auto& th : pool) th.join();

    SurveyRun run;
    run.formulations = static_cast<int>(forms);
    for (const auto& c : counts) {
        run.points += c.points;
        run.failed += c.failed;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const NasaSpecies& sp = *all[i].sp;
        SurveyFinding f;
        f.name = sp.name;
        // The condensed test comes first, so a condensed species is never labelled an ion.
        f.kind = !sp.gas() ? "condensed" : sp.charge() != 0 ? "ion" : "gas";
        // Turns the -1 of a species without any recorded equilibrium into 0; its temperature and
        // pressure are then 0 as well.
        f.largest = std::max(0.0, own[i].value);
        f.kelvin = own[i].kelvin;
        f.psia = own[i].psia;
        f.formula = own[i].at;
        Best typ;
        // Picks the formulation where the species is largest. On a tie the earlier run stays,
        // which for one formulation is the run without ions.
        for (const auto& s : seen)
            if (!s.empty()) typ.offer(s[i].value, s[i].kelvin, s[i].psia, s[i].at);
        // Condensed species show 0 here, since typical records gases only.
        f.typical = std::max(0.0, typ.value);
        f.typical_at = typ.at;
        run.findings.push_back(std::move(f));
    }
    return run;
}

// Lists every formulation with its distinct elements in order of first appearance. No rules are
// applied, so this includes formulations that run_survey skips.
std::vector<std::pair<std::string, std::vector<std::string>>> typical_formulations() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& f : FORMULATIONS) {
        std::vector<std::string> els;
        for (const auto& [ing, w] : f.mix)
            for (const auto& [e, a] : INGREDIENTS.at(ing))
                if (std::find(els.begin(), els.end(), e) == els.end()) els.push_back(e);
        out.emplace_back(f.label, els);
    }
    return out;
}

void write_survey(const SurveyRun& run, const SurveyGrid& grid, const std::filesystem::path& file) {
    std::ofstream out(file);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    // Joins numbers with commas, so 0.25, 1 and 4 become "0.25,1,4".
    auto list = [](const std::vector<double>& v) {
        std::string s;
        char b[32];
        for (double x : v) {
            std::snprintf(b, sizeof b, "%s%g", s.empty() ? "" : ",", x);
            s += b;
        }
        return s;
    };
    out << "# largest amount of each product species over every formulation (the equilibrium of "
           "its own atoms), and in "
        << run.formulations << " typical formulations\n";
    // The step is taken from the first two temperatures, so the list must hold at least two.
    out << "# gases: mole fraction, " << grid.gas_kelvin.front() << "-" << grid.gas_kelvin.back()
        << " K in " << grid.gas_kelvin[1] - grid.gas_kelvin[0] << " K steps, " << list(grid.psia)
        << " psia\n";
    out << "# ions: mole fraction, " << grid.ion_kelvin.front() << "-" << grid.ion_kelvin.back()
        << " K in " << grid.ion_kelvin[1] - grid.ion_kelvin[0]
        << " K steps; with each other element at " << list(grid.partner_ratios)
        << " atoms per atom, " << list(grid.partner_kelvin) << " K; the same pressures\n";
    out << "# condensed: mol per 100 g inside the NASA range in " << grid.condensed_step
        << " K steps, " << grid.condensed_psia << " psia\n";
    out << "# typical formulations: gas mole fraction, " << list(grid.typical_kelvin) << " K, "
        << list(grid.typical_psia) << " psia (ions from " << grid.typical_ion_kelvin << " K)\n";
    out << "# equilibria: " << run.points << ", not converged: " << run.failed << "\n";
    out << "# name\tkind\tlargest\tK\tpsia\tformulation\ttypical\twhere\n";
    char b[64];
    for (const auto& f : run.findings) {
        // Amounts keep four significant digits: 0.0123456 is written as 1.235e-02.
        std::snprintf(b, sizeof b, "%.3e\t%g\t%g", f.largest, f.kelvin, f.psia);
        out << f.name << '\t' << f.kind << '\t' << b << '\t' << f.formula;
        std::snprintf(b, sizeof b, "%.3e", f.typical);
        out << '\t' << b << '\t' << f.typical_at << '\n';
    }
}

} // namespace kalp::pyrcal
