// The curation rule, the phase codes, the short names and the extension of
// condensed phases.
#include "pyrcal/curation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace kalp::pyrcal {

namespace {

bool same_composition(const NasaSpecies& a, const NasaSpecies& b) {
    auto ea = a.formula, eb = b.formula;
    if (ea.size() != eb.size()) return false;
    std::sort(ea.begin(), ea.end());
    std::sort(eb.begin(), eb.end());
    for (std::size_t i = 0; i < ea.size(); ++i)
        if (ea[i].first != eb[i].first || std::fabs(ea[i].second - eb[i].second) > 1e-9)
            return false;
    return true;
}

// The condensed phases of x's substance (x included), in file order, and its gas.
struct Substance {
    std::vector<const NasaSpecies*> phases;
    const NasaSpecies* gas = nullptr;
};

Substance substance_of(const NasaSpecies& x, const NasaDatabase& db) {
    Substance s;
    for (const auto& sp : db.products) {
        if (!same_composition(sp, x)) continue;
        if (sp.gas()) {
            if (!s.gas) s.gas = &sp;
        } else {
            s.phases.push_back(&sp);
        }
    }
    return s;
}

double g_over_rt(const Props& p, double t) {
    return (p.h * 1000.0 - t * p.s) / (RGAS * t);
}

bool is_liquid(const std::string& name) {
    return name.size() >= 3 && name.compare(name.size() - 3, 3, "(L)") == 0;
}

std::string lower_symbol(const std::string& s) {
    return s; // NASA symbols are upper case already, as the program's users type them
}

} // namespace

Rules default_rules() {
    Rules r;
    r.elements = {"H",  "HE", "LI", "BE", "B",  "C",  "N",  "O",  "F",  "NE", "NA", "MG", "AL",
                  "SI", "P",  "S",  "CL", "AR", "K",  "CA", "TI", "CR", "MN", "FE", "NI", "CU",
                  "ZN", "BR", "KR", "SR", "ZR", "MO", "AG", "I",  "XE", "CS", "BA", "W",  "PB"};
    return r;
}

Survey read_survey(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    Survey s;
    for (std::string l; std::getline(in, l);) {
        if (l.empty()) continue;
        if (l[0] == '#') {
            s.header.push_back(l);
            continue;
        }
        std::istringstream f(l);
        std::string name, x;
        std::getline(f, name, '\t');
        std::getline(f, x, '\t');
        s.max_fraction[name] = std::stod(x);
    }
    return s;
}

// The range over which a condensed phase's own NASA functions are taken,
// with the reason when it is narrower than the NASA range:
// - where the range overlaps the range of the phase below (SrCL2(b) from
//   900 K against SrCL2(a) up to 990 K), the phase starts where that one ends;
// - where the entry's enthalpy jumps at an interval boundary inside its range
//   (a transition inside one entry: NASA's ALN(L) from 1800 K meets ALN(cr)
//   there in H, S and Cp and melts by 16.25 kcal/mol at 2700 K), the phase
//   starts at the last jump, and the part below it is left to the extension.
struct OwnRange {
    double lo = 0, hi = 0;
    std::string why;
};

OwnRange own_range(const NasaSpecies& x, const Substance& sub) {
    OwnRange r{x.tmin(), x.tmax(), ""};
    for (const NasaSpecies* p : sub.phases)
        if (p != &x && p->tmin() < x.tmin() && p->tmax() > r.lo && p->tmax() < x.tmax())
            r.lo = p->tmax();
    if (r.lo != x.tmin())
        r.why = "NASA range overlaps another phase's; taken from " +
                std::to_string(static_cast<int>(r.lo)) + " K";
    for (std::size_t i = 1; i < x.intervals.size(); ++i) {
        const double t = x.intervals[i].tlo;
        if (t <= r.lo || t >= std::min(x.tmax(), T_HIGH)) continue;
        const Dimless a = nasa_eval(x.intervals[i - 1], t), b = nasa_eval(x.intervals[i], t);
        if (std::fabs(b.h - a.h) <= JUMP_H_RT) continue;
        char why[200];
        std::snprintf(why, sizeof why,
                      "fault of the source data: H jumps by %.3f kcal/mol and S by %.3f cal/(mol "
                      "K) at %d K inside the NASA entry; taken from %d K",
                      RGAS * t * (b.h - a.h) / 1000.0, RGAS * (b.s - a.s), static_cast<int>(t),
                      static_cast<int>(t));
        r.lo = t;
        r.why = why;
    }
    return r;
}

const NasaSpecies* holder_in(const Substance& s, const NasaSpecies& x, double t) {
    double top = 0;
    for (const NasaSpecies* p : s.phases) {
        top = std::max(top, p->tmax());
        if (p == &x) continue;
        const OwnRange r = own_range(*p, s);
        if (t >= r.lo && t <= r.hi) return p;
    }
    if (t > top && s.gas) return s.gas;
    return nullptr;
}

