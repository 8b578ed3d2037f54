// System functions whose answer the host builds as a value above the heap
// top: the adoption of such an answer as the pending result, and ⎕SQL.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Adopts the value the host laid out at the heap top (within the room it was
// given) as the pending result on the execution stack; a nested answer whose
// items are all simple scalars of one kind becomes the simple array.
void sfwi_fixup(Ws& ws);

// ⎕SQL R and L ⎕SQL R: R a keyword (a character vector) or a nested vector
// of the keyword and its arguments; L the tie number (0 for the monadic
// form). A failure the host reports is raised as its APL error.
int sfsql_monadic(Ws& ws);
int sfsql_dyadic(Ws& ws);

// ⎕HOST R and L ⎕HOST R: the output of the shell command R, ended when it
// has been silent for L seconds (20 for the monadic form); DOMAIN ERROR when
// the command cannot be run.
int sfhost_monadic(Ws& ws);
int sfhost_dyadic(Ws& ws);
// ⎕HC R: the host's answer to hard-copy request R.
int sfhc_monadic(Ws& ws);
// L ⎕TR R: the character array R translated from the font code to the
// internal code (L 1) or back (L ¯1).
int sftr_dyadic(Ws& ws);
// ⎕LIB R and L ⎕LIB R: the files of library R (a number) or folder R (a
// name) as a character matrix.
int sflib_monadic(Ws& ws);
int sflib_dyadic(Ws& ws);
// ⎕PFKEY R: the text of function key R; L ⎕PFKEY R gives it the text L.
int sfpfkeys_monadic(Ws& ws);
int sfpfkeys_dyadic(Ws& ws);
// ⎕EDIT R and L ⎕EDIT R: the editor on the object named R in mode L (0, 1
// or 2; 0 for the monadic form); an empty 0 by 0 character matrix.
int sfedit_monadic(Ws& ws);
int sfedit_dyadic(Ws& ws);
// ⎕DISPLAY R: the boxed display of R as a character matrix.
int sfdisplay_monadic(Ws& ws);

}  // namespace zolt
