// A scratch directory for the files of one run, and the run itself in-process:
// the one place the tests make a directory, write and read its files, copy the
// default data file or an example's input, and run the program on it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialog/run.hpp"

namespace kalp::testing {

// The lines of a text file (none when it does not exist).
inline std::vector<std::string> file_lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A file's bytes, as text or as the tape's records.
inline std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The project's source tree: the default data file and the examples.
inline std::filesystem::path source_dir() {
    return KALP_SOURCE_DIR;
}

// What an in-process run leaves: its exit status, console and diagnostics.
struct RunOutput {
    int status = -1;
    std::string console, diagnostics;
};

inline RunOutput run_in(const std::filesystem::path& dir) {
    std::ostringstream con, diag;
    RunOutput r;
    r.status = run_program(dir, con, diag);
    r.console = con.str();
    r.diagnostics = diag.str();
    return r;
}

class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kalp_run_XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    std::string read(const std::string& name) const { return file_text(dir_ / name); }
    std::vector<std::string> lines(const std::string& name) const {
        return file_lines(dir_ / name);
    }
    std::vector<std::uint8_t> bytes(const std::string& name) const {
        return file_bytes(dir_ / name);
    }
    // The default data file as PYRCAL.DAT.
    void default_data() const {
        std::filesystem::copy_file(source_dir() / "data" / "PYRCAL.DAT", dir_ / "PYRCAL.DAT",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The answer and card files of examples/NAME.
    void example(const std::string& name) const {
        const auto src = source_dir() / "examples" / name;
        for (const char* f : {"INPUT.DAT", "FOR002.DAT"})
            if (std::filesystem::exists(src / f))
                std::filesystem::copy_file(src / f, dir_ / f,
                                           std::filesystem::copy_options::overwrite_existing);
    }
    RunOutput run() const { return run_in(dir_); }

  private:
    std::filesystem::path dir_;
};

} // namespace kalp::testing
