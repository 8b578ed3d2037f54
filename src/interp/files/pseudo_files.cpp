// Pseudo-file 1000: the dispatchers of the numbered channels, the work the
// kernel does itself (the user number, the channel text, error texts, the
// window-interface request names), and the road to the host channels
// (menus, serial lines, the clipboard, tie-numbered windows, function keys,
// resources, host memory), which the task serves through its hooks; a task
// without them answers 24 (an item not served).
#include "interp/files/pseudo_files.h"

#include <algorithm>
#include <cstring>

#include "interp/files/file_services.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/workspace/byte_order.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

namespace {

constexpr int kServed = 4;        // a dispatcher's success
constexpr int kUnserved = 24;     // a host half's answer for an item it does not serve
constexpr uint8_t kSeparator = 46;  // "." between the parts of an object's name

// --- Result values -----------------------------------------------------------

uint32_t round4(uint32_t n) { return (n + 3) & ~3u; }

void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// Header words of a value in a result buffer: total size, type, rank × 4.
void header(uint8_t* buffer, uint32_t size, uint8_t type, uint16_t r4) {
  put32(buffer, 0);
  put32(buffer + obj::size, size);
  buffer[obj::type] = type;
  buffer[obj::type + 1] = 0;
  std::memcpy(buffer + obj::rank4, &r4, 2);
}

uint32_t char_vector(const uint8_t* text, uint32_t n, uint8_t* buffer) {
  const uint32_t size = return_cv(n, buffer);
  std::memcpy(buffer + 16, text, n);
  std::memset(buffer + 16 + n, 0, size - 16 - n);
  return size;
}

bool forwarded(int32_t subfile) { return is_host_channel(subfile); }

// The task's entry points; null without a task.
TaskHooks* hooks(Ws& ws) { return ws.task ? &ws.task->hooks : nullptr; }

// A host half's number through `item`; 4 for its 0.
int answered(int code, int32_t& item) {
  item = code;
  return code == 0 ? kServed : 0;
}

// The value a host channel is given: the value itself, an image laid out
// as the heap object is, except that a progression becomes the integer
// array it stands for (built in `image`).
const uint8_t* channel_value(wsoff value, std::vector<uint8_t>& image, Ws& ws) {
  if (obj_type(ws, value) != T_PROG) return ws.p(value);
  const uint32_t rank = obj_rank(ws, value);
  const uint32_t count = rank == 0 ? 1 : obj_dim(ws, value, rank - 1);
  const uint32_t head = obj::dims + 4 * rank;
  image.assign(head + 4 * uint64_t(count), 0);
  std::memcpy(image.data(), ws.p(value), head);
  put32(image.data() + obj::state, 0);
  put32(image.data() + obj::size, uint32_t(image.size()));
  image[obj::type] = T_INT;
  const int32_t first = ws.i32(obj_data(ws, value));
  for (uint32_t i = 0; i < count; i++) {
    const int32_t e = int32_t(uint32_t(first) + i);
    std::memcpy(image.data() + head + 4 * i, &e, 4);
  }
  return image.data();
}

// --- Sub-file 21 --------------------------------------------------------------

// Writes 1 and 2: a name from a character value.
void name_chars(wsoff value, const uint8_t*& chars, uint32_t& n, Ws& ws) {
  n = check_chrvec(-1, value, ws);
  chars = ws.p(obj_data(ws, value));
}

int w_file21(int32_t& item, wsoff value, Ws& ws) {
  ChannelState& c = channel_state(ws);
  switch (item) {
    case 1: {
      const uint8_t* s;
      uint32_t n;
      name_chars(value, s, n, ws);
      const uint8_t* sep = std::find(s, s + n, kSeparator);
      const uint32_t head = uint32_t(sep - s);
      if (head > ChannelState::kObjMax) lener(ws);
      c.objname.assign(s, head);
      const uint32_t tail = head < n ? n - head - 1 : 0;
      if (tail > ChannelState::kObjMax) lener(ws);
      c.objpath.assign(head < n ? sep + 1 : s + n, tail);
      item = 0;
      return kServed;
    }
    case 2: {
      const uint8_t* s;
      uint32_t n;
      name_chars(value, s, n, ws);
      if (n > ChannelState::kPropMax) lener(ws);
      c.propname.clear();
      for (uint32_t i = 0; i < n; i++) c.propname.push_back(s[i] & 127);
      return kServed;
    }
    case 3:
      return w_file21_value(item, ws.p(value), ws);
    default:
      noncer_1(ws);
  }
}

int r_file21(int32_t& item, uint8_t* buffer, int32_t size, Ws& ws) {
  ChannelState& c = channel_state(ws);
  TaskHooks* h = hooks(ws);
  switch (item) {
    case 2:
      return answered(h && h->qwi_get_property ? h->qwi_get_property(&c.propname, c.objname, c.objpath, buffer, size)
                                               : kUnserved,
                      item);
    case 3:
      return answered(h && h->qwi_get_property ? h->qwi_get_property(nullptr, c.objname, c.objpath, buffer, size)
                                               : kUnserved,
                      item);
    case 4: return answered(h && h->qwself_read ? h->qwself_read(buffer, size) : kUnserved, item);
    case 5:
      return answered(h && h->check_visible_window ? h->check_visible_window(c.objname, buffer, size) : kUnserved,
                      item);
    default: noncer_1(ws);
  }
}

// Sub-file 15: the events channel of the task's window interface.
int r_file15(int32_t& item, int32_t arg1, uint8_t* buffer, int32_t size, Ws& ws) {
  TaskHooks* h = hooks(ws);
  return answered(h && h->read_events ? h->read_events(item, arg1, buffer, size) : kUnserved, item);
}

int w_file15(int32_t& item, int32_t arg1, wsoff value, Ws& ws) {
  TaskHooks* h = hooks(ws);
  return answered(h && h->write_events ? h->write_events(item, arg1, ws.p(value)) : kUnserved, item);
}

// --- The kernel's own channels ---------------------------------------------------

int r_file6(int32_t item, uint8_t* buffer, int32_t size, Ws& ws) {
  if (item > 5) noncer_1(ws);
  const ChannelState& c = channel_state(ws);
  const uint32_t n = uint32_t(c.textlen);
  if (int64_t(round4(16 + n)) > size) xwsfll(ws);
  return_cv(n, buffer);
  uint8_t* d = buffer + 16;
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t b = c.text[i];
    switch (item) {
      case 1: case 4: d[i] = file_services().ttrin(b); break;
      case 2: d[i] = workspace_services().fontin(b); break;
      case 3: d[i] = workspace_services().fontout(b); break;
      default: d[i] = file_services().ttrout(b); break;
    }
  }
  std::memset(d + n, 0, round4(16 + n) - 16 - n);
  return kServed;
}

