// Reading: the layout's read steps taken over the records, field by field.
#include "report/read.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "io/io.hpp"
#include "report/fields.hpp"

namespace kalp::rec {

// ---------------------------------------------------------------------------
// The fields of a read

namespace {

// Shown in a diagnostic: printable characters only, and not too long.
std::string shown(std::string_view s, std::size_t limit = 100) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
    }
    if (s.size() > limit) out += "...";
    return out;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The text without the blanks that start and end it.
std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void fill_text(std::string_view avail, std::size_t w, char* p, int len) {
    // The field is the w columns `avail` followed by blanks up to w.
    // w < L: the field fills from the left, blanks after; w >= L: the
    // rightmost L characters.
    const std::size_t L = static_cast<std::size_t>(len);
    if (w == L && avail.size() == L) {
        std::memcpy(p, avail.data(), L);
        return;
    }
    auto at = [&](std::size_t k) { return k < avail.size() ? avail[k] : ' '; };
    if (w < L) {
        for (std::size_t k = 0; k < L; ++k) p[k] = k < w ? at(k) : ' ';
    } else {
        for (std::size_t k = 0; k < L; ++k) p[k] = at(w - L + k);
    }
}

// Where a read takes its records: a RecordSource, or a unit of the run. A
// record stays valid until the next one is taken.
// Every field of a record ends at or before this column unless the record
// says otherwise (UnitRecords::limit).
constexpr std::size_t NO_LIMIT = static_cast<std::size_t>(-1);

// Records whose fields may reach any column, with no values noted.
struct UnlimitedRecords {
    std::size_t limit() const { return NO_LIMIT; }
    [[noreturn]] void beyond_limit(const Layout&, std::string_view) const {
        throw std::logic_error("a record without a limit reached beyond it");
    }
    bool notes() const { return false; }
};

class SourceRecords : public UnlimitedRecords {
  public:
    explicit SourceRecords(RecordSource& src) : src_(src) {}
    std::string_view next() {
        held_ = src_.next();
        return held_;
    }
    std::string where() const { return src_.where(); }
    bool tentative() const { return false; }
    bool ended() const { return false; }

  private:
    RecordSource& src_;
    std::string held_;
};

class UnitRecords {
  public:
    UnitRecords(int unit, const Layout& lay, int& taken, bool tentative)
        : unit_(unit), lay_(lay), taken_(taken), tentative_(tentative) {}
    std::string_view next() {
        if (io_ == nullptr) io_ = &io();
        std::string_view rec;
        if (!io_->next_record(unit_, rec, "A RECORD WITH THE LAYOUT ", lay_.text())) {
            // A tentative read (Read::take_if) ends here instead of the run.
            if (tentative_) {
                ended_ = true;
                return {};
            }
            fatal(where() + ": END OF FILE WHILE READING A RECORD WITH THE LAYOUT " + lay_.text());
        }
        ++taken_;
        limit_ = NO_LIMIT;
        if (unit_ == unit::CARD) {
            // A tab in a card: the columns from it on are ambiguous.
            if (const void* tab = std::memchr(rec.data(), '\t', rec.size()))
                limit_ = static_cast<std::size_t>(static_cast<const char*>(tab) - rec.data());
        } else if (unit_ == unit::DATA && !io_->record_ended(unit_)) {
            // The file ends inside this record: a field that it does not
            // hold whole was cut with the file.
            limit_ = rec.size();
        }
        return rec;
    }
    std::string where() const { return unit_label(unit_); }
    // The column at or before which every field read from the record in hand
    // must end.
    std::size_t limit() const { return limit_; }
    [[noreturn, gnu::noinline]] void beyond_limit(const Layout& lay, std::string_view rec) const {
        if (unit_ == unit::CARD)
            fatal(where() + ": THE CARD \"" + shown(rec) +
                  "\" HOLDS A TAB AMONG ITS FIELDS (LAYOUT " + lay.text() +
                  "): ITS COLUMNS ARE AMBIGUOUS; TYPE BLANKS INSTEAD");
        fatal(where() + ": THE FILE ENDS INSIDE A FIELD OF ITS LAST RECORD \"" + shown(rec) +
              "\" (LAYOUT " + lay.text() + "): THE FILE IS CUT, OR THAT RECORD LACKS ITS LINE END");
    }
    bool tentative() const { return tentative_; }
    // A tentative read met the end of the file.
    bool ended() const { return ended_; }
    // Whether values typed without a decimal point are noted: the answers of
    // INPUT.DAT, read for good.
    bool notes() const { return unit_ == unit::ANSWER && !tentative_; }

