// Reading: records read with a layout, item by item, from a RecordSource or
// a unit of the run; the fields converted by report/fields.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report/layout.hpp"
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

// ---- Unit reads through the run's Io. ----

void read(int unit, std::string_view layout_text, std::span<const In> items);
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
    template <bool CHECK> bool take_looked(std::span<const In> items, std::size_t count);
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

} // namespace kalp::rec