int w_file6(int32_t& item, wsoff value, Ws& ws) {
  ChannelState& c = channel_state(ws);
  c.textlen = 0;
  const bool vector = obj_type(ws, value) == T_CHR && ws.u8(value + obj::type + 1) == 0 && obj_rank(ws, value) == 1;
  if (item != 1 || !vector || obj_dim(ws, value, 0) > ChannelState::kTextMax) noncer_1(ws);
  const uint32_t n = obj_dim(ws, value, 0);
  std::memcpy(c.text, ws.p(obj_data(ws, value)), n);
  c.textlen = int32_t(n);
  item = 0;
  return kServed;
}

int r_file7(int32_t item, int32_t arg2, uint8_t* buffer, int32_t size, Ws& ws) {
  if (item != 25) noncer_1(ws);
  const std::basic_string<uint8_t> t = workspace_services().error_text(arg2);
  if (int64_t(t.size()) >= int64_t(size) - 256) xwsfll(ws);
  char_vector(t.data(), uint32_t(t.size()), buffer);
  return kServed;
}

}  // namespace

int w_file21_value(int32_t& item, const uint8_t* value, Ws& ws) {
  const ChannelState& c = channel_state(ws);
  TaskHooks* h = hooks(ws);
  return answered(h && h->qwi_set_property ? h->qwi_set_property(c.propname, c.objname, c.objpath, value) : kUnserved,
                  item);
}

// The forwarded channels: 1 miscellaneous, 2 menus, 3 serial and terminal
// bytes, 4 clipboard, 5 tie-numbered windows, 8 function keys, 13 graphics,
// 16 file chooser, 18 resources, 19 host memory. (15, the events, goes to
// the task's window interface.)
bool is_host_channel(int32_t subfile) {
  switch (subfile) {
    case 1: case 2: case 3: case 4: case 5: case 8: case 13: case 16: case 18: case 19:
      return true;
    default:
      return false;
  }
}

void host_channel_error(int32_t code, Ws& ws) {
  constexpr int kNotFound = 88, kFileIO = 68;
  switch (code) {
    case E_WSFULL: xwsfll(ws);
    case E_DOMAIN: domner(ws);
    case E_RANK: ranker(ws);
    case E_LENGTH: lener(ws);
    case E_NONCE: noncer_1(ws);
    case E_VALUE: valer(ws);
    case kNotFound: error_et(kNotFound, 6, uint16_t((kNotFound - 36) / 4 + 1), ws);
    default: error_et(kFileIO, 6, uint16_t((kFileIO - 36) / 4 + 1), ws);
  }
}

uint32_t return_cv(uint32_t n, uint8_t* buffer) {
  const uint32_t size = round4(16 + n);
  header(buffer, size, T_CHR, 4);
  put32(buffer + obj::dims, n);
  return size;
}

