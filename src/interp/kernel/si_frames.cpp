// State-indicator frames: building, popping, the execute frame, clearing
// levels, the start of a line and the trace prefix.
#include "interp/kernel/si_frames.h"

#include <cstring>
#include <utility>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

namespace {

// Hands the object in slot `from` (if any) to the one-word slot `to`.
void reown_word(wsoff to, wsoff obj, Ws& ws) {
  // Zero is stored too, so a slot without an object does not keep an old offset.
  ws.w32(to, obj);
  if (obj != 0) set_owner(ws, obj, to, OWN_WORD);
}


}  // namespace

// The frame is carved downward from the stack top and `stktop` moves last. The line, token and
// message objects are not copied: their owner becomes a slot of the frame, and quadus hands them
// back.
wsoff build_si_entry(uint32_t reserve, uint32_t need, uint16_t type, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  // 1. Room, compacting while there is garbage.
  for (;;) {
    // (Where the gap passes any reserve the task's own need not be read.)
    const int64_t gap = int64_t(w[stktop]) - int64_t(w[heaptop]) - int64_t(reserve) - int64_t(need);
    if (gap > int64_t(kMaxWsReserve)) break;
    const int64_t free = int64_t(w[stktop]) - int64_t(w[heaptop]) - int64_t(ws_reserve(ws));
    if (free > int64_t(reserve) && free > int64_t(reserve) + need) break;
    // Compaction helps while garbage is left; with none the loop must end here or it would turn
    // for ever.
    if (w[garbage] == 0) xwsfll(ws);
    force_gcol(ws);
  }
  // 2. The link word and the frame below it.
  const wsoff oldtop = w[stktop];
  const wsoff linkw = oldtop - 4;
  // With oldtop 5000 the link word is at 4996 and F at 4908. A link word holds the former `sitop`,
  // and a zero one ends the chain.
  const wsoff F = linkw - sif::link;
  const Ws f = view_at(w, F);
  w.w32(linkw, w[sitop]);
  w[sitop] = linkw;

  // 3. A due trace prefix travels in the top bit of the saved cursor.
  uint32_t lcur = w[linecur];
  if (w[dflags] & 0x08) {
    w[dflags] &= uint8_t(~0x08);
    // quadus turns the bit back into the flag: a cursor of 20 is kept as 0x80000014.
    lcur |= 0x80000000u;
  }

  // 4. The current line and an owned token object move into the frame.
  reown_word(F + sif::curline, w[curline], ws);
  f.w8(sif::lnkind, w[lnkind]);
  const uint8_t tcls = w.u8(tokcls.off);
  f.w8(sif::tokcls, tcls);
  f.w8(sif::tokflg, w[tokflg]);
  f.w32(sif::tokval, w[tokval]);
  if (tcls & ent::OWNS) set_owner(ws, w[tokval], F + sif::tokcls, OWN_STACK);

  // 5. The error state.
  f.w16(sif::qet_major, sif::NOT_SAVED);
  f.w16(sif::qet_minor, sif::NOT_SAVED);
  f.w32(sif::deadman, 0);
  if (frame_keeps_error_state(ws)) {
    reown_word(F + sif::deadman, w[deadman], ws);
    f.w16(sif::qet_major, w[qet_major] & 0x7fff);
    f.w16(sif::qet_minor, w[qet_minor] & 0x7fff);
    w[qet_major] = 0;
    w[qet_minor] = 0;
    w[deadman] = 0;
  }
  // This must follow the test above, which reads the old flags. 0x0c becomes 0x04, which makes the
  // next frame keep no error state; without 0x08 both bits go.
  w[eflags] = eflags_after_frame(w[eflags]);

  // 6. The registers.
  f.w32(sif::lclchain, w[lclchain]);
  f.w16(sif::curfn, w[curfn]);
  f.w16(sif::istate, w[istate]);
  f.w32(sif::stktop, oldtop);
  f.w32(sif::curlno, uint32_t(w[curlno].get()));
  f.w16(sif::tokcnt, uint16_t(w[tokcnt]));
  f.w16(sif::errtok, w[errtok]);
  f.w32(sif::linecur, lcur);
  f.w32(sif::fnstate, w[fnstate]);
  f.w32(sif::trapst, w[trapst]);
  w[curline] = 0;
  w.w8(tokcls.off, 0);
  w[tokflg] = 0;
  w[tokval] = 0;
  w[errtok] = 0;

  // 7. Stops and traces do not fire inside a trapped expression.
  if (w[trapst] != 0) {
    // The frame already holds the old `trapst` and `istate`, so quadus brings both back.
    w[trapst] = 0;
    w[istate] |= IS_NOSTOP;
  }
  // 8.
  f.w16(sif::type, type);
  w[stktop] = F;
  return F;
}

