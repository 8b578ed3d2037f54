// The local task's workspace queries for the environment's tools: read on
// the task's workspace while its thread waits (or, in a server task, on the
// task's own thread answering the client).
#include <algorithm>
#include <cstring>

#include "host/arg_helpers.h"
#include "host/preferences.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/boxed_display.h"
#include "interp/sysfn/external_fn.h"
#include "host/translate.h"
#include "interp/workspace/env_names.h"
#include "interp/workspace/si_commands.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "task/apl_task.h"
#include "task/chart_arrays.h"

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/tokline.h"

namespace zolt {

namespace {

// The kinds of functions and operators.
bool function_kind(uint8_t kind) { return kind <= 2 || (kind >= 11 && kind <= 14); }

// The workspace of the task, set as the calling thread's for the kernel's
// routines while a query runs.
class WsScope {
 public:
  // The workspace current before is noted ahead of the switch and put back by the destructor, so
  // every early return of a query restores it. A null ws switches nothing.
  explicit WsScope(Ws* ws) : before_(current_ws()) {
    if (ws) set_current_ws(ws);
  }
  ~WsScope() { set_current_ws(before_); }

 private:
  Ws* before_;
};

}  // namespace

// Walks the user entries, 16 bytes each from usersyms; a name length of 0 marks an entry not in
// use, so nsyms alone does not tell whether a name exists.
int APLTaskLocal::WSNotEmpty() {
  Ws* ws = GetWSBase();
  if (!ws) return 0;
  // Any user name in use makes the workspace not empty.
  const uint32_t n = (*ws)[wsf::nsyms];
  for (uint32_t k = 0; k < n; ++k)
    if (ws->u8(wsf::usersyms + 16 * k + se::namelen) != 0) return 1;
  return 0;
}

std::string APLTaskLocal::GetWSName() {
  Ws* ws = GetWSBase();
  if (!ws) return {};
  const uint8_t len = (*ws)[wsf::wsidlen];
  std::string name(reinterpret_cast<const char*>(ws->p(wsf::wsidtext)), len);
  // Everything up to the last separator goes, so a library or directory prefix never reaches the
  // caller; a name without a separator stays whole.
  const size_t slash = name.find_last_of("\x2f\x3e\x3f");  // internal "/", ":" and "\"
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() >= 6) {
    std::string tail = name.substr(name.size() - 4);
    // Setting bit 0x20 folds capitals to small letters and leaves the dot (0x2e) as it is. Only
    // the copy in tail is folded, so the name returned keeps its own case.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return char(c | 0x20); });
    if (tail == ".aws") name.resize(name.size() - 4);
  }
  return name;
}

// Without a workspace the answer is 0, which is also a valid index origin; a caller that must tell
// the two apart has to check the workspace itself.
int APLTaskLocal::GetQuadIO() {
  Ws* ws = GetWSBase();
  return ws ? get_qio(*ws) : 0;
}

// The time-format word holds the date style in its low byte and the time
// style, with the order (date first) in the top bit, in its high byte.
int32_t APLTaskLocal::PackedTimeFormat() {
  Ws* ws = GetWSBase();
  if (!ws) return 0;
  const uint16_t word = (*ws)[wsf::tfmt];
  return int32_t((word & 0xff) << 8 | word >> 8);
}

// Gives three digits: date style, time style, date-first flag. A word of 0x8201 is packed as
// 0x0182 and becomes "121". Each style must be below 10 to come out as a digit.
std::string TimeFormatText(int32_t packed) {
  return {char((packed >> 8) + '0'), char((packed & 127) + '0'), char(((packed & 255) >> 7) + '0')};
}

std::string APLTaskLocal::GetTimeFormat() { return TimeFormatText(PackedTimeFormat()); }

// Without a workspace the count is 0 and *longest is left untouched, so a caller should set it
// beforehand.
int APLTaskLocal::CountNames(int kind, int* longest) {
  Ws* ws = GetWSBase();
  if (!ws) return 0;
  WsScope scope(ws);
  uint32_t l = 0;
  const uint32_t n = count_names(*ws, kind, l);
  if (longest) *longest = int(l);
  return int(n);
}

int APLTaskLocal::ListNames(int kind, char* buffer, int size, int count, int width) {
  Ws* ws = GetWSBase();
  // The sizes are passed on unsigned, where a negative one would turn into a huge length; they are
  // refused here first.
  if (!ws || size <= 0 || count < 0 || width < 0) return 0;
  WsScope scope(ws);
  return list_names(*ws, kind, reinterpret_cast<uint8_t*>(buffer), uint32_t(size), uint32_t(count), uint32_t(width));
}

