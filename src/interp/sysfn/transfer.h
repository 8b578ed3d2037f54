// Transfer forms (⎕TF): a named object as one character vector and back.
// Form 1 is a typed, counted record (N numbers, C characters, F a function's
// canonical matrix); form 2 an APL expression (⎕FX of the quoted lines, or
// name←value). The system commands that write and read transfer files use
// the same routines, with the transfer flag set in `eflags`.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// `eflags` bit: transfer-file output or input is active. Form 2 of a
// function is then preceded by F, the name and a blank; a nested variable is
// written as A, the name, ← and the value expression, a simple one in form
// 1; an error in an executed form-2 text takes the transfer error exit.
inline constexpr uint8_t EF_TRANSFER = 0x20;

// Names in transfer forms are cut to this length.
inline constexpr uint32_t kTfNameLen = 30;

// ⎕TF: the left argument (1 or 2) in `argl`, the text in `argr`. The
// result is pushed, or a form-2 text is begun as under ⎕EC (its result then
// comes from sftf2_resume). Returns the parser's state.
int sftf_dyadic(Ws& ws);
// Continues ⎕TF when its executed form-2 text has ended with ⎕EC return
// code `code`: the value shown (1), the name assigned (2), or an empty
// vector; the result is pushed in the call's place. Returns state 2.
int sftf2_resume(int code, Ws& ws);

// The transfer form (1 or 2) of the object named (a system variable or
// niladic system name when it begins with ⎕); empty when there is none.
itext tf_produce(int form, itext_view name, Ws& ws);
// Defines the object of a form-1 record; returns its name, or an empty text
// when the record is ill formed or its definition is refused (the object of
// that name is then as it was). Signals the errors of a system variable's
// assignment, WS FULL, SYMBOL TABLE FULL and SYSTEM LIMIT (rank above 63).
itext tf_fix_form1(itext_view text, Ws& ws);
// Assigns the value owned by the stack entry on top to the name (a system
// variable through its own checks) and drops the entry; false when the
// assignment is refused or the name is ill formed. The name is not empty.
bool tf_assign_top(itext_view name, Ws& ws);
// The expression of a value that reads back to it: dimensions and ⍴, items
// in parentheses, ⊂ for a nested scalar, quoted characters, exact numbers.
// False (nothing usable written) for a value that has no expression (16-byte
// items). SYSTEM LIMIT for nesting deeper than 100.
bool format_extended(wsoff value, itext& out, Ws& ws);

}  // namespace zolt
