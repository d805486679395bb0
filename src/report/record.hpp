// The record layer: fixed-column layouts such as "(1X,A2,F15.8)", read and
// written item by item. It is the one place that converts numbers to and from
// text records:
//   report/layout.hpp  layouts, parsed once and found by their text
//   report/read.hpp    reading records with a layout
//   report/page.hpp    writing lines with a layout, one write or a page at once
//   report/fields.hpp  the conversion of one field, both ways
// The unit I/O under it (files, records, carriage control) is src/io.
#pragma once

#include "report/fields.hpp"
#include "report/layout.hpp"
#include "report/page.hpp"
#include "report/read.hpp"
