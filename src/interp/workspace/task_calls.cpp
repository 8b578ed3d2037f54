// The task's entry points for the interpreter: the hooks of the task's state,
// or the behaviour without a task.
#include "interp/workspace/task_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>

#include "interp/files/file_services.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

namespace {
// Null when the workspace has no task. A task may also leave single hooks unset, so callers test
// both the pointer and the member before calling.
TaskHooks* hooks(Ws& ws) { return ws.task ? &ws.task->hooks : nullptr; }
}  // namespace

// Capturing comes before the hook: while it is on, the character goes to the capture buffer and
// the session never sees it. With neither a capture nor a hook the character is dropped.
void task_csend(uint8_t c, Ws& ws) {
  if (ws.task && ws.task->capturing) {
    ws.task->capture.push_back(c);
    return;
  }
  if (TaskHooks* h = hooks(ws); h && h->csend) h->csend(c);
}

bool task_csend_run(const uint8_t* text, size_t n, Ws& ws) {
  if (ws.task && ws.task->capturing) {
    ws.task->capture.insert(ws.task->capture.end(), text, text + n);
    return true;
  }
  if (TaskHooks* h = hooks(ws); h && h->csend_run) return h->csend_run(text, n);
  // Capturing was ruled out above, so this loop reaches the csend hook one character at a time; it
  // serves a task that has csend but no csend_run.
  for (size_t i = 0; i < n; i++) task_csend(text[i], ws);
  return true;
}

int32_t linein(const uint8_t*& text, Ws& ws) {
  // Cleared first so that the caller holds no stale pointer when there is no hook and the result
  // is -1.
  text = nullptr;
  // A hold lasts until the task waits for input (⎕ input excepted).
  if (!(ws[wsf::istate] & (IS_QQIN | IS_EVAL))) file_services().comp_release_all();
  if (TaskHooks* h = hooks(ws); h && h->linein) return h->linein(text);
  return -1;
}

int cget(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->cget) return h->cget();
  return 3;
}

std::basic_string<uint8_t> get_cur_line(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->get_cur_line) return h->get_cur_line();
  return {};
}

void set_attention(int sw, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->set_attention) h->set_attention(sw);
}

// Does not return: even when the hook comes back, TaskEnd unwinds the interpreter, so code after a
// call to this is not reached.
void off(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->off) h->off();
  throw TaskEnd{0};
}

int user_load(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->user_load) return h->user_load();
  return 1;
}

int function_stopped(uint32_t sym, int32_t line, int reason, wsoff em, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->function_stopped)
    return h->function_stopped(sym, line, reason, em);
  return 0;
}

// The result is the time to count as slept, which task_sleep subtracts from what remains. Without
// a hook one call sleeps at most 100 ms, and a negative request counts as 0.
int sleep_a_while(int ms, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->sleep_a_while) return h->sleep_a_while(ms);
  ms = std::clamp(ms, 0, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return ms;
}

// Sleeps in slices of at most 100 ms: without a hook, 250 runs as 100, 100 and 50. Each pass
// counts as at least 1 ms, so a hook that returns 0 or less cannot make the loop endless.
void task_sleep(int ms, Ws& ws) {
  while (ms > 0) ms -= std::max(1, sleep_a_while(std::min(ms, 100), ws));
}

// Only the low seven bits count: a switch holding just 0x80 reads as off.
int is_attn_on(Ws& ws) { return (ws.host<int16_t>(th::attnswitch) & 0x7f) != 0 ? 1 : 0; }

void new_wsid(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->new_wsid) h->new_wsid();
}

uint32_t change_ws_size(uint32_t size, Ws& ws) {
  TaskHooks* h = hooks(ws);
  if (!h || !h->change_ws_size) return 0;
  // Smaller requests are raised to 204800 before the hook sees them. The hook may grant another
  // size, so the message and the result use what it returned; 0 means no change and prints
  // nothing.
  size = std::max<uint32_t>(size, 204800);
  const uint32_t got = h->change_ws_size(size);
  if (got == 0) return 0;
  char text[40];
  // The unit follows the size granted: 204800 prints 200KB, 1572864 prints 1.5MB, and from
  // 104857600 on the megabytes are whole, 100MB.
  if (got < 1048576)
    std::snprintf(text, sizeof text, "WS Size = %uKB\r", got / 1024);
  else if (got < 104857600)
    std::snprintf(text, sizeof text, "WS Size = %1.1fMB\r", got / 1048576.0);
  else
    std::snprintf(text, sizeof text, "WS Size = %uMB\r", got / 1048576);
  workspace_services().session_send(workspace_services().internal_from_utf8(text), ws);
  return got;
}

