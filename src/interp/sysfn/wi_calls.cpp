// ⎕WI, ⎕WE and the event values ⎕WSELF, ⎕EV and ⎕WARG: the kernel's side
// of the window interface. Requests go to sub-file 21 of pseudo-file 1000
// (object name, property name, values) and the answer comes back as a value
// the task lays out above the heap top; events come through sub-file 15.
// ⎕WE's wait is an operator frame: a callback text runs as ⍎ above it, and
// the wait resumes when the text has run.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "interp/files/pseudo_files.h"
#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/host_answers.h"
#include "interp/sysfn/wi_events.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int32_t kWiChannel = 21, kEventChannel = 15;
constexpr uint8_t kXeqToken = 0x31;  // ⍎ in a primitive function entry
// ⎕WE's wait modes besides a time limit.
constexpr int32_t kNoLimit = -1, kWindows = -2;

uint32_t round4(uint64_t n) { return uint32_t((n + 3) & ~uint64_t(3)); }

// A host code as the APL error.
[[noreturn]] void sfwi_error(int code, Ws& ws) {
  switch (code) {
    case 12: domner(ws);
    case 4: xwsfll(ws);
    case 16: ranker(ws);
    case 20: lener(ws);
    default: sv_error(code, ws);
  }
}

// A window-interface request the task refused: the line that names what was
// wrong (when the task said) before the APL error, as a file error shows
// its path.
// Not while an error trap is set: a trapped error is reported by its trap.
void message_line(std::basic_string_view<uint8_t> line, Ws& ws) {
  if (line.empty() || ws[trapst] != 0) return;
  if (ws[outcol] != 0) msgout("\r", ws);
  msgout(line, ws);
  msgout("\r", ws);
}

[[noreturn]] void wi_request_error(int code, Ws& ws) {
  say_host_lines(ws);
  if (ws[trapst] == 0 && ws.task && ws.task->hooks.qwi_error_line) message_line(ws.task->hooks.qwi_error_line(), ws);
  sfwi_error(code, ws);
}

// The room for the host's answer above the heap top, less 100 bytes spare.
int32_t answer_room(Ws& ws) {
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  if (room <= 99) xwsfll(ws);
  return int32_t(std::min<int64_t>(room - 100, INT32_MAX));
}

void write_channel(int32_t subfile, int32_t item, wsoff value, Ws& ws) {
  int32_t code = item;
  if (wr1000(subfile, code, 0, 0, value, int32_t(obj_size(ws, value)), ws) == 0) sfwi_error(code, ws);
}

// Reads the channel's answer to the heap top; the host's code on failure.
int read_channel(int32_t subfile, int32_t item, int32_t argument, Ws& ws) {
  int32_t code = item;
  const int32_t room = answer_room(ws);
  if (rd1000(subfile, code, argument, 0, ws.p(ws[heaptop]), room, ws) == 0) return code == 0 ? 12 : code;
  return 0;
}

// A value list: the items copied whole behind a nested vector's slots, each
// slot the item's offset from the start of the list.
struct Span {
  const uint8_t* at;
  uint32_t size;
};
std::vector<uint8_t> list_image(const std::vector<Span>& items) {
  const uint32_t head = 16 + 4 * uint32_t(items.size());
  uint64_t total = head;
  for (const Span& s : items) total += round4(s.size);
  std::vector<uint8_t> image(total, 0);
  uint8_t* p = image.data();
  const uint32_t size = uint32_t(total), n = uint32_t(items.size());
  std::memcpy(p + obj::size, &size, 4);
  p[obj::type] = T_NEST;
  const uint16_t r4 = 4;
  std::memcpy(p + obj::rank4, &r4, 2);
  std::memcpy(p + obj::dims, &n, 4);
  uint32_t at = head;
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(p + 16 + 4 * i, &at, 4);
    std::memcpy(p + at, items[i].at, items[i].size);
    std::memset(p + at, 0, 4);  // the owner word
    at += round4(items[i].size);
  }
  return image;
}

Span whole(wsoff o, Ws& ws) { return {ws.p(o), obj_size(ws, o)}; }

// Whether a character vector spells `word` (lower-case ASCII), its letters
// in either case.
bool names(wsoff o, const char* word, Ws& ws) {
  const size_t n = std::strlen(word);
  if (obj_type(ws, o) != T_CHR || obj_rank(ws, o) != 1 || obj_dim(ws, o, 0) != n) return false;
  const uint8_t* d = ws.p(obj_data(ws, o));
  for (size_t i = 0; i < n; ++i)
    if ((d[i] & 0x7f) != uint8_t(word[i])) return false;
  return true;
}