const NasaSpecies* holder_of(const NasaSpecies& x, const NasaDatabase& db, double t) {
    return holder_in(substance_of(x, db), x, t);
}

SpeciesModel condensed_model(const NasaSpecies& x, const NasaDatabase& db, std::string* note) {
    const Substance sub = substance_of(x, db);
    const OwnRange own = own_range(x, sub);
    SpeciesModel m(x, own.lo, own.hi);
    const std::string& overlap = own.why;
    auto holder = [&](double t) { return holder_in(sub, x, t); };
    for (bool upward : {false, true}) {
        if (upward ? m.range_hi() >= T_HIGH : m.range_lo() <= T_LOW) continue;
        // With Cp held constant: does the phase beat the one holding the
        // range, or gain entropy on its own vapour?
        bool unsound = false;
        std::string why;
        const double from = upward ? m.range_hi() : m.range_lo();
        for (double t = upward ? from + 1 : from - 1; upward ? t <= T_HIGH : t >= T_LOW;
             t += upward ? 10 : -10) {
            const NasaSpecies* h = holder(t);
            if (!h) continue;
            const Props px = m.at(t), ph = nasa_props(*h, t);
            if (g_over_rt(px, t) - g_over_rt(ph, t) < -1e-4) {
                unsound = true;
                why = "beats " + h->name + " at " + std::to_string(static_cast<int>(t)) + " K";
                break;
            }
            if (h->gas() && px.cp > ph.cp) {
                unsound = true;
                why = "gains entropy on " + h->name + " above " +
                      std::to_string(static_cast<int>(t)) + " K";
                break;
            }
        }
        if (!unsound) continue;
        m.set_extension(upward, m.follow_extension(upward, holder),
                        std::string(upward ? "above " : "below ") +
                            std::to_string(static_cast<int>(from)) +
                            " K Cp of the stable phase (constant Cp " + why + ")");
    }
    if (note)
        *note = overlap + (overlap.empty() || m.extension_note().empty() ? "" : "; ") +
                m.extension_note();
    return m;
}

std::vector<std::string> short_names(const std::vector<std::string>& names) {
    std::vector<std::string> out(names.size());
    std::set<std::string> used;
    for (const auto& n : names)
        if (n.size() <= 8) used.insert(n);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        if (n.size() <= 8) {
            out[i] = n;
            continue;
        }
        std::vector<std::string> cand;
        const auto comma = n.find(',');
        if (comma != std::string::npos) {
            // "C2H2,acetylene": the formula, then the formula with the start
            // of the isomer's name.
            const std::string stem = n.substr(0, comma);
            bool shared = false;
            for (std::size_t j = 0; j < names.size(); ++j)
                if (j != i && names[j].substr(0, names[j].find(',')) == stem) shared = true;
            if (!shared) cand.push_back(stem);
            cand.push_back(n.substr(0, 8));
        } else if (n.back() == ')' && n.rfind('(') != std::string::npos && n.rfind('(') > 0) {
            // "SiO2(b-crt)": the formula with a shortened phase tag.
            const auto open = n.rfind('(');
            const std::string formula = n.substr(0, open);
            std::string tag = n.substr(open + 1, n.size() - open - 2);
            if (tag == "cr") tag = "c";
            std::string compact;
            for (char c : tag)
                if (c != '-' && c != ',' && c != '\'') compact += c;
            if (formula.size() + 2 < 8) {
                const std::size_t room = 8 - formula.size() - 2;
                cand.push_back(formula + "(" + compact.substr(0, room) + ")");
                if (compact.size() > 1)
                    cand.push_back(formula + "(" + compact.substr(1, room) + ")");
            }
            if (formula.size() < 8) cand.push_back(formula + compact.substr(0, 8 - formula.size()));
            if (formula.size() < 8 && compact.size() > 8 - formula.size())
                cand.push_back(formula + compact.substr(compact.size() - (8 - formula.size())));
        } else {
            // "AL(OH)2CL": hydroxyl groups written out.
            std::string e = n;
            auto p = e.find("(OH)2");
            if (p != std::string::npos) e.replace(p, 5, "O2H2");
            if (e.size() <= 8) cand.push_back(e);
        }
        cand.push_back(n.substr(0, 8));
        std::string pick;
        for (const auto& c : cand)
            if (c.size() <= 8 && !used.count(c)) {
                pick = c;
                break;
            }
        for (char d = '2'; pick.empty() && d <= '9'; ++d) {
            std::string c = n.substr(0, 7) + d;
            if (!used.count(c)) pick = c;
        }
        if (pick.empty()) throw std::runtime_error("no unique 8-character name for " + n);
        used.insert(pick);
        out[i] = pick;
    }
    return out;
}