  private:
    int unit_;
    const Layout& lay_;
    int& taken_;
    bool tentative_;
    bool ended_ = false;
    Io* io_ = nullptr;
    std::size_t limit_ = NO_LIMIT;
};

// The records of the data file that lie whole in its block, looked at
// without taking them (Io::unread_block): a read taken over them that goes
// through is then taken for good (take()); one that meets a record not
// whole there, or a field that does not convert, leaves the unit as it was,
// for the read record by record to take again.
// Every record looked at ends with its line end: no field of it is cut.
class LookedRecords : public UnlimitedRecords {
  public:
    LookedRecords(Io& io, int unit) : io_(io), unit_(unit), block_(io.unread_block(unit)) {}
    std::string_view next() {
        if (!whole_record(block_, at_, last_)) {
            ended_ = true;
            return {};
        }
        ++looked_;
        return last_;
    }
    std::string where() const { return unit_label(unit_); }
    bool tentative() const { return true; }
    bool ended() const { return ended_; }
    // The records looked at, taken; their count.
    int take() {
        if (looked_ > 0) io_.take_looked(unit_, at_, last_);
        return looked_;
    }

  private:
    Io& io_;
    int unit_;
    std::string_view block_;
    std::size_t at_ = 0;
    std::string_view last_;
    int looked_ = 0;
    bool ended_ = false;
};

// Where the fields of the free-form answers are noted (set_implied_decimal_note).
ImpliedDecimalNote g_implied_decimal_note = nullptr;

template <class Records>
[[noreturn, gnu::noinline]] void bad_field(const Records& src, const Layout& lay,
                                           std::string_view field, std::string_view record) {
    fatal(src.where() + ": CANNOT CONVERT THE FIELD \"" + shown(field) + "\" OF THE RECORD \"" +
          shown(record) + "\" READ WITH THE LAYOUT " + lay.text());
}

// The part within the record of the w columns from column `col`, which moves
// past them (the columns past the record's end read as blanks).
[[gnu::always_inline]] inline std::string_view columns(std::string_view rec, std::size_t& col,
                                                       std::size_t w) {
    const std::size_t pos = col;
    col += w;
    if (pos >= rec.size()) return {};
    return {rec.data() + pos, std::min(rec.size() - pos, w)};
}

// A numeric field is its columns up to a comma, if they hold one; the next
// field then starts after the comma (at `col`).
[[gnu::noinline]] std::string_view comma_cut(std::string_view rec, std::string_view c,
                                             std::size_t* col) {
    const auto* comma = static_cast<const char*>(std::memchr(c.data(), ',', c.size()));
    if (comma == nullptr) return c;
    const auto len = static_cast<std::size_t>(comma - c.data());
    *col = static_cast<std::size_t>(c.data() - rec.data()) + len + 1;
    return c.substr(0, len);
}
[[gnu::always_inline]] inline std::string_view up_to_comma(std::string_view rec, std::string_view c,
                                                           std::size_t& col) {
    if (c.empty()) return c;
    std::size_t moved = col;
    const std::string_view f = comma_cut(rec, c, &moved);
    col = moved;
    return f;
}

// A character that a number can go on with: a digit, a point, an exponent
// letter or a sign.
bool continues_number(char c) {
    return digit(c) || c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == '+' ||
           c == '-';
}

// A comma-ended field (F*, I*): its w columns `c`, taken from column `col`
// on (which has moved past them), up to a comma; the next field then starts
// after the comma. A number that fills the w columns and runs on past them
// (no comma among them, a character other than a blank in the last, and the
// next one continuing the number) is read whole, up to the comma or blank
// that ends it, when the whole of it converts (`converts`); the next field
// starts after it (after the comma that ends it). A field of w columns that
// merely touches the next one (60.000000000000040.000000000000) still ends at
// its w columns, as the whole would not convert.
template <class Converts>
std::string_view comma_ended(std::string_view rec, std::string_view c, std::size_t& col,
                             std::size_t w, Converts converts) {
    if (c.empty()) return c;
    if (std::memchr(c.data(), ',', c.size()) != nullptr) return up_to_comma(rec, c, col);
    if (c.size() < w || col >= rec.size() || c.back() == ' ' || !continues_number(rec[col]))
        return c;
    std::size_t end = col;
    while (end < rec.size() && rec[end] != ',' && rec[end] != ' ') ++end;
    const auto start = static_cast<std::size_t>(c.data() - rec.data());
    const std::string_view whole = rec.substr(start, end - start);
    if (!converts(whole)) return c;
    col = end < rec.size() && rec[end] == ',' ? end + 1 : end;
    return whole;
}

bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A text item of w columns before a comma-ended value, one X column between
// them: a symbol and its amount (C ,1.). Blanks before the text are passed
// over, and the text runs to the first blank or comma. It ends there, and the
// value starts after the comma that follows it (blanks before that comma
// ignored), or at a number that follows it after blanks (a blank for the
// comma: C 14.), when it has at most w characters (or at most a word's four
// letters: a symbol too long for its field, read whole so that it can be
// named); a text of letters with a number right after them (H4.) ends at the
// number. `col` is left one column before the value, for the X item to pass
// over. Otherwise the text is the w columns at `col`, as in a fixed-column
// record. The ways differ only where the columns alone would cut the symbol
// or the amount, or read an amount of zero.
std::string_view text_before_value(std::string_view rec, std::size_t& col, std::size_t w) {
    const auto starts_number = [](char c) { return digit(c) || c == '.' || c == '+' || c == '-'; };
    std::size_t s = col;
    while (s < rec.size() && rec[s] == ' ') ++s;
    std::size_t e = s;
    while (e < rec.size() && rec[e] != ',' && rec[e] != ' ') ++e;
    std::size_t t = e;
    while (t < rec.size() && rec[t] == ' ') ++t;
    const std::string_view text = rec.substr(std::min(s, rec.size()), e - s);
    const bool fits =
        text.size() <= w || (text.size() <= 4 && std::all_of(text.begin(), text.end(), letter));
    if (t < rec.size() && fits && (rec[t] == ',' || (t > e && starts_number(rec[t])))) {
        col = rec[t] == ',' ? t : t - 1;
        return text;
    }
    std::size_t l = s;
    while (l < e && letter(rec[l])) ++l;
    if (l > s && l < e && l - s <= 4 && starts_number(rec[l])) {
        col = l - 1;
        return rec.substr(s, l - s);
    }
    return columns(rec, col, w);
}

// A field of a run, whole in its record, of its ordinary form: taken (or,
// for a check, found to convert); false leaves it to the full way.
template <bool CHECK>
[[gnu::always_inline]] inline bool take_plain(const ReadStep& st, std::string_view c,
                                              const In* target) {
    if constexpr (CHECK) {
        (void)target;
        if (st.take == Take::text) return true;
        if (st.take == Take::integer) {
            int unused = 0;
            return read_int(c, unused);
        }
        return real_converts(c, st.d);
    } else {
        if (st.take == Take::text) {
            if (auto* word = std::get_if<Word*>(target)) {
                fill_text(c, c.size(), (*word)->c.data(), 4);
                return true;
            }
            const auto* t = std::get_if<Text>(target);
            if (t == nullptr || t->len < 0) return false;
            fill_text(c, c.size(), t->p, t->len);
            return true;
        }
        if (st.take == Take::integer) {
            auto* p = std::get_if<int*>(target);
            return p != nullptr && read_int(c, **p);
        }
        auto* p = std::get_if<Real*>(target);
        return p != nullptr && read_real(c, st.d, **p);
    }
}

// Takes the layout's steps from the position `at` until the items run out,
// stopping at the field that would take the next one (or at the layout's
// end) with the records and columns before it already taken. A read fills
// `items`; a check (CHECK) takes `count` items, converting each field only to
// see that it converts. True when done; false when a tentative read
// (src.tentative()) meets the end of the file or a field that does not convert,
// which end any other read with a diagnostic.
template <bool CHECK, class Records>
bool advance(Records& src, const Layout& lay, ReadPosition& at, std::span<const In> items,
             std::size_t count) {
    const Layout::Node& node = lay.root();
    const std::size_t wanted = CHECK ? count : items.size();
    if (wanted != 0 && !node.any_data) mismatch(lay, "values for a layout without data items");
    std::string_view rec = at.record;
    std::size_t col = at.column;
    if (!at.started) {
        at.started = true;
        rec = src.next();
        if (src.ended()) return false;
        col = 0;
    }
    const ReadStep* const steps = node.steps.data();
    const std::size_t end = node.steps.size() - 1;
    std::size_t s = at.step;
    bool moved = at.moved;
    bool full_way = false; // the field at step s is not taken as part of a run
    for (std::size_t k = 0;;) {
        const ReadStep& st = steps[s];
        if (!moved) {
            for (int n = st.records; n > 0; --n) {
                rec = src.next();
                if (src.ended()) return false;
                col = 0;
            }
            col += static_cast<std::size_t>(st.skip);
        }
        moved = false;
        if (st.take == Take::none && s != end) {
            ++s;
            continue;
        }
        if (k == wanted) {
            at.record = rec;
            at.column = col;
            at.step = s;
            at.moved = true;
            return true;
        }
        if (st.take == Take::none) {
            // More items than the layout: a new record, from the restart point.
            if (!node.restart_data) mismatch(lay, "more values than the layout can repeat");
            rec = src.next();
            if (src.ended()) return false;
            col = 0;
            s = node.restart_step;
            continue;
        }
        if (st.run > 0 && !full_way && static_cast<long>(col) == st.col &&
            rec.size() >= static_cast<std::size_t>(st.run_end) &&
            static_cast<std::size_t>(st.run_end) <= src.limit()) {
            // A run of fields whole in the record.
            const std::size_t n = std::min(static_cast<std::size_t>(st.run), wanted - k);
            std::size_t j = 0;
            for (; j < n; ++j) {
                const ReadStep& f = steps[s + j];
                const std::string_view c(rec.data() + f.col, static_cast<std::size_t>(f.w));
                if (!take_plain<CHECK>(f, c, CHECK ? nullptr : &items[k + j])) break;
            }
            k += j;
            s += j;
            if (j == n) {
                col = static_cast<std::size_t>(steps[s - 1].col + steps[s - 1].w);
            } else {
                // This field, at its column, goes the full way.
                col = static_cast<std::size_t>(steps[s].col);
                moved = true;
                full_way = true;
            }
            continue;
        }
        full_way = false;
        const auto w = static_cast<std::size_t>(st.w);
        // A check converts into these, and keeps nothing.
        int unused_int = 0;
        Real unused_real = 0;
        if (st.take == Take::text) {
            std::size_t width = w;
            Word* word = nullptr;
            const Text* t = nullptr;
            if constexpr (CHECK) {
                if (w == 0) mismatch(lay, "an A item without a width checked");
            } else if (auto* const* wp = std::get_if<Word*>(&items[k])) {
                word = *wp;
                if (w == 0) width = 4;
            } else if ((t = std::get_if<Text>(&items[k])) != nullptr) {
                if (t->len < 0) mismatch(lay, "a text item of negative length");
                if (w == 0) width = static_cast<std::size_t>(t->len);
            } else {
                mismatch(lay, "an A item read into a number");
            }
            if (col + width > src.limit()) src.beyond_limit(lay, rec);
            std::string_view text;
            if (st.form == Form::text_before_value) {
                text = text_before_value(rec, col, w);
                width = std::max(width, text.size());
            } else {
                text = columns(rec, col, width);
            }
            if constexpr (!CHECK) {
                if (word != nullptr)
                    fill_text(text, width, word->c.data(), 4);
                else
                    fill_text(text, width, t->p, t->len);
            }
        } else {
            // A number: its field up to a comma (a comma-ended one perhaps
            // running on past its columns), converted.
            const bool integer = st.take == Take::integer;
            int* ip = &unused_int;
            Real* rp = &unused_real;
            if constexpr (!CHECK) {
                if (integer) {
                    auto* target = std::get_if<int*>(&items[k]);
                    if (target == nullptr) mismatch(lay, "an I item read into a non-integer");
                    ip = *target;
                } else {
                    auto* target = std::get_if<Real*>(&items[k]);
                    if (target == nullptr) mismatch(lay, "a real item read into a non-real");
                    rp = *target;
                }
            }
            const int d = st.d;
            const auto converts = [integer, d](std::string_view f) {
                int i = 0;
                Real r = 0;
                return integer ? read_int(f, i) : read_real(f, d, r);
            };
            if (col + w > src.limit()) src.beyond_limit(lay, rec);
            const std::string_view c = columns(rec, col, w);
            const std::string_view f = st.form == Form::comma_ended
                                           ? comma_ended(rec, c, col, w, converts)
                                           : up_to_comma(rec, c, col);
            if (!(integer ? read_int(f, *ip) : read_real(f, d, *rp))) {
                if (src.tentative()) return false;
                bad_field(src, lay, f, rec);
            }
            // A real typed without a decimal point in a comma-ended field
            // takes d implied decimals: the run is told how it was read.
            if (!integer && st.form == Form::comma_ended && *rp != 0 &&
                g_implied_decimal_note != nullptr && src.notes() &&
                std::memchr(f.data(), '.', f.size()) == nullptr)
                g_implied_decimal_note(trimmed(f), *rp);
        }
        ++k;
        ++s;
    }
}

} // namespace

