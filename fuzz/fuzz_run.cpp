// Drives a whole run from fuzzed files. The input is split at lines holding
// "@@@@" into INPUT.DAT, FOR002.DAT, PYRCAL.DAT and FORT.9 (a results tape
// left by an earlier run); without a third part the default data file is
// used, without a fourth the run starts with no tape. The files are written to
// a scratch directory and the run is made in-process, exactly as the program
// makes it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_run.hpp"

using fuzz::put;
using fuzz::scratch;
namespace fs = std::filesystem;

namespace {

const std::string& default_data() {
    static const std::string text = [] {
        std::ifstream in(fs::path(KALP_SOURCE_DIR) / "data" / "PYRCAL.DAT", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

std::vector<std::string_view> split(std::string_view all) {
    std::vector<std::string_view> parts;
    constexpr std::string_view mark = "\n@@@@\n";
    while (parts.size() < 3) {
        auto at = all.find(mark);
        if (at == std::string_view::npos) break;
        parts.push_back(all.substr(0, at + 1));
        all.remove_prefix(at + mark.size());
    }
    parts.push_back(all);
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = split({reinterpret_cast<const char*>(data), size});
    put("INPUT.DAT", parts[0]);
    put("FOR002.DAT", parts.size() > 1 ? parts[1] : std::string_view{});
    put("PYRCAL.DAT", parts.size() > 2 ? parts[2] : std::string_view(default_data()));
    if (parts.size() > 3)
        put("FORT.9", parts[3]);
    else
        fs::remove(scratch() / "FORT.9");
    fuzz::run();
    return 0;
}
