// The callback table handed to plug-ins.
#include "host/apl_exports.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/replacement_file.h"
#include "host/translate.h"
#include "host/ws_files.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

namespace {

constexpr int32_t kNoCursorControl = 88;

uint8_t cb_fontin(uint8_t c) { return fontin(c); }
uint8_t cb_fontout(uint8_t c) { return fontout(c); }
int32_t cb_check_event_attention() { return check_event_attention(); }

int32_t cb_cget() {
  Ws* ws = current_ws();
  return ws != nullptr ? cget(*ws) : 3;
}

void cb_csend(uint8_t c) {
  if (Ws* ws = current_ws()) task_csend(c, *ws);
}

void cb_apl_line_send(const uint8_t* text) {
  Ws* ws = current_ws();
  if (ws == nullptr || text == nullptr) return;
  // The text goes out without its terminating zero, and code 13 then ends the line.
  msgout(std::basic_string_view<uint8_t>(text, std::strlen(reinterpret_cast<const char*>(text))), *ws);
  sup_csend(13, *ws);
}

void cb_ascii_line_send(const uint8_t* text) {
  Ws* ws = current_ws();
  if (ws != nullptr && text != nullptr) ascii_line_send(text, *ws);
}

int32_t cb_quadcc(int32_t, const uint8_t** sequence) {
  // Cleared so that a plug-in that ignores the result code does not follow a stale pointer.
  if (sequence != nullptr) *sequence = nullptr;
  return kNoCursorControl;
}

int32_t cb_cursor_add(int32_t, int32_t) { return kNoCursorControl; }

uint32_t cb_internal_to_unicode(uint8_t c) { return convert_to_unicode(c); }
uint8_t cb_unicode_to_internal(uint32_t cp) { return convert_from_unicode(cp); }

int32_t cb_file_path(const char* name, char* path, int32_t size) {
  if (name == nullptr || path == nullptr || size <= 0) return -1;
  const IText n = internal_from_utf8(name);
  const std::optional<std::string> p = get_pathname(n.data(), uint32_t(n.size()), 3);
  if (!p) return -1;
  const std::string full = full_path(*p);
  // An equal size is refused as well, because the zero needs a byte: a path of 10 bytes needs a
  // size of 11. On failure the buffer is left untouched.
  if (full.size() >= size_t(size)) return -1;
  std::memcpy(path, full.c_str(), full.size() + 1);
  return int32_t(full.size());
}

int32_t cb_file_write_refused(const char* path) {
  if (path == nullptr) return EINVAL;
  struct stat st {};
  // A path that stat cannot reach answers 0, so the creation of a new file is not refused.
  if (::stat(path, &st) != 0) return 0;
  // errno is taken straight after the refusal; a call placed in between could overwrite it.
  return may_write_file(path, st) ? 0 : errno;
}

// The initialisers go by position and must keep the order of the struct. The count covers 13
// callbacks and the 2 tables; a new entry goes at the end and raises it, since plug-ins rely on
// the existing positions.
const zolt_apl_exports kExports = {
    15,
    cb_fontin,
    cb_fontout,
    cb_check_event_attention,
    cb_cget,
    cb_csend,
    cb_apl_line_send,
    cb_ascii_line_send,
    cb_quadcc,
    cb_cursor_add,
    mac_internal_to_font.data(),
    mac_font_to_internal.data(),
    cb_internal_to_unicode,
    cb_unicode_to_internal,
    cb_file_path,
    cb_file_write_refused,
};

}  // namespace

// The table is static: the pointer stays valid for the whole run and is not to be freed.
const zolt_apl_exports* apl_exports() { return &kExports; }

}  // namespace zolt
