// Layouts: the parser, and the read steps and write ops made from its items.
#include "report/layout.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace kalp::rec {

namespace {

Item item(Kind k, int w = 0) {
    Item it;
    it.kind = k;
    it.w = w;
    return it;
}

// These kinds use up a value on output or a field on input; the constructor relies on this to set
// any_data and restart_data.
bool is_data(Kind k) {
    return k == Kind::A || k == Kind::I || k == Kind::F || k == Kind::E || k == Kind::FSTAR ||
           k == Kind::ISTAR;
}

// Default widths of the comma-ended items: F* is F15.7, I* is I12.
constexpr int FSTAR_W = 15;
constexpr int FSTAR_D = 7;
constexpr int ISTAR_W = 12;

// Bounds on layout texts (they are program constants; these only stop a typo
// from expanding without end).
constexpr int MAX_COUNT = 10000;
constexpr std::size_t MAX_ITEMS = 100000;

// Recursive descent over the text: parse opens the outer parenthesis, list runs to the matching
// ')', and element takes one item or group, calling list again for a group. i_ is the next
// character not yet consumed, and fail reports it as a column counted from 1.
class Parser {
  public:
    explicit Parser(std::string_view t) : t_(t) {}

    // restart comes back as an index into the returned items. "(18X,6(4X,2A4))" gives 19 items,
    // one for 18X and three for each copy of the group, with restart 1.
    std::vector<Item> parse(std::size_t& restart) {
        skip_blanks();
        if (!eat('(')) fail("a layout starts with '('");
        std::vector<Item> out;
        restart = 0;
        list(out, true, restart);
        skip_blanks();
        if (i_ != t_.size()) fail("text after the closing ')'");
        return out;
    }

  private:
    std::string_view t_;
    std::size_t i_ = 0;

