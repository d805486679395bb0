// Layouts: fixed-column layouts such as "(1X,A2,F15.8)", parsed once (layout()
// finds them by their text) into the steps a read takes and the ops a write
// takes, which the record layer's reads (report/read.hpp) and writes
// (report/page.hpp) follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalp::rec {

class Layout {
  public:
    explicit Layout(std::string_view text); // throws std::invalid_argument on bad syntax
    ~Layout();
    Layout(Layout&&) noexcept;
    Layout& operator=(Layout&&) noexcept;
    const std::string& text() const { return text_; }

    struct Node; // the parsed form (below)
    const Node& root() const { return *root_; }

  private:
    std::string text_;
    std::unique_ptr<Node> root_;
};

// The parsed layout for `text`, parsed on first use and kept for the run.
const Layout& layout(std::string_view text);

// A program fault: items or values that do not fit their layout
// (std::logic_error naming the layout).
[[noreturn]] void mismatch(const Layout& lay, const char* what);

// ---- The parsed form ----

// A layout is parsed into a flat list of edit items (repeat counts expanded),
// with the position where a long value list restarts: the start of the last
// top-level parenthesised group, or the first item when there is none.
enum class Kind { A, I, F, E, FSTAR, ISTAR, X, LIT, SLASH, DOLLAR, SCALE };

struct Item {
    Kind kind = Kind::X;
    int w = 0;       // width (A: 0 means the item's own length); X: columns; P: factor
    int d = 0;       // decimals of F and E
    std::string lit; // literal text
};

// A layout's items as written. Each op writes the text before its item (the
// X items and texts since the item before, as one run), then the item; A
// items of one width in a row, and F items of one form, are one run of
// fields; F* is F15.7 and I* is I12. Text after the last item is an op of
// its own (TEXT), and so is text before the restart point.
struct WriteOp {
    enum Code : std::uint8_t { TEXT, A, I, F, E, SLASH, DOLLAR, SCALE };
    Code code = TEXT;
    int w = 0; // A, I, F, E: width (A: 0 for the value's own length); SCALE: factor
    int d = 0; // F, E: decimals
    std::size_t at = 0, len = 0; // the text before the item, within the program's text
    std::size_t count = 1;       // A, F: the fields of the run
    bool blank = true;           // the text before the item is blanks alone (X items)
};
struct WriteProgram {
    std::vector<WriteOp> ops;
    std::size_t restart = 0; // where a long value list starts its next line
    std::string text;        // the runs of text
    // The most characters that the ops write from the first op (and from the
    // restart point) to the end of the line, with the line ends; an A item
    // of its value's own length counts a word (4).
    std::size_t width = 0, restart_width = 0;
};

// A layout as a read takes it: each data item with the records taken and the
// columns passed over before it (slashes and X items; text, $ and scale
// factors do nothing on input). A step without a field ends the layout, or
// stands at the restart position so that a restart takes only what follows.
//
// Fields that follow one another in a record stand at columns known from the
// layout, as long as no comma has moved them: `col` is that column (or -1 when
// an A item of no stated width comes before it), and `run` counts the fields
// from this one to the last one of the same record, which ends at column
// `run_end`. A read that finds itself at `col` in a record reaching `run_end`
// takes them one after the other, each from its own columns.
//
// The comma-ended items (F*, I*) are free-form answers, and so is a text item
// that stands before one, with the columns of an X item between them (a
// symbol and its amount, with 1X): they are read by what they hold, not by their
// columns alone (see comma_ended and text_before_value), and take no part in
// runs.
enum class Take : std::uint8_t { none, text, integer, real };
enum class Form : std::uint8_t {
    fixed,             // the field's own w columns (up to a comma in a numeric field)
    comma_ended,       // F*, I*
    text_before_value, // Aw, then nX, then F* or I*
};
struct ReadStep {
    Take take = Take::none;
    Form form = Form::fixed;
    int w = 0;       // width (text: 0 means the item's own length)
    int d = 0;       // decimals of a real
    int records = 0; // records taken before the field
    int skip = 0;    // columns passed over before it, after its last record change
    long col = -1;
    int run = 0;
    long run_end = 0;
};

struct Layout::Node {
    std::vector<Item> items;
    std::size_t restart = 0;
    bool any_data = false;     // some data item in the layout
    bool restart_data = false; // some data item from the restart position on
    WriteProgram writes;
    std::vector<ReadStep> steps; // the last one ends the layout
    std::size_t restart_step = 0;
};

} // namespace kalp::rec
