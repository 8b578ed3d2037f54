// The error values: ⎕EM and ⎕ERX.
#include "interp/sysfn/error_message.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

namespace {

constexpr uint8_t kLineEnd = 13;
constexpr uint8_t kBlank = 32;

struct Line {
  uint32_t start = 0, len = 0;
};

}  // namespace

void sfem_common(wsoff textslot, Ws& ws) {
  // The first three lines of the text, and the width of its longest line.
  std::array<Line, 3> lines{};
  uint32_t count = 0, width = 0;
  const wsoff text = ws.u32(textslot);
  const uint32_t n = text != 0 ? obj_dim(ws, text, 0) : 0;
  if (n != 0) {
    const wsoff d = obj_data(ws, text);
    uint32_t start = 0;
    for (uint32_t i = 0; i <= n; i++) {
      if (i < n && ws.u8(d + i) != kLineEnd) continue;
      if (count < 3) lines[count++] = Line{start, i - start};
      width = std::max(width, i - start);
      start = i + 1;
    }
    // One or two lines come after a blank row.
    if (count < 3) {
      for (uint32_t k = 3; k-- > 1;) lines[k] = lines[k - 1];
      lines[0] = Line{};
    }
  }
  const wsoff dims = oprslt(int64_t(3) * width, 8, T_CHR, 0, ws);
  ws.w32(dims, 3);
  ws.w32(dims + 4, width);
  const wsoff z = dims + 8;
  std::memset(ws.p(z), kBlank, size_t(3) * width);
  if (width == 0) return;
  const wsoff d = obj_data(ws, ws.u32(textslot));  // the allocation may have moved it
  for (uint32_t k = 0; k < 3; k++)
    std::memmove(ws.p(z + k * width), ws.p(d + lines[k].start), lines[k].len);
}

void sfem(Ws& ws) {
  gcol(ws);
  sfem_common(wsf::deadman.off, ws);
}

int sferx_monadic(Ws& ws) {
  using namespace wsf;
  // 1.
  const wsoff o = arg_object(argr, ws);
  if (obj_type(ws, o) == T_CHR) domner(ws);
  if (ws.u32(argr + ac::acount) != 1) ranker(ws);
  // 2. A trap line needs a function to go to.
  if (!(ws[istate] & IS_XEQ) && (ws[istate] & IS_IMMED)) domner(ws);
  // 3. The line is a 24-bit field: a negative line is refused as well.
  const int32_t line = int_element(o, 0, ws);
  if (line < 0 || line > int32_t(TRAP_LINE)) domner(ws);
  // 4.
  const wsoff dims = oprslt(1, 4, T_INT, 0, ws);
  ws.w32(dims, 1);
  ws.w32(dims + 4, ws[trapst] & TRAP_LINE);
  ws[trapst] = (ws[trapst] & ~TRAP_LINE) | uint32_t(line);
  return 2;
}

}  // namespace zolt