void read(RecordSource& src, const Layout& lay, std::span<const In> items) {
    SourceRecords records(src);
    ReadPosition at;
    advance<false>(records, lay, at, items, 0);
}

void read(int unit, std::string_view layout_text, std::span<const In> items) {
    Read(unit, layout(layout_text)).take(items);
}

void read(int unit, std::string_view layout_text, std::initializer_list<In> items) {
    read(unit, layout_text, std::span<const In>(items.begin(), items.size()));
}

void read(int unit, const Layout& lay, std::initializer_list<In> items) {
    Read(unit, lay).take(items);
}

void set_implied_decimal_note(ImpliedDecimalNote note) {
    g_implied_decimal_note = note;
}

// The read (CHECK: the check) over the data file's records as they lie in
// its block; false, with the unit and the read as they were, when it does
// not go through that way.
template <bool CHECK> bool Read::take_looked(std::span<const In> items, std::size_t count) {
    if (unit_ != unit::DATA) return false;
    LookedRecords records(io(), unit_);
    ReadPosition at = at_;
    if (!advance<CHECK>(records, lay_, at, items, count)) return false;
    taken_ += records.take();
    at_ = at;
    return true;
}

void Read::take(std::span<const In> items) {
    if (take_looked<false>(items, 0)) return;
    UnitRecords records(unit_, lay_, taken_, false);
    advance<false>(records, lay_, at_, items, 0);
}