// Files are untied and the APs unloaded even without a task; the task's own hook runs after both.
void tidy_on_clear(Ws& ws) {
  file_services().nuntie_all();
  workspace_services().unload_all_aps();
  if (TaskHooks* h = hooks(ws); h && h->tidy_on_clear) h->tidy_on_clear();
}

void cursor_x(int col, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->cursor_x) h->cursor_x(col);
}

void flush_buffer(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->flush_buffer) h->flush_buffer();
}

void ascii_line_send(const uint8_t* text, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->ascii_line_send) h->ascii_line_send(text);
}

int start_fse(const uint8_t* name, int flags, int mode, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->start_fse) return h->start_fse(name, flags, mode);
  return 24;
}

int quadchart(const uint8_t* array, const uint8_t* options, const uint8_t* title, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->quadchart) return h->quadchart(array, options, title);
  return 24;
}

int32_t quadcc(int32_t code, std::basic_string<uint8_t>& sequence, Ws& ws) {
  // Emptied before the hook is tried, so a caller without one gets 0 and no leftover text.
  sequence.clear();
  if (TaskHooks* h = hooks(ws); h && h->quadcc) return h->quadcc(code, sequence);
  return 0;
}

namespace {

std::basic_string<uint8_t>* pf_key(int32_t key, Ws& ws) {
  // One set of keys shared by all workspaces that have no task; it keeps its contents between
  // calls. Keys 1 to 45 map to slots 0 to 44.
  static std::basic_string<uint8_t> no_task[45];
  if (key < 1 || key > 45) return nullptr;
  return ws.task ? &ws.task->pf_keys[key - 1] : &no_task[key - 1];
}

}  // namespace

// Builds a character vector in buf: a 16-byte header, then the text. A key out of range gives 12,
// and a nonzero code from the hook is passed back as it is.
int get_pf_key(int32_t key, uint8_t* buf, uint32_t room, Ws& ws) {
  const std::basic_string<uint8_t>* kept = pf_key(key, ws);
  if (kept == nullptr) return 12;
  // Declared outside the hook's block because kept may point to it until the text is copied at the
  // end.
  std::basic_string<uint8_t> asked;
  if (TaskHooks* h = hooks(ws); h && h->get_pf_key) {
    if (const int rc = h->get_pf_key(key, asked); rc != 0) return rc;
    kept = &asked;
  }
  const std::basic_string<uint8_t>& text = *kept;
  // Header and text rounded up to a multiple of 4: 5 characters need 21 bytes, so size is 24. It
  // is compared with room before anything is written, so result 4 leaves buf untouched.
  const uint32_t size = uint32_t((16 + text.size() + 3) & ~size_t(3));
  if (size > room) return 4;
  const uint32_t n = uint32_t(text.size());
  const uint16_t rank4 = 4;
  std::memset(buf, 0, 16);
  std::memcpy(buf + 4, &size, 4);
  buf[8] = 0x0B;
  std::memcpy(buf + 10, &rank4, 2);
  std::memcpy(buf + 12, &n, 4);
  std::memcpy(buf + 16, text.data(), text.size());
  return 0;
}

// Takes an array in the layout get_pf_key builds. The key range and type byte are checked first,
// also when a hook will store the text.
int set_pf_key(int32_t key, const uint8_t* text, Ws& ws) {
  std::basic_string<uint8_t>* slot = pf_key(key, ws);
  if (slot == nullptr || text[8] != 0x0B) return 12;
  uint16_t rank4;
  std::memcpy(&rank4, text + 10, 2);
  if (rank4 > 4) return 12;
  // A scalar has no length word, so n stays 1 and its character is at offset 12; a vector has its
  // length there and its text at 16.
  uint32_t n = 1;
  if (rank4 == 4) std::memcpy(&n, text + 12, 4);
  if (n > 499) return 20;
  const std::basic_string<uint8_t> chars(text + 12 + rank4, n);
  // The task keeps its keys where the application's function keys are.
  if (TaskHooks* h = hooks(ws); h && h->set_pf_key) return h->set_pf_key(key, chars);
  *slot = chars;
  return 0;
}

