// Which arrays a quick chart can show, read from a value image (a workspace
// object from its state word on, or a copy of one): a simple numeric
// vector of at least 2 elements; a simple numeric matrix of at least 2 rows
// and 2 columns, of one row and at least 3 columns, or of one column and at
// least 3 rows; or a nested matrix of label-value pairs in 2 rows or 2
// columns (the row or column whose first item is text holds the labels,
// each a text of at most 99 characters; the other holds the values, each a
// simple numeric scalar or one-element vector). Every read stays inside the
// image's own total size.
#pragma once

#include <cstdint>

namespace zolt {

bool can_chart_array(const uint8_t* image);

}  // namespace zolt
