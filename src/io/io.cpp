#include "io/io.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace kalp {

namespace {
Io* g_io = nullptr;
} // namespace

Io& io() {
    if (g_io == nullptr) throw std::logic_error("no run in progress");
    return *g_io;
}
void set_io(Io* p) {
    g_io = p;
}

void fatal(std::string diagnostic, int status) {
    throw RunEnd{status, std::move(diagnostic)};
}

namespace {
volatile std::sig_atomic_t g_interrupt = 0; // the signal asked for, 0 for none
} // namespace

void request_interrupt(int signal) noexcept {
    g_interrupt = signal;
}

void poll_interrupt() {
    const int signal = g_interrupt;
    if (signal == 0) return;
    g_interrupt = 0;
    fatal("RUN INTERRUPTED BY SIGNAL " + std::to_string(signal), 128 + signal);
}

std::string_view unit_file_name(int unit) {
    switch (unit) {
    case unit::CARD:
        return "FOR002.DAT";
    case unit::REPORT_FILE:
        return "FORT.3";
    case unit::CONSOLE:
        return "the console";
    case unit::TAPE:
        return "FORT.9";
    case unit::DATA:
        return "PYRCAL.DAT";
    case unit::ANSWER:
        return "INPUT.DAT";
    default:
        return "an unknown file";
    }
}

std::string unit_label(int unit) {
    return "UNIT " + std::to_string(unit) + " (" + std::string(unit_file_name(unit)) + ")";
}

constexpr std::size_t REPORT_BUFFER = 1 << 16;

namespace {

// The first line end in [p, p + n), or nullptr.
const char* line_end(const char* p, std::size_t n) {
    return static_cast<const char*>(std::memchr(p, '\n', n));
}

} // namespace

struct Io::Impl {
    // A text input file, read a block at a time; `record` holds the record
    // last taken.
    struct TextUnit {
        std::ifstream in;
        bool opened = false;
        // Left uninitialised: a short file touches only the pages it fills.
        std::unique_ptr<char[]> block;
        std::size_t begin = 0, end = 0; // unread part of the block
        bool at_end = false;            // the file gave no more characters
        std::string record;
        bool first = true;       // the next record is the first of the file
        bool ended = true;       // the record last taken ended with its line end
        bool given_back = false; // the next read takes `last` again
        bool blank_tabs = false; // a tab in a record reads as a blank (INPUT.DAT)
        std::string_view last;   // the record last taken

        void restart() {
            begin = end = 0;
            at_end = false;
            record.clear();
            first = true;
            ended = true;
            given_back = false;
            last = {};
        }
        // What every record of the file is once taken: a UTF-8 byte-order
        // mark that starts the file is passed over, and in INPUT.DAT a tab
        // reads as a blank.
        std::string_view settle(char* p, std::size_t len, bool line_ended) {
            if (first) {
                first = false;
                if (len >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
                    p += 3;
                    len -= 3;
                }
            }
            if (blank_tabs) std::replace(p, p + len, '\t', ' ');
            ended = line_ended;
            last = std::string_view(p, len);
            return last;
        }
        // The next record when it lies whole in the block, taken where it
        // lies; false otherwise.
        bool take_whole(std::string_view& rec) {
            std::string_view whole;
            if (!whole_record({block.get(), end}, begin, whole)) return false;
            rec = settle(block.get() + (whole.data() - block.get()), whole.size(), true);
            return true;
        }
    };
    TextUnit data, answer, card;
    // FORT.3: its lines are gathered here and go to the (unbuffered) file
    // REPORT_BUFFER characters at a time.
    std::ofstream report;
    std::unique_ptr<char[]> report_text;
    std::size_t report_used = 0;
    bool report_open = false;
    bool console_line_open = false; // the console cursor stands after text
    bool report_line_open = false;  // FORT.3's last line has no line end yet

    ~Impl() { drain_report(); }

    // Characters straight to the file; a refused write marks the stream,
    // and nothing more is written after it.
    void put_raw(const char* p, std::size_t n) {
        if (!report) return;
        const auto len = static_cast<std::streamsize>(n);
        bool written = false;
        try {
            written = report.rdbuf()->sputn(p, len) == len;
        } catch (...) {
        }
        if (!written) report.setstate(std::ios::badbit);
    }
    // The gathered lines to the file.
    void drain_report() {
        if (report_used == 0) return;
        const std::size_t n = report_used;
        report_used = 0;
        put_raw(report_text.get(), n);
    }

