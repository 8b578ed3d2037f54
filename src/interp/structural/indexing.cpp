// Indexing actions. Minimal for now: NONCE ERROR until indexing and
// selective specification are built.
#include "interp/structural/indexing.h"

#include "interp/kernel/errors.h"

namespace zolt {

int do_xbuild_index(Ws& ws) { noncer_1(ws); }
int do_xbuild_nest(Ws& ws) { noncer_1(ws); }
int do_xempty_index(Ws& ws) { noncer_1(ws); }
int do_xaxis(Ws& ws) { noncer_1(ws); }
int do_xindex(Ws& ws) { noncer_1(ws); }
int sel_asgn_return(Ws& ws) { noncer_1(ws); }
int make_enlist_return(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
