// Reference functions of a species and their extension beyond its range.
#include "pyrcal/model.hpp"

#include <algorithm>
#include <cmath>

namespace kalp::pyrcal {

// Evaluates Cp, H and S of a species at a given temperature by splitting the scale into segments,
// each either the species' own polynomials or a stretch tied to known properties at an anchor
// temperature. SpeciesModel::at picks the segment and segment_props evaluates it. The constructor
// lays down the own range first, because const_cp_extension reads its anchor through at. Species
// are held by pointer, so they must outlive the model.
Props nasa_props(const NasaSpecies& sp, double t) {
    const Dimless d = nasa_eval(interval_at(sp, t), t);
    Props p{};
    p.cp = RGAS * d.cp;
    p.h = RGAS * t * d.h / 1000.0;
    p.s = RGAS * d.s - (sp.gas() ? RGAS * std::log(1.01325) : 0.0);
    return p;
}

Props segment_props(const Segment& s, double t, const NasaSpecies& own) {
    switch (s.kind) {
    case Segment::Kind::Nasa:
        return nasa_props(own, t);
    case Segment::Kind::ConstCp:
        // Integrates a constant Cp from the anchor, in either direction: with Cp = 10, going from
        // 1200 to 1300 K adds 10 * 100 / 1000 = 1 kcal/mol to H.
        return {s.p0.cp, s.p0.h + s.p0.cp * (t - s.t0) / 1000.0,
                s.p0.s + s.p0.cp * std::log(t / s.t0)};
    case Segment::Kind::Follow: {
        const Props r = nasa_props(*s.ref, t);
        // Only the change since t0 comes from the other species, so its own enthalpy and entropy
        // levels cancel and the result equals p0 at the anchor.
        return {r.cp, s.p0.h + (r.h - s.r0.h), s.p0.s + (r.s - s.r0.s)};
    }
    case Segment::Kind::Borrowed: {
        // The interval below the segment's end, also at the end itself
        // (where the entry jumps).
        const NasaInterval& iv = interval_at(*s.ref, std::min(t, s.hi - 1e-6));
        // Only the choice of interval uses the lowered temperature; the polynomial is evaluated at
        // t itself.
        const Dimless d = nasa_eval(iv, t);
        const Props r{RGAS * d.cp, RGAS * t * d.h / 1000.0, RGAS * d.s};
        return {r.cp, s.p0.h + (r.h - s.r0.h), s.p0.s + (r.s - s.r0.s)};
    }
    }
    return {};
}

SpeciesModel::SpeciesModel(const NasaSpecies& sp) : SpeciesModel(sp, sp.tmin(), sp.tmax()) {}

SpeciesModel::SpeciesModel(const NasaSpecies& sp, double lo, double hi) : sp_(&sp) {
    lo_ = std::max(T_LOW, lo);
    hi_ = std::min(T_HIGH, hi);
    Segment own;
    own.kind = Segment::Kind::Nasa;
    own.lo = lo_;
    own.hi = hi_;
    seg_.push_back(own);
    if (lo_ > T_LOW) set_extension(false, const_cp_extension(false), "");
    if (hi_ < T_HIGH) set_extension(true, const_cp_extension(true), "");
    note_.clear();
}

bool SpeciesModel::in_range(double t) const {
    return t >= lo_ && t <= hi_;
}

// At a shared boundary the lower segment wins, since the first match in ascending order is taken.
// A default-constructed model has no segments and must be assigned before this is called.
Props SpeciesModel::at(double t) const {
    for (const auto& s : seg_)
        if (t >= s.lo && t <= s.hi) return segment_props(s, t, *sp_);
    // Outside 200-6000 K: the nearest end segment.
    return segment_props(t < seg_.front().lo ? seg_.front() : seg_.back(), t, *sp_);
}

std::vector<Segment> SpeciesModel::const_cp_extension(bool upward) const {
    Segment s;
    s.kind = Segment::Kind::ConstCp;
    s.t0 = upward ? hi_ : lo_;
    s.p0 = at(s.t0);
    s.lo = upward ? hi_ : T_LOW;
    s.hi = upward ? T_HIGH : lo_;
    return {s};
}

void SpeciesModel::borrow(const NasaSpecies& ref, double up_to) {
    Segment b;
    b.kind = Segment::Kind::Borrowed;
    b.lo = hi_;
    b.hi = std::min(T_HIGH, up_to);
    b.ref = &ref;
    b.t0 = hi_;
    b.p0 = at(hi_);
    b.r0 = nasa_props(ref, hi_);
    // Drop the extension above the old end, append the borrowed part and
    // extend from its end.
    std::vector<Segment> keep;
    for (const auto& s : seg_)
        if (s.hi <= hi_) keep.push_back(s);
    keep.push_back(b);
    seg_ = std::move(keep);
    // Moved only after b took its anchor at the old end; the new extension starts here, and
    // in_range now covers the borrowed stretch too.
    hi_ = b.hi;
    if (hi_ < T_HIGH) set_extension(true, const_cp_extension(true), "");
}

void SpeciesModel::set_extension(bool upward, std::vector<Segment> segments, std::string note) {
    std::vector<Segment> keep;
    for (const auto& s : seg_)
        if (s.kind == Segment::Kind::Nasa || s.kind == Segment::Kind::Borrowed) keep.push_back(s);
    // Keeps the extension on the opposite side, so replacing one end leaves the other untouched.
    for (const auto& s : seg_)
        if (s.kind != Segment::Kind::Nasa && s.kind != Segment::Kind::Borrowed &&
            (upward ? s.lo < lo_ : s.lo >= hi_))
            keep.push_back(s);
    for (auto& s : segments) keep.push_back(s);
    std::sort(keep.begin(), keep.end(),
              [](const Segment& a, const Segment& b) { return a.lo < b.lo; });
    seg_ = std::move(keep);
    if (!note.empty()) note_ += (note_.empty() ? "" : "; ") + note;
}

} // namespace kalp::pyrcal
