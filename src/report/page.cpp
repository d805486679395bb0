// Writing: the layout's write ops followed over the values into lines.
#include "report/page.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "io/io.hpp"
#include "report/fields.hpp"

namespace kalp::rec {

namespace {

// A text item of length L in w columns at p, which hold blanks; returns the
// end of the field. w < L: the leftmost w characters; w >= L: w - L blanks,
// then the item; w <= 0: the item as it is.
char* put_text(char* p, std::string_view item, int w) {
    const std::size_t L = item.size();
    if (w <= 0) {
        std::memcpy(p, item.data(), L);
        return p + L;
    }
    const auto W = static_cast<std::size_t>(w);
    if (W <= L)
        std::memcpy(p, item.data(), W);
    else
        std::memcpy(p + (W - L), item.data(), L);
    return p + W;
}

// The values of a write in turn. A span of reals gives its values one after
// the other (an empty one none).
class Cursor {
  public:
    explicit Cursor(std::span<const Out> values)
        : v_(values.data()), end_(values.data() + values.size()) {
        settle();
    }
    bool done() const { return v_ == end_; }
    // The next value, one that no span gives (`what` the fault when a span
    // gives it: a real for an A or I item).
    const Out& single(const Layout& lay, const char* what) {
        if (r_ != nullptr) mismatch(lay, what);
        const Out& x = *v_++;
        settle();
        return x;
    }
    // The next value for a real item.
    Real real(const Layout& lay) {
        if (r_ != nullptr) {
            const Real x = *r_++;
            if (r_ == r_end_) next();
            return x;
        }
        const Real x = real_value(lay, *v_++);
        settle();
        return x;
    }
    // The next values for a run of real items, up to n of them at once (not
    // done): the rest of a span's, or single values gathered into `room`.
    std::span<const Real> reals(std::size_t n, std::span<Real> room, const Layout& lay) {
        if (r_ != nullptr) {
            const std::span<const Real> run(r_, std::min(n, static_cast<std::size_t>(r_end_ - r_)));
            r_ += run.size();
            if (r_ == r_end_) next();
            return run;
        }
        std::size_t k = 0;
        for (n = std::min(n, room.size());
             k < n && v_ != end_ && !std::holds_alternative<std::span<const Real>>(*v_); ++k)
            room[k] = real_value(lay, *v_++);
        settle();
        return room.first(k);
    }

  private:
    const Out* v_;
    const Out* end_;
    const Real* r_ = nullptr; // within the span at v_, while it gives its values
    const Real* r_end_ = nullptr;

    // A real item's value: a Real, or an int as a Real.
    static Real real_value(const Layout& lay, const Out& v) {
        if (const auto* r = std::get_if<Real>(&v)) return *r;
        return int_as_real(lay, v);
    }
    [[gnu::noinline]] static Real int_as_real(const Layout& lay, const Out& v) {
        if (const auto* i = std::get_if<int>(&v)) return static_cast<Real>(*i);
        mismatch(lay, "a text written with a real item");
    }
    // Past the span that has given its values.
    void next() {
        r_ = nullptr;
        ++v_;
        settle();
    }
    // At a span: its values, or past it when it has none.
    void settle() {
        while (v_ != end_) {
            const auto* s = std::get_if<std::span<const Real>>(v_);
            if (s == nullptr) return;
            if (!s->empty()) {
                r_ = s->data();
                r_end_ = r_ + s->size();
                return;
            }
            ++v_;
        }
    }
};

// The lines of one or more formatted writes, kept in one text with a line
// end after each line; reused from write to write. The buffer beyond the
// lines is room for the next ones (it only grows); each write lays the
// blanks of its own room.
struct Lines {
    std::string buffer;
    std::size_t size = 0;          // the characters of the lines, from the buffer's start
    std::vector<std::size_t> ends; // where each line's line end stands
    bool open = false;             // the last write ended with '$'
    void clear() {
        size = 0;
        ends.clear();
        open = false;
    }
    std::string_view text() const { return std::string_view(buffer.data(), size); }
    std::size_t count() const { return ends.size(); }
    std::string_view line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1] + 1;
        return text().substr(begin, ends[i] - begin);
    }
};

