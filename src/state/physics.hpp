// Physical constants and unit conversions, each defined once with its unit.
// Inside the program pressures are in atm and enthalpies in cal (per mol or
// per 100 g); the dialog, the report and the tape give pressures in psia and
// enthalpies in kcal.
#pragma once

#include "state/types.hpp"

namespace kalp::phys {

// The gas constant, cal/(mol K): RGAS in the program's single precision, and
// the same value in double for the data-file converter, which works in double.
inline constexpr double RGAS_DOUBLE = 1.98726;
inline constexpr Real RGAS = static_cast<Real>(RGAS_DOUBLE);
static_assert(RGAS == 1.98726f);

inline constexpr Real GAS_CONSTANT_CC_ATM = 82.057f; // gas constant, cc atm/(mol K)
inline constexpr Real PSIA_PER_ATM = 14.696f;        // psia in one atm
inline constexpr Real CAL_PER_KCAL = 1000.0f;        // cal in one kcal
inline constexpr Real G0 = 32.174f;                  // standard gravity, ft/s2 (lbm ft/s2 per lbf)
inline constexpr Real LB_FT3_PER_G_CC = 62.375f;     // lb/ft3 in one g/cc
inline constexpr Real FT_S_TO_M_MS = 2.54f * 12.0f / 100000.0f; // m/ms in one ft/s

} // namespace kalp::phys
