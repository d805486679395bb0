// The curation rule, the phase codes, the short names and the extension of
// condensed phases.
#include "pyrcal/curation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "thermo/species_properties.hpp"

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
    int lineno = 0;
    for (std::string l; std::getline(in, l);) {
        ++lineno;
        if (l.empty()) continue;
        if (l[0] == '#') {
            s.header.push_back(l);
            continue;
        }
        // name, kind, largest, K, psia, formulation, typical, where
        std::vector<std::string> f;
        std::istringstream fs(l);
        for (std::string x; std::getline(fs, x, '\t');) f.push_back(x);
        if (f.size() < 7)
            throw std::runtime_error(file.string() + " line " + std::to_string(lineno) +
                                     ": fewer than 7 fields");
        s.species[f[0]] = {std::stod(f[2]), std::stod(f[6])};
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
    // The phase whose entry continues this one up to hi: the part of a
    // faulty entry below its jump (NASA's ALN(L) from 1800 to 2700 K, which
    // meets ALN(cr) at 1800 K in H, S and Cp).
    const NasaSpecies* borrowed = nullptr;
};

// Where the enthalpy of a condensed entry jumps at an interval boundary
// inside its range, above `from`: the last such temperature, or 0.
double last_jump(const NasaSpecies& x, double from, double* dh, double* ds) {
    double at = 0;
    for (std::size_t i = 1; i < x.intervals.size(); ++i) {
        const double t = x.intervals[i].tlo;
        if (t <= from || t >= std::min(x.tmax(), T_HIGH)) continue;
        const Dimless a = nasa_eval(x.intervals[i - 1], t), b = nasa_eval(x.intervals[i], t);
        if (std::fabs(b.h - a.h) <= JUMP_H_RT) continue;
        at = t;
        if (dh) *dh = RGAS * t * (b.h - a.h) / 1000.0;
        if (ds) *ds = RGAS * (b.s - a.s);
    }
    return at;
}