    TextUnit& text_unit(int unit) {
        switch (unit) {
        case unit::DATA:
            return data;
        case unit::ANSWER:
            return answer;
        case unit::CARD:
            return card;
        default:
            throw std::logic_error("not a text input unit: " + std::to_string(unit));
        }
    }
};

Io::Io(std::filesystem::path dir, std::ostream& console)
    : dir_(std::move(dir)), console_(console), impl_(std::make_unique<Impl>()) {
    impl_->answer.blank_tabs = true;
}

Io::~Io() = default;

namespace {

// A directory opens as a stream but cannot be read: it is refused here, with
// the same diagnostic as a missing file.
void open_existing(std::ifstream& in, const std::filesystem::path& path, int unit) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) fatal(unit_label(unit) + ": CANNOT OPEN " + path.string());
}
} // namespace

void Io::open_startup_files() {
    for (int u : {unit::DATA, unit::ANSWER}) {
        auto& t = impl_->text_unit(u);
        open_existing(t.in, dir_ / std::string(unit_file_name(u)), u);
        t.opened = true;
    }
}

bool Io::next_record(int unit, std::string_view& record, std::string_view what,
                     std::string_view what_more) {
    // The quick case: a data-file record (or one of another unit when there
    // is no report to flush) lying whole in the block, within MAX_RECORD, is
    // taken where it lies. Everything else, in the same order, below.
    if (g_interrupt == 0) {
        auto& t = impl_->text_unit(unit);
        if (t.opened && !t.given_back && (unit == unit::DATA || !impl_->report_open) &&
            t.take_whole(record))
            return true;
    }
    return next_record_slow(unit, record, what, what_more);
}

std::string_view Io::unread_block(int unit) const {
    const auto& t = impl_->text_unit(unit);
    // Only where next_record would take the records as they lie, unchanged.
    if (g_interrupt != 0 || !t.opened || t.given_back || t.first || t.blank_tabs) return {};
    return {t.block.get() + t.begin, t.end - t.begin};
}

void Io::take_looked(int unit, std::size_t at, std::string_view last) {
    auto& t = impl_->text_unit(unit);
    t.begin += at;
    t.ended = true;
    t.last = last;
}

bool Io::next_record_slow(int unit, std::string_view& record, std::string_view what,
                          std::string_view what_more) {
    poll_interrupt();
    auto& t = impl_->text_unit(unit);
    if (t.given_back) {
        t.given_back = false;
        record = t.last;
        return true;
    }
    // The dialog waits here for its next answer or card: the report reaches
    // the file first, so that FORT.3 stands complete at every step of the
    // dialog (the data file's reads need no flush).
    if (unit != unit::DATA && impl_->report_open) {
        impl_->drain_report();
        impl_->report.flush();
    }
    if (!t.opened) {
        open_existing(t.in, dir_ / std::string(unit_file_name(unit)), unit);
        t.opened = true;
        t.restart();
    }
    // The next block of the file; false at its end.
    auto fill = [&] {
        constexpr std::size_t BLOCK = 65536;
        if (!t.block) t.block = std::make_unique_for_overwrite<char[]>(BLOCK);
        t.begin = t.end = 0;
        if (t.at_end || !t.in) return false;
        std::streamsize got = 0;
        try {
            got = t.in.rdbuf()->sgetn(t.block.get(), static_cast<std::streamsize>(BLOCK));
        } catch (const std::ios_base::failure& e) {
            // The system refused the read (an I/O error).
            fatal(unit_label(unit) + ": CANNOT READ THE FILE (" + e.what() + ") WHILE READING " +
                  std::string(what) + std::string(what_more));
        }
        t.end = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (t.end == 0) {
            t.at_end = true;
            t.in.setstate(std::ios::eofbit);
        }
        return t.end > 0;
    };
    std::string& rec = t.record;
    rec.clear();
    if (t.take_whole(record)) return true;
    bool any = false, line_ended = false;
    for (;;) {
        if (t.begin == t.end && !fill()) break;
        const char* p = t.block.get() + t.begin;
        const std::size_t n = t.end - t.begin;
        const char* nl = line_end(p, n);
        const std::size_t take = nl != nullptr ? static_cast<std::size_t>(nl - p) : n;
        any = true;
        if (rec.size() < MAX_RECORD) rec.append(p, std::min(take, MAX_RECORD - rec.size()));
        t.begin += take;
        if (nl != nullptr) {
            ++t.begin;
            line_ended = true;
            break;
        }
    }
    if (!any) return false;
    if (!rec.empty() && rec.back() == '\r') rec.pop_back();
    record = t.settle(rec.data(), rec.size(), line_ended);
    return true;
}

