// The environment's name queries: counting and listing the functions or the
// character-matrix variables, the text of one object, and fixing an object
// from edited text.
#include "interp/workspace/env_names.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/editor_objects.h"
#include "interp/sysfn/fix.h"
#include "interp/sysfn/names.h"
#include "interp/workspace/name_commands.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kNotListed = 255;
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kBlank = 32;
constexpr uint32_t kNameField = 32;  // the editor-name field, NUL included

// The query class of each kind.
constexpr uint8_t type_table[16] = {0, 0, 0, 1, kNotListed, kNotListed, kNotListed, kNotListed,
                                    kNotListed, kNotListed, kNotListed, 0, 0, 0, 0, kNotListed};

// Whether user entry e is listed under class `cls`.
bool listable(wsoff e, int cls, const Ws& ws) {
  if (ws.u8(e + se::namelen) == 0) return false;
  const uint8_t c = type_table[ws.u8(e + se::kind) & 15];
  if (c != cls) return false;
  const wsoff v = ws.u32(e + se::value);
  if (v == 0) return false;
  if (c == ENC_FUNCTIONS) return !(ws.u8(v + obj::flags) & fnobj::F_LOCKED);
  return obj_type(ws, v) == T_CHR && obj_rank(ws, v) == 2;
}

template <class F>
void each_listable(int cls, Ws& ws, F f) {
  const uint32_t n = ws[nsyms];
  for (uint32_t i = 0; i < n; i++) {
    const wsoff e = usersyms + se::SIZE * i;
    if (listable(e, cls, ws)) f(e);
  }
}

}  // namespace

uint32_t count_names(Ws& ws, int cls, uint32_t& longest) {
  uint32_t count = 0;
  longest = 0;
  each_listable(cls, ws, [&](wsoff e) {
    ++count;
    longest = std::max<uint32_t>(longest, ws.u8(e + se::namelen));
  });
  return count;
}

int list_names(Ws& ws, int cls, uint8_t* buffer, uint32_t size, uint32_t rows, uint32_t width) {
  if (rows == 0 || width == 0) return 0;
  rows = std::min<uint32_t>(rows, size / width);
  std::memset(buffer, kBlank, size_t(rows) * width);
  uint32_t row = 0;
  each_listable(cls, ws, [&](wsoff e) {
    if (row >= rows) return;
    const std::basic_string<uint8_t> name = symbol_name(e, ws);
    uint8_t* dst = buffer + size_t(row++) * width;
    const size_t n = std::min<size_t>(name.size(), width);
    for (size_t i = 0; i < n; i++) dst[i] = workspace_services().fontout(name[i]);
  });
  shell_sort_rows(row, width, buffer);
  return 0;
}

int c_ent_get_object(Ws& ws, const char* name, const uint8_t*& text, uint32_t& length) {
  text = nullptr;
  length = 0;
  // The editor-name field holds 31 characters and the terminating NUL.
  uint8_t* field = ws.host_p(th::editorname);
  uint32_t n = 0;
  while (name[n] != 0 && n < kNameField - 1) {
    field[n] = workspace_services().fontin(uint8_t(name[n]));
    ++n;
  }
  field[n] = 0;
  if (n == 0) return -1;
  EditorText out;
  const int status = get_object(itext_view(field, n), out, ws);
  if (status == 28) return 0;
  if (status != 0) return -1;
  // get_object found the name: its entry tells the kind.
  wsoff entry;
  uint32_t namelen;
  sffn(itext_view(field, n), entry, namelen, ws);
  const int kind = type_table[ws.u8(symabs(entry) + se::kind) & 15] == ENC_FUNCTIONS ? 0 : 1;
  const wsoff at = ws[heaptop] + 16;
  if (uint64_t(at) + out.text.size() + 100 > ws[stktop]) return -1;
  uint8_t* dst = ws.p(at);
  for (size_t i = 0; i < out.text.size(); i++) dst[i] = workspace_services().fontout(out.text[i]);
  // The time stamp stands in the eight bytes before the text (zeros when the
  // object records none), where the task reads it.
  ws.w32(at - 8, out.stamped ? out.ms : 0);
  ws.w32(at - 4, out.stamped ? out.date : 0);
  text = dst;
  length = uint32_t(out.text.size());
  return kind;
}

int put_object(Ws& ws, const char* name, int kind, uint32_t& first_line, const char* text) {
  first_line = 0;
  // 1.
  if (ws[istate] & IS_DEFN) return 112;
  clrkil(ws);
  const uint64_t room = ws[stktop] > ws[heaptop] + 116u ? uint64_t(ws[stktop]) - ws[heaptop] - 116 : 0;
  itext buf;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  // 2.
  if (kind == 0) {
    while (*t == kBlank) ++t;
    if (*t == 0) return 20;
  } else {
    // 3.
    for (const char* c = name; *c != 0 && buf.size() < kMaxNameLen; c++)
      buf.push_back(workspace_services().fontin(uint8_t(*c)));
    buf.push_back(kCR);
  }
  // 4. The first line without its trailing blanks, then the rest; line
  // feeds and carriage returns alike end a line.
  const uint8_t* end = t;
  while (*end != 0 && *end != kLF && *end != kCR) ++end;
  first_line = uint32_t(end - t);
  const uint8_t* last = end;
  while (last > t && last[-1] == kBlank) --last;
  for (const uint8_t* c = t; c < last; c++) buf.push_back(workspace_services().fontin(*c));
  for (const uint8_t* c = end; *c != 0; c++) {
    if (*c == kCR && c[1] == kLF) continue;
    buf.push_back(*c == kLF || *c == kCR ? kCR : workspace_services().fontin(*c));
    if (buf.size() > room) return 4;
  }
  if (buf.size() > room) return 4;
  // 5.
  if (kind != 0) {
    auto letter = [](uint8_t c) { return (c >= 97 && c <= 123) || (c >= 225 && c <= 251); };
    if (buf.empty() || !letter(buf[0])) return 12;
    for (size_t i = 1; i < buf.size() && buf[i] != kCR; i++) {
      const uint8_t c = buf[i];
      if (!(letter(c) || (c >= 48 && c <= 57) || c == 64 || c == 70)) return 12;
    }
  }
  // 6.
  // A refused definition reports the line at fault.
  int32_t line = -1;
  const int r = fix_object(buf, kind == 0 ? 0 : 1, line, ws);
  if (r != 0) first_line = uint32_t(line);
  return r;
}

int fetch_next_symbol(uint32_t& length, int cls, uint32_t entry, const uint8_t*& name, Ws& ws) {
  length = 0;
  name = nullptr;
  if (entry >= ws[nsyms]) return 0;
  const wsoff e = usersyms + se::SIZE * entry;
  if (ws.u8(e + se::namelen) == 0 || type_table[ws.u8(e + se::kind) & 15] != cls) return 0;
  const wsoff end = fmtnam(uint16_t((e - symtab) / 8), ws);
  length = end - (fmtbuf + 2);
  name = ws.p(fmtbuf + 2);
  return listable(e, cls, ws) ? 4 : 0;
}

int read_help() { return 24; }

}  // namespace zolt