OwnRange own_range(const NasaSpecies& x, const Substance& sub) {
    OwnRange r{x.tmin(), x.tmax(), "", nullptr};
    for (const NasaSpecies* p : sub.phases)
        if (p != &x && p->tmin() < x.tmin() && p->tmax() > r.lo && p->tmax() < x.tmax())
            r.lo = p->tmax();
    if (r.lo != x.tmin())
        r.why = "NASA range overlaps another phase's; taken from " +
                std::to_string(static_cast<int>(r.lo)) + " K";
    double dh = 0, ds = 0;
    if (const double t = last_jump(x, r.lo, &dh, &ds); t > 0) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "fault of the source data: H jumps by %.3f kcal/mol and S by %.3f cal/(mol "
                      "K) at %d K inside the NASA entry; taken from %d K",
                      dh, ds, static_cast<int>(t), static_cast<int>(t));
        r.lo = t;
        r.why = why;
    }
    // A faulty entry that starts where this phase ends and meets it there
    // continues it up to its jump.
    for (const NasaSpecies* p : sub.phases) {
        if (p == &x || std::fabs(p->tmin() - x.tmax()) > 1e-6) continue;
        const double t = last_jump(*p, p->tmin(), nullptr, nullptr);
        if (t == 0) continue;
        const Dimless a = nasa_eval(interval_at(x, x.tmax()), x.tmax());
        const Dimless b = nasa_eval(p->intervals.front(), x.tmax());
        if (std::fabs(b.h - a.h) > JUMP_H_RT) continue;
        r.hi = t;
        r.borrowed = p;
        r.why = "continued by " + p->name + "'s functions up to " +
                std::to_string(static_cast<int>(t)) + " K, where that entry jumps";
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

namespace {

// The phase that holds T outside the range of a model, with its functions
// there: another phase of the substance, or its vapour above all of them.
class Holders {
  public:
    Holders(const SpeciesModel& m, const NasaDatabase& db)
        : db_(&db), x_(&m.species()), sub_(substance_of(*x_, db)) {}
    // Only for T outside the model's range.
    const NasaSpecies* at(double t) const { return holder_in(sub_, *x_, t); }
    Props props(const NasaSpecies& h, double t) const {
        if (h.gas() || (t >= h.tmin() && t <= h.tmax())) return nasa_props(h, t);
        // A phase that holds T beyond its NASA range (continued by another
        // entry's functions).
        auto it = others_.find(&h);
        if (it == others_.end()) it = others_.emplace(&h, condensed_model(h, *db_, nullptr)).first;
        return it->second.at(t);
    }

  private:
    const NasaDatabase* db_;
    const NasaSpecies* x_;
    Substance sub_;
    mutable std::map<const NasaSpecies*, SpeciesModel> others_;
};

} // namespace

SpeciesModel condensed_model(const NasaSpecies& x, const NasaDatabase& db, std::string* note) {
    const Substance sub = substance_of(x, db);
    const OwnRange own = own_range(x, sub);
    SpeciesModel m(x, own.lo, std::min(own.hi, x.tmax()));
    if (own.borrowed) m.borrow(*own.borrowed, own.hi);
    const std::string& overlap = own.why;
    // A phase that holds T only by another entry's functions (ALN(cr) from
    // 1800 K) is not followed there: its NASA functions do not reach T.
    auto holder = [&](double t) -> const NasaSpecies* {
        const NasaSpecies* h = holder_in(sub, x, t);
        return h && !h->gas() && (t < h->tmin() || t > h->tmax()) ? nullptr : h;
    };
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

CondensedFit check_condensed(const Fit& f, const SpeciesModel& m, const NasaDatabase& db) {
    CondensedFit r;
    const Holders hold(m, db);
    for (double t = T_LOW; t <= T_HIGH; t += 5) {
        const double g = g_over_rt(program_props(f.h1200, f.s1200, f.c, t), t);
        if (m.in_range(t)) {
            const double e = std::fabs(g - g_over_rt(m.at(t), t));
            if (e > r.in_range) r.in_range = e, r.worst_at = t;
            continue;
        }
        const NasaSpecies* h = hold.at(t);
        if (h && !h->gas()) r.lead = std::max(r.lead, g_over_rt(hold.props(*h, t), t) - g);
    }
    // H, S and G at 1200 K from the two sets, as the program evaluates them
    // (in single precision: large coefficients bring rounding with them).
    Coefs k;
    for (int i = 1; i <= 10; ++i) k(i) = static_cast<Real>(f.c[static_cast<std::size_t>(i - 1)]);
    auto at = [&](Real t) {
        return species_properties(static_cast<Real>(f.h1200), static_cast<Real>(f.s1200), k, t);
    };
    const Real split = static_cast<Real>(T_SPLIT);
    const SpeciesProperties lo = at(std::nextafter(split, Real(0))),
                            hi = at(std::nextafter(split, Real(1e9)));
    const double rt = RGAS * T_SPLIT;
    const double dh = (double(hi.h) - lo.h) / rt, ds = (double(hi.s) - lo.s) / RGAS;
    r.step = std::max({std::fabs(dh), std::fabs(ds), std::fabs(dh - ds)});
    return r;
}

Fit fit_condensed(const SpeciesModel& m, const NasaDatabase& db, std::string* note) {
    Fit plain = fit_species(m);
    CondensedFit c = check_condensed(plain, m, db);
    if (c.in_range <= CONDENSED_TARGET && c.lead <= CONDENSED_TARGET && c.step <= 9e-4)
        return plain;
    if (c.step > 9e-4) {
        FitOptions held;
        held.continuous = true;
        plain = fit_species(m, held);
        c = check_condensed(plain, m, db);
        if (c.in_range <= CONDENSED_TARGET && c.lead <= CONDENSED_TARGET) return plain;
    }
    // Outside the own range the fit may stray by half the margin by which
    // the extension lies above the condensed phase that holds T there, so
    // that it cannot come below it; above every condensed range, by half of
    // the margin above the vapour at 5000 psia, or of what the extension has
    // drawn away from the vapour since the end of its range. H1200 and S1200 are fitted with the
    // set that holds the range, and the H and Cp tolerances are widened step by step until G meets
    // the target.
    const Holders hold(m, db);
    auto gap = [&](const NasaSpecies& h, double t) {
        return g_over_rt(m.at(t), t) - g_over_rt(hold.props(h, t), t);
    };
    std::map<double, double> scale;
    FitOptions o;
    o.free_reference = true;
    o.continuous = true;
    o.above_widen = 30;
    o.below_300_weight = 1.0; // the NASA range counts from 200 K
    o.outside_scale = [&](double t) {
        auto it = scale.find(t);
        if (it != scale.end()) return it->second;
        double wide = 1.0 / o.outside_weight;
        if (const NasaSpecies* h = hold.at(t)) {
            const double end = t > m.range_hi() ? m.range_hi() : m.range_lo();
            // Against the vapour: how far the phase lies above it at 5000
            // psia, or what it has drawn away since the end of its range.
            const double margin = h->gas() ? std::max(gap(*h, t) - std::log(5000.0 / 14.696),
                                                      gap(*h, t) - gap(*h, end))
                                           : gap(*h, t);
            wide = std::max(wide, 0.5 * margin / o.g_tol);
        }
        return scale[t] = wide;
    };
    Fit best = plain;
    // How far a fit is from the target; one with a step at 1200 K beyond
    // 9E-4 (the program's rounded constants and single precision times large
    // coefficients) is not taken.
    auto ratio_of = [](const CondensedFit& k) {
        return k.step > 9e-4 ? 1e300 : std::max(k.in_range, k.lead) / CONDENSED_TARGET;
    };
    double best_ratio = ratio_of(c);
    int best_step = 0;
    int step = 0;
    for (double widen : {1.0, 3.0, 10.0, 30.0, 100.0}) {
        ++step;
        o.h_tol = FitOptions{}.h_tol * widen;
        o.cp_tol = FitOptions{}.cp_tol * widen;
        const Fit f = fit_species(m, o);
        c = check_condensed(f, m, db);
        const double ratio = ratio_of(c);
        if (ratio < best_ratio) best = f, best_ratio = ratio, best_step = step;
        if (ratio <= 1) break;
    }
    if (note && best_step > 0) {
        char b[160];
        std::snprintf(
            b, sizeof b, "fitted on G first (H and Cp tolerances %gx, reference values fitted)",
            std::vector<double>{1, 3, 10, 30, 100}[static_cast<std::size_t>(best_step - 1)]);
        *note = b;
    }
    return best;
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
            // A roman numeral is never cut: NH4CL(II) cut to NH4CL(I) would
            // name another phase.
            const bool roman = compact.find_first_not_of("IV") == std::string::npos;
            if (formula.size() + 2 < 8 && !(roman && compact.size() > 8 - formula.size() - 2)) {
                const std::size_t room = 8 - formula.size() - 2;
                cand.push_back(formula + "(" + compact.substr(0, room) + ")");
                if (compact.size() > 1)
                    cand.push_back(formula + "(" + compact.substr(1, room) + ")");
            }
            const bool fits = formula.size() + compact.size() <= 8;
            if (formula.size() < 8 && (fits || !roman))
                cand.push_back(formula + compact.substr(0, 8 - formula.size()));
            if (formula.size() < 8 && !fits && !roman)
                cand.push_back(formula + compact.substr(compact.size() - (8 - formula.size())));
            // A roman numeral that does not fit becomes its number.
            static const std::vector<std::string> numerals{"I", "II", "III", "IV", "V", "VI"};
            for (std::size_t k = 0; roman && !fits && k < numerals.size(); ++k)
                if (compact == numerals[k] && formula.size() < 8)
                    cand.push_back(formula + std::to_string(k + 1));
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
    auto amounts = [&](const NasaSpecies& sp) {
        auto it = survey.species.find(sp.name);
        return it == survey.species.end() ? Amounts{} : it->second;
    };
    auto eligible = [&](const NasaSpecies& sp) {
        const auto els = sp.elements();
        if (static_cast<int>(els.size()) > rules.max_elements) return false;
        for (const auto& [s, n] : els)
            if (!elems.count(s)) return false;
        return true;
    };
    std::vector<Entry> gases, condensed;
    for (const auto& sp : db.products) {
        if (!eligible(sp)) continue;
        Entry e;
        e.sp = &sp;
        e.charge = sp.charge();
        e.elements = sp.elements();
        e.amounts = amounts(sp);
        const bool main = std::find(rules.main_products.begin(), rules.main_products.end(),
                                    sp.name) != rules.main_products.end();
        if (sp.gas()) {
            const bool mono =
                e.elements.size() == 1 && e.elements[0].second == 1.0 && e.charge == 0;
            if (e.charge != 0 || sp.is_electron()) {
                if (!sp.is_electron() && e.amounts.largest < rules.keep_ion) continue;
                e.code = CODE_ION;
            } else if (main) {
                e.code = CODE_MAIN;
            } else if (e.amounts.largest < rules.keep_gas && !mono) {
                continue;
            } else if (e.amounts.typical >= rules.major) {
                e.code = CODE_MAJOR;
            } else if (e.amounts.typical >= rules.secondary || mono) {
                e.code = CODE_SECONDARY; // monatomic gases are never minor
            } else {
                e.code = CODE_MINOR;
            }
            e.model = SpeciesModel(sp);
            gases.push_back(std::move(e));
        } else {
            const bool always =
                std::find(rules.always_condensed.begin(), rules.always_condensed.end(), sp.name) !=
                rules.always_condensed.end();
            if (!always && e.amounts.largest < rules.keep_condensed) continue;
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
    std::vector<Entry> fitted;
    for (auto& e : cur.entries) {
        if (e.sp->gas()) {
            FitOptions o;
            o.outside_weight = 1.0; // a gas is measured over all of 300-6000 K
            e.fit = fit_species(e.model, o);
            fitted.push_back(std::move(e));
            continue;
        }
        std::string note;
        e.fit = fit_condensed(e.model, db, &note);
        if (!note.empty()) cur.notes.push_back(e.sp->name + ": " + note);
        fitted.push_back(std::move(e));
    }
    cur.entries = std::move(fitted);
    return cur;
}

} // namespace kalp::pyrcal
