// The state indicator seen from the definition code.
#include "interp/sysfn/defn_si.h"

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/intcode.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

namespace {

// Everything here rests on one walk along the chain of state-indicator frames, from the newest
// outwards, with a callback that decides when to stop. On it are built the search for a name's
// global place, the marking of a function's frames as damaged, and the test whether a definition
// is in use.
constexpr NameRow kSiDamage = name_row(0, "SI DAMAGE");

}  // namespace

void for_each_frame(const Ws& ws, const std::function<bool(wsoff)>& f) {
  // A link holds the offset of a frame's link field, not of its start, hence the subtraction. The
  // entry whose own link is zero ends the chain and is not passed to f.
  for (wsoff link = ws[sitop]; ws.u32(link) != 0; link = ws.u32(link))
    if (!f(link - sif::link)) return;
}

uint32_t frame_records(wsoff frame, const Ws& ws) {
  const uint16_t type = ws.u16(frame + sif::type);
  return type == 1 ? 1u : uint32_t(type) + 1;
}

wsoff gtglbl(uint16_t sym, const Ws& ws) {
  wsoff place = symentry(sym);
  // The walk must not stop at a match: each older frame overwrites place, so the outermost
  // localisation wins.
  for_each_frame(ws, [&](wsoff F) {
    const uint32_t n = frame_records(F, ws);
    for (uint32_t i = 1; i <= n; i++) {
      const wsoff rec = F - lr::SIZE * i;
      const uint8_t rk = ws.u8(rec + lr::kind);
      if ((rk == RK_NAME || rk == RK_LABEL) && ws.u16(rec + lr::token) == sym) {
        place = rec;  // the first of the frame: its outer meaning
        break;
      }
    }
    return true;
  });
  return place;
}

int sier2(uint16_t sym, wsoff first, Ws& ws) {
  int marked = 0;
  bool started = first == 0;
  for_each_frame(ws, [&](wsoff F) {
    if (!started && F + sif::link != first) return true;
    started = true;
    // Frames already at -1 are passed over, so a second call for the same function returns 0.
    if (ws.u16(F + sif::curfn) == sym && ws.i32(F + sif::curlno) != -1) {
      ws.w32(F + sif::curlno, uint32_t(-1));
      marked = 1;
    }
    return true;
  });
  return marked;
}

int sier(uint16_t sym, Ws& ws) {
  if (!(ws[istate] & IS_COPY)) {
    crlm(0, ws);
    ldprt(kSiDamage.data(), 9, ws);
    ptcr(ws);
  }
  return sier2(sym, 0, ws);
}

bool function_on_si(wsoff fn, const Ws& ws) {
  if (fn == 0) return false;
  // The running function's place is in the workspace word, while the frames hold those of its
  // callers, so both are checked.
  if (ws[lclchain] != 0 && ws.u32(ws[lclchain] + 4) == fn) return true;
  bool found = false;
  for_each_frame(ws, [&](wsoff F) {
    const wsoff place = ws.u32(F + sif::lclchain);
    if (place != 0 && ws.u32(place + 4) == fn) found = true;
    return !found;
  });
  return found;
}

}  // namespace zolt