int32_t quadhc(int32_t request, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->quadhc) return h->quadhc(request);
  return quadhc_no_printer(request);
}

int32_t quadhc_no_printer(int32_t request) {
  switch (request) {
    case 0:
    case 99:
    case 1000:
    case -1000: return 0;
    case 1:
    case -1: return 24;
    default: return 12;
  }
}

void get_cursor_add(int32_t record[3], Ws& ws) {
  // Zeroed first, so the record is defined when no hook fills it.
  record[0] = record[1] = record[2] = 0;
  if (TaskHooks* h = hooks(ws); h && h->get_cursor_add) h->get_cursor_add(record);
}

int32_t cursor_add(int col, int row, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->cursor_add) return h->cursor_add(col, row);
  return 0;
}

void record_syscmd_output(Ws& ws) {
  // Held output is sent to the session before a new recording starts; the clear below would
  // otherwise lose it. Output of a recording that was not held is discarded.
  if (syscmd_output_held(ws)) kill_syscmd_output(ws);
  if (TaskHooks* h = hooks(ws); h && h->record_syscmd_output) return h->record_syscmd_output();
  if (!ws.task) return;
  ws.task->capture.clear();
  ws.task->capturing = true;
}

// Without a hook, -1 means nothing is being captured, while 0 means a capture that is still empty.
int32_t get_syscmd_output_len(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->get_syscmd_output_len) return h->get_syscmd_output_len();
  if (!ws.task || !ws.task->capturing) return -1;
  return int32_t(ws.task->capture.size());
}

// Nothing limits the copy: buf must have room for the length get_syscmd_output_len reports.
void copy_syscmd_output(uint8_t* buf, Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->copy_syscmd_output) return h->copy_syscmd_output(buf);
  if (!ws.task || !ws.task->capturing) return;
  std::copy(ws.task->capture.begin(), ws.task->capture.end(), buf);
}

namespace {
// Unlike the other calls, the hook does not replace the task's own handling: both are reset. The
// text is dropped, so whoever wants it must copy it first.
void end_capture(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->kill_syscmd_output) h->kill_syscmd_output();
  if (!ws.task) return;
  ws.task->capturing = false;
  ws.task->capture.clear();
  ws.task->syscmd_output_held = false;
}
}  // namespace

std::basic_string<uint8_t> take_syscmd_output(Ws& ws) {
  std::basic_string<uint8_t> text;
  if (const int32_t n = get_syscmd_output_len(ws); n > 0) {
    text.resize(size_t(n));
    copy_syscmd_output(text.data(), ws);
  }
  end_capture(ws);
  return text;
}

// Discards the output unless it is held. Held text is taken first, which ends the capture and
// clears the held flag; sent while still capturing, it would land in the buffer again.
void kill_syscmd_output(Ws& ws) {
  if (!syscmd_output_held(ws)) return end_capture(ws);
  const std::basic_string<uint8_t> held = take_syscmd_output(ws);
  send_captured(held, ws);
}

void hold_syscmd_output(Ws& ws) {
  if (!ws.task) return;
  record_syscmd_output(ws);
  // Set after recording starts: set earlier, record_syscmd_output would take the new hold for an
  // old one, flush it and clear the flag.
  ws.task->syscmd_output_held = true;
}

bool syscmd_output_held(const Ws& ws) { return ws.task && ws.task->syscmd_output_held; }

void send_captured(std::basic_string_view<uint8_t> text, Ws& ws) {
  if (text.empty()) return;
  // A command's lines are its answer: shown whole, as a report is, also
  // when an interrupt came as the command ended (it is taken after them).
  const uint16_t reported = ws[wsf::istate] & IS_REPORTED;
  ws[wsf::istate] |= IS_REPORTED;
  task_csend_run(text.data(), text.size(), ws);
  // Puts back just this one bit as it was before, so other state bits changed during the sending
  // survive.
  ws[wsf::istate] = uint16_t((ws[wsf::istate] & ~IS_REPORTED) | reported);
}

std::string get_filesel_name(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->get_filesel_name) return h->get_filesel_name();
  return {};
}

std::string get_filesel_workspace_name(Ws& ws) {
  if (TaskHooks* h = hooks(ws); h && h->get_filesel_workspace_name) return h->get_filesel_workspace_name();
  return {};
}

}  // namespace zolt
