// Indexing, axes and bracket lists as parser actions, and the parenthesised
// strand builder. Each returns the parser's next state.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

int do_xbuild_index(Ws& ws);
int do_xbuild_nest(Ws& ws);
int do_xempty_index(Ws& ws);
int do_xaxis(Ws& ws);
int do_xindex(Ws& ws);
// Continues a selective specification whose target's parenthesis closed.
int sel_asgn_return(Ws& ws);
// The continuation of a selective specification's selection expression,
// resumed from its operator frame.
int make_enlist_return(Ws& ws);

}  // namespace zolt
