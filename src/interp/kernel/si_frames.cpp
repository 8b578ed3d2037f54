// State-indicator frames: building, popping, the execute frame, clearing
// levels, the start of a line and the trace prefix.
#include "interp/kernel/si_frames.h"

#include <cstring>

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
  ws.w32(to, obj);
  if (obj != 0) set_owner(ws, obj, to, OWN_WORD);
}

}  // namespace

wsoff build_si_entry(uint32_t reserve, uint32_t need, uint16_t type, Ws& ws,
                     const std::function<void(Ws&)>& refetch) {
  // 1. Room, compacting while there is garbage.
  for (;;) {
    const int64_t free = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - int64_t(ws_reserve(ws));
    if (free > int64_t(reserve) && free > int64_t(reserve) + need) break;
    if (ws[garbage] == 0) xwsfll(ws);
    force_gcol(ws);
    if (refetch) refetch(ws);
  }
  // 2. The link word and the frame below it.
  const wsoff oldtop = ws[stktop];
  const wsoff linkw = oldtop - 4;
  const wsoff F = linkw - sif::link;
  ws.w32(linkw, ws[sitop]);
  ws[sitop] = linkw;

  // 3. A due trace prefix travels in the top bit of the saved cursor.
  uint32_t lcur = ws[linecur];
  if (ws[dflags] & 0x08) {
    ws[dflags] &= uint8_t(~0x08);
    lcur |= 0x80000000u;
  }

  // 4. The current line and an owned token object move into the frame.
  reown_word(F + sif::curline, ws[curline], ws);
  ws.w8(F + sif::lnkind, ws[lnkind]);
  const uint8_t tcls = ws.u8(tokcls.off);
  ws.w8(F + sif::tokcls, tcls);
  ws.w8(F + sif::tokflg, ws[tokflg]);
  ws.w32(F + sif::tokval, ws[tokval]);
  if (tcls & ent::OWNS) set_owner(ws, ws[tokval], F + sif::tokcls, OWN_STACK);

  // 5. The error state.
  ws.w16(F + sif::qet_major, sif::NOT_SAVED);
  ws.w16(F + sif::qet_minor, sif::NOT_SAVED);
  ws.w32(F + sif::deadman, 0);
  const uint8_t ef = ws[eflags];
  if ((ef & 0x08) || (!(ef & 0x04) && (ws[istate] & IS_IMMED))) {
    reown_word(F + sif::deadman, ws[deadman], ws);
    ws.w16(F + sif::qet_major, ws[qet_major] & 0x7fff);
    ws.w16(F + sif::qet_minor, ws[qet_minor] & 0x7fff);
    ws[qet_major] = 0;
    ws[qet_minor] = 0;
    ws[deadman] = 0;
  }
  ws[eflags] = uint8_t((ef & 0x08) ? (ef & ~0x08) : (ef & ~0x0c));

  // 6. The registers.
  ws.w32(F + sif::lclchain, ws[lclchain]);
  ws.w16(F + sif::curfn, ws[curfn]);
  ws.w16(F + sif::istate, ws[istate]);
  ws.w32(F + sif::stktop, oldtop);
  ws.w32(F + sif::curlno, uint32_t(ws[curlno].get()));
  ws.w16(F + sif::tokcnt, uint16_t(ws[tokcnt]));
  ws.w16(F + sif::errtok, ws[errtok]);
  ws.w32(F + sif::linecur, lcur);
  ws.w32(F + sif::fnstate, ws[fnstate]);
  ws.w32(F + sif::trapst, ws[trapst]);
  ws[curline] = 0;
  ws.w8(tokcls.off, 0);
  ws[tokflg] = 0;
  ws[tokval] = 0;
  ws[errtok] = 0;

  // 7. Stops and traces do not fire inside a trapped expression.
  if (ws[trapst] != 0) {
    ws[trapst] = 0;
    ws[istate] |= IS_NOSTOP;
  }
  // 8.
  ws.w16(F + sif::type, type);
  ws[stktop] = F;
  return F;
}

wsoff quadus(uint16_t& type, wsoff& frame, Ws& ws) {
  const wsoff linkw = ws[sitop];
  const wsoff F = linkw - sif::link;
  ws[sitop] = ws.u32(linkw);

  if (ws.u16(F + sif::qet_major) != sif::NOT_SAVED) {
    ws[qet_major] = ws.u16(F + sif::qet_major);
    ws[qet_minor] = ws.u16(F + sif::qet_minor);
    kill_dead_man(ws);
    reown_word(deadman.off, ws.u32(F + sif::deadman), ws);
  }

  const uint16_t now = ws[istate];
  const uint16_t saved = ws.u16(F + sif::istate);
  ws[lclchain] = ws.u32(F + sif::lclchain);
  ws[curfn] = ws.u16(F + sif::curfn);
  ws[istate] = uint16_t((saved & ~IS_ATTN) | (now & IS_ATTN) | (now & IS_DEFN));
  ws[stktop] = ws.u32(F + sif::stktop);
  ws[curlno] = int32_t(ws.u32(F + sif::curlno));
  ws[tokcnt] = ws.u16(F + sif::tokcnt);
  ws[errtok] = ws.u16(F + sif::errtok);
  uint32_t lcur = ws.u32(F + sif::linecur);
  ws[dflags] &= uint8_t(~0x08);
  if (lcur & 0x80000000u) {
    lcur &= 0x7fffffffu;
    ws[dflags] |= 0x08;
  }
  ws[linecur] = lcur;
  ws[fnstate] = ws.u32(F + sif::fnstate);
  ws[trapst] = ws.u32(F + sif::trapst);
  ws[lnkind] = ws.u8(F + sif::lnkind);

  const uint8_t tcls = ws.u8(F + sif::tokcls);
  ws.w8(tokcls.off, tcls);
  ws[tokflg] = ws.u8(F + sif::tokflg);
  ws[tokval] = ws.u32(F + sif::tokval);
  if (tcls & ent::OWNS) set_owner(ws, ws[tokval], tokcls.off, OWN_STACK);
  reown_word(curline.off, ws.u32(F + sif::curline), ws);

  type = ws.u16(F + sif::type);
  frame = F;
  return ws[curline];
}

void quadsu(Ws& ws) {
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
    ws[dflags] &= uint8_t(~0x08);
    fnsub(ws);
  } else if (ws[outcol] == 0) {
    ldprt(_dimsp, sizeof _dimsp, ws);
  }
}

}  // namespace zolt