// The outputs are cleared first, so each early return leaves an empty text and zero stamps. In a
// packaged application a result of 0 that has text is turned into -1 and the text is withheld.
int APLTaskLocal::GetObject(const char* name, std::string* text, uint32_t* time, uint32_t* date) {
  text->clear();
  *time = *date = 0;
  Ws* ws = GetWSBase();
  if (!ws) return -1;
  WsScope scope(ws);
  const uint8_t* t = nullptr;
  uint32_t length = 0;
  int r = c_ent_get_object(*ws, name, t, length);
  if (r == -1 || length == 0) return r;
  if (packaged_application && r == 0) return -1;
  text->assign(reinterpret_cast<const char*>(t), length);
  // The stamps lie in the 8 bytes just before the text: time at t - 8, date at t - 4. They are
  // copied bytewise, which asks no alignment of t.
  std::memcpy(time, t - 8, 4);
  std::memcpy(date, t - 4, 4);
  return r;
}

int APLTaskLocal::PutObject(const char* name, int kind, int* result, const char* text) {
  if (packaged_application && kind == 0) return 24;
  Ws* ws = GetWSBase();
  if (!ws) return 24;
  WsScope scope(ws);
  uint32_t first = 0;
  const int r = put_object(*ws, name, kind, first, text);
  // Set whatever put_object answered, but not on the early returns of 24 above.
  if (result) *result = int(first);
  return r;
}

int APLTaskLocal::CountSymbols() {
  Ws* ws = GetWSBase();
  return ws ? int((*ws)[wsf::nsyms]) : 0;
}

// One step of a walk whose position, symbol_cursor_, lasts between calls. The cursor moves past
// the entry returned: at 5 it gives usersyms + 80 and stands at 6. A 0 means the end, and further
// calls give 0 as long as no entries are added.
uint32_t APLTaskLocal::GetNextSymbol() {
  Ws* ws = GetWSBase();
  if (!ws) return 0;
  const uint32_t n = (*ws)[wsf::nsyms];
  while (symbol_cursor_ < n) {
    const uint32_t e = wsf::usersyms + 16 * symbol_cursor_++;
    if (ws->u8(e + se::namelen) != 0) return e;
  }
  return 0;
}

// Checks a symbol handed in from outside before its entry is read: it must lie on a 16-byte step
// from symtab, before the end of the user entries, and have a name. It gives the symbol back, or
// 0, also without a workspace, so callers may use GetWSBase() unchecked after a nonzero answer.
uint32_t APLTaskLocal::SymbolSlot(uint32_t symbol) {
  Ws* ws = GetWSBase();
  if (!ws || symbol < wsf::symtab || (symbol - wsf::symtab) % 16 != 0) return 0;
  // Computed in 64 bits so that a large symbol count cannot wrap the end around.
  const uint64_t end = wsf::usersyms + 16 * uint64_t((*ws)[wsf::nsyms]);
  if (symbol >= end || ws->u8(symbol + se::namelen) == 0) return 0;
  return symbol;
}

std::string APLTaskLocal::GetSymbolName(uint32_t symbol) {
  Ws* ws = GetWSBase();
  if (!SymbolSlot(symbol)) return {};
  WsScope scope(ws);
  // An entry takes 16 bytes, so its reference is even: the one 32 bytes past symtab is reference
  // 4. The name is left in the workspace's format buffer, two bytes in, and is copied out at once
  // because the next name formatted overwrites it.
  const wsoff end = fmtnam(uint16_t((symbol - wsf::symtab) / 8), *ws);  // symbol references count 8 bytes
  const wsoff start = wsf::fmtbuf + 2;
  return std::string(reinterpret_cast<const char*>(ws->p(start)), end > start ? end - start : 0);
}

// A linear search that formats each name in use until one matches, so its cost grows with the
// symbol table. The name must be spelled in the code GetSymbolName gives.
uint32_t APLTaskLocal::FindSymbol(const char* name) {
  if (name == nullptr || *name == 0) return 0;
  const size_t len = std::strlen(name);
  const uint32_t n = uint32_t(CountSymbols());
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t e = wsf::usersyms + 16 * k;
    if (SymbolSlot(e) && GetSymbolName(e) == std::string_view(name, len)) return e;
  }
  return 0;
}