// The message is lifted out of its register first, because quadus kills the pending temporary when
// the frame has an error state to restore. The ⎕ET that quadus leaves is noted as `below` before
// the error's own pair goes back.
std::pair<uint16_t, uint16_t> quadus_keeping_error(Ws& ws) {
  const uint16_t et1 = ws[qet_major], et2 = ws[qet_minor];
  const wsoff em = ws[deadman];
  ws[deadman] = 0;
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  const std::pair<uint16_t, uint16_t> below{ws[qet_major], ws[qet_minor]};
  set_qet(ws, et1, et2);
  kill_dead_man(ws);
  reown_word(deadman.off, em, ws);
  return below;
}

void hand_error_to_level(std::pair<uint16_t, uint16_t> below, Ws& ws) {
  const wsoff F = ws[sitop] - sif::link;
  if (ws.u16(F + sif::qet_major) != sif::NOT_SAVED) {
    set_qet(ws, ws.u16(F + sif::qet_major), ws.u16(F + sif::qet_minor));
    kill_dead_man(ws);
    reown_word(deadman.off, ws.u32(F + sif::deadman), ws);
  }
  ws.w32(F + sif::deadman, 0);
  // Written even when the frame had saved nothing: the slot no longer reads NOT_SAVED, so quadus
  // will put `below` back.
  ws.w16(F + sif::qet_major, below.first & 0x7fff);
  ws.w16(F + sif::qet_minor, below.second & 0x7fff);
}

wsoff quadus(uint16_t& type, wsoff& frame, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  const wsoff linkw = w[sitop];
  const wsoff F = linkw - sif::link;
  const Ws f = view_at(w, F);
  w[sitop] = w.u32(linkw);

  if (f.u16(sif::qet_major) != sif::NOT_SAVED) {
    w[qet_major] = f.u16(sif::qet_major);
    w[qet_minor] = f.u16(sif::qet_minor);
    kill_dead_man(ws);
    reown_word(deadman.off, f.u32(sif::deadman), ws);
  }

  const uint16_t now = w[istate];
  const uint16_t saved = f.u16(sif::istate);
  w[lclchain] = f.u32(sif::lclchain);
  w[curfn] = f.u16(sif::curfn);
  // The bits come from the frame but for two. IS_ATTN is as it stands now, so an attention noted
  // during the level is not lost and one already dealt with does not return; IS_DEFN stays set if
  // either side has it.
  w[istate] = uint16_t((saved & ~IS_ATTN) | (now & IS_ATTN) | (now & IS_DEFN));
  w[stktop] = f.u32(sif::stktop);
  w[curlno] = int32_t(f.u32(sif::curlno));
  w[tokcnt] = f.u16(sif::tokcnt);
  w[errtok] = f.u16(sif::errtok);
  uint32_t lcur = f.u32(sif::linecur);
  w[dflags] &= uint8_t(~0x08);
  if (lcur & 0x80000000u) {
    lcur &= 0x7fffffffu;
    w[dflags] |= 0x08;
  }
  w[linecur] = lcur;
  w[fnstate] = f.u32(sif::fnstate);
  w[trapst] = f.u32(sif::trapst);
  w[lnkind] = f.u8(sif::lnkind);

  const uint8_t tcls = f.u8(sif::tokcls);
  w.w8(tokcls.off, tcls);
  w[tokflg] = f.u8(sif::tokflg);
  w[tokval] = f.u32(sif::tokval);
  if (tcls & ent::OWNS) set_owner(ws, w[tokval], tokcls.off, OWN_STACK);
  // The ended level's line is overwritten, not released, so the caller must have let it go, as
  // siclr_n does with free_curline.
  reown_word(curline.off, f.u32(sif::curline), ws);

  type = f.u16(sif::type);
  frame = F;
  return w[curline];
}

