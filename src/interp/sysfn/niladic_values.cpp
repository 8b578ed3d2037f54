// Niladic system values.
#include "interp/sysfn/niladic_values.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/intcode.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/time_format.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr std::array<uint8_t, 9> name9(const char* ascii) {
  std::array<uint8_t, 9> r{};
  size_t i = 0;
  for (; ascii[i] != 0; i++) r[i] = icode(ascii[i]);
  for (; i < r.size(); i++) r[i] = 32;
  return r;
}

// A constant character value: `count` consecutive codes from `first`
// (wrapping at 256), then up to three more codes; rank 0 for a scalar.
struct CharConst {
  uint32_t label;
  uint8_t rank;
  uint8_t first;
  uint16_t count;
  uint8_t ntail;
  std::array<uint8_t, 3> tail;
};

// clang-format off
constexpr CharConst kConstants[] = {
    {0x0D0E, 1, 0,   256, 0, {}},            // ⎕AV
    {0x0D10, 1, 97,  26,  0, {}},            // ⎕A
    {0x0D11, 1, 225, 26,  0, {}},            // ⎕a
    {0x0D12, 0, 0,   0,   1, {8}},           // ⎕B
    {0x0D13, 0, 0,   0,   1, {136}},         // ⎕b
    {0x0D14, 1, 128, 32,  1, {255}},         // ⎕C
    {0x0D15, 1, 48,  10,  0, {}},            // ⎕D
    {0x0D16, 0, 0,   0,   1, {0}},           // ⎕I
    {0x0D17, 0, 0,   0,   1, {128}},         // ⎕i
    {0x0D18, 0, 0,   0,   1, {10}},          // ⎕L
    {0x0D19, 0, 0,   0,   1, {13}},          // ⎕R
    {0x0D1A, 0, 0,   0,   1, {137}},         // ⎕T
    {0x0D1D, 0, 0,   0,   1, {1}},           // ⎕N
    {0x0D1E, 1, 0,   0,   2, {5, 6}},        // ⎕y
    {0x0D23, 1, 0,   0,   3, {8, 13, 10}},   // ⎕TC
    {0x0D29, 0, 0,   0,   1, {135}},         // ⎕TCBEL
    {0x0D2A, 0, 0,   0,   1, {8}},           // ⎕TCBS
    {0x0D2B, 0, 0,   0,   1, {255}},         // ⎕TCDEL
    {0x0D2C, 0, 0,   0,   1, {155}},         // ⎕TCESC
    {0x0D2D, 0, 0,   0,   1, {140}},         // ⎕TCFF
    {0x0D2E, 0, 0,   0,   1, {10}},          // ⎕TCLF
    {0x0D2F, 0, 0,   0,   1, {13}},          // ⎕TCNL
    {0x0D30, 0, 0,   0,   1, {0}},           // ⎕TCNUL
    {0x0D31, 0, 0,   0,   1, {137}},         // ⎕TCHT
};
// clang-format on

// A simple integer result: a scalar (rank 0) or a vector of the values.
void int_result(uint32_t rank, std::initializer_list<int32_t> v, Ws& ws) {
  const wsoff dims = oprslt(int64_t(v.size()), 4 * rank, T_INT, 0, ws);
  if (rank == 1) ws.w32(dims, uint32_t(v.size()));
  wsoff d = dims + 4 * rank;
  for (int32_t x : v) {
    ws.at<int32_t>(d) = x;
    d += 4;
  }
}

// A character matrix of the rows of a name table.
template <size_t R>
void name_matrix(const std::array<std::array<uint8_t, 9>, R>& rows, Ws& ws) {
  const wsoff dims = oprslt(int64_t(R * 9), 8, T_CHR, 0, ws);
  ws.w32(dims, uint32_t(R));
  ws.w32(dims + 4, 9);
  for (size_t r = 0; r < R; r++) std::memcpy(ws.p(dims + 8 + 9 * r), rows[r].data(), 9);
}

}  // namespace

const std::array<std::array<uint8_t, 9>, 7> _quadw = {
    name9("SUNDAY"),   name9("MONDAY"), name9("TUESDAY"),  name9("WEDNESDAY"),
    name9("THURSDAY"), name9("FRIDAY"), name9("SATURDAY"),
};

const std::array<std::array<uint8_t, 9>, 12> _quadm = {
    name9("JANUARY"), name9("FEBRUARY"), name9("MARCH"),     name9("APRIL"),
    name9("MAY"),     name9("JUNE"),     name9("JULY"),      name9("AUGUST"),
    name9("SEPTEMBER"), name9("OCTOBER"), name9("NOVEMBER"), name9("DECEMBER"),
};

void sfts_common(uint32_t ms, uint32_t date, int32_t year, int32_t out[7]) {
  out[0] = year;
  out[1] = int32_t(date / 10000);
  out[2] = int32_t(date / 100 % 100);
  out[3] = int32_t(ms / 3600000);
  out[4] = int32_t(ms / 60000 % 60);
  out[5] = int32_t(ms / 1000 % 60);
  out[6] = int32_t(ms % 1000);
}

