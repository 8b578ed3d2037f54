// The parser and executor: `syntax` reads the tokens of a token line from
// right to left into the token register, pushes them onto the execution
// stack and reduces the top of the stack by the binding strengths of the
// grammar tables. Every action returns the state in which the parser goes on.
#pragma once

#include <cstdint>

#include "interp/kernel/parser_tables.h"
#include "interp/kernel/ws.h"

namespace zolt {

// Runs the state machine from `state` until state 18 (leave); a state that
// does not exist is a system error.
void syntax(int state, Ws& ws);

// Reads the next token leftwards into the token register, counting it.
void get_token(Ws& ws);
// Pushes the token register as a new stack entry (a name must have a value);
// returns the new entry's offset.
wsoff xpushx(Ws& ws);
// Pushes a copy of the 6-byte entry at `src` (ownership moves to the copy);
// returns the new entry's offset.
wsoff stack(wsoff src, Ws& ws);
// Pushes an all-zero entry.
wsoff push_fake(Ws& ws);
// Pushes the line-start entry `_primer`.
wsoff push_primer(Ws& ws);
// Pops the top entry into the token register.
void popst(Ws& ws);
// Pops the entries of the current line up to and including its line start,
// freeing what they own, and frees an object owned by the token register.
// Returns the offset of the last object freed, or x when none was.
wsoff clrstk(wsoff x, Ws& ws);
// At the end of a statement: the next statement of the current line. pos is
// the next length field and len its length (offsets from the line); returns 1
// when no statement follows.
int eolck(wsoff& pos, uint32_t& len, wsoff& line, Ws& ws);
// The routines of states 15, 12 and 17, and of constants.
int eol(Ws& ws);
int eolfnx(Ws& ws);
int xrsltp(Ws& ws);
int xconfx(Ws& ws);
// The action of label 0x1229 as a routine, and the shift; neither is called.
int do_xlarg(Ws& ws);
int do_syntlp();

// A working copy of the stored line of the running function's current line
// (`curlno`), owned by no one yet; `stored` is found again when making room
// moved it.
wsoff copy_function_line(wsoff& stored, Ws& ws);

// Frees the current line and clears `curline`.
void free_curline(Ws& ws);

// Empties the token register, freeing an object it owns. Between lines the
// register holds the last token read, which may name an entry that the end
// of its line erased; a new line starts from an empty one.
void empty_token_register(Ws& ws);

}  // namespace zolt