// Formats one write after the lines already in `out`. The characters go in
// through a cursor p; the text beyond it is blanks, room for a whole line
// made at its start, so that a field writes only the characters it shows.
void format_into(Lines& out, const Layout& lay, std::span<const Out> values) {
    const Layout::Node& node = lay.root();
    Cursor v(values);
    if (!v.done() && !node.any_data) mismatch(lay, "values for a layout without data items");
    const WriteProgram& program = node.writes;
    const WriteOp* const first = program.ops.data();
    const WriteOp* const last = first + program.ops.size();
    const char* const text = program.text.data();
    bool open = false;
    int scale = 0;
    std::string& buffer = out.buffer;
    char* p = nullptr;
    // n blank characters of room from the cursor at `at`.
    const auto room = [&](std::size_t at, std::size_t n) {
        if (at + n > buffer.size()) buffer.resize(std::max(at + n, 2 * buffer.size()));
        p = buffer.data() + at;
        std::memset(p, ' ', n);
    };
    room(out.size, program.width);
    // A line ended is one of the lines (a fault later in the write leaves
    // it there, and drops the line it stops in).
    const auto end_line = [&] {
        out.ends.push_back(static_cast<std::size_t>(p - buffer.data()));
        *p++ = '\n';
        out.size = static_cast<std::size_t>(p - buffer.data());
    };
    for (const WriteOp* op = first;;) {
        if (op == last) {
            if (v.done()) break;
            // More values than the layout: a new line, from the restart point.
            if (!node.restart_data) mismatch(lay, "more values than the layout can repeat");
            end_line();
            room(static_cast<std::size_t>(p - buffer.data()), program.restart_width);
            op = first + program.restart;
            continue;
        }
        // The text before the item (blanks are there already).
        if (!op->blank) std::memcpy(p, text + op->at, op->len);
        p += op->len;
        switch (op->code) {
        case WriteOp::TEXT:
            break;
        case WriteOp::SLASH:
            end_line();
            break;
        case WriteOp::DOLLAR:
            open = true;
            break;
        case WriteOp::SCALE:
            scale = op->w;
            break;
        case WriteOp::F: {
            // The run's fields, as far as the values go (the write ends at
            // the first item without a value).
            std::size_t left = op->count;
            Real room[8];
            while (left != 0 && !v.done()) {
                const std::span<const Real> run = v.reals(left, room, lay);
                put_f_run(p, run, op->w, op->d);
                p += run.size() * static_cast<std::size_t>(op->w);
                left -= run.size();
            }
            if (left != 0) op = last - 1;
            break;
        }
        case WriteOp::A: {
            std::size_t left = op->count;
            for (; left != 0 && !v.done(); --left) {
                const Out& x = v.single(lay, "a number written with an A item");
                if (auto* w = std::get_if<Word>(&x)) {
                    if (op->w <= 0 || op->w == 4) {
                        std::memcpy(p, w->c.data(), 4);
                        p += 4;
                    } else {
                        p = put_text(p, w->view(), op->w);
                    }
                } else if (auto* s = std::get_if<std::string_view>(&x)) {
                    if (op->w <= 0) // a text of its own length: room for it too
                        room(static_cast<std::size_t>(p - buffer.data()),
                             s->size() + program.width);
                    p = put_text(p, *s, op->w);
                } else {
                    mismatch(lay, "a number written with an A item");
                }
            }
            if (left != 0) op = last - 1;
            break;
        }
        default: // I, E
            if (v.done()) {
                op = last - 1;
                break;
            }
            if (op->code == WriteOp::I) {
                const auto* i =
                    std::get_if<int>(&v.single(lay, "a non-integer written with an I item"));
                if (i == nullptr) mismatch(lay, "a non-integer written with an I item");
                put_i(p, *i, op->w);
            } else {
                put_e(p, v.real(lay), op->w, op->d, scale);
            }
            p += op->w;
        }
        ++op;
    }
    end_line();
    out.open = open;
}

// The lines to their unit: FORT.3 takes them all at once.
void put_lines(int unit, const Lines& lines) {
    Io& files = io();
    if (unit == unit::REPORT_FILE) {
        files.write_report_lines(lines.text(), lines.open);
        return;
    }
    const std::size_t count = lines.count();
    for (std::size_t i = 0; i < count; ++i)
        files.write_line(unit, lines.line(i), lines.open && i + 1 == count);
}

} // namespace

std::vector<std::string> format(const Layout& lay, std::span<const Out> values, bool* stay_open) {
    Lines lines;
    format_into(lines, lay, values);
    if (stay_open != nullptr) *stay_open = lines.open;
    std::vector<std::string> out;
    out.reserve(lines.count());
    for (std::size_t i = 0; i < lines.count(); ++i) out.emplace_back(lines.line(i));
    return out;
}

void write(int unit, const Layout& lay, std::span<const Out> values) {
    // Formatted whole before the first line goes out, as one write.
    static Lines lines;
    lines.clear();
    format_into(lines, lay, values);
    put_lines(unit, lines);
}

struct Page::Impl {
    Lines lines;
};

Page::Page() : impl_(std::make_unique<Impl>()) {}
Page::~Page() = default;

void Page::add(const Layout& lay, std::span<const Out> values) {
    // A line left open by '$' ends where the next line starts, so only the
    // last write's '$' counts.
    format_into(impl_->lines, lay, values);
}

void Page::add(const Layout& lay, std::initializer_list<Out> values) {
    add(lay, std::span<const Out>(values.begin(), values.size()));
}

void Page::write(int unit) {
    if (impl_->lines.count() != 0) put_lines(unit, impl_->lines);
    impl_->lines.clear();
}

void Page::clear() {
    impl_->lines.clear();
}

void write(int unit, std::string_view layout_text, std::span<const Out> values) {
    write(unit, layout(layout_text), values);
}

void write(int unit, std::string_view layout_text, std::initializer_list<Out> values) {
    write(unit, layout_text, std::span<const Out>(values.begin(), values.size()));
}

void write_list(int unit, std::initializer_list<std::string_view> texts) {
    std::string line = " ";
    for (std::string_view t : texts) line += t;
    io().write_line(unit, line);
}

} // namespace kalp::rec
