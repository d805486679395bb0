// Card-file lines the tests write.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kalp::testing {

// An OPT card: values in 8-column fields (F8.3) after columns 1-3.
inline std::string values_card(std::vector<double> v) {
    std::string s = "   ";
    char b[16];
    for (double x : v) {
        std::snprintf(b, sizeof b, "%8.3f", x);
        s += b;
    }
    return s + "\n";
}

} // namespace kalp::testing
