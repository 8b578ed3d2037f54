// Function definition in the line editor: the entry points through which the
// tokeniser hands over the lines of a ∇ definition.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Takes the token line just closed (`lastline`) while a definition is open or
// being opened or closed (dfnstate), and applies it to the function being
// defined. Returns the parser's next state.
int dfnent(Ws& ws);

// Fixes the ∇ header of the line just closed when a [ follows it on the same
// line. textcur/textcount designate the [ on entry; on return, the character
// at which tokenising resumes.
void dfnhfx(const uint8_t*& textcur, uint32_t& textcount, Ws& ws);

// An editor bracket command at the start of a line in definition mode.
// textcur/textcount designate the [ on entry and the rest of the text on
// return; the token-line cursors may be used to close the line (lexfup).
// Answers 5 go on tokenising, 6 the tokeniser returns 0, 7 it returns 8,
// 8 the rest of the text is a system command.
int lbrksv(const uint8_t*& textcur, uint32_t& textcount, wsoff& tokcur, uint32_t& bytecount,
           wsoff& lenfield, Ws& ws);

// Prints the line-number prompt of the function being defined and returns
// the character to show after it.
uint8_t dfnfmt(Ws& ws);
// Closes the definition in progress (an interrupt during a definition made
// inside execute).
void dfnend(Ws& ws);
// Line n of the running defined function: 4 with its offset in `line`, 0
// when the function has fewer lines.
int xffndl(wsoff& line, int32_t n, Ws& ws);

}  // namespace zolt
