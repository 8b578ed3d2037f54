// FormatFloat: a number as text by a picture, as grids show numeric cells with
// the formats APL programs give. A picture has up to three sections split at
// ';' (positive, negative, zero) of:
//   0   a digit always shown        #   a digit shown when the number has one
//   .   the decimal point           ,   thousands grouping of the integer part
//   E+ E- e+ e-   scientific notation, followed by the exponent's digits
//   "..." '...'   literal text      anything else: itself
// The result uses DecimalSeparator and ThousandsSeparator. Every picture gives
// a text: an empty picture or section gives the number as "%.15g" prints it,
// and so does a value that is infinite or not a number.
#pragma once

#include "forms/ansi_string.h"

namespace zolt {

AnsiString FormatFloat(const AnsiString& format, double value);

}  // namespace zolt
