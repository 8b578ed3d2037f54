// Function definition in the line editor: the entry points through which the
// tokeniser hands over the lines of a ∇ definition, closing a definition,
// and the line lookup of the running function.
//
// A defined function is a chain of token lines: the header line is the
// symbol's value (+12 its header word, +14 its number of locals, its time
// stamp after its tokens), each body line is linked from the one before
// through its word at +8 and keeps its line number (packed decimal) at +12.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Parser state after a definition step: prompt for the next line.
inline constexpr int kDefnPrompt = 6;

// Takes the token line just closed (`lastline`) while a definition is open
// or being opened or closed (dfnstate), and applies it to the function being
// defined: the header, a numbered line, or the closing. Returns 6.
int dfnent(Ws& ws);

// Fixes the ∇ header of the line just closed when a [ follows it on the same
// line, then runs the bracket directives. textcur/textcount designate the [
// on entry; on return, the character at which tokenising resumes. Returns
// the directives' answer as lbrksv does (7: a line was opened for editing,
// the tokeniser returns 8).
int dfnhfx(const uint8_t*& textcur, uint32_t& textcount, Ws& ws);

// An editor bracket command at the start of a line in definition mode.
// textcur/textcount designate the [ on entry and the rest of the text on
// return; tokcur, bytecount and lenfield are the tokeniser's cursors of the
// line being built, which is closed here and, for answer 5, begun afresh.
// Answers 5 go on tokenising, 6 the tokeniser returns 0, 7 it returns 8,
// 8 the rest of the text is a system command.
int lbrksv(const uint8_t*& textcur, uint32_t& textcount, wsoff& tokcur, uint32_t& bytecount,
           wsoff& lenfield, Ws& ws);

// Prints the line-number prompt of the function being defined and returns
// the character to show after it.
uint8_t dfnfmt(Ws& ws);

// Closes the definition in progress: indentation levels, time stamp, lock,
// state-indicator damage; leaves definition mode. Returns 6.
int dfnend(Ws& ws);


// The indentation levels and one-line flags of a function's lines, and its
// greatest depth (header +2, flag 4).
void set_indent_levels(wsoff fn, Ws& ws);
// 1 when the line's last statement begins with an end keyword.
int sc_check_single_line(wsoff line, const Ws& ws);
// Writes the host's time into the time stamp of the function being defined
// (the header grows by 8 bytes when it has no room for it).
void timestamp_fn(Ws& ws);
// The time stamp of a function: true with its two words, false when it has
// none.
bool get_timestamp(wsoff fn, uint32_t& ms, uint32_t& date, const Ws& ws);
// Prints two blanks and the time stamp when the function has one.
void print_timestamp(wsoff fn, Ws& ws);

}  // namespace zolt