// The function object of a named function for the stop operations: 0 and
// the object, or the error number (40 no such name, 12 not a function,
// 84 locked).
namespace {
int stop_function(APLTaskLocal& task, const char* name, wsoff& object) {
  object = 0;
  Ws* ws = task.GetWSBase();
  if (!ws) return 40;
  const uint32_t e = task.FindSymbol(name);
  if (e == 0) return 40;
  // The top bit of the kind byte is not part of the kind and is masked off before the test.
  if (!function_kind(ws->u8(e + se::kind) & 0x7f)) return 12;
  object = ws->u32(e + se::value);
  if (object == 0) return 12;
  if (ws->u8(object + fnobj::flags) & fnobj::F_LOCKED) return 84;
  return 0;
}
}  // namespace

int APLTaskLocal::GetStopLines(const char* name, int32_t* flags, int count) {
  wsoff object = 0;
  if (const int e = stop_function(*this, name, object); e != 0) return e;
  Ws& ws = *GetWSBase();
  for (int k = 0; k < count; ++k) flags[k] = 0;
  int k = 1;
  wsoff l = ws.u32(object + fnobj::first);
  if (l == 0) return 0;
  for (; l != 0; l = ws.u32(l + tl::next), ++k) {
    if (k >= count) return 20;
    flags[k] = (ws.u8(l + obj::flags) & obj::F_STOP) ? 1 : 0;
  }
  return 0;
}

int APLTaskLocal::SetStop(const char* name, int line, bool on) {
  if (packaged_application) return 84;
  wsoff object = 0;
  if (const int e = stop_function(*this, name, object); e != 0) return e;
  Ws& ws = *GetWSBase();
  wsoff l = ws.u32(object + fnobj::first);
  if (l == 0 || line < 1) return 40;
  for (int k = 1; k < line && l != 0; ++k) l = ws.u32(l + tl::next);
  if (l == 0) return 40;
  const uint8_t f = ws.u8(l + obj::flags);
  // Only the stop bit changes; the line's other flags share this byte and must survive.
  ws.w8(l + obj::flags, on ? uint8_t(f | obj::F_STOP) : uint8_t(f & ~obj::F_STOP));
  return 0;
}

// Gives the kind byte unmasked, top bit included. 0 stands for an invalid symbol but is also a
// kind that function_kind accepts.
int APLTaskLocal::GetSymbolType(uint32_t symbol) { return SymbolSlot(symbol) ? GetWSBase()->u8(symbol + se::kind) : 0; }

int APLTaskLocal::GetFunctionFlags(uint32_t symbol) {
  if (!SymbolSlot(symbol)) return 0;
  Ws& ws = *GetWSBase();
  const wsoff v = ws.u32(symbol + se::value);
  return v != 0 && function_kind(ws.u8(symbol + se::kind) & 0x7f) ? ws.u8(v + obj::flags) : 0;
}

int APLTaskLocal::CheckQuadLXDefined() {
  Ws* ws = GetWSBase();
  return ws && ws->u32(sysvar_entry(SV_LX) + se::value) != 0 ? 1 : 0;
}

int APLTaskLocal::CanChartSymbol(uint32_t symbol) {
  if (!SymbolSlot(symbol)) return 0;
  Ws& ws = *GetWSBase();
  if ((ws.u8(symbol + se::kind) & 0x7f) != 3) return 0;
  const wsoff value = ws.u32(symbol + se::value);
  return value != 0 && can_chart_array(ws.p(value)) ? 1 : 0;
}

// b1 sets bit 0 of the option word and b2 bits 1 and 2, so both together give 7.
std::string APLTaskLocal::GetSI(int level, bool b1, bool b2) {
  Ws* ws = GetWSBase();
  // An empty state indicator is told without building its text.
  if (!ws || ws->u32((*ws)[wsf::sitop]) == 0) return {};
  WsScope scope(ws);
  const wsoff text = get_state_indicator(*ws, level, (b1 ? 1 : 0) | (b2 ? 6 : 0));
  if (text == 0) return {};
  std::string si(reinterpret_cast<const char*>(ws->p(text)));
  // Carriage returns separate the lines and are kept; every other character is turned into the
  // font code.
  for (char& c : si)
    if (c != 13) c = char(fontout(uint8_t(c)));
  return si;
}

