// Numbers as text for the system functions that read and write them: one
// blank-separated field read as a single number by the tokeniser's scanner
// (⎕VI, ⎕FI, ⎕TF), and a number written so that the scanner reads it back
// to exactly the same value (transfer forms).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// Blanks between fields: the blank and the tab of the internal code.
inline bool field_blank(uint8_t c) { return c == 32 || c == 137; }

// True when the whole field is one number in APL's notation (digits, point,
// exponent, high minus), with its value; `needfp` tells that it needs
// floating point.
bool read_number(itext_view field, double& value, bool& needfp, Ws& ws);

// The text of v that read_number (and the tokeniser) reads back to v's own
// bits, and that a correctly rounding reader (another system's) reads as v
// too: an integer as its digits, a floating value as the shortest decimal
// both read so (at most 18 digits), in the layout numbers are shown in under
// ⎕PP 15 (fixed, or E form); ¯0 as 0 and an infinity as the largest double.
// High minus for negative numbers and exponents, E for the exponent.
// Appended to `out`. The same text on every host: its digits come from
// integer arithmetic.
void exact_number_text(double v, itext& out, Ws& ws);

// The text earlier builds wrote: read back to v's bits by this system's
// scanner, not always by other readers (a decimal of 15 to 18 digits in the
// same layout, the one nearest v first). exact_number_text's last resort.
void scanner_exact_number_text(double v, itext& out, Ws& ws);

}  // namespace zolt
