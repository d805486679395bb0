// The scratch directory of a whole-run fuzz target: the run's files are
// written there and the run is made in-process, exactly as the program makes
// it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "dialog/run.hpp"

namespace fuzz {

namespace fs = std::filesystem;

// The scratch directory of this process, removed when the process exits.
inline const fs::path& scratch() {
    struct Scratch {
        fs::path dir = fs::temp_directory_path() / ("kalp-fuzz-" + std::to_string(getpid()));
        Scratch() { fs::create_directories(dir); }
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    };
    static const Scratch s;
    return s.dir;
}

inline void put(const char* name, std::string_view text) {
    std::ofstream out(scratch() / name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Runs the program on the scratch directory's files. Status 3 is a program
// fault (an index outside a table, a layout used with the wrong items): the
// fuzzer must see it as a crash.
inline void run() {
    std::ostringstream console, diagnostics;
    if (kalp::run_program(scratch(), console, diagnostics) == 3) {
        std::fputs(diagnostics.str().c_str(), stderr);
        std::abort();
    }
}

} // namespace fuzz
