// Execute (⍎) and the controlled executions ⎕EA and ⎕EC: APL text given as
// data runs as a line of its own on a new execute level of the state
// indicator. The entries check the text, open the level and tokenise the
// text; the parser then runs the line, and the kernel's end-of-line, error
// and branch routines hand completion back to the routines here, which close
// the level and deliver the result in the place of the call.
//
// At every entry the stack reads, from the top: a placeholder entry pushed by
// the entry, the left argument (or the monadic call's null entry), the
// function, the right argument. The result takes the placeholder's place.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Execute kinds of a level (`lnkind`).
enum XeqKind : uint8_t {
  XK_NONE = 0,
  XK_QUADIN = 1,  // evaluated ⎕ input
  XK_XEQ = 2,     // ⍎, and the alternate of ⎕EA
  XK_EA = 3,      // the right argument of ⎕EA
  XK_EC = 4,      // ⎕EC
};

// Return codes of ⎕EC (the first item of its result).
enum EcCode : int {
  EC_ERROR = 0,    // an error: the ⎕ET pair and the message matrix
  EC_VALUE = 1,    // a value that would have been displayed
  EC_SHY = 2,      // a value that would not have been displayed
  EC_NOVALUE = 3,  // no value
  EC_BRANCH = 4,   // a branch: the target line
  EC_ESCAPE = 5,   // an escape (→ alone)
};

// The entries. ⍎ is a monadic primitive handler (argument object's type
// field, function entry, call flags); ⎕EC and ⎕EA are system-function
// handlers over `argr` (and `argl`) returning the parser's state.
void xeq_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
int quadec_monadic(Ws& ws);
int quadea_dyadic(Ws& ws);
// The common routine of the three, with the kind asked for in `xeqreq` and
// the placeholder on the stack: a result in the placeholder's place (state
// 2), or the executed line begun (state 2 with `sflags` SESS_XEQLINE, which
// the call's completion turns into state 13), or another state to resume in.
int do_execute(Ws& ws);

// An executed line without a value, and an empty text: the captured
// system-command output as a character vector, else an empty integer vector
// not displayed, in the placeholder's place. State 2.
int xeqe(Ws& ws);
// Executed text that left nothing to run (a system command, a definition
// line, blanks): the level is closed and the result given. The state.
int xeqv(Ws& ws);
// Whether ⍎ called where the token `caller_token` stands (the token to its
// left) gives a system command's output as its result instead of showing
// it: anywhere but at the left end of a line.
bool xeq_captures_output(uint8_t caller_token);
// Whether the current execute level is a ⍎ that gives a system command's
// output as its result (its frame keeps the token of the call).
bool xeq_level_captures_output(const Ws& ws);
// A )LOAD whose workspace was saved inside executed text: the text's level
// ends as after a system command and the line that called it goes on with
// the result, as it did in the session that saved it: the state the parser
// resumes in.
int xeqload(Ws& ws);
// ⎕EA after its right argument failed: closes the levels down to the ⎕EA
// level and runs the left argument in its place as a plain execute.
void qea_left(Ws& ws);
// The error exit of an execute level when no trap took the error: the level
// and the line that called it are abandoned and the report goes on in the
// enclosing context; never returns.
[[noreturn]] void xeqer(Ws& ws);

// ⎕EC completions. Each closes what remains of the ⎕EC level, builds the
// three-item result in the placeholder's place and returns the parser's
// state (2, or the state that resuming ⎕TF answers).
// An error at an execute level under ⎕EC (from the error exit, with ⎕EM in
// `deadman`); the error exit resumes the parser itself.
void quadec_0(Ws& ws);
// The ⎕EC line ended with the value of its 6-byte entry (an owned value or a
// name), after the level was closed.
int quadec_1(const uint8_t* value_entry, Ws& ws);
// The ⎕EC line ended without a value, after the level was closed.
int quadec_3(Ws& ws);
// A branch to `target` out of the ⎕EC text, after the level was closed.
int quadec_4(int32_t target, Ws& ws);
// An escape inside the ⎕EC text, the level still open.
int quadec_5(Ws& ws);
// Closes execute levels down to and including the ⎕EC level (nothing when
// the current level is no execute level).
void quadec_unstack(Ws& ws);
// Builds the result of return code `code` (item 3 of `size3` bytes, or the
// branch target for code 4) in the placeholder's place; returns the code.
int quadec_common(int code, uint32_t size3, int32_t target, Ws& ws);

}  // namespace zolt