Curation curate(const NasaDatabase& db, const Survey& survey, const Rules& rules) {
    Curation cur;
    const std::set<std::string> elems(rules.elements.begin(), rules.elements.end());
    // Atomic weights from the monatomic gases.
    for (const auto& e : rules.elements) {
        double w = 0;
        for (const auto& sp : db.products)
            if (sp.gas() && sp.formula.size() == 1 && sp.formula[0].first == e &&
                sp.formula[0].second == 1.0) {
                w = sp.molwt;
                break;
            }
        if (w == 0) throw std::runtime_error("no monatomic gas for element " + e);
        cur.elements.emplace_back(lower_symbol(e), w);
    }
    auto fraction = [&](const NasaSpecies& sp) {
        auto it = survey.max_fraction.find(sp.name);
        return it == survey.max_fraction.end() ? 0.0 : it->second;
    };
    auto eligible = [&](const NasaSpecies& sp) {
        const auto els = sp.elements();
        if (static_cast<int>(els.size()) > rules.max_elements) return false;
        for (const auto& [s, n] : els)
            if (!elems.count(s)) return false;
        return true;
    };
    std::vector<Entry> gases, condensed;
    // Condensed substances kept: those any phase of which reaches the threshold.
    std::set<std::string> kept_condensed;
    for (const auto& sp : db.products) {
        if (sp.gas() || !eligible(sp)) continue;
        bool keep = std::find(rules.always_condensed.begin(), rules.always_condensed.end(),
                              sp.name) != rules.always_condensed.end();
        for (const auto& other : db.products)
            if (!other.gas() && same_composition(other, sp) &&
                fraction(other) >= rules.keep_condensed)
                keep = true;
        if (keep) kept_condensed.insert(sp.name);
    }
    for (const auto& sp : db.products) {
        if (!eligible(sp)) continue;
        Entry e;
        e.sp = &sp;
        e.charge = sp.charge();
        e.elements = sp.elements();
        e.max_fraction = fraction(sp);
        const bool main = std::find(rules.main_products.begin(), rules.main_products.end(),
                                    sp.name) != rules.main_products.end();
        if (sp.gas()) {
            const bool mono =
                e.elements.size() == 1 && e.elements[0].second == 1.0 && e.charge == 0;
            if (e.charge != 0 || sp.is_electron()) {
                if (!sp.is_electron() && e.max_fraction < rules.keep_ion) continue;
                e.code = CODE_ION;
            } else if (main) {
                e.code = CODE_MAIN;
            } else if (e.max_fraction >= rules.major) {
                e.code = CODE_MAJOR;
            } else if (e.max_fraction >= rules.secondary || mono) {
                e.code = CODE_SECONDARY; // monatomic gases are never minor
            } else if (e.max_fraction >= rules.keep_gas) {
                e.code = CODE_MINOR;
            } else {
                continue;
            }
            e.model = SpeciesModel(sp);
            gases.push_back(std::move(e));
        } else {
            if (!kept_condensed.count(sp.name)) continue;
            if (is_liquid(sp.name)) {
                e.code = CODE_LIQUID;
            } else {
                // Solid phases numbered by temperature range within the substance.
                int order = 0;
                for (const auto& other : db.products)
                    if (!other.gas() && &other != &sp && same_composition(other, sp) &&
                        !is_liquid(other.name) && other.tmin() < sp.tmin())
                        ++order;
                e.code = CODE_SOLID + std::min(order, 3);
            }
            std::string note;
            e.model = condensed_model(sp, db, &note);
            if (!note.empty()) cur.notes.push_back(sp.name + ": " + note);
            condensed.push_back(std::move(e));
        }
    }
    // Main products lead the gases (in the order of the rule), the rest follow
    // in file order.
    std::stable_sort(gases.begin(), gases.end(), [&](const Entry& a, const Entry& b) {
        auto rank = [&](const Entry& x) {
            auto it = std::find(rules.main_products.begin(), rules.main_products.end(), x.sp->name);
            return x.code == CODE_MAIN ? static_cast<int>(it - rules.main_products.begin()) : 99;
        };
        return rank(a) < rank(b);
    });
    cur.gas_count = static_cast<int>(gases.size());
    for (auto& g : gases) cur.entries.push_back(std::move(g));
    for (auto& c : condensed) cur.entries.push_back(std::move(c));
    std::vector<std::string> names;
    for (const auto& e : cur.entries) names.push_back(e.sp->name);
    const auto shorts = short_names(names);
    for (std::size_t i = 0; i < cur.entries.size(); ++i) {
        cur.entries[i].name = shorts[i];
        if (shorts[i] != names[i]) cur.notes.push_back(names[i] + " is named " + shorts[i]);
    }
    for (auto& e : cur.entries) {
        FitOptions o;
        if (e.sp->gas()) o.outside_weight = 1.0; // a gas is measured over all of 300-6000 K
        e.fit = fit_species(e.model, o);
    }
    return cur;
}

} // namespace kalp::pyrcal
