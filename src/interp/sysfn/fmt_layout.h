// The column layout of dyadic ⍕ and ⍺: one field per column of the right
// argument, the widths of the columns (given, automatic, or from a
// picture), the result shape, and the writing of every field of every row.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/sysfn/fmt_field.h"

namespace zolt {

// Reads a numeric left argument (argl) for the mode and lays the result out.
void fmtd2(int mode, FmtState& st, Ws& ws);
// Computes the column widths, allocates the result and writes it.
void fmtd4(int mode, FmtState& st, Ws& ws);
// Writes every column of every row into the result data.
void fmtd5(int mode, wsoff data, FmtState& st, Ws& ws);
// The width of column c (automatic when asked), set as the current field
// width with the column's decimals.
int64_t fmtfl(uint32_t c, int mode, FmtState& st, Ws& ws);
// The width and decimals of the next column: the single specification, the
// next pair of the left argument, or the next picture field.
void fmtff(int mode, FmtState& st, Ws& ws);

// Rows and columns of the right argument (argr) into the state: the last
// dimension is the columns (1 for a scalar), the other dimensions' product
// the rows. DOMAIN ERROR for a storage type that has no format.
void fmt_shape(FmtState& st, Ws& ws);

}  // namespace zolt
