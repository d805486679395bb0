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

#include "report/fields.hpp"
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
//
// Beyond one read of all its items, a Read can look at what the record in
// hand holds: take_if() takes a record that may not be of the layout (the
// next control word, say, where a list could go on), give_back() returns the
// one record taken to the unit, and the record's text taken and beyond the
// fields taken name what was typed.
class Read {
  public:
    Read(int unit, const Layout& lay) : unit_(unit), lay_(lay) {}
    void take(std::span<const In> items);
    void take(std::initializer_list<In> items) {
        take(std::span<const In>(items.begin(), items.size()));
    }
    // take(), except that the end of the file or a field that does not
    // convert returns false, with the record taken (if the file had one)
    // given back to the unit, instead of ending the run; the items may then
    // be partly filled. Its values typed without a decimal point are not
    // noted (set_implied_decimal_note).
    bool take_if(std::span<const In> items);
    bool take_if(std::initializer_list<In> items) {
        return take_if(std::span<const In>(items.begin(), items.size()));
    }
    void check(int count);
    // Gives the record taken back to the unit, whose next read takes it
    // again; the read must have taken one record.
    void give_back();

    // The record in hand beyond the fields taken (from the column where the
    // next field would start).
    std::string_view beyond() const;
    // Whether beyond() holds more than blanks and commas (empty fields).
    bool more_beyond() const;
    // The record in hand up to the column reached, as typed: without the
    // blanks that start and end it and a comma that ends it (characters that
    // cannot be shown as '?').
    std::string text_taken() const;
    // The values typed beyond the fields taken: each further field of the
    // record in hand, read as the layout's comma-ended items (F*, I*) read,
    // as typed, when it does not read as zero (blank, 0, 0.).
    std::vector<std::string> values_beyond() const;

  private:
    int unit_;
    const Layout& lay_;
    ReadPosition at_;
    int taken_ = 0; // records taken
};

// Called for every non-zero comma-ended real (F*) of INPUT.DAT read without a
// decimal point, which takes its implied decimals (1000 reads as 0.0001):
// `field` as typed, `value` as read. The run names them on the console and the report;
// nullptr (the start) notes nothing.
using ImpliedDecimalNote = void (*)(std::string_view field, Real value);
void set_implied_decimal_note(ImpliedDecimalNote note);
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