bool Read::take_if(std::span<const In> items) {
    const int before = taken_;
    UnitRecords records(unit_, lay_, taken_, true);
    if (advance<false>(records, lay_, at_, items, 0)) return true;
    if (taken_ > before) give_back();
    return false;
}

void Read::check(int count) {
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (take_looked<true>({}, n)) return;
    UnitRecords records(unit_, lay_, taken_, false);
    advance<true>(records, lay_, at_, {}, n);
}

void Read::give_back() {
    if (taken_ != 1)
        throw std::logic_error("layout " + lay_.text() +
                               ": only a read of one record gives it back");
    io().give_back(unit_);
    taken_ = 0;
    at_ = ReadPosition();
}

std::string_view Read::beyond() const {
    return at_.record.substr(std::min(at_.column, at_.record.size()));
}

bool Read::more_beyond() const {
    return beyond().find_first_not_of(" ,") != std::string_view::npos;
}

std::string Read::text_taken() const {
    std::string_view t = trimmed(at_.record.substr(0, std::min(at_.column, at_.record.size())));
    if (!t.empty() && t.back() == ',') t = trimmed(t.substr(0, t.size() - 1));
    return shown(t);
}

std::vector<std::string> Read::values_beyond() const {
    // Read as the layout's comma-ended items read.
    const ReadStep* kind = nullptr;
    for (const ReadStep& st : lay_.root().steps)
        if (st.form == Form::comma_ended) kind = &st;
    if (kind == nullptr) mismatch(lay_, "values beyond a layout without comma-ended items");
    const auto w = static_cast<std::size_t>(kind->w);
    const int d = kind->d;
    const std::string_view rec = at_.record;
    std::vector<std::string> values;
    for (std::size_t col = std::min(at_.column, rec.size()); col < rec.size();) {
        const std::string_view c = columns(rec, col, w);
        std::string_view f;
        bool zero = false;
        if (kind->take == Take::integer) {
            const auto converts = [](std::string_view text) {
                int v = 0;
                return read_int(text, v);
            };
            f = comma_ended(rec, c, col, w, converts);
            int v = 0;
            zero = read_int(f, v) && v == 0;
        } else {
            const auto converts = [d](std::string_view text) {
                Real v = 0;
                return read_real(text, d, v);
            };
            f = comma_ended(rec, c, col, w, converts);
            Real v = 0;
            zero = read_real(f, d, v) && v == 0;
        }
        if (!zero) values.push_back(shown(trimmed(f)));
    }
    return values;
}

} // namespace kalp::rec
