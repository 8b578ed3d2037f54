// ⎕SVO ⎕SVR ⎕SVC ⎕SVQ: name lists parsed row by row, each name's coupling
// kept as a kind-7 symbol entry whose value records processor and handle.
#include "interp/sysfn/shared_fns.h"

#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/assign.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/shared_var.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/fix.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kTopBit = 0x80;

using Row = std::basic_string<uint8_t>;

// The rows of the name list R: a character scalar (one name of one
// character), vector (one row) or matrix (a row per name). Copied, as the
// heap moves while the names are worked on.
std::vector<Row> name_rows(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, r);
  if (rank >= 3) ranker(ws);
  const uint64_t n = obj_count(ws, r);
  const bool chars = obj_type(ws, r) == T_CHR;
  if (n != 0 && !chars) domner(ws);
  const uint32_t rows = rank == 2 ? obj_dim(ws, r, 0) : 1;
  const uint32_t cols = rank == 0 ? 1 : obj_dim(ws, r, rank - 1);
  std::vector<Row> out(rows);
  const uint8_t* data = ws.p(obj_data(ws, r));
  if (n != 0)
    for (uint32_t i = 0; i < rows; i++) out[i].assign(data + uint64_t(i) * cols, cols);
  return out;
}

// One row: the name, and the surrogate (the rest of the row, or the name).
struct Parsed {
  bool ok = false;      // a well-formed name
  wsoff entry = 0;      // its entry (absolute), 0 when it is not in the table
  Row name, surrogate;
};

Parsed qsvofn(const Row& row, Ws& ws) {
  Parsed p;
  size_t i = 0, n = row.size();
  while (i < n && row[i] == kBlank) i++;
  const size_t start = i;
  while (i < n && row[i] != kBlank) i++;
  p.name = row.substr(start, i - start);
  while (i < n && row[i] == kBlank) i++;
  while (n > i && row[n - 1] == kBlank) n--;
  p.surrogate = n > i ? row.substr(i, n - i) : p.name;
  if (p.name.empty()) return p;
  wsoff entryoff = 0;
  uint32_t len = 0;
  const int found = sffn(std::basic_string_view<uint8_t>(p.name), entryoff, len, ws);
  if (found == 0) return p;
  p.ok = true;
  if (found == 8) p.entry = symabs(entryoff);
  return p;
}

uint8_t kind_of(wsoff e, const Ws& ws) { return ws.u8(e + se::kind) & 0x7f; }

// The share record of a shared-variable entry.
uint32_t processor_of(wsoff e, const Ws& ws) { return ws.u32(ws.u32(e + se::value) + svrec::processor); }
uint32_t handle_of(wsoff e, const Ws& ws) { return ws.u32(ws.u32(e + se::value) + svrec::handle); }

// The entry becomes a shared variable of the processor with the handle; its
// use count goes up by one (SYSTEM LIMIT at 65535).
void make_shared(wsoff e, uint32_t processor, uint32_t handle, Ws& ws) {
  const wsoff record = getspc(svrec::DATA, ws);
  ws.w32(record + svrec::processor, processor);
  ws.w32(record + svrec::handle, handle);
  ws.w32(e + se::value, record);
  ws.w8(e + se::kind, uint8_t((ws.u8(e + se::kind) & kTopBit) | K_SHARED));
  set_owner(ws, record, e, OWN_SYM);
  const uint16_t uses = ws.u16(e + se::uses);
  if (uses == 0xFFFF) limit_error(ws);
  ws.w16(e + se::uses, uint16_t(uses + 1));
}

