// Line display: a token line turned back into text and printed through
// cdisp, for listings, error reports and trace. While a line is shown the
// place of the token numbered `tokcnt` is recorded in `markcol` and `outsel`
// (tokens are numbered from the right end of each statement, the start code
// last, the statements continuing the count from the left).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Prints the line and ends it with code 13.
void ldis(wsoff line, Ws& ws);

// Where a token stands in its statement, for the printers that depend on it.
struct TokenPlace {
  bool first;         // the first token of its statement
  bool last;          // the last token of its statement
  bool next_comment;  // the token after it is a comment
};

// A one-byte token, a keyword or a constant whose last byte lies at `at`;
// returns the new blank flag (set: a following name or constant is preceded
// by a blank).
int ldis_short_token(wsoff at, const TokenPlace& place, int flag, Ws& ws);
// The keyword of `_sctab` row `row`.
int ldis_sc_common(int row, const TokenPlace& place, int flag, Ws& ws);

// Constant printers, each given the position of the constant's type byte;
// each prints a blank first when the flag is set.
void ldislb(int flag, wsoff at, Ws& ws);
void ldisli(int flag, wsoff at, Ws& ws);
void ldislf(int flag, wsoff at, Ws& ws);
void ldislc(int flag, wsoff at, Ws& ws);
void ldislc_dq(int flag, wsoff at, Ws& ws);
// A comment: its stored blanks (unless it starts its statement and output is
// not captured), ⍝ and its text.
void ldislp(wsoff at, bool first, Ws& ws);

// A name, by the fold rule.
void ldisn(uint16_t symref, Ws& ws);
// The text in fmtbuf by the fold rule; count and cursor tell what was printed.
void ldism(uint32_t& count, wsoff& cursor, Ws& ws);
void ldismx(Ws& ws);

// Counts the tokens (start code included) of the statement whose tokens lie
// from `begin` to `end`, adds them to the running count and records the
// marker when the total reaches `tokcnt`; returns the count.
uint32_t ldisct(uint32_t& running, wsoff begin, wsoff end, Ws& ws);
// The position right after the n-th token counted from the statement's end.
wsoff ldisgs(uint32_t n, wsoff end, const Ws& ws);

void ldiscq(Ws& ws);
void ldiscq_dq(Ws& ws);
// Prints a blank when the flag is set; returns 1.
int ldiscs(int flag, Ws& ws);

// The fold rule: a text of length n about to be printed moves to a new line
// (code 13 and six blanks) when it would reach ⎕PW, unless output is
// captured or folding is off.
void ldis_fold(uint32_t n, Ws& ws);

}  // namespace zolt
