// Acceptance figures of a generated data file.
#include "pyrcal/figures.hpp"

#include "pyrcal/survey.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

#include "thermo/species_properties.hpp"

namespace kalp::pyrcal {

namespace {

// Formats one number for the report. The format must hold exactly one conversion for a double, and
// a result longer than 63 characters is cut to fit the buffer.
std::string fmt(const char* f, double a) {
    char b[64];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

// The entry evaluated as the program evaluates it (H converted to kcal/mol).
Props file_props(const SpeciesRecord& e, double t) {
    // The temperature is cast to Real before the call, so the rounding of the program's own
    // arithmetic enters the errors measured here; only the conversion to kcal happens in double.
    const SpeciesProperties p = species_properties(e.H1200, e.S1200, e.COEF, static_cast<Real>(t));
    return {p.cp, p.h / 1000.0, p.s};
}

// Props carries H in kcal/mol but S in cal/(mol K), hence the factor 1000 on H alone. With water
// at 1200 K, H = -49.549 and S = 57.454 give (-49549 - 68945) / (1.987 * 1200), about -49.7.
double g_rt(const Props& p, double t) {
    return (p.h * 1000.0 - t * p.s) / (RGAS * t);
}

// Removes the blanks that pad a symbol at its end; leading blanks stay.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Element masks of the entries over the file's elements.
struct Masks {
    // Bit k of a mask stands for file.elements[k], so the file may list at most 64 elements. Both
    // vectors run parallel to the file's entries.
    std::vector<std::uint64_t> m;
    std::vector<bool> counts;
};

// Turns the set questions below into bit operations: the masks say which elements an entry needs,
// and the flags say whether it takes part in the count at all.
Masks masks(const DataFile& f, bool ions, bool nonminor) {
    Masks r;
    for (const auto& e : f.entries) {
        const bool charged = e.CHARGE != 0;
        // A charged entry counts only with `ions`, and then whatever its code is: the minor test
        // holds out neutral entries only.
        bool c = (!charged || ions) && (!nonminor || e.PHASE_CODE != CODE_MINOR || charged);
        std::uint64_t m = 0;
        // An entry whose first symbol is E keeps an empty mask and so fits every element set; its
        // flag alone decides whether it counts. A symbol that is not in the file's element list
        // sets no bit either.
        if (!(e.ELEMENTS >= 1 && e.SYMBOL(1) == Word(" E  ")))
            for (int j = 1; j <= e.ELEMENTS; ++j)
                for (std::size_t k = 0; k < f.elements.size(); ++k)
                    if (f.elements[k].first == e.SYMBOL(j)) m |= std::uint64_t{1} << k;
        r.m.push_back(m);
        r.counts.push_back(c);
    }
    return r;
}

// An entry fits when no bit of its mask lies outside the set. With set 011, mask 001 leaves
// nothing over and counts, while mask 101 leaves 100 and does not.
int count_in(const Masks& ms, std::uint64_t set) {
    int n = 0;
    for (std::size_t i = 0; i < ms.m.size(); ++i)
        if (ms.counts[i] && (ms.m[i] & ~set) == 0) ++n;
    return n;
}

// Largest |dG/RT| and |dH| (kcal/mol) of a fit against the species'
// functions over 300-6000 K, 5 K steps, double precision.
std::pair<double, double> fit_errors(const Fit& f, const SpeciesModel& m) {
    // The two maxima are taken independently over 1141 temperatures, so they may belong to
    // different ones. The fit is evaluated in double here, which leaves out the single-precision
    // rounding that file_props brings in.
    double dg = 0, dh = 0;
    for (int t = 300; t <= 6000; t += 5) {
        const Props pf = program_props(f.h1200, f.s1200, f.c, t), pn = m.at(t);
        dg = std::max(dg, std::fabs(g_rt(pf, t) - g_rt(pn, t)));
        dh = std::max(dh, std::fabs(pf.h - pn.h));
    }
    return {dg, dh};
}

// What the two coefficient sets can reach for a species at all: the least
// |dH| of any fit, and the least |dH| of a fit whose |dG/RT| stays within
// `g_limit` (bisection on the H tolerance of the minimax fit; Cp left free).
std::pair<double, double> reach(const SpeciesModel& m, double g_limit) {
    // Tolerances of 1e9 make the scaled errors of the Cp and G rows negligible beside those of H,
    // so the first fit minimises the error of H practically alone.
    FitOptions o;
    o.cp_tol = 1e9;
    o.g_tol = 1e9;
    o.h_tol = 1.0;
    const double alone = fit_errors(fit_species(m, o), m).second;
    o.g_tol = g_limit;
    // The H tolerance is searched between 1e-3 and 10 on a logarithmic scale, which is why the
    // midpoint is the geometric mean: the first trial is sqrt(0.01) = 0.1. If no trial keeps G
    // within its limit, 1e30 is returned as the second figure.
    double lo = 1e-3, hi = 10.0, with_g = 1e30;
    for (int k = 0; k < 16; ++k) {
        o.h_tol = std::sqrt(lo * hi);
        const auto [dg, dh] = fit_errors(fit_species(m, o), m);
        // While G meets its limit the H tolerance is tightened, which shifts weight from G to H;
        // otherwise it is loosened. The least dH of the passing trials is kept, because the last
        // one need not be the best.
        if (dg <= g_limit) {
            hi = o.h_tol;
            with_g = std::min(with_g, dh);
        } else {
            lo = o.h_tol;
        }
    }
    return {alone, with_g};
}

// Each condensed substance's stable phase, the least G/RT of its entries in
// the file, against the least of its NASA phases that hold T (their own
// functions), 200-6000 K in 5 K steps.
struct Substances {
    int count = 0;
    // Holds the magnitude of the largest deviation; its sign appears only in the lines of `over`.
    double worst = 0, worst_t = 0;
    std::string worst_name;
    std::vector<std::string> over; // beyond 2E-3 RT
};

// Compares lower envelopes instead of single phases: at each temperature the least G of a
// substance's entries is set against the least G of its NASA phases. This catches what the check
// of each entry inside its range cannot, such as an entry that falls too low outside that range
// and displaces the stable phase.
Substances substance_errors(const Curation& cur, const DataFile& file, const NasaDatabase& db) {
    std::map<std::vector<std::pair<std::string, double>>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < cur.entries.size(); ++i) {
        if (cur.entries[i].sp->gas()) continue;
        // Entries with the same elements and amounts form one substance. The list is sorted first
        // so that two entries naming their elements in a different order still share a key.
        auto key = cur.entries[i].elements;
        std::sort(key.begin(), key.end());
        groups[key].push_back(i);
    }
    Substances r;
    for (const auto& [key, members] : groups) {
        ++r.count;
        std::vector<std::pair<const NasaSpecies*, SpeciesModel>> phases;
        for (std::size_t i : members) {
            const NasaSpecies* sp = cur.entries[i].sp;
            // Several entries can point to the same NASA species, so its model is built once per
            // group, recognised by the pointer.
            bool seen = false;
            for (const auto& ph : phases) seen = seen || ph.first == sp;
            if (!seen) phases.emplace_back(sp, condensed_model(*sp, db, nullptr));
        }
        double worst = 0, at = 0;
        std::size_t lowest = members.front();
        for (int t = 200; t <= 6000; t += 5) {
            // The value 1e300 marks a temperature that none of the phases holds. There is then no
            // reference, and the step is skipped before the file's entries are evaluated.
            double nasa = 1e300;
            for (const auto& [sp, m] : phases)
                if (m.in_range(t)) nasa = std::min(nasa, g_rt(m.at(t), t));
            if (nasa == 1e300) continue;
            double in_file = 1e300;
            std::size_t low = members.front();
            // All entries of the group compete here, also those whose own NASA range does not hold
            // this temperature. `low` remembers the winner so that the report can name the entry
            // behind the deviation.
            for (std::size_t i : members) {
                const double g = g_rt(file_props(file.entries[i], t), t);
                if (g < in_file) in_file = g, low = i;
            }
            // Keeps the sign: a negative deviation means the file makes the substance more stable
            // than NASA does. For -10.003 in the file against -10.000 the deviation is -3e-3,
            // which is beyond the limit of 2e-3.
            if (std::fabs(in_file - nasa) > std::fabs(worst))
                worst = in_file - nasa, at = t, lowest = low;
        }
        const std::string& name = cur.entries[members.front()].name;
        if (std::fabs(worst) > r.worst)
            r.worst = std::fabs(worst), r.worst_t = at, r.worst_name = name;
        if (std::fabs(worst) > 2e-3)
            r.over.push_back(name + ": " + fmt("%+.2e", worst) + " RT at " + fmt("%.0f K", at) +
                             " (" + cur.entries[lowest].name + ")");
    }
    return r;
}

} // namespace

// Builds a mask from the element names and counts the entries inside it, minor ones included. A
// name the file does not list adds no bit and is passed over silently.
int selected_count(const DataFile& file, const std::vector<std::string>& elements, bool ions) {
    const Masks ms = masks(file, ions, false);
    std::uint64_t set = 0;
    for (const auto& s : elements)
        for (std::size_t k = 0; k < file.elements.size(); ++k)
            if (file.elements[k].first == Word::from(s)) set |= std::uint64_t{1} << k;
    return count_in(ms, set);
}

// The same count with neutral minor entries held out; with `ions`, charged entries count even
// under the minor code.
int nonminor_count(const DataFile& file, const std::vector<std::string>& elements, bool ions) {
    const Masks ms = masks(file, ions, true);
    std::uint64_t set = 0;
    for (const auto& s : elements)
        for (std::size_t k = 0; k < file.elements.size(); ++k)
            if (file.elements[k].first == Word::from(s)) set |= std::uint64_t{1} << k;
    return count_in(ms, set);
}

// Finds an exact maximum: a greedy choice supplies a good first answer, and a branch-and-bound
// search then either improves on it or shows that no set does better.
int max_nonminor_count(const DataFile& file, int k, bool ions, std::vector<std::string>* best) {
    const Masks ms = masks(file, ions, true);
    const int ne = static_cast<int>(file.elements.size());
    // Elements by falling frequency.
    std::vector<int> order(static_cast<std::size_t>(ne));
    for (int i = 0; i < ne; ++i) order[static_cast<std::size_t>(i)] = i;
    std::vector<int> freq(static_cast<std::size_t>(ne), 0);
    for (std::size_t i = 0; i < ms.m.size(); ++i)
        if (ms.counts[i])
            for (int e = 0; e < ne; ++e)
                if (ms.m[i] >> e & 1) ++freq[static_cast<std::size_t>(e)];
    // Trying frequent elements first tends to raise the incumbent early and lets the bound cut
    // more branches. The order affects the running time and which of several equal sets is
    // returned, not the maximum.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return freq[static_cast<std::size_t>(a)] > freq[static_cast<std::size_t>(b)];
    });
    // Greedy start.
    std::uint64_t inc_set = 0;
    for (int step = 0; step < k; ++step) {
        // Starting the best count at -1 means an element is chosen even when it adds no entry.
        // `be` stays -1 only when every element is already in the set, that is when k exceeds the
        // number of elements.
        int be = -1, bc = -1;
        for (int e = 0; e < ne; ++e) {
            if (inc_set >> e & 1) continue;
            const int c = count_in(ms, inc_set | std::uint64_t{1} << e);
            if (c > bc) bc = c, be = e;
        }
        if (be >= 0) inc_set |= std::uint64_t{1} << be;
    }
    int incumbent = count_in(ms, inc_set);
    // Branch and bound: a set reached from `chosen` by adding r more of the
    // candidates gains at most the r largest per-element counts of the
    // species that could still enter.
    std::function<void(int, std::uint64_t, int)> search = [&](int idx, std::uint64_t chosen,
                                                              int nchosen) {
        const int base = count_in(ms, chosen);
        // Sets of fewer than k elements are also accepted when they count more than the incumbent,
        // so the set returned may hold fewer than k names.
        if (base > incumbent) incumbent = base, inc_set = chosen;
        if (nchosen == k || idx == ne) return;
        // The candidates are the elements from idx on; those before it have been either chosen or
        // dropped for good on this branch.
        std::uint64_t cand = 0;
        for (int j = idx; j < ne; ++j)
            cand |= std::uint64_t{1} << order[static_cast<std::size_t>(j)];
        std::vector<int> w(static_cast<std::size_t>(ne), 0);
        for (std::size_t i = 0; i < ms.m.size(); ++i) {
            if (!ms.counts[i]) continue;
            const std::uint64_t m = ms.m[i];
            // Skips entries that need an element already dropped, which can no longer enter, and
            // entries that `base` already counts.
            if ((m & ~(chosen | cand)) != 0 || (m & ~chosen) == 0) continue;
            for (int e = 0; e < ne; ++e)
                if ((m & ~chosen) >> e & 1) ++w[static_cast<std::size_t>(e)];
        }
        std::vector<int> ws;
        for (int j = idx; j < ne; ++j)
            ws.push_back(w[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])]);
        // Sorted from largest to smallest, so that the first k - nchosen values give the greatest
        // possible sum.
        std::sort(ws.rbegin(), ws.rend());
        // Each newly admitted entry misses at least one of the added elements and is therefore
        // counted at least once in the sum. If A, B and AB are open, both elements have a count of
        // 2, and the bound of 4 lies above the true gain of 3. An entry may be counted twice but
        // not left out, so no better set is cut off.
        int bound = base;
        for (int r = 0; r < k - nchosen && r < static_cast<int>(ws.size()); ++r)
            bound += ws[static_cast<std::size_t>(r)];
        // A branch that can only equal the incumbent is cut as well, since only a larger count
        // would replace it.
        if (bound <= incumbent) return;
        const int e = order[static_cast<std::size_t>(idx)];
        // The branch that takes the element comes first, so that fuller sets raise the incumbent
        // before the branch without it is bounded.
        search(idx + 1, chosen | std::uint64_t{1} << e, nchosen + 1);
        search(idx + 1, chosen, nchosen);
    };
    search(0, 0, 0);
    // The caller may pass null when only the count is wanted. The names come out in the order of
    // the file's elements, not in the order of the search.
    if (best) {
        best->clear();
        for (int e = 0; e < ne; ++e)
            if (inc_set >> e & 1)
                best->push_back(trim(file.elements[static_cast<std::size_t>(e)].first.str()));
    }
    return incumbent;
}

