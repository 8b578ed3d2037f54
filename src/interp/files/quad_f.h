// The ⎕F functions (component files by tie number) and the file primitives
// ⍇ ⍈ ⍐ ⍗ (component files by library, file and user number). Monadic and
// dyadic handlers read their arguments from `argr` (and `argl`), push their
// result and return the parser's state; niladic ones push their value. A
// failure signals its APL error and does not return.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

int sffcreate(Ws& ws);
int sfftie(Ws& ws);
int sffstie(Ws& ws);
int sffuntie(Ws& ws);
int sffread(Ws& ws);
int sffwrite(Ws& ws);
int sffappend(Ws& ws);
int sffreplace(Ws& ws);
int sffdelete(Ws& ws);
int sffdrop(Ws& ws);
int sffrdci(Ws& ws);
int sffcsize(Ws& ws);
int sffsize(Ws& ws);
int sffrdfi(Ws& ws);
int sffresize(Ws& ws);
int sffrdac(Ws& ws);
int sffstac(Ws& ws);
int sffhold(Ws& ws);
int sfferase_monadic(Ws& ws);
int sfferase_dyadic(Ws& ws);
int sffrename(Ws& ws);
int sffdup(Ws& ws);
int sfflib(Ws& ws);
void sffnums(Ws& ws);
void sffnames(Ws& ws);
void sfferror(Ws& ws);

// The handlers of a system-function label of the ⎕F family: true when the
// label is one of them (its handler has run, `state` set).
bool run_file_sf_niladic(uint32_t label, Ws& ws);
bool run_file_sf_monadic(uint32_t label, int& state, Ws& ws);
bool run_file_sf_dyadic(uint32_t label, int& state, Ws& ws);

// The file primitives, with the call flags and the function entry that
// carries the axis: monadic ⍇ (read), ⍐ (space limit), ⍗ (delete a
// component); dyadic ⍈ (write), ⍇ (information, renumbering), ⍐ (hold),
// ⍗ (delete a file).
void fread_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void fhold_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void fdrop_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void fwrit(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void frdd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void fhld(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void fdrd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
