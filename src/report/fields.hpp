// Field editing: the text of one field to a number, and a number to the text
// of one field. Each kind of field has one reference conversion, built on the
// standard library's std::from_chars and std::to_chars. The real field read
// in its plain form (every field of the data file) and the F field written
// for a single-precision value (most of the report) also have a shorter way,
// taken behind the same entry point and checked against the reference by
// the tests.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "state/types.hpp"

namespace kalp::rec {

// ---- Reading ----

// An integer field: an optional sign and digits; blanks anywhere in it are
// ignored and a blank field reads 0. False when it holds anything else or a
// value beyond the range of int.
bool read_int(std::string_view field, int& out);

// A real field: an optional sign, digits with an optional point, and an
// optional exponent (E or D and an optionally signed integer, or a sign and
// digits). Without a point the last d digits are decimals. Blanks anywhere
// in it are ignored and a blank field reads 0. The value is the field's
// exact value correctly rounded to single precision; a value beyond the
// single-precision range is false, one too small for it reads as zero (with
// its sign).
bool read_real(std::string_view field, int d, Real& out);
// Whether read_real converts the field, its value not wanted (the plain
// form is known by its characters alone).
bool real_converts(std::string_view field, int d);
// read_real from the reference conversion alone, which read_real takes for
// the fields that its shorter way (the plain form: digits with a point)
// does not serve.
bool read_real_reference(std::string_view field, int d, Real& out);

// ---- Writing ----

// One output field of exactly w columns (w asterisks when the value does not
// fit; NaN, Inf and -Inf right-justified for the values that are not finite).
// Fw.d: rounded half away from zero to d decimals, a zero before the point
// of a value below one where it fits. Ew.d with scale factor k (0, or 1 for
// 1P): exponent E+nn, or +nnn beyond two digits.
std::string edit_f(double value, int w, int d);
std::string edit_e(double value, int w, int d, int scale = 0);

// Fw.d from the reference conversion alone, which edit_f and put_f take for
// the values that their shorter way does not serve.
std::string edit_f_reference(double value, int w, int d);

// The same fields written into the w columns at p (w > 0), which hold blanks:
// only the characters shown are written.
void put_f(char* p, Real value, int w, int d);
// Fw.d of each of `values`, side by side from p (as put_f one after the
// other).
void put_f_run(char* p, std::span<const Real> values, int w, int d);
void put_e(char* p, Real value, int w, int d, int scale);
// Iw of v.
void put_i(char* p, int v, int w);

} // namespace kalp::rec
