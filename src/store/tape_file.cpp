#include "store/tape_file.hpp"

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "io/io.hpp"
#include "state/case_state.hpp"

namespace kalp::tape {

namespace {

constexpr std::string_view kTapeName = "FORT.9";

// The connected tape: the file's bytes, mirrored in memory, and the position
// of the next record.
struct Connection {
    std::filesystem::path path;
    std::vector<std::uint8_t> image;
    std::size_t pos = 0;
    int records_before = 0; // records that lie before pos
    int record = 0;         // the record that the last read began at
    bool read_only = false;
    std::ofstream out; // appends; every record is flushed at once
};

Connection& connection() {
    static Connection c;
    return c;
}

// Takes the file at `path` as the tape, at its first record: its bytes, or
// none when `may_be_missing` and there is no such file.
void load(Connection& c, const std::filesystem::path& path, bool may_be_missing) {
    c.out.close();
    c.out.clear();
    c.path = path;
    c.image.clear();
    c.pos = 0;
    c.records_before = 0;
    c.record = 0;
    c.read_only = false;
    // A directory of that name opens as a stream but cannot be read or
    // written: it is refused as a tape that cannot be opened.
    std::error_code ec;
    if (std::filesystem::is_directory(c.path, ec))
        fatal("UNIT 9 (FORT.9): CANNOT OPEN THE RESULTS TAPE " + c.path.string());
    std::ifstream in(c.path, std::ios::binary);
    if (!in && !may_be_missing)
        fatal("UNIT 9 (FORT.9): CANNOT OPEN THE RESULTS TAPE " + c.path.string());
    try {
        if (in)
            c.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure& e) {
        fatal("UNIT 9 (FORT.9): CANNOT READ THE RESULTS TAPE (" + std::string(e.what()) + ")");
    }
}

Connection& tape() {
    Connection& c = connection();
    if (!cs.tape.TAPE_CONNECTED) {
        // First use in this run: take FORT.9 as it stands, or create it.
        load(c, io().dir() / std::string(kTapeName), true);
        c.out.open(c.path, std::ios::binary | std::ios::app);
        if (!c.out) fatal("UNIT 9 (FORT.9): CANNOT OPEN THE RESULTS TAPE " + c.path.string());
        cs.tape.TAPE_CONNECTED = true;
    }
    return c;
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

[[noreturn]] void damaged(std::string_view what, std::size_t at, std::string_view why) {
    fatal("UNIT 9 (FORT.9): DAMAGED TAPE (" + std::string(why) + " AT BYTE " + std::to_string(at) +
          ") WHILE " + std::string(what));
}

} // namespace

std::vector<std::uint8_t> encode(std::span<const Item> items) {
    std::vector<std::uint8_t> b;
    b.reserve(8 + 4 * items.size());
    const auto len = static_cast<std::uint32_t>(4 * items.size());
    put32(b, len);
    for (const Item& it : items) {
        if (const int* i = std::get_if<int>(&it)) {
            put32(b, static_cast<std::uint32_t>(*i));
        } else if (const Real* r = std::get_if<Real>(&it)) {
            put32(b, std::bit_cast<std::uint32_t>(*r));
        } else {
            for (char ch : std::get<Word>(it).c) b.push_back(static_cast<std::uint8_t>(ch));
        }
    }
    put32(b, len);
    return b;
}

void write(std::span<const Item> items) {
    poll_interrupt(); // a record is written whole or not at all
    Connection& c = tape();
    if (c.read_only) fatal("UNIT 9 (FORT.9): THE RESULTS TAPE IS OPEN FOR READING ONLY");
    const std::vector<std::uint8_t> rec = encode(items);
    if (c.pos < c.image.size()) {
        // Writing inside the tape: the records after this point are gone.
        c.out.flush();
        c.image.resize(c.pos);
        std::error_code ec;
        std::filesystem::resize_file(c.path, c.pos, ec);
        if (ec) fatal("UNIT 9 (FORT.9): CANNOT SHORTEN THE RESULTS TAPE: " + ec.message());
    }
    c.image.insert(c.image.end(), rec.begin(), rec.end());
    c.pos = c.image.size();
    c.records_before += 1;
    c.out.write(reinterpret_cast<const char*>(rec.data()),
                static_cast<std::streamsize>(rec.size()));
    c.out.flush();
    if (!c.out) fatal("UNIT 9 (FORT.9): CANNOT WRITE THE RESULTS TAPE");
}

void write(std::initializer_list<Item> items) {
    write(std::span<const Item>(items.begin(), items.size()));
}

Record read(std::string_view what) {
    Connection& c = tape();
    const std::size_t size = c.image.size();
    const std::size_t at = c.pos;
    c.record = c.records_before + 1;
    if (at >= size) fatal("UNIT 9 (FORT.9): END OF TAPE WHILE " + std::string(what));
    if (size - at < 4) damaged(what, at, "INCOMPLETE LENGTH WORD");
    const std::uint32_t len = get32(&c.image[at]);
    if (len % 4 != 0) damaged(what, at, "RECORD LENGTH " + std::to_string(len));
    if (len > size - at - 4 || size - at - 4 - len < 4)
        damaged(what, at, "RECORD RUNS PAST THE END OF THE TAPE");
    if (get32(&c.image[at + 4 + len]) != len) damaged(what, at, "LENGTH WORDS DISAGREE");
    std::vector<std::uint8_t> bytes(c.image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                    c.image.begin() + static_cast<std::ptrdiff_t>(at + 4 + len));
    c.pos = at + 8 + len;
    c.records_before += 1;
    return Record(std::move(bytes), std::string(what));
}

void rewind() {
    Connection& c = tape();
    c.pos = 0;
    c.records_before = 0;
}

void connect_for_reading(const std::filesystem::path& file) {
    Connection& c = connection();
    load(c, file, false);
    c.read_only = true;
    cs.tape.TAPE_CONNECTED = true;
}

int record_number() {
    return connection().record;
}

bool at_end() {
    const Connection& c = tape();
    return c.pos >= c.image.size();
}

Record::Record(std::vector<std::uint8_t> bytes, std::string what)
    : bytes_(std::move(bytes)), what_(std::move(what)) {}

std::uint32_t Record::raw(int i) const {
    if (i < 1 || i > items())
        fatal("UNIT 9 (FORT.9): DAMAGED TAPE (A RECORD OF " + std::to_string(items()) +
              " ITEMS WHERE AT LEAST " + std::to_string(i) + " ARE NEEDED) WHILE " + what_);
    return get32(&bytes_[static_cast<std::size_t>(i - 1) * 4]);
}

int Record::integer(int i) const {
    return static_cast<int>(raw(i));
}

Real Record::real(int i) const {
    return std::bit_cast<Real>(raw(i));
}

Word Record::word(int i) const {
    const std::uint32_t v = raw(i);
    Word w;
    for (int k = 0; k < 4; ++k) w.c[static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
    return w;
}

} // namespace kalp::tape