// The answer of one offer.
int32_t offer_row(uint32_t processor, const Row& row, Ws& ws) {
  Parsed p = qsvofn(row, ws);
  if (!p.ok) return 0;
  if (p.entry != 0) {
    switch (kind_of(p.entry, ws)) {
      case K_SHARED:
        if (processor_of(p.entry, ws) != processor) return 0;
        return int32_t(sup_svqs(processor, handle_of(p.entry, ws), ws));
      case K_VAR:
      case K_NOVALUE: break;
      default: return 0;
    }
  } else {
    p.entry = symabs(symbol_for(std::basic_string_view<uint8_t>(p.name), ws));
  }
  const wsoff e = p.entry;
  const bool valued = kind_of(e, ws) == K_VAR;
  uint32_t handle = 0;
  const uint32_t degree = sup_svo(processor, uint32_t(p.surrogate.size()), p.surrogate.data(),
                                  valued ? ws.u32(e + se::value) : 0, handle, ws);
  // The value the name had is released: an expression in progress that
  // refers to it keeps it.
  if (valued) release_old_value(e, uint16_t((e - symtab) / 8), ws[stktop], 0, ws);
  make_shared(e, processor, handle, ws);
  return int32_t(degree);
}

// An integer result of one item per row, pushed before the rows are worked
// on; its items are written afterwards.
void int_result(const std::vector<int32_t>& v, Ws& ws) {
  const wsoff d = oprslt(int64_t(v.size()), 4, T_INT, 0, ws);
  ws.w32(d, uint32_t(v.size()));
  if (!v.empty()) std::memcpy(ws.p(d + 4), v.data(), 4 * v.size());
}
void fill_int_result(const std::vector<int32_t>& v, Ws& ws) {
  const wsoff d = obj_data(ws, ent_value(ws, ws[stktop]));
  if (!v.empty()) std::memcpy(ws.p(d), v.data(), 4 * v.size());
}

// ⎕SVC's result: 4 bits per row, a vector for a scalar or vector R.
void bits_result(const std::vector<uint32_t>& rows, bool matrix, Ws& ws) {
  const uint64_t n = 4 * rows.size();
  const wsoff d = oprslt(int64_t(n), matrix ? 8 : 4, T_BOOL, 0, ws);
  wsoff data = d;
  if (matrix) {
    ws.w32(d, uint32_t(rows.size()));
    ws.w32(d + 4, 4);
    data += 8;
  } else {
    ws.w32(d, 4);
    data += 4;
  }
  for (uint64_t w = 0; w < (n + 31) / 32; w++) ws.w32(data + 4 * uint32_t(w), 0);
  for (size_t r = 0; r < rows.size(); r++)
    for (uint32_t b = 0; b < 4; b++)
      if (rows[r] & (8u >> b)) set_bit(uint32_t(4 * r + b), data, ws);
}

// One answer per row: f(entry, processor, handle) for a shared variable,
// `other` for any other row.
template <class T, class F>
std::vector<T> per_row(const std::vector<Row>& rows, T other, F f, Ws& ws) {
  std::vector<T> out;
  for (size_t i = 0; i < rows.size(); i++) {
    const Parsed p = qsvofn(rows[i], ws);
    const bool shared = p.entry != 0 && kind_of(p.entry, ws) == K_SHARED;
    out.push_back(shared ? f(i, processor_of(p.entry, ws), handle_of(p.entry, ws)) : other);
  }
  return out;
}

bool matrix_names(Ws& ws) { return obj_rank(ws, arg_object(argr, ws)) == 2; }

}  // namespace

int qsvo_dyadic(Ws& ws) {
  const wsoff l = arg_object(argl, ws);
  if (obj_rank(ws, l) >= 2) ranker(ws);
  const uint64_t nl = obj_count(ws, l);
  std::vector<uint32_t> processors(nl);
  if (nl != 0) {
    if (obj_type(ws, l) == T_CHR) domner(ws);
    for (uint32_t i = 0; i < nl; i++) {
      const int32_t p = int_element(l, i, ws);
      if (p < 0) domner(ws);
      processors[i] = uint32_t(p);
    }
  }
  const std::vector<Row> rows = name_rows(ws);
  gcol(ws);
  std::vector<int32_t> answers(rows.size());
  int_result(answers, ws);
  if (nl != 1 && nl != rows.size()) lener(ws);
  for (size_t i = 0; i < rows.size(); i++) answers[i] = offer_row(processors[nl == 1 ? 0 : i], rows[i], ws);
  fill_int_result(answers, ws);
  return PS_CALLDONE;
}