bool quad_constant(uint32_t label, Ws& ws) {
  for (const CharConst& c : kConstants) {
    if (c.label != label) continue;
    const uint32_t n = uint32_t(c.count) + c.ntail;
    const wsoff dims = oprslt(n, 4u * c.rank, T_CHR, 0, ws);
    if (c.rank == 1) ws.w32(dims, n);
    const wsoff d = dims + 4u * c.rank;
    for (uint32_t i = 0; i < c.count; i++) ws.w8(d + i, uint8_t(c.first + i));
    for (uint32_t i = 0; i < c.ntail; i++) ws.w8(d + c.count + i, c.tail[i]);
    return true;
  }
  return false;
}

void quad_ts(Ws& ws) {
  uint32_t date = 0;
  const uint32_t ms = sup_tds(date, ws);
  int32_t f[7];
  sfts_common(ms, date, date_year(date, ws), f);
  int_result(1, {f[0], f[1], f[2], f[3], f[4], f[5], f[6]}, ws);
}

void quad_time(Ws& ws) {
  if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) < 1001) gcol(ws);
  uint32_t date = 0;
  const uint32_t ms = sup_tds(date, ws);
  // The time stamp as the session would print it, captured above the heap
  // top.
  const int16_t col = ws[outcol];
  const wsoff start = ws[heaptop] + 16;
  ws[capptr] = start;
  ws[outcol] = 0;
  ws[istate] |= IS_CAPTURE;
  auto restore = [&ws, col] {
    ws[istate] &= uint16_t(~IS_CAPTURE);
    ws[outcol] = col;
  };
  try {
    fmttd(ms, date, ws);
  } catch (...) {
    restore();  // no room: WS FULL, with the session's column as it was
    throw;
  }
  restore();
  const std::vector<uint8_t> text(ws.p(start), ws.p(ws[capptr]));
  const wsoff dims = oprslt(int64_t(text.size()), 4, T_CHR, 0, ws);
  ws.w32(dims, uint32_t(text.size()));
  std::memcpy(ws.p(dims + 4), text.data(), text.size());
}

void quad_ai(Ws& ws) {
  int32_t a[7];
  sup_qai(a, ws);
  int_result(1, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]}, ws);
}

void quad_ul(Ws& ws) { int_result(0, {sup_ul(ws)}, ws); }
void quad_id(Ws& ws) { int_result(0, {int32_t(sup_id(ws))}, ws); }
void quad_tt(Ws& ws) { int_result(0, {int32_t(sup_tt(ws))}, ws); }

void quad_wa(Ws& ws) {
  const int64_t free = int64_t(ws[stktop]) - int64_t(ws[heaptop]) + int64_t(ws[garbage]);
  int_result(0, {int32_t(free)}, ws);
}

void quad_wssize(Ws& ws) { int_result(0, {int32_t(ws[stkbase])}, ws); }
void quad_cl(Ws& ws) { int_result(0, {ws[curlno]}, ws); }
void quad_et(Ws& ws) { int_result(1, {ws[qet_major], ws[qet_minor]}, ws); }
void quad_ler(Ws& ws) { int_result(1, {int32_t(ws[qen].get()), ws[errlno]}, ws); }
void quad_symb(Ws& ws) { int_result(1, {int32_t(csymct(ws)), ws[nsyms]}, ws); }
void quad_w(Ws& ws) { name_matrix(_quadw, ws); }
void quad_m(Ws& ws) { name_matrix(_quadm, ws); }

void quad_erm(Ws& ws) {
  const wsoff em = ws[deadman];
  const uint32_t n = em ? obj_dim(ws, em, 0) : 0;
  const wsoff dims = oprslt(n, 4, T_CHR, 0, ws);
  ws.w32(dims, n);
  const wsoff src = ws[deadman];  // the allocation may have moved it
  if (n) std::memmove(ws.p(dims + 4), ws.p(obj_data(ws, src)), n);
}

void quad_lc(Ws& ws) {
  // The current line, then the line saved in each frame outwards, up to the
  // frame of the immediate-execution level; evaluation levels are skipped.
  auto walk = [&ws](auto&& take) {
    if (ws[curfn] == 0) return;
    if (!(ws[istate] & IS_EVAL)) take(ws[curlno]);
    for (wsoff link = ws[sitop]; ws.u32(link) != 0; link = ws.u32(link)) {
      const wsoff F = link - sif::link;
      if (ws.u16(F + sif::curfn) == 0) break;
      if (!(ws.u16(F + sif::istate) & IS_EVAL)) take(ws.i32(F + sif::curlno));
    }
  };
  uint32_t n = 0;
  walk([&n](int32_t) { n++; });
  const wsoff dims = oprslt(n, 4, T_INT, 0, ws);
  ws.w32(dims, n);
  wsoff d = dims + 4;
  walk([&ws, &d](int32_t line) {
    ws.at<int32_t>(d) = line;
    d += 4;
  });
}

}  // namespace zolt