// The count of an array whose axes but the last have length 1 (a scalar
// one element): DOMAIN ERROR otherwise; LENGTH ERROR for a count other than
// n when n is 0 or more.
static uint32_t checked_count(int32_t n, wsoff value, Ws& ws) {
  const uint32_t rank = obj_rank(ws, value);
  for (uint32_t i = 0; i + 1 < rank; i++)
    if (obj_dim(ws, value, i) != 1) domner(ws);
  const uint32_t count = rank == 0 ? 1 : obj_dim(ws, value, rank - 1);
  if (n >= 0 && (uint32_t(n) != count || (rank == 0 && n > 1))) lener(ws);
  return count;
}

uint32_t check_intvec(int32_t n, wsoff value, std::vector<int32_t>& out, Ws& ws) {
  const uint8_t t = obj_type(ws, value);
  if (t != T_INT && t != T_BOOL && t != T_PROG) domner(ws);
  const uint32_t rank = obj_rank(ws, value);
  for (uint32_t i = 0; i + 1 < rank; i++)
    if (obj_dim(ws, value, i) != 1) domner(ws);
  const uint32_t count = rank == 0 ? 1 : obj_dim(ws, value, rank - 1);
  if (t == T_BOOL && count > 120) domner(ws);
  checked_count(n, value, ws);
  out.clear();
  const wsoff d = obj_data(ws, value);
  for (uint32_t i = 0; i < count; i++)
    out.push_back(t == T_PROG ? ws.i32(d) + int32_t(i) : int32_t(fetch_integer(t, i, d, ws)));
  return count;
}

uint32_t check_chrvec(int32_t n, wsoff value, Ws& ws) {
  if (obj_type(ws, value) != T_CHR) domner(ws);
  return checked_count(n, value, ws);
}

ChannelState& channel_state(Ws& ws) {
  static ChannelState without_task;
  if (ws.task == nullptr) return without_task;
  std::shared_ptr<void>& p = ws.task->channels;
  if (!p) p = std::make_shared<ChannelState>();
  return *static_cast<ChannelState*>(p.get());
}

int rd1000(int32_t subfile, int32_t& item, int32_t arg1, int32_t arg2, uint8_t* buffer, int32_t size, Ws& ws) {
  if (uint32_t(subfile) > 21) noncer_1(ws);
  ChannelState& c = channel_state(ws);
  if (forwarded(subfile)) {
    TaskHooks* h = hooks(ws);
    const int rc =
        h && h->read_channel ? h->read_channel(subfile, item, arg1, arg2, c.text, c.textlen, buffer, size) : kUnserved;
    // What the host's work left to say (why a dialog was refused), before
    // the error its answer may be.
    say_host_lines(ws);
    return answered(rc, item);
  }
  switch (subfile) {
    case 6: return r_file6(item, buffer, size, ws);
    case 7: return r_file7(item, arg2, buffer, size, ws);
    case 20: {
      // The remembered shared variable's value, while its name is a variable.
      wsoff current = 0;
      if (item == 3 && c.shared_var != 0 && (ws.u8(c.shared_var + se::kind) & 0x7f) == K_VAR)
        current = ws.u32(c.shared_var + se::value);
      const int rc =
          file_services().r1000_ap(item, arg1, arg2, buffer, size, current != 0 ? ws.p(current) : nullptr, ws.p(0));
      // A processor's answer is taken only when it is a sound value.
      if (rc == 0 && !value_sound(buffer, uint32_t(std::max(size, 0)))) return answered(E_DOMAIN, item);
      return answered(rc, item);
    }
    case 15: return r_file15(item, arg1, buffer, size, ws);
    case 21: return r_file21(item, buffer, size, ws);
    default: noncer_1(ws);
  }
}

int wr1000(int32_t subfile, int32_t& item, int32_t arg1, int32_t arg2, wsoff value, int32_t, Ws& ws) {
  if (uint32_t(subfile) > 21) noncer_1(ws);
  ChannelState& c = channel_state(ws);
  if (subfile == 1 && item == 23) {
    std::vector<int32_t> v;
    check_intvec(1, value, v, ws);
    ws.host<int32_t>(th::usernum) = v[0];
    return kServed;
  }
  if (forwarded(subfile)) {
    TaskHooks* h = hooks(ws);
    if (!h || !h->write_channel) return answered(kUnserved, item);
    // A progression reaches the host as the integer vector it stands for.
    std::vector<uint8_t> image;
    const uint8_t* v = channel_value(value, image, ws);
    return answered(h->write_channel(subfile, item, arg1, arg2, c.text, c.textlen, v), item);
  }
  switch (subfile) {
    case 6: return w_file6(item, value, ws);
    case 20:
      if (item == 3)
        c.shared_var = (obj_state(ws, value) & obj::KIND_MASK) == OWN_SYM ? obj_owner(ws, value) : 0;
      return answered(file_services().w1000_ap(item, arg1, arg2, ws.p(value), ws.p(0)), item);
    case 15: return w_file15(item, arg1, value, ws);
    case 21: return w_file21(item, value, ws);
    default: noncer_1(ws);
  }
}

}  // namespace zolt