int qsvo_monadic(Ws& ws) {
  const std::vector<Row> rows = name_rows(ws);
  int_result(per_row<int32_t>(
                 rows, 0, [&](size_t, uint32_t p, uint32_t h) { return int32_t(sup_svqs(p, h, ws)); }, ws),
             ws);
  return PS_CALLDONE;
}

int qsvr_monadic(Ws& ws) {
  const std::vector<Row> rows = name_rows(ws);
  std::vector<int32_t> answers(rows.size());
  int_result(answers, ws);
  for (size_t i = 0; i < rows.size(); i++) {
    const Parsed p = qsvofn(rows[i], ws);
    if (p.entry == 0 || kind_of(p.entry, ws) != K_SHARED) continue;
    const wsoff e = p.entry;
    const uint32_t processor = processor_of(e, ws), handle = handle_of(e, ws);
    const wsoff record = ws.u32(e + se::value);
    ws.w8(e + se::kind, uint8_t((ws.u8(e + se::kind) & kTopBit) | K_NOVALUE));
    ws.w32(e + se::value, 0);
    mgarb(record, ws);
    answers[i] = int32_t(sup_svr(processor, handle, ws));
    clnus2(e - symtab, ws);
  }
  fill_int_result(answers, ws);
  return PS_CALLDONE;
}

int qsvc_monadic(Ws& ws) {
  const std::vector<Row> rows = name_rows(ws);
  const std::vector<uint32_t> bits = per_row<uint32_t>(
      rows, 0, [&](size_t, uint32_t p, uint32_t h) { return sup_svcq(p, h, ws) & 15; }, ws);
  bits_result(bits, matrix_names(ws), ws);
  return PS_CALLDONE;
}

int qsvc_dyadic(Ws& ws) {
  const wsoff l = arg_object(argl, ws);
  if (obj_type(ws, l) == T_CHR) domner(ws);
  const uint64_t nl = obj_count(ws, l);
  const uint32_t rank = obj_rank(ws, l);
  uint64_t lrows = 1;
  if (nl != 1) {
    if (rank >= 3) ranker(ws);
    if (rank == 2 && obj_dim(ws, l, 0) == 0) domner(ws);
    if (rank == 0 || obj_dim(ws, l, rank - 1) != 4) lener(ws);
    lrows = rank == 2 ? obj_dim(ws, l, 0) : 1;
  }
  std::vector<uint32_t> controls(lrows);
  for (uint64_t r = 0; r < lrows; r++) {
    uint32_t c = 0;
    for (uint32_t b = 0; b < 4; b++) {
      const int32_t v = int_element(l, nl == 1 ? 0 : uint32_t(4 * r + b), ws);
      if (v != 0 && v != 1) domner(ws);
      c = 2 * c + uint32_t(v);
    }
    controls[r] = c;
  }
  const std::vector<Row> rows = name_rows(ws);
  if (lrows > 1 && lrows != rows.size()) lener(ws);
  const std::vector<uint32_t> bits = per_row<uint32_t>(
      rows, 0,
      [&](size_t i, uint32_t p, uint32_t h) { return sup_svc(p, h, controls[lrows == 1 ? 0 : i], ws) & 15; }, ws);
  bits_result(bits, matrix_names(ws), ws);
  return PS_CALLDONE;
}

int qsvq_monadic(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint64_t n = obj_count(ws, r);
  if (n == 1) {
    if (int_element(r, 0, ws) < 1) domner(ws);
    const wsoff d = oprslt(0, 8, T_CHR, 0, ws);
    ws.w32(d, 0);
    ws.w32(d + 4, 0);
    return PS_CALLDONE;
  }
  if (obj_rank(ws, r) != 1) ranker(ws);
  if (n != 0) lener(ws);
  int_result(sup_svtf(ws), ws);
  return PS_CALLDONE;
}

}  // namespace zolt