int APLTaskLocal::IsSIDamaged() {
  Ws* ws = GetWSBase();
  return ws && (*ws)[wsf::curlno] < 0 ? 1 : 0;
}

// The result has the full table size even without a workspace, when it is all blanks, so rows can
// be cut out at fixed offsets.
std::string APLTaskLocal::GetQuadMount() {
  Ws* ws = GetWSBase();
  if (!ws) return std::string(th::kLibRows * th::kLibRowLen, ' ');
  return std::string(reinterpret_cast<const char*>(ws->host_p(th::libtable)), th::kLibRows * th::kLibRowLen);
}

void APLTaskLocal::SetQuadMount(const char* table) {
  Ws* ws = GetWSBase();
  if (!ws || table == nullptr) return;
  const size_t n = std::min<size_t>(std::strlen(table), th::kLibRows * th::kLibRowLen);
  uint8_t* t = ws->host_p(th::libtable);
  // Blanking the whole table first pads a shorter text and leaves nothing of the former rows; a
  // longer text was already cut to the table size.
  std::memset(t, ' ', th::kLibRows * th::kLibRowLen);
  std::memcpy(t, table, n);
}

std::vector<uint8_t> APLTaskLocal::GetSymbolWSEntry(uint32_t symbol) {
  if (!SymbolSlot(symbol)) return {};
  Ws& ws = *GetWSBase();
  const wsoff v = ws.u32(symbol + se::value);
  if (v == 0 || (ws.u8(symbol + se::kind) & 0x7f) != 3) return {};
  const uint32_t size = obj_size(ws, v);
  return std::vector<uint8_t>(ws.p(v), ws.p(v) + size);
}

// *error is set before each check, so an early return already carries the right number: 28 up to
// the value test, 12 from there on.
std::vector<uint8_t> APLTaskLocal::GetSymbolDisplay(uint32_t symbol, int* error) {
  // As )DISPLAY: VALUE ERROR without a value, DOMAIN ERROR for a name
  // that is not a variable.
  *error = 28;
  if (!SymbolSlot(symbol)) return {};
  Ws& ws = *GetWSBase();
  const uint8_t kind = ws.u8(symbol + se::kind) & 0x7f;
  if (kind == K_NOVALUE || (kind == K_VAR && ws.u32(symbol + se::value) == 0)) return {};
  *error = 12;
  if (kind != K_VAR) return {};
  WsScope scope(&ws);
  // Collected before the value's offset is read from its entry, so no offset taken earlier is used
  // afterwards.
  force_gcol(ws);
  const Picture picture = apl_display(ws.u32(symbol + se::value), *error, ws);
  if (!picture) return {};
  return std::vector<uint8_t>(picture.get(), picture.get() + picture_size(picture.get()));
}

int APLTaskLocal::GetExternalFunctionDescriptor(uint32_t symbol, char* buffer, int size) {
  if (size <= 0 || !buffer) return 0;
  // Ends the buffer at once, so every failure from here on leaves an empty string. On success a
  // size of 10 takes at most 9 characters and the closing zero, and 1 is returned even if the text
  // was cut.
  buffer[0] = 0;
  if (!SymbolSlot(symbol)) return 0;
  Ws& ws = *GetWSBase();
  const wsoff v = ws.u32(symbol + se::value);
  if (v == 0 || !function_kind(ws.u8(symbol + se::kind) & 0x7f)) return 0;
  std::vector<uint8_t> declaration;
  if (!external_declaration(v, declaration, ws)) return 0;
  // In the font code, cut to the buffer.
  const size_t n = std::min(declaration.size(), size_t(size - 1));
  for (size_t i = 0; i < n; ++i) buffer[i] = char(fontout(declaration[i]));
  buffer[n] = 0;
  return 1;
}

// For a matrix, rank 2, the low 16 bits hold 8. A symbol that is invalid, has no value or is not
// of kind 3 gives 0.
int APLTaskLocal::GetSymbolTypeRank(uint32_t symbol) {
  if (!SymbolSlot(symbol)) return 0;
  Ws& ws = *GetWSBase();
  const wsoff v = ws.u32(symbol + se::value);
  if (v == 0 || (ws.u8(symbol + se::kind) & 0x7f) != 3) return 0;
  // The type byte in the high byte, rank × 4 in the low 16 bits.
  return int(image_type_word(ws.p(v)));
}

}  // namespace zolt
