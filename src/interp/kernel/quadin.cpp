// Quad input. Minimal for now: evaluated input cannot be asked for before
// quad input is built (a reference of ⎕ or ⍞ is NONCE ERROR). Should an
// evaluation level be left to ask again (after an error or an interrupt), it
// is given up and the prompt returns, so that the error path never comes back
// here.
#include "interp/kernel/quadin.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/parser_tables.h"

namespace zolt {

int do_quadin(int /*state*/, Ws& ws) {
  ws[wsf::istate] = uint16_t((ws[wsf::istate] | IS_IMMED) & ~(IS_EVAL | IS_EXEC));
  return PS_LEAVE;
}

int xsvref_quad(Ws& ws) { noncer_1(ws); }
int xsvref_qquad(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
