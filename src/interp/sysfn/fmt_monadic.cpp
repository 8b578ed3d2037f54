// Monadic ⍕: the session's display of the argument, captured into the
// workspace at the heap top and taken there as a character array.
#include <algorithm>

#include "interp/kernel/argctl.h"
#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/format.h"

namespace zolt {

using namespace wsf;

namespace {

// While alive, display output goes to the workspace from `start` on, one
// line per row, with no folding; an overflow stops the capture quietly
// (istate 0x0100) so that the caller can make room and try again. The
// session's output column and line count are kept.
class Capture {
 public:
  Capture(wsoff start, Ws& ws)
      : ws_(ws), istate_(ws[istate]), dflags_(ws[dflags]), outcol_(ws[outcol]), outlines_(ws[outlines]) {
    ws[istate] = uint16_t((istate_ | IS_CAPTURE | IS_COPY) & ~IS_OVERFLOW);
    ws[capptr] = start;
    ws[outlines] = 1;
    ws[outcol] = 0;
  }
  ~Capture() {
    constexpr uint16_t kBits = IS_CAPTURE | IS_COPY | IS_OVERFLOW;
    ws_[istate] = uint16_t((ws_[istate] & ~kBits) | (istate_ & kBits));
    ws_[dflags] = uint8_t((ws_[dflags] & ~DF_OVERFLOW) | (dflags_ & DF_OVERFLOW));
    ws_[outcol] = outcol_;
    ws_[outlines] = outlines_;
  }
  bool overflowed() const { return ws_[istate] & IS_OVERFLOW; }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

 private:
  Ws& ws_;
  uint16_t istate_;
  uint8_t dflags_;
  int16_t outcol_;
  uint32_t outlines_;
};

// A simple numeric argument: its display, one line per row.
void fmt_simple(Ws& ws) {
  const uint32_t rank = obj_rank(ws, arg_object(argr, ws));
  const uint32_t r4 = 4 * std::max<uint32_t>(rank, 1);
  uint32_t len = 0, lines = 1;
  for (;;) {
    // The result will lie at the heap top; its data is captured in place.
    const wsoff start = ws[heaptop] + obj::dims + r4;
    bool full;
    {
      Capture cap(start, ws);
      exprn(arg_object(argr, ws), ws);
      full = cap.overflowed();
      len = ws[capptr] - start;
      lines = ws[outlines];
    }
    const uint64_t size = (uint64_t(r4) + len + 15) & ~uint64_t(3);
    if (!full && uint64_t(ws[stktop]) > uint64_t(ws[heaptop]) + size + 100 + ent::SIZE) break;
    // Compaction would move the heap top under the captured text: make
    // room first and display again.
    if (ws[garbage] == 0) xwsfll(ws);
    force_gcol(ws);
  }
  const wsoff dims = oprslt(len, r4, T_CHR, 0, ws);
  const wsoff r = arg_object(argr, ws);
  if (rank == 0) {
    ws.w32(dims, len);
    return;
  }
  uint64_t count = 1;
  for (uint32_t i = 0; i < rank; i++) {
    const uint32_t d = obj_dim(ws, r, i);
    ws.w32(dims + 4 * i, d);
    count *= d;
  }
  if (count != 0) ws.w32(dims + 4 * (rank - 1), len / std::max<uint32_t>(lines, 1));
}

// A nested argument: its boxed display. Minimal for now: the display of
// nested values is not built yet.
void fmt_nested(Ws& ws) { noncer_1(ws); }

}  // namespace

void fmt_monadic(wsoff /*right*/, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  noind(flags, fn, ws);
  // 2.
  const uint8_t type = ws.u8(argr + ac::atype);
  if (type == T_CHR) {
    zisb(ws);
    return;
  }
  // 3.
  gcol(ws);
  // 4. and 5.
  if (type == T_NEST) return fmt_nested(ws);
  fmt_simple(ws);
}

}  // namespace zolt
