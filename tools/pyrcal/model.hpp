// Reference functions of a species over 200-6000 K in the program's units
// (Cp and S in cal/(mol K), H in kcal/mol on the heat-of-formation scale, gas
// entropies at 1 atm), with the extension of a species beyond its NASA range.
#pragma once

#include <string>
#include <vector>

#include "pyrcal/nasa.hpp"
#include "state/physics.hpp"

namespace kalp::pyrcal {

inline constexpr double RGAS = phys::RGAS_DOUBLE; // cal/(mol K), the program's gas constant
inline constexpr double T_LOW = 200.0;            // K, lower end of the fitted range
inline constexpr double T_MEASURED = 300.0;       // K, lower end of the measured fit errors
inline constexpr double T_HIGH = 6000.0;          // K, upper end of the fitted range
inline constexpr double T_SPLIT = 1200.0;         // K, where the two coefficient sets meet

struct Props {
    double cp; // cal/(mol K)
    double h;  // kcal/mol
    double s;  // cal/(mol K), 1 atm for gases
};

// NASA's functions of `sp` at T (inside its range), converted: H = R T (H/RT)
// / 1000; S = R (S/R), less R ln 1.01325 for a gas (1 bar to 1 atm).
Props nasa_props(const NasaSpecies& sp, double t_kelvin);

// One piece of a species' reference function.
struct Segment {
    enum class Kind {
        Nasa,     // the species' own NASA functions
        ConstCp,  // Cp held at its value at the anchor temperature
        Follow,   // the heat capacity of another species (the phase stable there)
        Borrowed, // another entry's functions taken as the species' own (within its range)
    };
    Kind kind = Kind::Nasa;
    double lo = 0, hi = 0;            // K
    const NasaSpecies* ref = nullptr; // Follow, Borrowed: whose functions
    double t0 = 0;                    // anchor temperature
    Props p0{};                       // properties at the anchor
    Props r0{};                       // Follow, Borrowed: the reference's properties at the anchor
};

// A species' functions over 200-6000 K.
class SpeciesModel {
  public:
    SpeciesModel() = default;
    explicit SpeciesModel(const NasaSpecies& sp); // own NASA range, Cp held beyond it
    // The NASA functions taken over [lo, hi] only (a range that overlaps the
    // neighbouring phase's is cut where that phase ends).
    SpeciesModel(const NasaSpecies& sp, double lo, double hi);

    const NasaSpecies& species() const { return *sp_; }
    // Takes `ref`'s functions as its own from the end of the range up to
    // `up_to` (H and S continuous), and extends from there.
    void borrow(const NasaSpecies& ref, double up_to);
    Props at(double t_kelvin) const;
    // True where the NASA functions of the species itself are taken.
    bool in_range(double t_kelvin) const;
    const std::vector<Segment>& segments() const { return seg_; }
    // How the range was extended, for the report ("" when not extended).
    const std::string& extension_note() const { return note_; }

    // Replaces everything above `t_from` (below it when !upward) with the
    // extension `segments` (built by the caller), keeping H and S continuous.
    void set_extension(bool upward, std::vector<Segment> segments, std::string note);

    // The constant-Cp extension beyond the range end (upward) or start.
    std::vector<Segment> const_cp_extension(bool upward) const;
    // The extension that follows the heat capacity of `holder(T)` (null where
    // no phase holds T: Cp held constant there).
    template <class Holder> std::vector<Segment> follow_extension(bool upward, Holder holder) const;

    double range_lo() const { return lo_; }
    double range_hi() const { return hi_; }

  private:
    const NasaSpecies* sp_ = nullptr;
    double lo_ = 0, hi_ = 0; // NASA range within 200-6000
    std::vector<Segment> seg_;
    std::string note_;
};

Props segment_props(const Segment& s, double t_kelvin, const NasaSpecies& own);

template <class Holder>
std::vector<Segment> SpeciesModel::follow_extension(bool upward, Holder holder) const {
    // Walk away from the range end in steps of 1 K, starting a new segment
    // wherever the holding phase changes; each segment integrates the
    // holder's Cp from its start, so H and S stay continuous.
    std::vector<Segment> out;
    const double step = 1.0;
    double t = upward ? hi_ : lo_;
    const double end = upward ? T_HIGH : T_LOW;
    Props p = at(t);
    while (upward ? t < end : t > end) {
        const double probe = upward ? t + 0.5 * step : t - 0.5 * step;
        const NasaSpecies* h = holder(probe);
        double t2 = t;
        while ((upward ? t2 < end : t2 > end) &&
               holder(upward ? t2 + 0.5 * step : t2 - 0.5 * step) == h)
            t2 = upward ? std::min(end, t2 + step) : std::max(end, t2 - step);
        Segment s;
        s.kind = h ? Segment::Kind::Follow : Segment::Kind::ConstCp;
        s.lo = upward ? t : t2;
        s.hi = upward ? t2 : t;
        s.ref = h;
        s.t0 = t;
        s.p0 = p;
        if (h) s.r0 = nasa_props(*h, t);
        out.push_back(s);
        p = segment_props(s, t2, *sp_);
        t = t2;
    }
    return out;
}

} // namespace kalp::pyrcal