// A (name value) pair of a new, create or set request: its name, then its
// value (the second item, or a list of the items after the name).
void add_pair(wsoff item, std::vector<Span>& out, std::vector<std::vector<uint8_t>>& keep, std::string_view request,
              Ws& ws) {
  if (obj_type(ws, item) != T_NEST || obj_rank(ws, item) != 1 || obj_count(ws, item) < 2) {
    // Named before the error: the pairs are items of their own.
    message_line(workspace_services().internal_from_utf8(std::string(request) +
                                                          ": each property with its value in an item of its own, "
                                                          "('name' value)"),
                 ws);
    domner(ws);
  }
  const uint32_t k = uint32_t(obj_count(ws, item));
  out.push_back(whole(nested_item(ws, item, 0), ws));
  if (k == 2) {
    out.push_back(whole(nested_item(ws, item, 1), ws));
    return;
  }
  std::vector<Span> rest;
  for (uint32_t i = 1; i < k; ++i) rest.push_back(whole(nested_item(ws, item, i), ws));
  keep.push_back(list_image(rest));
  out.push_back({keep.back().data(), uint32_t(keep.back().size())});
}

// ⎕WI R, after the object name (if any) has been written.
int sfwi_request(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  if (type == T_CHR) {
    write_channel(kWiChannel, 2, r, ws);
    if (int code = read_channel(kWiChannel, 2, 0, ws)) wi_request_error(code, ws);
    sfwi_fixup(ws);
    say_host_lines(ws);
    return PS_CALLDONE;
  }
  if (type != T_NEST) domner(ws);
  const uint64_t n = obj_count(ws, r);
  if (n < 2) lener(ws);
  if (obj_rank(ws, r) != 1) ranker(ws);
  const wsoff name = nested_item(ws, r, 0);
  write_channel(kWiChannel, 2, name, ws);
  const bool set = names(name, "set", ws);
  int32_t code = 3;
  if (n == 2 && !set) {
    code = 3;
    if (wr1000(kWiChannel, code, 1, 0, nested_item(ws, r, 1), 0, ws) == 0) wi_request_error(code, ws);
  } else {
    std::vector<Span> items;
    std::vector<std::vector<uint8_t>> keep;
    if (!set && (names(name, "new", ws) || names(name, "create", ws))) {
      items.push_back(whole(nested_item(ws, r, 1), ws));
      const char* which = names(name, "new", ws) ? "new" : "create";
      for (uint64_t i = 2; i < n; ++i) add_pair(nested_item(ws, r, i), items, keep, which, ws);
    } else if (set) {
      for (uint64_t i = 1; i < n; ++i) add_pair(nested_item(ws, r, i), items, keep, "set", ws);
    } else {
      for (uint64_t i = 1; i < n; ++i) items.push_back(whole(nested_item(ws, r, i), ws));
    }
    const std::vector<uint8_t> list = list_image(items);
    if (int64_t(list.size()) >= int64_t(ws[stktop]) - int64_t(ws[heaptop])) xwsfll(ws);
    if (w_file21_value(code, list.data(), ws) == 0) wi_request_error(code, ws);
  }
  if (int rc = read_channel(kWiChannel, 3, 0, ws)) wi_request_error(rc, ws);
  sfwi_fixup(ws);
  // Where a printout the request ended went.
  say_host_lines(ws);
  return PS_CALLDONE;
}

// An event value read into a fresh result: ⎕WSELF, ⎕EV, ⎕WARG.
void event_value(int32_t subfile, int32_t item, bool always_collect, Ws& ws) {
  if (always_collect || int64_t(ws[stktop]) - int64_t(ws[heaptop]) <= 1000) force_gcol(ws);
  if (read_channel(subfile, item, 0, ws) != 0) domner(ws);
  sfwi_fixup(ws);
}

// The connect time in milliseconds, ⎕WE's clock.
int32_t sfwe_get_ms(Ws& ws) {
  int32_t ai[7];
  sup_qai(ai, ws);
  return ai[2];
}

// ⎕WE's frame: the mode in the count word, the deadline (milliseconds of
// the connect clock) in the completed word, R through the frame's slot.
int32_t frame_mode(wsoff F, Ws& ws) { return ws.i32(F + opf::count); }

// Ends the wait with the value on the stack top (or an empty integer vector
// when `value` is false) as ⎕WE's result.
int sfwe_end(wsoff F, bool value, Ws& ws) {
  if (!value) oprslt(0, 4, T_INT, 0, ws);
  return operator_done(F, ws);
}

