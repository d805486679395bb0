// Writing PYRCAL.DAT and reading it back.
#include "pyrcal/pyrcal_file.hpp"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "io/io.hpp"
#include "report/record.hpp"
#include "state/thermo_state.hpp"
#include "thermo/datafile.hpp"

namespace kalp::pyrcal {

using namespace kalp::datafile_layout;

namespace {

// Turns a curation into the data file and checks the way back. to_data_file narrows the curated
// species to Real, format_data_file lays them out as text records, write_records puts those on
// disk, and read_data_file feeds a file through the program's own reader into the same DataFile
// shape, so both sides can be compared. The append helper formats one layout's values and refuses
// any resulting line with an asterisk, the mark of a field overflow, so a name containing one is
// refused too.
void append(std::vector<std::string>& out, const char* layout,
            std::initializer_list<rec::Out> values, const std::string& what) {
    const std::vector<rec::Out> v(values);
    for (auto& line : rec::format(rec::layout(layout), v)) {
        if (line.find('*') != std::string::npos)
            throw std::runtime_error(what + ": a value does not fit its field: " + line);
        out.push_back(std::move(line));
    }
}

Real r(double x) {
    return static_cast<Real>(x);
}

} // namespace

DataFile to_data_file(const Curation& cur) {
    DataFile d;
    for (const auto& [sym, w] : cur.elements) d.elements.emplace_back(Word::from(sym), r(w));
    d.gas_record_count = cur.gas_count;
    d.record_count = static_cast<int>(cur.entries.size());
    for (const auto& e : cur.entries) {
        SpeciesRecord s;
        // The electron has no elements to loop over, so its one symbol and atom count are set by
        // hand.
        if (e.sp->is_electron()) {
            s.SYMBOL(1) = Word(" E  ");
            s.ATOMS(1) = 1.0f;
            s.ELEMENTS = 1;
        } else {
            // A record has four symbol and atom slots.
            if (e.elements.size() > 4) throw std::runtime_error(e.name + ": more than 4 elements");
            for (const auto& [sym, n] : e.elements) {
                ++s.ELEMENTS;
                s.SYMBOL(s.ELEMENTS) = Word::from(sym);
                s.ATOMS(s.ELEMENTS) = r(n);
            }
        }
        s.CHARGE = e.charge;
        s.PHASE_CODE = e.code;
        s.H1200 = r(e.fit.h1200);
        s.S1200 = r(e.fit.s1200);
        // Pads to eight characters, split into two words of four. The name may not exceed eight,
        // since the subtraction is unsigned.
        const std::string name = e.name + std::string(8 - e.name.size(), ' ');
        s.NAME1 = Word::from(name.substr(0, 4));
        s.NAME2 = Word::from(name.substr(4, 4));
        for (int k = 1; k <= 10; ++k) s.COEF(k) = r(e.fit.c[static_cast<std::size_t>(k - 1)]);
        d.entries.push_back(s);
    }
    return d;
}

std::vector<std::string> format_data_file(const DataFile& d) {
    std::vector<std::string> out;
    append(out, COUNT_LAYOUT, {static_cast<int>(d.elements.size())}, "element count");
    for (const auto& [sym, w] : d.elements) append(out, ELEMENT_LAYOUT, {sym, w}, sym.str());
    append(out, HEADER_LAYOUT, {d.gas_record_count, d.record_count}, "header");
    for (const auto& s : d.entries) {
        const auto& c = s.COEF;
        // Values are matched to the layout by position; RESERVED sits between the fifth and sixth
        // coefficients.
        append(out, ENTRY_LAYOUT,
               {s.SYMBOL(1), s.ATOMS(1), s.SYMBOL(2), s.ATOMS(2),   s.SYMBOL(3), s.ATOMS(3),
                s.SYMBOL(4), s.ATOMS(4), s.CHARGE,    s.PHASE_CODE, s.ELEMENTS,  s.H1200,
                s.S1200,     s.NAME1,    s.NAME2,     c(1),         c(2),        c(3),
                c(4),        c(5),       s.RESERVED,  c(6),         c(7),        c(8),
                c(9),        c(10)},
               s.NAME1.str() + s.NAME2.str());
    }
    return out;
}

void write_records(const std::vector<std::string>& records, const std::filesystem::path& file) {
    // Binary mode keeps each line end a single '\n' on every platform.
    std::ofstream f(file, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + file.string());
    for (const auto& l : records) f << l << '\n';
    if (!f) throw std::runtime_error("write failed: " + file.string());
}

DataFile read_data_file(const std::filesystem::path& file, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    const fs::path dir = scratch / "pyrcal_readback";
    fs::create_directories(dir);
    // The copy is named PYRCAL.DAT whatever the source file is called, and replaces one left by an
    // earlier call.
    fs::copy_file(file, dir / "PYRCAL.DAT", fs::copy_options::overwrite_existing);
    std::ostringstream console;
    Io io(dir, console);
    set_io(&io);
    DataFile d;
    try {
        const auto th = std::make_unique<ThermoState>();
        // The reader moves forward through the file, so elements, header and entries must be read
        // in this order.
        read_element_section(*th);
        for (int i = 1; i <= th->ELEMENT_COUNT; ++i)
            d.elements.emplace_back(th->ELEMENT_SYMBOL(i), th->ATOMIC_WEIGHT(i));
        read_species_header(d.gas_record_count, d.record_count);
        for (int k = 0; k < d.record_count; ++k) {
            SpeciesRecord e;
            read_species_entry(e);
            d.entries.push_back(e);
        }
    } catch (const RunEnd& end) {
        // The installed pointer refers to the local io, so it is cleared before leaving.
        set_io(nullptr);
        throw std::runtime_error("reading " + file.string() + ": " + end.diagnostic);
    }
    set_io(nullptr);
    return d;
}

} // namespace kalp::pyrcal