// Works by position: entry i of the curation, record i of the file and fig.species[i] are the same
// species throughout. The errors are measured once per entry at the start, and the later sections
// only filter and judge them.
Figures measure(const Curation& cur, const DataFile& file, const NasaDatabase& db) {
    Figures fig;
    auto& out = fig.lines;
    // Records a failed criterion and lets the measurement go on, so one report shows all that
    // fail. Only the mismatch just below ends it early.
    auto fail = [&](const std::string& why) {
        fig.ok = false;
        out.push_back("NOT MET: " + why);
    };
    const std::size_t n = cur.entries.size();
    // Without equal counts the pairing by position has no meaning, and indexing the file's records
    // could run past their end.
    if (file.entries.size() != n || file.gas_record_count != cur.gas_count) {
        fail("the file read back does not hold the curated entries");
        return fig;
    }
    // Index of each NASA species in the file.
    std::map<const NasaSpecies*, std::size_t> in_file;
    for (std::size_t i = 0; i < n; ++i) in_file[cur.entries[i].sp] = i;

    for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = cur.entries[i];
        const SpeciesRecord& r = file.entries[i];
        SpeciesError se;
        se.name = e.name;
        se.nasa = e.sp->name;
        se.code = e.code;
        // Starts high because the field's default of 0 would win against every positive Cp.
        se.min_cp = 1e30;
        // Cp is checked in 1 K steps over the whole span even for a condensed phase outside its
        // NASA range, since the Cp criterion below applies there too.
        for (int t = 200; t <= 6000; ++t) se.min_cp = std::min(se.min_cp, file_props(r, t).cp);
        // Gases over 300-6000 K, condensed phases over their range from 200 K.
        for (int t = e.sp->gas() ? 300 : 200; t <= 6000; t += 5) {
            // A phase whose range holds none of the 5 K steps keeps errors of 0 and so passes the
            // error limits without having been compared.
            if (!e.sp->gas() && !e.model.in_range(t)) continue;
            const Props pf = file_props(r, t), pn = e.model.at(t);
            const double dg = std::fabs(g_rt(pf, t) - g_rt(pn, t));
            if (dg > se.max_dg) se.max_dg = dg, se.at_t = t;
            se.max_dh = std::max(se.max_dh, std::fabs(pf.h - pn.h));
        }
        fig.species.push_back(se);
    }

    // Reference values at 1200 K.
    out.push_back(
        "Reference values at 1200 K (kcal/mol, cal/(mol K), 1 atm): computed, as read back"
        " (single precision), expected:");
    struct Ref {
        const char* nasa;
        double h, s;
    };
    for (const Ref& ref : {Ref{"H2O", -49.548995, 57.453933}, Ref{"CO2", -83.422587, 66.751142},
                           Ref{"C(gr)", 3.881540, 6.812099}, Ref{"e-", 4.480526, 11.906106}}) {
        bool found = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (cur.entries[i].sp->name != ref.nasa) continue;
            found = true;
            const double h = file.entries[i].H1200, s = file.entries[i].S1200;
            // Single precision holds the value to half a unit in its last place.
            auto near = [](double v, double want) {
                const float f = static_cast<float>(want);
                // nextafter moves away from zero because 2 * f lies on that side, so the
                // difference is negative for a negative value and fabs is needed. Near -49.549 a
                // float step is 3.8e-6, so the tolerance is 1.9e-6 plus 5e-7, the rounding of an
                // expected value given to six decimals.
                const double half_ulp = 0.5 * (std::nextafter(f, 2 * f) - f);
                return std::fabs(v - want) <= std::fabs(half_ulp) + 5e-7;
            };
            const bool ok = near(h, ref.h) && near(s, ref.s);
            char b[200];
            std::snprintf(b, sizeof b,
                          "  %-6s H1200 %11.6f %11.6f %11.6f  S1200 %10.6f %10.6f %10.6f  %s",
                          cur.entries[i].name.c_str(), cur.entries[i].fit.h1200, h, ref.h,
                          cur.entries[i].fit.s1200, s, ref.s, ok ? "ok" : "OFF");
            out.push_back(b);
            if (!ok) fail(std::string("reference value of ") + ref.nasa);
            // The fields themselves: the text of the file holds the values to 8 decimals.
            if (std::fabs(cur.entries[i].fit.h1200 - ref.h) > 5e-7 ||
                std::fabs(cur.entries[i].fit.s1200 - ref.s) > 5e-7)
                fail(std::string("computed reference value of ") + ref.nasa);
        }
        // A reference species absent from the curation is a failure of its own; otherwise its
        // check would be passed over without a trace.
        if (!found) fail(std::string("no entry for ") + ref.nasa);
    }

    // Gas errors.
    std::vector<double> gas_dg;
    double worst_gas = 0;
    std::string worst_gas_name;
    for (std::size_t i = 0; i < n; ++i) {
        if (!cur.entries[i].sp->gas()) continue;
        gas_dg.push_back(fig.species[i].max_dg);
        if (fig.species[i].max_dg > worst_gas)
            worst_gas = fig.species[i].max_dg, worst_gas_name = fig.species[i].name;
    }
    std::vector<double> sorted = gas_dg;
    std::sort(sorted.begin(), sorted.end());
    const auto within =
        std::count_if(gas_dg.begin(), gas_dg.end(), [](double x) { return x <= 2.5e-3; });
    // With no gases at all the share is set to 1, which avoids dividing by zero and lets this
    // criterion pass.
    const double share =
        gas_dg.empty() ? 1.0 : static_cast<double>(within) / static_cast<double>(gas_dg.size());
    auto pct = [&](double q) {
        return sorted.empty()
                   ? 0.0
                   : sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
    };
    out.push_back("");
    out.push_back("Fit errors (gases 300-6000 K, condensed phases inside their NASA range from 200 "
                  "K), single precision, values as read back:");
    out.push_back("  class              entries  median |dG/RT|  95% |dG/RT|  max |dG/RT|");
    // Adds one row of the table for the entries that `pick` accepts, taking their errors from
    // fig.species at the same index. A class without entries gets no row.
    auto class_line = [&](const char* label, std::function<bool(const Entry&)> pick) {
        std::vector<double> v;
        double worst = 0;
        std::string wn;
        for (std::size_t i = 0; i < n; ++i)
            if (pick(cur.entries[i])) {
                v.push_back(fig.species[i].max_dg);
                // The comparison includes equality so that a name is filled in even when all
                // errors of the class are 0; among equal errors the last entry is named.
                if (fig.species[i].max_dg >= worst)
                    worst = fig.species[i].max_dg, wn = fig.species[i].name;
            }
        std::sort(v.begin(), v.end());
        if (v.empty()) return;
        char b[200];
        // Both quantiles are plain elements of the sorted list, without interpolation. For 20
        // entries the median column shows the eleventh smallest, index 10, and the 95 % column the
        // second largest, index 18.
        std::snprintf(b, sizeof b, "  %-18s %7zu  %14.2e  %11.2e  %11.2e (%s)", label, v.size(),
                      v[v.size() / 2],
                      v[static_cast<std::size_t>(0.95 * static_cast<double>(v.size() - 1))], worst,
                      wn.c_str());
        out.push_back(b);
    };
    class_line("gases, code 0", [](const Entry& e) { return e.sp->gas() && e.code == CODE_MAIN; });
    class_line("gases, code 10",
               [](const Entry& e) { return e.sp->gas() && e.code == CODE_MAJOR; });
    class_line("gases, code 20",
               [](const Entry& e) { return e.sp->gas() && e.code == CODE_SECONDARY; });
    class_line("gases, code 30",
               [](const Entry& e) { return e.sp->gas() && e.code == CODE_MINOR; });
    class_line("ions and electron",
               [](const Entry& e) { return e.sp->gas() && e.code == CODE_ION; });
    class_line("all gases", [](const Entry& e) { return e.sp->gas(); });
    class_line("solids (in range)",
               [](const Entry& e) { return !e.sp->gas() && e.code != CODE_LIQUID; });
    class_line("liquids (in range)",
               [](const Entry& e) { return !e.sp->gas() && e.code == CODE_LIQUID; });
    (void)pct;
    out.push_back("  gases within 2.5E-3: " + fmt("%.1f %%", 100.0 * share) +
                  " (at least 95 % required)");
    out.push_back("  worst gas: " + worst_gas_name + " " + fmt("%.2e", worst_gas) +
                  " (at most 1E-2 required)");
    if (share < 0.95) fail("95 % of gases within 2.5E-3");
    if (worst_gas > 1e-2) fail("every gas within 1E-2");

    // Main gases of H, C, N, O, Cl, F and Al.
    out.push_back("");
    out.push_back("Main gases of H, C, N, O, Cl, F, Al (codes 0 and 10): |dG/RT| <= 1E-3, |dH| <= "
                  "0.05 kcal/mol");
    // Spelled in capitals like the element names of the curated entries, because the comparison
    // below is exact.
    const std::vector<std::string> main_elems{"H", "C", "N", "O", "CL", "F", "AL"};
    std::string line = " ";
    int main_count = 0;
    std::vector<std::string> reach_lines;
    for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = cur.entries[i];
        if (!e.sp->gas() || (e.code != CODE_MAIN && e.code != CODE_MAJOR)) continue;
        // One element outside the list excludes the gas, even if all its others are main elements.
        bool only = true;
        for (const auto& [s, a] : e.elements)
            if (std::find(main_elems.begin(), main_elems.end(), s) == main_elems.end())
                only = false;
        if (!only) continue;
        ++main_count;
        const auto& se = fig.species[i];
        char b[96];
        std::snprintf(b, sizeof b, " %s %.1e/%.3f", se.name.c_str(), se.max_dg, se.max_dh);
        // Starts a new report line before the text would pass 100 characters; the last, partly
        // filled line is added after the loop.
        if (line.size() + std::string(b).size() > 100) out.push_back(line), line = " ";
        line += b;
        if (se.max_dg > 1e-3 || se.max_dh > 0.05) {
            fail("main gas " + se.name);
            // Worked out only for gases that fail, as it takes 17 further fits for each. The
            // result separates a fit that could be better balanced from a limit the functional
            // form cannot reach for that species.
            const auto [alone, with_g] = reach(e.model, 1e-3);
            char r[200];
            std::snprintf(r, sizeof r,
                          "  %-8s least |dH| of any fit %.3f kcal/mol; least |dH| with |dG/RT| "
                          "<= 1E-3: %.3f kcal/mol",
                          se.name.c_str(), alone, with_g);
            reach_lines.push_back(r);
        }
    }
    out.push_back(line);
    out.push_back("  " + std::to_string(main_count) + " main gases");
    if (!reach_lines.empty()) {
        out.push_back("  What five coefficients in 1000/T from 1200 K can reach (300-6000 K, "
                      "double precision):");
        out.insert(out.end(), reach_lines.begin(), reach_lines.end());
    }

    // Condensed phases: each inside its range, and each substance's stable
    // phase (the least G of its entries) against NASA's.
    out.push_back("");
    out.push_back("Condensed phases inside their NASA range (<= 2E-3 RT):");
    int over = 0;
    double worst_in = 0;
    std::string worst_in_name;
    for (std::size_t i = 0; i < n; ++i) {
        if (cur.entries[i].sp->gas()) continue;
        const auto& se = fig.species[i];
        if (se.max_dg > worst_in) worst_in = se.max_dg, worst_in_name = se.name;
        // The deviating entries are listed one by one here, but together they count as a single
        // failed criterion after the loop.
        if (se.max_dg > 2e-3) {
            ++over;
            out.push_back("  " + se.name + " " + fmt("%.2e", se.max_dg) + " at " +
                          fmt("%.0f K", se.at_t));
        }
    }
    out.push_back("  " + std::to_string(over) + " entries beyond 2E-3; largest " +
                  fmt("%.2e", worst_in) + " (" + worst_in_name + ")");
    if (over > 0) fail("condensed phases within 2E-3 RT");
    const Substances subs = substance_errors(cur, file, db);
    out.push_back("Stable phase of each condensed substance (least G of its entries) against "
                  "NASA's, 200-6000 K where a phase of it holds T (<= 2E-3 RT):");
    out.push_back("  " + std::to_string(subs.count) + " substances; largest " +
                  fmt("%.2e", subs.worst) + " (" + subs.worst_name + " at " +
                  fmt("%.0f K", subs.worst_t) + ")");
    for (const auto& l : subs.over) out.push_back("  " + l);
    if (!subs.over.empty()) fail("stable condensed phases within 2E-3 RT");

    // Cp > 0.
    double cpmin = 1e30;
    std::string cpname;
    for (const auto& se : fig.species)
        if (se.min_cp < cpmin) cpmin = se.min_cp, cpname = se.name;
    out.push_back("");
    out.push_back("Smallest Cp of any entry, 200-6000 K: " + fmt("%.3f", cpmin) + " cal/(mol K) (" +
                  cpname + ")");
    // A Cp of exactly zero fails too.
    if (cpmin <= 0) fail("Cp > 0");

    // Species worse than 5E-2.
    out.push_back("");
    out.push_back("Entries with |dG/RT| above 5E-2 (condensed: inside their NASA range):");
    // This list is for information: it counts and names entries but does not change fig.ok.
    int bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& se = fig.species[i];
        if (se.max_dg <= 5e-2) continue;
        ++bad;
        out.push_back("  " + se.name + " (" + se.nasa + ") " + fmt("%.3f", se.max_dg) + " at " +
                      fmt("%.0f K", se.at_t));
    }
    if (bad == 0) out.push_back("  none");

    // Capacity.
    out.push_back("");
    out.push_back("Species a case selects, all / not minor, without and with ions (the table "
                  "holds 260; minor species are held out only beyond that):");
    // A case of the capacity table: the label only names the row, and the elements decide the
    // count.
    struct Set {
        const char* label;
        std::vector<std::string> elements;
    };
    const std::vector<Set> sets = {
        {"lox-lh2, h2-o2-detonation", {"H", "O"}},
        {"lox-rp1, given-temperature, ch4-o2-detonation", {"H", "C", "O"}},
        {"n2o4-mmh, optimise-oxidiser, tabulated-sweep", {"H", "C", "N", "O"}},
        {"hydrazine", {"H", "N"}},
        {"ap-al-htpb, ap-al-htpb-plateau", {"H", "C", "N", "O", "CL", "AL"}},
        {"S / LH2", {"H", "S"}},
        {"KNO3 / LF2", {"K", "N", "O", "F"}},
        {"Be / LF2", {"BE", "F"}},
        {"Be / C", {"BE", "C"}},
        {"Be / S", {"BE", "S"}},
        {"B / LF2 / LOX", {"B", "F", "O"}},
        {"B / S / H", {"B", "S", "H"}},
        {"Mg / S", {"MG", "S"}},
        {"Mg / H", {"MG", "H"}},
        {"Mg / Al / O", {"MG", "AL", "O"}},
        {"Al / CH4", {"AL", "C", "H"}},
        {"Al / S", {"AL", "S"}},
        {"Al / O / F", {"AL", "O", "F"}},
        {"KNO3 / LH2", {"K", "N", "O", "H"}},
        {"KNO3 / Al / LF2", {"K", "N", "O", "AL", "F"}},
        {"N2O4 / LF2", {"N", "O", "F"}},
        {"C / O / F", {"C", "O", "F"}},
        {"S / O / F", {"S", "O", "F"}},
    };
    // Writes one row with four counts and returns the one for all codes with ions. That is the
    // largest of the four, because leaving out ions or minor species can only remove entries, so
    // the caller's test against 260 is the strictest.
    auto count_line = [&](const std::string& label, const std::vector<std::string>& els) {
        const int a = selected_count(file, els, false), b = nonminor_count(file, els, false);
        const int c = selected_count(file, els, true), d = nonminor_count(file, els, true);
        std::string e;
        for (const auto& x : els) e += (e.empty() ? "" : " ") + x;
        char line[200];
        std::snprintf(line, sizeof line, "  %-46s %-20s %4d / %3d  %4d / %3d", label.c_str(),
                      e.c_str(), a, b, c, d);
        out.push_back(line);
        return c;
    };
    for (const Set& set : sets)
        if (count_line(set.label, set.elements) > 260) fail(std::string("capacity: ") + set.label);
    // The typical formulations of the survey: the one that selects the most.
    std::string most;
    std::vector<std::string> most_els;
    // Starting at -1 makes the first formulation a candidate even if it selects nothing; among
    // equal counts the earlier one is kept.
    int most_count = -1;
    for (const auto& [label, els] : typical_formulations()) {
        const int c = selected_count(file, els, true);
        if (c > most_count) most_count = c, most = label, most_els = els;
    }
    // Only the largest formulation is printed and tested: if it stays within 260, the others do as
    // well.
    if (count_line("most of " + std::to_string(typical_formulations().size()) +
                       " typical formulations (" + most + ")",
                   most_els) > 260)
        fail("capacity of the typical formulations");
    std::vector<std::string> best;
    // Charged species are left out of this count. The figure is reported with the set that reaches
    // it and has no limit attached, so it cannot make the measurement fail.
    const int m11 = max_nonminor_count(file, 11, false, &best);
    std::string bl;
    for (const auto& s : best) bl += " " + s;
    out.push_back("  not minor, the most of any 11 elements: " + std::to_string(m11) + " (" +
                  bl.substr(1) + "); a case beyond 260 once minor species are held out ends");
    return fig;
}

} // namespace kalp::pyrcal
