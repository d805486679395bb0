// Basic types shared by every subsystem: the single-precision real, the
// 4-character text word, and fixed-capacity tables with 1-based, bounds-checked
// access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalp {

// Every real quantity of the case state is single precision.
using Real = float;

// An index that falls outside a fixed table. It is a program fault, never an
// input condition: inputs are checked against the capacities before they are
// stored. The run catches it at its one exit and ends with a diagnostic.
class TableIndexError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

[[noreturn]] void table_index_fault(const char* what, long index, long capacity);

// A 4-character text word, blank-padded on the right, compared as a whole.
// Element symbols, control words, species and reactant names (two words) are
// held this way.
struct Word {
    std::array<char, 4> c{' ', ' ', ' ', ' '};

    constexpr Word() = default;
    constexpr Word(const char* s) { // NOLINT: implicit from a literal is the natural spelling
        std::size_t i = 0;
        for (; i < 4 && s[i] != '\0'; ++i) c[i] = s[i];
        for (; i < 4; ++i) c[i] = ' ';
    }
    static Word from(std::string_view s) {
        Word w;
        for (std::size_t i = 0; i < 4 && i < s.size(); ++i) w.c[i] = s[i];
        return w;
    }
    std::string_view view() const { return {c.data(), 4}; }
    std::string str() const { return std::string(c.data(), 4); }
    // True for four blanks, and for the all-zero word of a cleared store.
    bool blank() const {
        for (char ch : c)
            if (ch != ' ' && ch != '\0') return false;
        return true;
    }
    friend bool operator==(const Word& a, const Word& b) = default;
};

// A fixed-capacity table of N entries indexed 1..N.
template <class T, int N> class Array1 {
  public:
    static constexpr int capacity = N;
    T& operator()(int i) {
        if (i < 1 || i > N) table_index_fault("table", i, N);
        return v_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator()(int i) const {
        if (i < 1 || i > N) table_index_fault("table", i, N);
        return v_[static_cast<std::size_t>(i - 1)];
    }
    void fill(const T& x) { v_.fill(x); }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }

  private:
    std::array<T, static_cast<std::size_t>(N)> v_{};
};

// A fixed-capacity table of R x C entries indexed (1..R, 1..C).
template <class T, int R, int C> class Array2 {
  public:
    static constexpr int rows = R;
    static constexpr int cols = C;
    T& operator()(int i, int j) {
        check(i, j);
        return v_[static_cast<std::size_t>((i - 1) * C + (j - 1))];
    }
    const T& operator()(int i, int j) const {
        check(i, j);
        return v_[static_cast<std::size_t>((i - 1) * C + (j - 1))];
    }
    void fill(const T& x) { v_.fill(x); }
    // Row-major storage: entry (i, j) at [(i - 1) * C + (j - 1)].
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }

  private:
    static void check(int i, int j) {
        if (i < 1 || i > R) table_index_fault("table row", i, R);
        if (j < 1 || j > C) table_index_fault("table column", j, C);
    }
    std::array<T, static_cast<std::size_t>(R) * static_cast<std::size_t>(C)> v_{};
};

} // namespace kalp
