// The record layer: fixed-column layouts such as "(1X,A2,F15.8)", read and
// written item by item. It is the one place that converts numbers to and from
// text records.
//
// A layout is parsed once (layout() caches by text) and reused.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "state/types.hpp"

namespace kalp::rec {

// A text item of a stated length (for labels longer than a word, or a whole
// record read as text).
struct Text {
    char* p;
    int len;
};

// Items filled by a read, in order. An A item fills a Word or a Text; I and
// I* fill an int; F, E and F* fill a Real. Any other pairing is a program
// fault (std::logic_error).
using In = std::variant<int*, Real*, Word*, Text>;
// Values written, in order. A string_view is a text item of its own length.
// I takes an int; F and E take a Real (an int is converted); A takes a Word or
// a string_view. Any other pairing is a program fault (std::logic_error).
using Out = std::variant<int, Real, Word, std::string_view>;

class Layout {
  public:
    explicit Layout(std::string_view text); // throws std::invalid_argument on bad syntax
    ~Layout();
    Layout(Layout&&) noexcept;
    Layout& operator=(Layout&&) noexcept;
    const std::string& text() const { return text_; }

    struct Node; // parsed form, defined by the implementation
    const Node& root() const { return *root_; }

  private:
    std::string text_;
    std::unique_ptr<Node> root_;
};

// The parsed layout for `text`, parsed on first use and kept for the run.
const Layout& layout(std::string_view text);

// ---- Pure conversions (no files): the engine behind read and write. ----

// Source of records for a read: returns the next record, or fails (fatal) at
// the end of its file.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual std::string next() = 0;
    // Names the unit and file in a conversion diagnostic.
    virtual std::string where() const = 0;
};

// Fills `items` from records taken from `src` with layout `lay`. An
// unconvertible field is fatal (naming src.where()).
void read(RecordSource& src, const Layout& lay, std::span<const In> items);

// Formats `values` with `lay` into lines, each starting with its carriage
// control character. `*stay_open` is set when the layout ended with `$`.
std::vector<std::string> format(const Layout& lay, std::span<const Out> values,
                                bool* stay_open = nullptr);

// One output field of exactly w columns (w asterisks when the value does not
// fit). Fw.d: rounded half away from zero to d decimals. Ew.d with scale
// factor k (0, or 1 for 1P): exponent E+nn, or +nnn beyond two digits.
std::string edit_f(double value, int w, int d);
std::string edit_e(double value, int w, int d, int scale = 0);
// The same fields from the value's exact decimal expansion alone: the
// reference that the faster ways above are checked against.
std::string edit_f_exact(double value, int w, int d);
std::string edit_e_exact(double value, int w, int d, int scale = 0);

// ---- Unit I/O through the run's Io. ----

void read(int unit, std::string_view layout_text, std::initializer_list<In> items);
void read(int unit, std::string_view layout_text, std::span<const In> items);
void read(int unit, const Layout& lay, std::initializer_list<In> items);

// Where a read stands between two of its parts: the record in hand, the
// column in it and the layout's step next (its records and columns already
// taken when `moved`).
struct ReadPosition {
    std::string_view record;
    std::size_t column = 0;
    std::size_t step = 0;
    bool moved = false;
    bool started = false; // the first record has been taken
};

// One read of a unit taken in parts. The items of successive take() calls
// follow one another exactly as in one read of all of them: the same records
// are taken and the same fields filled, with the same diagnostics. Between two
// parts the caller may look at what the earlier parts filled (no other read of
// the unit may come between). check() takes the next data items as take()
// would, but converts each field only to see that it converts: a field that
// cannot be converted ends the run as in take(), and nothing is stored (an A
// item needs its width here).
class Read {
  public:
    Read(int unit, const Layout& lay) : unit_(unit), lay_(lay) {}
    void take(std::span<const In> items);
    void take(std::initializer_list<In> items) {
        take(std::span<const In>(items.begin(), items.size()));
    }
    void check(int count);

  private:
    int unit_;
    const Layout& lay_;
    ReadPosition at_;
};
void write(int unit, std::string_view layout_text, std::initializer_list<Out> values = {});
void write(int unit, std::string_view layout_text, std::span<const Out> values);
// The same with a layout kept by the caller (no look-up of its text).
void write(int unit, const Layout& lay, std::span<const Out> values = {});

// Lines put together one write at a time and written to their unit at once:
// the same lines as those writes one after the other, with one call to the
// unit for them all (a page of the report).
class Page {
  public:
    Page();
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    // Formats `values` with `lay` after the lines held, as one write would.
    void add(const Layout& lay, std::span<const Out> values = {});
    void add(const Layout& lay, std::initializer_list<Out> values);
    // Writes the lines held to `unit`, and empties the page.
    void write(int unit);
    // Empties the page without writing it.
    void clear();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// List-form write: one line, a blank control character, then the text items
// one after the other.
void write_list(int unit, std::initializer_list<std::string_view> texts);

} // namespace kalp::rec