    [[noreturn]] void fail(const std::string& why) const {
        throw std::invalid_argument("layout \"" + std::string(t_) + "\": " + why + " at column " +
                                    std::to_string(i_ + 1));
    }
    void skip_blanks() {
        while (i_ < t_.size() && t_[i_] == ' ') ++i_;
    }
    // Consumes blanks but not the character it returns, which is in upper case; '\0' means the end
    // of the text. Quoted text must not be read through it, or it would lose its blanks and its
    // case.
    char peek() {
        skip_blanks();
        return i_ < t_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t_[i_])))
                              : '\0';
    }
    bool eat(char c) {
        if (peek() == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool digit_next() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
    int number() {
        if (!digit_next()) fail("a number is expected");
        long v = 0;
        // Blanks are skipped before a number but not inside it: "1 2X" reads the count 1 and then
        // fails on the '2'.
        while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) {
            v = v * 10 + (t_[i_] - '0');
            // Tested after every digit, so v never passes 100009 and cannot overflow however long
            // the digits run.
            if (v > MAX_COUNT) fail("number too large");
            ++i_;
        }
        return static_cast<int>(v);
    }
    static void append(std::vector<Item>& out, const std::vector<Item>& part, int times) {
        for (int r = 0; r < times; ++r) {
            // MAX_COUNT alone does not bound nested groups: 1000(1000(A1)) would make a million
            // items. Here the outer group stops after 100 copies, before the list grows past
            // MAX_ITEMS.
            if (out.size() + part.size() > MAX_ITEMS)
                throw std::invalid_argument("layout expands to too many items");
            out.insert(out.end(), part.begin(), part.end());
        }
    }

    // The items up to the matching ')', consumed.
    void list(std::vector<Item>& out, bool top, std::size_t& restart) {
        for (;;) {
            char c = peek();
            if (c == '\0') fail("missing ')'");
            if (c == ')') {
                ++i_;
                return;
            }
            // Commas only separate and may be left out, which lets 1P6E14.5 read as a scale factor
            // followed by six E items.
            if (c == ',') {
                ++i_;
                continue;
            }
            element(out, top, restart);
        }
    }

    void element(std::vector<Item>& out, bool top, std::size_t& restart) {
        char c = peek();
        if (c == '\'' || c == '"') {
            ++i_;
            Item it = item(Kind::LIT);
            for (;;) {
                if (i_ >= t_.size()) fail("unterminated text");
                if (t_[i_] == c) {
                    // A doubled quote of the opening kind stands for one character, so 'USER''S'
                    // gives USER'S; the other kind of quote needs no doubling.
                    if (i_ + 1 < t_.size() && t_[i_ + 1] == c) {
                        it.lit += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                it.lit += t_[i_++];
            }
            out.push_back(std::move(it));
            return;
        }
        if (c == '$') {
            ++i_;
            out.push_back(item(Kind::DOLLAR));
            return;
        }
        bool negative = false;
        if (c == '-' || c == '+') {
            negative = c == '-';
            ++i_;
            if (!digit_next()) fail("a number is expected after the sign");
        }
        bool counted = digit_next();
        // r is 1 when no count is written, and `counted` keeps the difference: P must have its
        // number, the other items need not.
        int r = counted ? number() : 1;
        c = peek();
        if (c == 'P') { // scale factor; may be followed directly by its E item
            ++i_;
            if (!counted) fail("P needs a factor");
            out.push_back(item(Kind::SCALE, negative ? -r : r));
            return;
        }
        if (negative) fail("a sign belongs only to a scale factor");
        // This test has to follow the P case, because 0P is a valid scale factor while a count of
        // zero is refused.
        if (counted && r == 0) fail("a repeat count of zero");
        if (c == 'X') {
            ++i_;
            out.push_back(item(Kind::X, r));
            return;
        }
        if (c == '/') {
            ++i_;
            append(out, {item(Kind::SLASH)}, r);
            return;
        }
        if (c == '(') {
            ++i_;
            std::vector<Item> group;
            std::size_t unused = 0;
            list(group, false, unused);
            // Taken before the copies are appended, so a restart goes through all the repeats of
            // the group. A later top-level group overwrites it; nested groups leave it alone, as
            // list gets top as false for them.
            if (top) restart = out.size();
            append(out, group, r);
            return;
        }
        Item it = item(Kind::A);
        ++i_;
        switch (c) {
        case 'A':
            it.kind = Kind::A;
            // A written width of zero is refused, so w == 0 on an A item can only mean that no
            // width was given.
            if (digit_next()) it.w = positive();
            break;
        case 'I':
            if (eat('*')) {
                it.kind = Kind::ISTAR;
                it.w = ISTAR_W;
            } else {
                it.kind = Kind::I;
                it.w = positive();
            }
            break;
        case 'F':
        case 'E':
            if (c == 'F' && eat('*')) {
                it.kind = Kind::FSTAR;
                it.w = FSTAR_W;
                it.d = FSTAR_D;
                break;
            }
            it.kind = c == 'F' ? Kind::F : Kind::E;
            it.w = positive();
            if (!eat('.')) fail("a '.' and decimals are expected");
            it.d = number();
            break;
        default:
            // Steps back onto the letter so that the column in the message is that of the unknown
            // item.
            --i_;
            fail(std::string("unknown edit item '") + c + "'");
        }
        // Repeats are stored as separate items (3A5 is three of width 5), which lets both builders
        // below walk a flat list without counts.
        append(out, {it}, r);
    }
    int positive() {
        int v = number();
        if (v == 0) fail("a width of zero");
        return v;
    }
};

} // namespace

namespace {

// Slashes and X items gather in `next` until a data item completes it as a step; a second pass
// then counts the runs. For "(1X,A2,F15.8)" the A2 step has skip 1, col 1 and run 2, the F step
// has col 3 and run 1, and both have run_end 18.
void build_read_steps(Layout::Node& node) {
    ReadStep next;
    long col = 0; // the column reached in the record, -1 when not known
    for (std::size_t i = 0;; ++i) {
        // Closes off what was gathered ahead of the restart point, so that a restart does not pass
        // over it again: "(1X,2(A4))" gets a step with skip 1 alone, and restart_step is 1. The
        // test stands before the end test because an empty last group puts restart at
        // items.size().
        if (i == node.restart && i > 0) {
            node.steps.push_back(next);
            next = ReadStep();
            node.restart_step = node.steps.size();
        }
        if (i == node.items.size()) break;
        const Item& it = node.items[i];
        switch (it.kind) {
        case Kind::SLASH:
            ++next.records;
            // Columns passed over in the old record no longer count, and col is known again even
            // if an earlier item had lost it.
            next.skip = 0;
            col = 0;
            break;
        case Kind::X:
            next.skip += it.w;
            if (col >= 0) col += it.w;
            break;
        case Kind::A:
        case Kind::I:
        case Kind::ISTAR:
        case Kind::F:
        case Kind::E:
        case Kind::FSTAR: {
            next.take = it.kind == Kind::A                             ? Take::text
                        : it.kind == Kind::I || it.kind == Kind::ISTAR ? Take::integer
                                                                       : Take::real;
            // Looks past the end safely, as i + 2 may lie beyond the items. Only a gap of exactly
            // one column counts: in "(A8,1X,F*)" the A8 is text_before_value, with 2X it would
            // stay fixed.
            const auto comma_item = [&](std::size_t j) {
                return j < node.items.size() &&
                       (node.items[j].kind == Kind::FSTAR || node.items[j].kind == Kind::ISTAR);
            };
            if (it.kind == Kind::FSTAR || it.kind == Kind::ISTAR)
                next.form = Form::comma_ended;
            else if (it.kind == Kind::A && it.w > 0 && i + 1 < node.items.size() &&
                     node.items[i + 1].kind == Kind::X && node.items[i + 1].w == 1 &&
                     comma_item(i + 2))
                next.form = Form::text_before_value;
            next.w = it.w;
            next.d = it.d;
            // Only a fixed field with a stated width moves col on by a known amount. After any
            // other, col stays -1 until the next slash, and the fields up to there take no part in
            // runs.
            const bool fixed = it.w > 0 && next.form == Form::fixed;
            next.col = fixed ? col : -1;
            col = fixed && col >= 0 ? col + it.w : -1;
            node.steps.push_back(next);
            next = ReadStep();
            break;
        }
        default:
            break;
        }
    }
    // This closing step holds any slashes and X items after the last field. It also guarantees
    // that every field has a step i + 1 for the loop below to look at.
    node.steps.push_back(next);
    // The runs, from the last step back.
    for (std::size_t i = node.steps.size() - 1; i-- > 0;) {
        ReadStep& st = node.steps[i];
        if (st.take == Take::none || st.col < 0) continue;
        const ReadStep& after = node.steps[i + 1];
        // A run passes on only to a field of the same record at a known column; a slash, the
        // restart step or the closing step ends it.
        if (after.take != Take::none && after.records == 0 && after.col >= 0) {
            st.run = after.run + 1;
            st.run_end = after.run_end;
        } else {
            st.run = 1;
            st.run_end = st.col + st.w;
        }
    }
}

// X items and literals collect in p.text, and an item that starts an op claims the text since
// `pending`. "(18X,6(4X,2A4))" becomes a TEXT op of 18 blanks and six A ops of count 2, each
// behind 4 blanks: restart 1, width 91, restart_width 73.
void compile_writes(Layout::Node& node) {
    WriteProgram& p = node.writes;
    std::size_t pending = 0; // where the text not yet taken by an op starts
    // The ops cover p.text in order without gaps, so at and len must be set before pending moves
    // on. An empty stretch counts as blank.
    const auto add = [&](WriteOp op) {
        op.at = pending;
        op.len = p.text.size() - pending;
        op.blank = p.text.find_first_not_of(' ', pending) == std::string::npos;
        pending = p.text.size();
        p.ops.push_back(op);
    };
    for (std::size_t i = 0; i < node.items.size(); ++i) {
        const Item& it = node.items[i];
        if (i == node.restart) {
            // The restart point starts an op of its own.
            if (p.text.size() > pending) add(WriteOp{});
            p.restart = p.ops.size();
        }
        // An item joins the run of the op before when no text lies between
        // them and the restart point does not either.
        WriteOp* run = !p.ops.empty() && p.text.size() == pending && i != node.restart
                           ? &p.ops.back()
                           : nullptr;
        WriteOp op;
        switch (it.kind) {
        case Kind::X:
            p.text.append(static_cast<std::size_t>(it.w), ' ');
            continue;
        case Kind::LIT:
            p.text += it.lit;
            continue;
        case Kind::SLASH:
            op.code = WriteOp::SLASH;
            break;
        case Kind::DOLLAR:
            op.code = WriteOp::DOLLAR;
            break;
        case Kind::SCALE:
            // As an op of its own, a scale factor also ends a run of F items, so fields before and
            // after it are never joined.
            op.code = WriteOp::SCALE;
            op.w = it.w;
            break;
        case Kind::A:
            if (run != nullptr && run->code == WriteOp::A && run->w == it.w) {
                ++run->count;
                continue;
            }
            op.code = WriteOp::A;
            op.w = it.w;
            break;
        case Kind::I:
        case Kind::ISTAR:
            op.code = WriteOp::I;
            op.w = it.w;
            break;
        case Kind::F:
        case Kind::FSTAR:
            if (run != nullptr && run->code == WriteOp::F && run->w == it.w && run->d == it.d) {
                ++run->count;
                continue;
            }
            op.code = WriteOp::F;
            op.w = it.w;
            op.d = it.d;
            break;
        case Kind::E:
            op.code = WriteOp::E;
            op.w = it.w;
            op.d = it.d;
            break;
        }
        add(op);
    }
    if (p.text.size() > pending) add(WriteOp{});
    // With an empty last group, or no items at all, the loop never meets the restart point; a
    // restart then has no ops left and restart_width is just the line end.
    if (node.restart >= node.items.size()) p.restart = p.ops.size();
    // The widths, with the line end of the pass.
    p.width = p.restart_width = 1;
    for (std::size_t k = 0; k < p.ops.size(); ++k) {
        const WriteOp& op = p.ops[k];
        // A scale factor may be negative, and without the clamp the cast would turn it into a huge
        // width.
        const auto w = static_cast<std::size_t>(std::max(op.w, 0));
        std::size_t n = op.len;
        switch (op.code) {
        case WriteOp::A:
            n += op.count * (w > 0 ? w : 4);
            break;
        case WriteOp::F:
            n += op.count * w;
            break;
        case WriteOp::I:
        case WriteOp::E:
            n += w;
            break;
        case WriteOp::SLASH:
            n += 1;
            break;
        default:
            break;
        }
        p.width += n;
        if (k >= p.restart) p.restart_width += n;
    }
}

} // namespace

Layout::Layout(std::string_view text) : text_(text), root_(std::make_unique<Node>()) {
    Parser p(text);
    root_->items = p.parse(root_->restart);
    for (std::size_t i = 0; i < root_->items.size(); ++i) {
        if (!is_data(root_->items[i].kind)) continue;
        root_->any_data = true;
        // The two flags can differ: "(A2,('X'))" has data, but the part that a restart repeats
        // takes no value.
        if (i >= root_->restart) root_->restart_data = true;
    }
    compile_writes(*root_);
    build_read_steps(*root_);
}
// Defined here and not in the class, where Node is only declared: destroying the unique_ptr needs
// the complete type. A move hands over the node, so root() must not be called on the layout moved
// from.
Layout::~Layout() = default;
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

const Layout& layout(std::string_view text) {
    // Node-based: references stay valid while layouts are added.
    struct Hash {
        using is_transparent = void;
        // Together with std::equal_to<> this allows a lookup by string_view, so a layout already
        // in the cache is found without building a std::string.
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    static std::unordered_map<std::string, Layout, Hash, std::equal_to<>> cache;
    auto it = cache.find(text);
    // The layout is parsed before anything is added, so a text that throws leaves no entry and is
    // parsed again on the next call. The key is the exact text: two spellings that differ in a
    // blank are two entries.
    if (it == cache.end()) it = cache.emplace(std::string(text), Layout(text)).first;
    return it->second;
}

void mismatch(const Layout& lay, const char* what) {
    throw std::logic_error("layout " + lay.text() + ": " + what);
}

} // namespace kalp::rec