void quadsu(Ws& ws) {
  // The frame takes 92 bytes and the record under it 12; these 104 fit in the 200 asked for, so
  // the record needs no check of its own.
  build_si_entry(100, 100, 1, ws);
  const wsoff rec = ws[stktop] - kLocalRecord;
  std::memset(ws.p(rec), 0xff, kLocalRecord);
  ws[stktop] = rec;
  ws[fnstate] = (ws[fnstate] & 0x00ffffffu) | uint32_t(kEvalFrameKind) << 24;
  ws[lnkind] = 0;
  ws[curfn] = 65535;
  ws[istate] = uint16_t((ws[istate] | IS_EVAL | IS_IMMED) & ~(IS_XEQ | IS_PARSING));
}

namespace {

bool si_empty(const Ws& ws) { return ws.u32(ws[sitop]) == 0; }

}  // namespace

void siclr_n(int32_t levels, Ws& ws) {
  const bool none_asked = levels == 0;
  int32_t cleared = 0;
  while (!si_empty(ws) && (levels < 0 || cleared < levels)) {
    // A pass that leaves IS_XEQ set is followed by another, and the whole run counts as one of
    // `levels`.
    do {
      free_curline(ws);
      xfnclr(ws);
      clrstk(0, ws);
    } while ((ws[istate] & IS_XEQ) && !si_empty(ws));
    cleared++;
  }
  if (si_empty(ws)) {
    if (ws.u8(immlcl) == 254) {
      mgarb(ws.u32(immlcl + 4), ws);
      ws.w32(immlcl + 4, 0);
      ws.w32(immlcl + 8, 0);
      ws.w8(immlcl + 1, 0);
    }
    free_curline(ws);
    ws[istate] &= uint16_t(~0x0022);
    kill_dead_man(ws);
    ws[errtok] = 0;
    ws[qet_major] = 0;
    ws[qet_minor] = 0;
    ws[trapst] = 0;
    // Asked for 0 levels with the indicator already empty, the code goes on to the reset below;
    // any other count is finished here.
    if (!none_asked) return;
  }
  free_curline(ws);
  ws[lnflags] = 0;
  ws[eflags] &= uint8_t(~0x0c);
  const bool was_immed = ws[istate] & IS_IMMED;
  ws[istate] &= 0x0fdd;
  if (!was_immed) {
    ws[istate] |= IS_IMMED;
    kill_dead_man(ws);
    ws[errtok] = 0;
    ws[trapst] = 0;
    ws[qet_major] = 1;
    ws[qet_minor] = 1;
  }
}

void siclr(Ws& ws) { siclr_n(-1, ws); }

void linsusm(wsoff line, Ws& ws) {
  ws[tokcnt] = 0;
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  // The cursor is an offset from the line's start, not an address in the workspace, and begins at
  // the end of the statement.
  ws[linecur] = tl::body + len;
  ws[scstate] = stmt_scstate(line + tl::body, ws);
  ws[istate] |= IS_PARSING;
  push_primer(ws);
}

void linsu(wsoff line, Ws& ws) {
  ws[curline] = line;
  set_owner(ws, line, curline.off, OWN_WORD);
  linsusm(line, ws);
}

void tchdck(Ws& ws) {
  if (ws[dflags] & 0x08) {
    // Cleared before printing, so the prefix comes out once for each time it falls due.
    ws[dflags] &= uint8_t(~0x08);
    fnsub(ws);
  } else if (ws[outcol] == 0) {
    ldprt(_dimsp, sizeof _dimsp, ws);
  }
}

}  // namespace zolt
