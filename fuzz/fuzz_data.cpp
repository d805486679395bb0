// Drives whole runs from a fuzzed data file: the input is PYRCAL.DAT, and a
// fixed answer file and card file make the selection, the solver, the nozzle
// and the detonation work on what it holds. Three cases are run: hydrogen and
// oxygen with chamber, throat, exhaust and frozen points; then, with ions,
// modified species from the card file and a detonation; then hydrogen, oxygen
// and aluminium, with ions, to an area ratio (condensed products). The files are written
// to a scratch directory and the run is made in-process.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "scratch_run.hpp"

using fuzz::put;
using fuzz::scratch;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAnswers =
    "1\nLIB\n\nH2\n0.,0.\nH ,2.,\nO2\n0.,0.\nO ,2.,\n*\n"
    "MOL\n2.,1.\n0\nCHP\n1000.\n0\nEXP\n14.696\n0\nFRZ\nXEQ\n"
    "ION\nMIN\nDET\n298.15\n0\nMOD\n"
    "LIB\n\nH2\n0.,0.\nH ,2.,\nO2\n0.,0.\nO ,2.,\nAL\n0.,2.7\nAL,1.,\n*\n"
    "MOL\n2.,2.,1.\n0\nNDE\nNMO\nNFR\nEPS\n10.\n0\nXEQ\nEND\n";

// One suppressed species, one with its enthalpy replaced, one new species
// with both coefficient sets, then XEQ.
constexpr std::string_view kCards =
    "   H     2.O     2.                 0     0       0                H2O2    \n"
    "   O     1.H     1.                 0     0       1     8.5        OH      \n"
    "   H     3.O     1.                 1    20       2    150.     60.H3O+    \n"
    "        12.      0.      0.      0.      0.\n"
    "        10.      1.      0.      0.      0.\n"
    "XEQ\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put("INPUT.DAT", kAnswers);
    put("FOR002.DAT", kCards);
    put("PYRCAL.DAT", {reinterpret_cast<const char*>(data), size});
    fs::remove(scratch() / "FORT.9");
    fuzz::run();
    return 0;
}
