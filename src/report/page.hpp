// Writing: values formatted with a layout into lines, each starting with its
// carriage control character, written to a unit of the run one write at a
// time or gathered into a page and written at once; the fields edited by
// report/fields.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report/layout.hpp"
#include "state/types.hpp"

namespace kalp::rec {

// Values written, in order. A string_view is a text item of its own length.
// I takes an int; F and E take a Real (an int is converted); A takes a Word or
// a string_view. A span of Reals stands for its values one after the other
// (a row of a table, each for a real item). Any other pairing is a program
// fault (std::logic_error).
using Out = std::variant<int, Real, Word, std::string_view, std::span<const Real>>;

// Formats `values` with `lay` into lines, each starting with its carriage
// control character. `*stay_open` is set when the layout ended with `$`.
std::vector<std::string> format(const Layout& lay, std::span<const Out> values,
                                bool* stay_open = nullptr);

// ---- Unit writes through the run's Io. ----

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
