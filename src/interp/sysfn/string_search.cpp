// ⎕SS: one pass over a character vector that finds one string or any of
// several, reporting where they occur or replacing each occurrence.
#include "interp/sysfn/string_search.h"

#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/numeric_text.h"
#include "interp/workspace/attention.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int64_t kMargin = 100;  // bytes kept free below the execution stack
constexpr uint64_t kPollEvery = 65536;

// A simple character scalar or vector, or an empty vector of any type.
bool is_string(wsoff o, const Ws& ws) {
  if (obj_rank(ws, o) > 1) return false;
  return obj_type(ws, o) == T_CHR || (obj_rank(ws, o) == 1 && obj_dim(ws, o, 0) == 0);
}

itext string_of(wsoff o, const Ws& ws) {
  if (obj_type(ws, o) != T_CHR) return {};
  const uint64_t n = obj_count(ws, o);
  return itext(ws.p(obj_data(ws, o)), ws.p(obj_data(ws, o)) + n);
}

// The strings of a search or replacement item; `multiple` when it is a
// nested scalar or vector of strings.
std::vector<itext> strings_of(wsoff o, bool& multiple, Ws& ws) {
  std::vector<itext> out;
  multiple = obj_type(ws, o) == T_NEST;
  if (!multiple) {
    if (!is_string(o, ws)) domner(ws);
    out.push_back(string_of(o, ws));
    return out;
  }
  if (obj_rank(ws, o) > 1) domner(ws);
  const uint64_t n = obj_count(ws, o);
  for (uint64_t i = 0; i < n; i++) {
    const wsoff item = nested_item(ws, o, i);
    if (!is_string(item, ws)) domner(ws);
    out.push_back(string_of(item, ws));
  }
  return out;
}

// The search: from position `at`, the index of the first string that
// matches there, or -1.
int64_t match_at(const itext& text, size_t at, const std::vector<itext>& search) {
  const size_t left = text.size() - at;
  for (size_t s = 0; s < search.size(); s++) {
    const itext& p = search[s];
    if (p.empty() || p.size() > left || p[0] != text[at]) continue;
    if (std::memcmp(p.data(), text.data() + at, p.size()) == 0) return int64_t(s);
  }
  return -1;
}

}  // namespace

void qss_common(Ws& ws) {
  // 1. Validation, in its order.
  gcol(ws);
  const wsoff r = arg_object(argr, ws);
  if (obj_type(ws, r) != T_NEST) domner(ws);
  if (obj_rank(ws, r) != 1) ranker(ws);
  const uint32_t items = obj_dim(ws, r, 0);
  if (items != 2 && items != 3) lener(ws);
  const wsoff textobj = nested_item(ws, r, 0);
  if (obj_type(ws, textobj) == T_NEST || !is_string(textobj, ws)) domner(ws);
  const itext text = string_of(textobj, ws);
  bool multiple, nested_repl = false;
  const std::vector<itext> search = strings_of(nested_item(ws, r, 1), multiple, ws);
  std::vector<itext> repl;
  const bool replacing = items == 3;
  if (replacing) {
    repl = strings_of(nested_item(ws, r, 2), nested_repl, ws);
    if (nested_repl && repl.size() != search.size()) lener(ws);
  }

  // 2. The room.
  const int64_t room = int64_t(ws[stktop]) - (int64_t(ws[heaptop]) + 16) - kMargin;
  if (room <= 0) xwsfll(ws);
  const int32_t io = get_qio(ws);

  // 3. to 6. The scan: match positions and the strings matched.
  std::vector<uint32_t> where, which;
  uint64_t outlen = 0;
  for (size_t at = 0; at < text.size();) {
    const uint64_t left = text.size() - at;
    if (left % kPollEvery == 0) atntrp(ws);
    const int64_t s = match_at(text, at, search);
    if (s < 0) {
      outlen++;
      at++;
      continue;
    }
    where.push_back(uint32_t(at));
    which.push_back(uint32_t(s));
    if (replacing) {
      outlen += repl[nested_repl ? size_t(s) : 0].size();
      at += search[size_t(s)].size();
    } else {
      at++;
    }
    // Every stored word counts against the room, as the output does.
    const uint64_t bytes = replacing ? outlen : 4 * where.size() * (multiple ? 2 : 1);
    if (bytes > uint64_t(room)) xwsfll(ws);
  }

  // 7. The result.
  if (!replacing) {
    const uint64_t n = where.size();
    if (multiple) {
      const wsoff dims = oprslt(int64_t(2 * n), 8, T_INT, 0, ws);
      ws.w32(dims, uint32_t(n));
      ws.w32(dims + 4, 2);
      for (uint64_t i = 0; i < n; i++) {
        ws.at<int32_t>(dims + 8 + wsoff(8 * i)) = int32_t(where[i]) + io;
        ws.at<int32_t>(dims + 12 + wsoff(8 * i)) = int32_t(which[i]) + io;
      }
    } else {
      const wsoff dims = oprslt(int64_t(n), 4, T_INT, 0, ws);
      ws.w32(dims, uint32_t(n));
      for (uint64_t i = 0; i < n; i++) ws.at<int32_t>(dims + 4 + wsoff(4 * i)) = int32_t(where[i]) + io;
    }
    return;
  }
  if (outlen > uint64_t(room)) xwsfll(ws);
  const wsoff dims = oprslt(int64_t(outlen), 4, T_CHR, 0, ws);
  ws.w32(dims, uint32_t(outlen));
  wsoff out = dims + 4;
  size_t at = 0;
  for (size_t m = 0; m < where.size(); m++) {
    const size_t before = where[m] - at;
    std::memcpy(ws.p(out), text.data() + at, before);
    out += wsoff(before);
    const itext& rep = repl[nested_repl ? which[m] : 0];
    std::memcpy(ws.p(out), rep.data(), rep.size());
    out += wsoff(rep.size());
    at = where[m] + search[which[m]].size();
  }
  std::memcpy(ws.p(out), text.data() + at, text.size() - at);
}

int qss_monadic(Ws& ws) {
  qss_common(ws);
  return PS_CALLDONE;
}

}  // namespace zolt
