// ⎕FX and ⎕CR: a function fixed from its text (a character matrix, a
// vector with carriage returns between lines, or a nested vector of lines),
// and a function listed back as text.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// The three text forms of a function's lines.
enum class FixForm { Matrix, Vector, Nested };

// ⎕FX: the right argument (and the lock flag on the left) set up in argr
// (and argl), as every handler finds them. The result, pushed as the call's
// result, is the function's name, or ⎕IO plus the index of the line that
// failed. The handlers return parser state 2.
int sffx_monadic(Ws& ws);
int sffx_dyadic(Ws& ws);
void sffx_common(bool dyadic, Ws& ws);

// Fixes a function from the text of the argument whose object the word at
// `slot` holds, in the given form, starting at line `start`. Returns -1 when
// the function was fixed (its name is `dfnsym`), else the index of the line
// that failed; the previous definition is then back.
int32_t sfx_start(FixForm form, wsoff slot, uint32_t start, Ws& ws);
// Fixes a function from lines given one by one: `line_at(i, line, bad)` gives
// line i (origin 0), false when there is none, `bad` when it is not text.
// The result is as for sfx_start.
using FixLineSource = std::function<bool(uint32_t, std::vector<uint8_t>&, bool&)>;
int32_t fix_lines(const FixLineSource& line_at, Ws& ws);
// Line i of the text: false when there is none; `bad` when it is a nested
// item that is not a character scalar or vector.
bool sfx_get_line(FixForm form, wsoff slot, uint32_t i, std::vector<uint8_t>& line, bool& bad,
                  const Ws& ws);

// Reads a name from text: 0 for an empty text or one that is not a single
// well-formed name, 4 for a name not in the symbol table, 8 for one that is
// (`entry` its entry offset). The name is left in fmtbuf.
int sffn(std::basic_string_view<uint8_t> text, wsoff& entry, uint32_t& namelen, Ws& ws);

// ⎕CR: the right argument in argr (the code on the left in argl); the
// handlers return parser state 2.
int sfcr_monadic(Ws& ws);
int sfcr_dyadic(Ws& ws);
// Reads and checks the left argument of ⎕CR: the code 0, 1 or 2.
int32_t sfcrsub(Ws& ws);
// Lists the function whose header line is `fn` as a result in the form of
// `code` (0 matrix, 1 vector with carriage returns, 2 nested vector, -1 and
// -2 the transfer texts of transfer_listing, after `prefix`). A locked
// function gives the empty result of the code.
void sfcr_common(wsoff fn, int32_t code, Ws& ws, itext_view prefix = {});
// The lines of a function as ⎕CR shows them, header first.
std::vector<itext> listing_lines(wsoff fn, Ws& ws);
// The transfer texts of a function: `prefix`, then for code -1 (form 1) a
// blank, 2, the row and column counts of its ⎕CR matrix and the matrix's
// rows one after another; for code -2 (form 2) ⎕FX and each line quoted
// (quotes doubled), separated by blanks. Empty for a locked function.
itext transfer_listing(wsoff fn, int32_t code, itext_view prefix, Ws& ws);
// A nested vector of character vectors, one per line.
void text_vectors_result(const std::vector<itext>& lines, Ws& ws);
// Appends blanks to a line of `length` characters up to `width`.
uint32_t pad_line(uint32_t length, uint32_t width, wsoff& cursor, Ws& ws);

}  // namespace zolt
