// ⎕NL, ⎕NC, ⎕EX and ⎕AT: the symbol table looked at by name. Names given as
// text that are ill-formed, unknown or without an object give result values
// (0, ¯1, zero rows), never errors. Also the erasing of one named object and
// the sorting of a matrix of names, which the system commands share.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The handlers (arguments in argl and argr); each pushes its result and
// returns parser state 2.
int sfnl_monadic(Ws& ws);
int sfnl_dyadic(Ws& ws);
int sfnc_monadic(Ws& ws);
int sfex_monadic(Ws& ws);
int sfat_dyadic(Ws& ws);

// Erases the object of the symbol entry (offset from the symbol table's
// start): 1 when it was erased, 0 when it has none or may not be erased (a
// label, a system name, a function running or suspended). The name is left
// without value; a global variable's or function's symbol loses the use its
// value held, and leaves the table when that was its last.
int erase_object(wsoff entryoff, Ws& ws);

// Sorts `rows` rows of `width` characters at `data` in place by unsigned
// character codes; fewer than 2 rows, or rows wider than 100, stay as they
// are.
void shell_sort(uint32_t rows, uint32_t width, wsoff data, Ws& ws);
// The same over rows outside the workspace.
void shell_sort_rows(uint32_t rows, uint32_t width, uint8_t* data);

// Compares `count` bytes of two strings as unsigned bytes: 1 when `a` is not
// below `b`, with `greater` set when it is above.
int compare_strings(uint32_t count, const uint8_t* a, const uint8_t* b, bool& greater);

}  // namespace zolt
