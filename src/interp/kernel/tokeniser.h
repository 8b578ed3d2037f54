// The tokeniser: one line of text in the internal character code becomes a
// token line (layout in tokline.h) at the heap top, named by `lastline`.
// Names become symbol tokens, numbers and quoted text constants, keywords and
// primitives one-byte tokens. System commands and the openings of the ∇
// editor are handed on; lexical errors are shown with a caret and abandon
// the line (lexerr.h).
#pragma once

#include <cstdint>
#include <optional>

#include "interp/kernel/ws.h"

namespace zolt {

// lexcal results besides those of syscmd.
enum LexResult : int {
  LEX_NOTHING = 0,  // blank line, or a line taken by the definition code
  LEX_LINE = 4,     // `lastline` holds a token line to execute
  LEX_BRACKET = 8,  // the editor's bracket command asks for the next line
};

// Tokenises the text (which must not move while this runs). Errors do not
// return: they leave through the line-entry recovery point (LexResume).
int lexcal(const uint8_t* text, uint32_t len, Ws& ws);
// The token lines of executed texts kept from earlier runs (per thread,
// never part of a workspace): the entry of a text, or null.
struct KeptLine;
// The text's hash goes to `hash` when asked for, for lexcal_execute.
KeptLine* kept_line(const uint8_t* text, uint32_t len, std::optional<uint64_t>* hash = nullptr);
// The text a kept line was made from.
const uint8_t* kept_text(const KeptLine& k);
// lexcal for executed text: the token line of a text tokenised before is
// reused while the names it refers to are where they were. `kept` is the
// text's entry found by kept_line before the text could move, or null;
// `hash` the text's hash when kept_line gave it.
int lexcal_execute(const uint8_t* text, uint32_t len, KeptLine* kept, Ws& ws,
                   const std::optional<uint64_t>& hash = std::nullopt);
// The value of an executed text of constants and the scalar functions
// + - × ÷ *, kept from its last run, or of a text that is the name of a
// variable with a value: put into the stack entry `entry` with what
// tokenising and running the line leave in the registers, when the text has
// one and there is ample room; else false, nothing changed.
bool kept_value(KeptLine& k, wsoff entry, Ws& ws);
// The two halves of kept_value: whether the value can be put with the stack
// top at `top` (nothing changes), and putting it.
bool kept_value_ready(const KeptLine& k, wsoff top, const Ws& ws);
void kept_value_put(const KeptLine& k, wsoff entry, Ws& ws);
// Whether the kept line has a kept value of constants (not a name's).
bool kept_constant(const KeptLine& k);
// The end of an executed line at state-indicator level `level` (the word
// at `sitop`) whose value is in the stack entry `entry`: the value is kept
// when the line is one of constants or of one name that lexcal_execute has
// just served.

void keep_executed_value(wsoff line, wsoff level, wsoff entry, const Ws& ws);

// Starts a token line at the heap top (owner `lastline`, the first
// statement's length field and start code); returns the token cursor and the
// length field's offset. The line is in the 32-bit form inside execute
// (istate 0x1000 without 0x0400).
void setup_new_token_line(wsoff& cursor, wsoff& lenfield, Ws& ws);

// Closes the line being built: two zero bytes at the cursor (which advances
// by 2), the size grows by the running byte count, the heap top moves past
// the line and the long names made for it join the heap.
void lexfup(uint32_t bytecount, wsoff& cursor, Ws& ws);

// Close a quoted string of n characters that ends at the cursor: its count
// and type (11 for single, 17 for double quotes); the statement grows by
// n + 3 (or n + 7). Return the new running byte count.
uint32_t qtfix(uint32_t n, uint32_t bytecount, wsoff& cursor, wsoff lenfield, Ws& ws);
uint32_t dqtfix(uint32_t n, uint32_t bytecount, wsoff& cursor, wsoff lenfield, Ws& ws);

// Skips blanks (32 and 137); 1 when the text is exhausted, else 0.
int skipsp(uint32_t& count, const uint8_t*& cursor);
// The next character: 4 with it (cursor and count advanced), 0 at the end.
int getchr(uint8_t& c, uint32_t& count, const uint8_t*& cursor);

}  // namespace zolt
