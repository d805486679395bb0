// The LOX/RP-1 sweep of the sweep benchmarks: 40 mixture ratios (O/F 1.8 to
// 3.75) at three chamber pressures, each formulation with chamber, throat and
// exhaust points at 100, 14.696 and 1 psia: 120 formulations an XEQ. A sweep
// of several blocks runs XEQ once a block, block b at chamber pressures of
// 300, 1000 and 2000 psia plus 10 b. tools/cea_bench.py gives NASA CEA the
// same problems.
#pragma once

#include <cstdio>
#include <string>

namespace kalp::bench {

inline constexpr int SWEEP_RATIOS = 40;
inline constexpr int SWEEP_PRESSURES = 3;
inline constexpr int SWEEP_FORMULATIONS = SWEEP_RATIOS * SWEEP_PRESSURES; // a block

// INPUT.DAT of a sweep of `blocks` XEQ blocks, with the report on FORT.3 or
// without it (NOV).
inline std::string sweep_input(int blocks, bool report) {
    std::string in =
        "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nRP-1\n-5.430,.773\nC ,1.,H ,1.9423,\n*\n"
        "WTS\n";
    char line[64];
    for (int i = 0; i < SWEEP_RATIOS; ++i) {
        const double of = 1.8 + 0.05 * i;
        std::snprintf(line, sizeof line, "%.6f,%.6f\n", 100 * of / (1 + of), 100 / (1 + of));
        in += line;
    }
    in += "EXP\n100.\n14.696\n1.\n0\n"; // 40 proportion lines end the list
    if (!report) in += "NOV\n";
    for (int b = 0; b < blocks; ++b) {
        in += "CHP\n";
        for (int p : {300, 1000, 2000}) {
            std::snprintf(line, sizeof line, "%d.\n", p + 10 * b);
            in += line;
        }
        in += "0\nXEQ\n";
    }
    return in + "END\n";
}

} // namespace kalp::bench
