// The interpreter's entry points into its task.
#include "task/task_entry.h"

#include <algorithm>
#include <cstring>

#include "host/arg_helpers.h"
#include "host/host_text.h"
#include "interp/kernel/ws.h"
#include "task/apl_task.h"
#include "task/chart_arrays.h"
#include "task/host_channels.h"

namespace zolt::entry {

uint32_t last_poll = 0, next_poll = 0;

namespace {

constexpr uint32_t kPollTicks = 12;
constexpr int32_t kCaptureStart = 10000;
constexpr int kCR = 13;

}  // namespace

// The poll asks after every line: the answer is kept per thread, and the
// cast made again only when the calling thread's LThread is another.
APLTask* find_my_task() {
  thread_local LThread* seen = nullptr;
  thread_local APLTask* task = nullptr;
  LThread* self = LThread::Current();
  if (self != seen) {
    task = dynamic_cast<APLTask*>(self);
    seen = self;
  }
  return task;
}

int cget() {
  APLTask* t = find_my_task();
  return t ? t->CGet() : 3;
}

Text get_cur_line() {
  APLTask* t = find_my_task();
  return t ? t->GetCurLine() : Text{};
}

int linein(const uint8_t*& line, int& length) {
  APLTask* t = find_my_task();
  line = nullptr;
  length = -1;
  if (!t) return -1;
  t->FlushBeforeInput();
  return t->Linein(line, length);
}

void line_send(const uint8_t* text) {
  if (APLTask* t = find_my_task()) t->LineSend(text);
}

void ascii_line_send(const uint8_t* text) {
  if (APLTask* t = find_my_task()) t->ASCIILineSend(text);
}

void apl_line_send(const uint8_t* text) { ascii_line_send(text); }

namespace {

// An interrupt is pending that the attention poll takes when it is on: no
// output goes out meanwhile, except an error report or a message, which is
// shown whole (an interrupt that comes while it is written waits for the
// next poll, or for the prompt).
bool output_held(APLTask* t) {
  return t->attention_enabled && t->interrupt_pending.load() > 0 && (t->GetWSState() & IS_REPORTED) == 0;
}

// Whether a character sent one at a time is dropped for that. A line end
// never is: the interpreter counts it gone (its line ended), so that what
// comes after the interrupt (INTERRUPT, the prompt shown again and the line
// typed at it, or the output a held interrupt lets go on) begins a line of
// its own; dropped, it would follow on the line left open.
bool dropped_for_interrupt(APLTask* t, int c) { return (c & 255) != kCR && output_held(t); }

// The steps of one output character after the task is known.
int send_one(APLTask* t, int c) {
  if (t->task_type == 2) return 0;  // a remote task's output comes from its server
  if (dropped_for_interrupt(t, c)) return 0;
  if (t->captured) {
    store_syscmd_char(c & 255);
    return 0;
  }
  return t->CSend(c);
}

}  // namespace

int csend(int c) {
  APLTask* t = find_my_task();
  return t ? send_one(t, c) : 0;
}

bool csend_run(const uint8_t* text, size_t n) {
  APLTask* t = find_my_task();
  if (!t || t->task_type == 2) return true;
  if (output_held(t)) return false;
  if (t->captured) {
    for (size_t i = 0; i < n; ++i) store_syscmd_char(text[i]);
    return true;
  }
  t->CSendRun(text, n);
  return true;
}

int msgout(const uint8_t* text, int count) {
  APLTask* t = find_my_task();
  if (!t) return 0;
  if (t->attention_enabled) {
    if (t->end_requested) t->EndAPLTask();
    if (t->interrupt_pending.load() > 0) return 0;
  }
  for (int i = 0; i < count; ++i) send_one(t, text[i]);
  return 0;
}

void flush_buffer() {
  if (APLTask* t = find_my_task()) t->FlushBuffer();
}

int quadcc(int code) {
  APLTask* t = find_my_task();
  if (!t) return 88;
  t->request_integer = code;
  t->QuadCC();
  return t->result_code;
}

int cursor_add(int column, int row) {
  APLTask* t = find_my_task();
  if (!t) return 88;
  t->cursor_column = column;
  t->cursor_row = row;
  t->result_code = 0;
  t->CursorAdd();
  return t->result_code;
}

void cursor_x(int column) {
  if (APLTask* t = find_my_task()) {
    t->cursor_column = column;
    t->cursor_row = -1;
    t->CursorAdd();
  }
}

int32_t* get_cursor_add() {
  APLTask* t = find_my_task();
  return t ? t->GetCursorAddress() : nullptr;
}

void new_wsid() {
  if (APLTask* t = find_my_task()) t->NewWSID();
}

int check_event_attention() {
  APLTask* t = find_my_task();
  if (!t) return 0;
  // The clock is read at every poll while it moves from one read to the
  // next; while it stands still the polls come fast, and it is read at every
  // second, fourth, ... poll, at most every 64th. The interrupt flag below is
  // looked at every time.
  if (t->poll_skip > 0) {
    --t->poll_skip;
  } else {
    const uint32_t now = APLTask::TickCount();
    t->poll_stride = now == t->poll_seen ? std::min<uint32_t>(2 * t->poll_stride, 64) : 1;
    t->poll_seen = now;
    t->poll_skip = t->poll_stride - 1;
    if (now > next_poll || now < last_poll) {
      if (!t->shell || t->shell->count == 0)
        LThread::Yield();
      else
        t->FlushStored();
      if (t->task_type == 3) t->CheckFrontEndAttention();
      last_poll = APLTask::TickCount();
      next_poll = last_poll + kPollTicks;
    }
  }
  int p = t->interrupt_pending.load();
  if (p <= 0) return 0;
  if (!t->attention_enabled) return 1;
  t->FlushBuffer();
  // One request is taken; a second one stays for the next poll.
  p = t->interrupt_pending.load();
  while (p > 0 && !t->interrupt_pending.compare_exchange_weak(p, p - 1)) {
  }
  t->session_output_off = 0;
  return 1;
}

int is_attn_on() {
  APLTask* t = find_my_task();
  return t ? t->attention_enabled : 0;
}

void set_attn_on(int value) {
  if (APLTask* t = find_my_task()) t->attention_enabled = uint8_t(value);
}

int is_attn_pending() {
  APLTask* t = find_my_task();
  if (!t) return 0;
  // A remote task ends when its server ends it, not in a wait it serves.
  if (t->end_requested && t->task_type != 2) t->EndAPLTask();
  return t->interrupt_pending.load() > 0 ? 1 : 0;
}

void set_attn_pending(int value) {
  if (APLTask* t = find_my_task()) t->SetAttnPending(value > 0);
}

void set_attention(int on) {
  APLTask* t = find_my_task();
  if (!t) return;
  t->attention_enabled = on != 0;
  if (!on) t->SetAttnPending(false);
}

void off() {
  if (APLTask* t = find_my_task()) t->EndAPLTask();
}

int user_load() {
  APLTask* t = find_my_task();
  return t ? t->CountTasks() : 1;
}

void task_sleep(int milliseconds) {
  if (find_my_task()) LThread::Sleep(std::max(milliseconds, 0));
}

int sleep_a_while(int milliseconds) {
  milliseconds = std::clamp(milliseconds, 0, 100);
  if (find_my_task()) LThread::Sleep(milliseconds);
  return milliseconds;
}

int get_quadpw() {
  APLTask* t = find_my_task();
  return t ? t->GetQuadPW() : 80;
}

uint32_t change_ws_size(uint32_t size) {
  APLTask* t = find_my_task();
  if (!t || size <= kHostAreaSize) return 0;
  const long got = t->ReAllocateTaskMemory(long(size - kHostAreaSize));
  return got > 0 ? uint32_t(got) + kHostAreaSize : 0;
}

std::string get_filesel_name() {
  APLTask* t = find_my_task();
  return t ? t->filesel_name : std::string();
}

std::string get_filesel_workspace_name() {
  APLTask* t = find_my_task();
  return t ? t->filesel_workspace_name : std::string();
}

void record_syscmd_output() {
  APLTask* t = find_my_task();
  if (!t) return;
  t->captured.reset(new (std::nothrow) uint8_t[kCaptureStart]);
  t->captured_length = 0;
  t->captured_capacity = kCaptureStart;
}

void store_syscmd_char(int c) {
  APLTask* t = find_my_task();
  if (!t || !t->captured) return;
  if (t->captured_length == t->captured_capacity) {
    const int32_t grown = t->captured_capacity * 2;
    uint8_t* bigger = grown > 0 ? new (std::nothrow) uint8_t[size_t(grown)] : nullptr;
    if (!bigger) return;  // the character is lost; the capture keeps what it has
    std::memcpy(bigger, t->captured.get(), size_t(t->captured_length));
    t->captured.reset(bigger);
    t->captured_capacity = grown;
  }
  t->captured[size_t(t->captured_length++)] = uint8_t(c);
}

int get_syscmd_output_len() {
  APLTask* t = find_my_task();
  return t && t->captured ? t->captured_length : -1;
}

int copy_syscmd_output(void* destination) {
  APLTask* t = find_my_task();
  if (!t || !t->captured) return 28;
  std::memcpy(destination, t->captured.get(), size_t(t->captured_length));
  return 0;
}

void kill_syscmd_output() {
  if (APLTask* t = find_my_task()) {
    t->captured.reset();
    t->captured_length = 0;
  }
}

namespace {

// A failed request keeps what its system object said was wrong.
void note_request_error(APLTask& t) {
  if (t.result_code != 0 && t.system_object) t.qwi.error_line = t.system_object->RequestErrorLine();
}

}  // namespace

int qwi_get_property(const Text* property, const Text& top, const Text& path, uint8_t* result, int32_t size) {
  APLTask* t = find_my_task();
  if (t == nullptr) return 88;
  t->qwi.error_line.clear();
  // Too little room answers at once; otherwise the empty matrix stands
  // until the request leaves another value.
  if (size < 256) return 4;
  return_empty_matrix(result);
  APLTask::QwiRequest& q = t->qwi;
  q.has_property = property != nullptr;
  q.property = property ? std::string(property->begin(), property->end()) : std::string();
  q.top = top;
  q.path = path;
  q.value = nullptr;
  q.result = result;
  q.size = size;
  t->result_code = 0;
  t->QwiGetProperty();
  note_request_error(*t);
  return t->result_code;
}

int qwi_set_property(const Text& property, const Text& top, const Text& path, const uint8_t* value) {
  APLTask* t = find_my_task();
  if (t == nullptr) return 88;
  APLTask::QwiRequest& q = t->qwi;
  q.has_property = true;
  q.property.assign(property.begin(), property.end());
  q.top = top;
  q.path = path;
  q.value = value;
  q.result = nullptr;
  q.size = 0;
  t->result_code = 0;
  q.error_line.clear();
  t->QwiSetProperty();
  note_request_error(*t);
  return t->result_code;
}

int qwself_read(uint8_t* result, int32_t size) {
  APLTask* t = find_my_task();
  if (t == nullptr) return 88;
  return t->system_object ? t->system_object->QwSelfRead(result, size) : 24;
}

int check_visible_window(const Text& name, uint8_t* result, int32_t size) {
  APLTask* t = find_my_task();
  if (t == nullptr) return 88;
  if (!t->system_object) return 24;
  t->OpenPendingWindow();
  return t->system_object->CheckVisibleWindow(name, result, size);
}

int r1000_events(int32_t subcode, int32_t argument, uint8_t* result, int32_t size) {
  APLTask* t = find_my_task();
  if (t == nullptr) return 88;
  if (!t->system_object) return 24;
  t->OpenPendingWindow();
  return t->system_object->ReadEvents(subcode, argument, result, size);
}

int w1000_events(int32_t subcode, int32_t argument, const uint8_t* value) {
  APLTask* t = find_my_task();
  if (t == nullptr) return 88;
  return t->system_object ? t->system_object->WriteEvents(subcode, argument, value) : 24;
}

Ws* get_parent_task_a6() {
  APLTask* t = find_my_task();
  if (!t || t->task_type != 1 || !t->starter) return nullptr;
  auto* parent = dynamic_cast<APLTaskLocal*>(t->starter->OwningTask());
  return parent ? parent->GetWSBase() : nullptr;
}

void install_hooks(TaskHooks& h) {
  h.csend = [](uint8_t c) { csend(c); };
  h.csend_run = [](const uint8_t* text, size_t n) { return csend_run(text, n); };
  h.linein = [](const uint8_t*& text) {
    int length = 0;
    return linein(text, length) < 0 ? -1 : length;
  };
  h.cget = [] { return cget(); };
  h.get_cur_line = [] { return get_cur_line(); };
  h.check_event_attention = [] { return check_event_attention(); };
  h.set_attention = [](int on) { set_attention(on); };
  h.off = [] { off(); };
  h.user_load = [] { return user_load(); };
  h.sleep_a_while = [](int ms) { return sleep_a_while(ms); };
  h.new_wsid = [] { new_wsid(); };
  h.change_ws_size = [](uint32_t size) { return change_ws_size(size); };
  h.cursor_x = [](int col) { cursor_x(col); };
  h.quadcc = [](int32_t code, Text& sequence) -> int32_t {
    sequence.clear();
    return quadcc(code);
  };
  // The kernel's record: the caret's column and line, and the width.
  h.get_cursor_add = [](int32_t record[3]) {
    if (const int32_t* report = get_cursor_add()) std::copy(report, report + 3, record);
  };
  h.cursor_add = [](int col, int row) -> int32_t { return cursor_add(col, row); };
  h.quadhc = [](int32_t code) -> int32_t {
    APLTask* t = find_my_task();
    if (!t) return 1;
    // What was written before ⎕HC is not copied.
    t->FlushBuffer();
    return t->QuadHC(code);
  };
  h.take_lines_to_say = []() -> Text {
    APLTask* t = find_my_task();
    return t ? t->TakeLinesToSay() : Text();
  };
  h.flush_buffer = [] { flush_buffer(); };
  h.ascii_line_send = [](const uint8_t* text) { ascii_line_send(text); };
  h.record_syscmd_output = [] { record_syscmd_output(); };
  h.get_syscmd_output_len = [] { return int32_t(get_syscmd_output_len()); };
  h.copy_syscmd_output = [](uint8_t* buf) { copy_syscmd_output(buf); };
  h.kill_syscmd_output = [] { kill_syscmd_output(); };
  h.get_filesel_name = [] { return get_filesel_name(); };
  h.get_filesel_workspace_name = [] { return get_filesel_workspace_name(); };
  h.start_fse = [](const uint8_t* name, int flags, int modal) {
    APLTask* t = find_my_task();
    if (t == nullptr) return 88;
    t->request_text.clear();
    for (const uint8_t* p = name; p && *p && t->request_text.size() < 30; ++p) t->request_text.push_back(char(*p));
    t->request_integer = flags;
    t->editor_modal = modal;
    t->StartFSE();
    return int(t->result_code);
  };
  h.quadchart = [](const uint8_t* array, const uint8_t* options, const uint8_t* title) {
    APLTask* t = find_my_task();
    if (t == nullptr) return 24;
    if (!can_chart_array(array)) return 12;
    auto image = [](const uint8_t* v) {
      uint32_t total = 0;
      std::memcpy(&total, v + 4, 4);
      return std::vector<uint8_t>(v, v + total);
    };
    t->request_value = image(array);
    t->chart_options = options ? image(options) : std::vector<uint8_t>();
    char font[128] = {};
    if (title) string_internal_to_font(reinterpret_cast<const char*>(title), font, sizeof font);
    t->request_text = font;
    t->QuickChart();
    t->request_value.clear();
    t->chart_options.clear();
    return int(t->result_code);
  };
  h.function_stopped = [](uint32_t sym, int32_t line, int reason, wsoff em) {
    return function_stopped(sym, line, reason, em);
  };
  h.qwi_get_property = qwi_get_property;
  h.qwi_set_property = qwi_set_property;
  h.qwi_error_line = [] {
    APLTask* t = find_my_task();
    return t ? internal_from_utf8(t->qwi.error_line) : Text();
  };
  h.qwself_read = qwself_read;
  h.check_visible_window = check_visible_window;
  h.read_events = r1000_events;
  h.write_events = w1000_events;
  h.read_channel = host_channel_read;
  h.write_channel = host_channel_write;
  h.tidy_on_clear = [] { host_channels_tidy_on_clear(find_my_task()); };
  h.set_pf_key = [](int32_t key, const Text& text) {
    APLTask* t = find_my_task();
    return t ? t->SetPFKey(key, text) : 88;
  };
  h.get_pf_key = [](int32_t key, Text& text) {
    APLTask* t = find_my_task();
    return t ? t->GetPFKey(key, text) : 88;
  };
  h.get_parent_task_a6 = [] { return get_parent_task_a6(); };
}

}  // namespace zolt::entry
