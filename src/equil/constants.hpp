// Fixed numbers of the equilibrium solver, each with what it does.
#pragma once

#include "state/types.hpp"

namespace kalp::eqc {

inline constexpr Real T_FLOOR = 50.0f;           // K, lowest temperature of an ordinary pass
inline constexpr Real TSET_RATIO = 0.001f;       // |X(ITEMP)| above 0.001*TO: temperature unsettled
inline constexpr Real REBUILD_RATIO = 0.1f;      // |TO-TBUILD| above 0.1*TBUILD: level 2
inline constexpr Real TOL_BASE = 0.0001f;        // trace threshold for BMIN of 0.001 or more
inline constexpr Real BMIN_SMALL = 0.001f;       // below it the threshold is 0.1*BMIN
inline constexpr int LEVEL3_EVERY = 8;           // every eighth pass evaluates every species
inline constexpr Real EXPONENT_LIMIT = 62.0f;    // re-estimation exponent held within +-62
inline constexpr Real CONDENSED_ENTRY = 0.0001f; // moles of a condensed species entering
inline constexpr Real DRIVING_FORCE_TOLERANCE = 1e-4f; // d (units of RT) taken as round-off
inline constexpr Real EXCESS_RATIO = 0.2f;             // element excess of 20 % or more is rescaled
inline constexpr Real TINY_TOTAL = 1e-25f;             // element total treated as zero
inline constexpr Real YLN_ABSENT = -1.0e-37f;          // ln Y stand-in for an absent gas
inline constexpr Real ENTROPY_TOLERANCE = 0.002f;      // cal/K per 100 g, isentropic check
// A converged point has |dln Y| below CHANGE_TOLERANCE for every active gas of
// at least 1E-4 of the gas moles, or that the step predicts to get there.
inline constexpr Real SPECIES_CHANGE_FLOOR = 1e-4f;
inline constexpr Real BALANCE_TOLERANCE = 5e-5f; // relative element balance of a converged point
inline constexpr Real GAS_SHRINK = 0.99f;        // below 1 % a gas falls on along its logarithm
inline constexpr double RISE_MOST = 2.0;         // LAMBDA (D - 1) of a rising gas at most
inline constexpr double RISE_FLOOR = 1e-8;       // ... of one above this part of the gas moles
inline constexpr Real ION_FLOOR = 1e-30f;        // ionic gases stay active down to this amount
// Two phases of one substance stand together (a melting plateau) only within
// this part of the temperature at which their free energies meet.
inline constexpr double PLATEAU_NEAR = 0.05;
inline constexpr Real TRANSFER_LEAST = 0.5f;    // least share a condensed species enters with
inline constexpr Real PROPERTIES_STILL = 0.05f; // K: outside gases not evaluated again within it
// The equilibrium check takes an outside gas in once its predicted amount is
// 5 % above TOL (ln 1.05): one just at TOL, taken in, can move the potentials
// only it and a few trace gases determine so that it falls below TOL and is
// dropped again, every time (Cl beside liquid KCl at 1955 K and 4878 psia).
inline constexpr Real CHECK_MARGIN = 0.04879f;
// ... and with the amount the converged potentials give it, at least TOL and
// at most this part of the gas moles (one badly predicted amount cannot take
// the balances far).
inline constexpr Real CHECK_ENTRY_MOST = 0.1f;
// At a full pass a trace gas whose predicted amount reaches TOL enters with
// TOL; once the temperature has settled and the last step was a full one
// (LAMBDA 1, from the third iteration on) that moved no element potential by
// POTENTIALS_STILL or more (units of RT), with its predicted amount instead,
// at most ENTRY_MOST times TOL. Entered at TOL, a gas that the potentials put
// at several times TOL climbed to its amount over two or three more
// iterations, the temperature moving with it (the exits of LOX/RP-1: O, O2
// and OH brought in when the threshold drops). Before the potentials stand,
// or without the cap, a poorly predicted amount could take the balances far.
inline constexpr Real POTENTIALS_STILL = 0.1f;
inline constexpr Real ENTRY_MOST = 1000.0f;
inline constexpr int BALANCE_ROUNDS = 20; // rounds of scaling gases to their gram-atoms
inline constexpr int BALANCE_STEPS = 40;  // Newton steps placing a potential by a balance
// A solve with a pivot below this part of its row's largest coefficient is
// checked for potentials the species in solution do not determine.
inline constexpr Real SINGULAR_PIVOT = 1e-5f;
inline constexpr Real T_STEP_RATIO = 0.09f;        // temperature step at most 9 % of TO
inline constexpr Real FALLING_PART = 0.999f;       // a step of this part of it: at the limit
inline constexpr Real ISP_FACTOR = 0.933f;         // ISP = 0.933*sqrt(dH), dH in cal/100 g
inline constexpr Real DH_FLOOR = 0.001f;           // cal/100 g, non-positive enthalpy drop
inline constexpr Real CSTAR_FACTOR = 27.816f;      // CSTAR = P_CHAMBER*27.816*YBAR*TO/(ISP*P)
inline constexpr Real AREA_FACTOR = 0.00089684f;   // ATHROAT = YBAR*0.00089684*TO/(sqrt(dH)*P)
inline constexpr Real DENSITY_LB_FACTOR = 0.193f;  // lb/ft3 = psia/(TO*0.193*YBAR)
inline constexpr Real DENSITY_G_FACTOR = 0.82057f; // g/cc = P/(YBAR*TO*0.82057)
// Particles per cc of a species: Y (mol/100 g) * gas density (g/cc) * this,
// Avogadro's number per 100 g.
inline constexpr Real NUMBER_DENSITY_FACTOR = 6.02214e21f;
inline constexpr int TEMPERATURE_SPARE = 23; // temperature slot outside the system
// An imbalance rescale makes the element's total equal to B; a build therefore
// needs at most one restart per element. More restarts than this end the
// rescaling and write the rows as they stand.
inline constexpr int IMBALANCE_RESTARTS = 12;

} // namespace kalp::eqc