int sfwe_wait(wsoff F, Ws& ws) {
  force_gcol(ws);
  const int32_t mode = frame_mode(F, ws);
  if (mode > 0) ws.w32(F + opf::done, uint32_t(sfwe_get_ms(ws) + mode));
  for (;;) {
    // An interrupt stops the wait as it stops any line: INTERRUPT now, also
    // a first one, which a line holds until it ends (with attention off the
    // wait only ends).
    const int polled = atntrp(ws);
    raise_held_interrupt(ws);
    if (polled != 0) return sfwe_end(F, false, ws);
    if (read_channel(kEventChannel, 7, mode == 0 ? 0 : 1, ws) != 0) domner(ws);
    const wsoff answer = ws[heaptop];
    const uint8_t type = obj_type(ws, answer);
    if (type == T_CHR) {
      // A callback text: ⍎ runs it above the frame, then sfwe_return.
      stack_table_ptr(F, ws);
      sfwi_fixup(ws);
      const wsoff fn = push_entry(SC_PRIM, 0, 0, ws);
      ws.w8(fn + ent::value + 1, kXeqToken);
      return PS_MNCALL;
    }
    if (mode != kWindows) {
      if (type != T_INT && type != T_BOOL) noncer_1(ws);
      if (obj_count(ws, answer) != 0) {
        sfwi_fixup(ws);
        return sfwe_end(F, true, ws);
      }
      if (mode == 0) return sfwe_end(F, false, ws);
      if (mode > 0 && sfwe_get_ms(ws) - ws.i32(F + opf::done) >= 0) return sfwe_end(F, false, ws);
      continue;
    }
    // Waiting on windows: ends when none of them is open any more.
    write_channel(kWiChannel, 1, ws.u32(ws.u32(F + opf::slot)), ws);
    if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) < 101) force_gcol(ws);
    if (read_channel(kWiChannel, 5, 0, ws) != 0) domner(ws);
    const wsoff open = ws[heaptop];
    if (obj_count(ws, open) == 0 || int_element(open, 0, ws) == 0) return sfwe_end(F, false, ws);
  }
}

int sfwe_common(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  int32_t mode = kWindows;
  if (obj_type(ws, r) != T_CHR) {
    if (obj_count(ws, r) != 1) ranker(ws);
    double limit;
    const uint8_t t = obj_type(ws, r);
    if (t == T_FLT)
      limit = kern::ldd(ws.p(obj_data(ws, r)));
    else if (t == T_INT || t == T_BOOL)
      limit = double(int_element(r, 0, ws));
    else
      domner(ws);
    if (limit < 0) {
      mode = kNoLimit;
    } else {
      const double ms = std::floor(limit * 1000.0);
      if (!(ms <= double(INT32_MAX))) domner(ws);
      mode = int32_t(ms);
    }
  }
  const wsoff F = stack_opctl(OC_WE, uint32_t(mode), ws.u32(argr + ac::aslot), ws);
  return sfwe_wait(F, ws);
}

}  // namespace

int sfwi_monadic(Ws& ws) { return sfwi_request(ws); }

int sfwi_dyadic(Ws& ws) {
  force_gcol(ws);
  write_channel(kWiChannel, 1, arg_object(argl, ws), ws);
  return sfwi_request(ws);
}

int sfwe_monadic(Ws& ws) { return sfwe_common(ws); }

int sfwe_dyadic(Ws& ws) {
  const wsoff l = arg_object(argl, ws);
  if (obj_type(ws, l) == T_CHR) domner(ws);
  if (obj_count(ws, l) != 1) lener(ws);
  if (int_element(l, 0, ws) != 0) {
    force_gcol(ws);
    if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) < 1700) xwsfll(ws);
    if (read_channel(kEventChannel, 3, 0, ws) != 0) domner(ws);
  }
  return sfwe_common(ws);
}

int sfwe_return(Ws& ws) {
  // The text's result (if any) and the frame link go.
  const wsoff top = ws[stktop];
  const wsoff link = top + ent::SIZE;
  const wsoff F = ent_value(ws, link);
  if ((ent_class(ws, top) & ent::OWNS) && ent_value(ws, top) != 0) mgarb(ent_value(ws, top), ws);
  ws[stktop] = link + ent::SIZE;
  return sfwe_wait(F, ws);
}

void sfwself(Ws& ws) { event_value(kWiChannel, 4, false, ws); }
void sfev(Ws& ws) { event_value(kEventChannel, 8, false, ws); }
void sfwarg(Ws& ws) { event_value(kEventChannel, 9, true, ws); }

}  // namespace zolt