bool Io::record_ended(int unit) {
    return impl_->text_unit(unit).ended;
}

void Io::give_back(int unit) {
    auto& t = impl_->text_unit(unit);
    if (t.last.data() == nullptr)
        throw std::logic_error("no record of unit " + std::to_string(unit) + " to give back");
    t.given_back = true;
}

void Io::rewind(int unit) {
    auto& t = impl_->text_unit(unit);
    if (!t.opened) return;
    t.in.close();
    t.in.clear();
    t.restart();
    open_existing(t.in, dir_ / std::string(unit_file_name(unit)), unit);
}

// FORT.3: `text` (one or more lines, their line ends between them) after the
// line end of the line before, and its own line end unless it stays open.
void Io::put_report(std::string_view text, bool stay_open) {
    Impl& f = *impl_;
    if (!f.report_open) {
        // Unbuffered: the lines are gathered in report_text instead.
        f.report.rdbuf()->pubsetbuf(nullptr, 0);
        f.report.open(dir_ / "FORT.3", std::ios::out | std::ios::trunc | std::ios::binary);
        if (!f.report) fatal("UNIT 3 (FORT.3): CANNOT CREATE THE REPORT FILE");
        f.report_text = std::make_unique_for_overwrite<char[]>(REPORT_BUFFER);
        f.report_open = true;
    }
    const std::size_t n = text.size();
    if (f.report_used + n + 2 > REPORT_BUFFER) f.drain_report();
    if (n + 2 <= REPORT_BUFFER) {
        char* p = f.report_text.get() + f.report_used;
        if (f.report_line_open) *p++ = '\n';
        if (n != 0) std::memcpy(p, text.data(), n);
        p += n;
        if (!stay_open) *p++ = '\n';
        f.report_used = static_cast<std::size_t>(p - f.report_text.get());
    } else {
        // Longer than the whole buffer (after the drain above, which left it
        // empty): straight to the file.
        if (f.report_line_open) f.put_raw("\n", 1);
        f.put_raw(text.data(), n);
        if (!stay_open) f.put_raw("\n", 1);
    }
    f.report_line_open = stay_open;
    if (!f.report) fatal("UNIT 3 (FORT.3): CANNOT WRITE THE REPORT FILE");
}

void Io::write_report_lines(std::string_view lines, bool stay_open) {
    poll_interrupt();
    if (lines.empty()) return;
    // The last line end is the one put_report adds (or leaves off).
    put_report(lines.substr(0, lines.size() - 1), stay_open);
}

void Io::write_line(int unit, std::string_view line, bool stay_open) {
    poll_interrupt();
    char cc = line.empty() ? ' ' : line.front();
    std::string_view text = line.empty() ? line : line.substr(1);
    if (unit == unit::CONSOLE) {
        bool& open = impl_->console_line_open;
        switch (cc) {
        case '+':
            console_ << '\r';
            break;
        case '0':
            if (open) console_ << '\n';
            console_ << '\n';
            break;
        case '1':
            if (open) console_ << '\n';
            console_ << '\f';
            break;
        default:
            if (open) console_ << '\n';
            break;
        }
        console_ << text;
        open = true;
        (void)stay_open; // the console's line stays open until the next line
        return;
    }
    if (unit == unit::REPORT_FILE) return put_report(line, stay_open);
    throw std::logic_error("not a text output unit: " + std::to_string(unit));
}

void Io::finish() {
    if (impl_->console_line_open) {
        console_ << '\n';
        impl_->console_line_open = false;
    }
    console_.flush();
    Impl& f = *impl_;
    if (f.report_open) {
        if (f.report_line_open) {
            if (f.report_used == REPORT_BUFFER) f.drain_report();
            f.report_text[f.report_used++] = '\n';
        }
        f.report_line_open = false;
        f.drain_report();
        f.report.flush();
    }
}

} // namespace kalp
