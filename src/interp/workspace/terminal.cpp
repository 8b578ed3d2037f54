// Supervisor calls for the terminal: line input, ⍞ input, character and
// message output.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "interp/kernel/task_state.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/unsaved_work.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace wsf;

namespace {

// Codes the session takes as controls, not as characters that occupy a
// column: the line end, the line feed, the backspace and the bell. Every
// other code takes a column: the other control codes (an escape, a form
// feed) and those without a character of their own print as blanks.
constexpr bool is_control(uint8_t c) { return c == 13 || c % 128 == 10 || c % 128 == 8 || c == 135; }

Ref<int16_t> hostreq(Ws& ws) { return ws.host<int16_t>(th::hostreq); }

// The steps shared by line and ⍞ input: the wait is timed and a pending edit
// request honoured; returns the length read, -1 when interrupted.
int32_t read_line(const uint8_t*& text, Ws& ws) {
  ws[istate] &= uint16_t(~IS_ATTN);
  const uint32_t start = gtime();
  ws.host<uint32_t>(th::waitstart) = start;
  if (hostreq(ws) == th::REQ_EDIT && ws.host<uint32_t>(th::editcol) != 0)
    cursor_x(int(ws.host<uint32_t>(th::editcol).get()), ws);
  hostreq(ws) = th::REQ_NONE;
  const int32_t n = linein(text, ws);
  ws.host<uint32_t>(th::keytime) += gtime() - start;
  return n;
}

}  // namespace

int sup_lnin(const uint8_t*& text, uint32_t& len, Ws& ws) {
  const int32_t n = read_line(text, ws);
  if (n < 0) return 0;
  len = uint32_t(n);
  note_line_entered(text, len, ws);
  return 4;
}

int sup_cget(Ws& ws) {
  const uint32_t start = gtime();
  const int c = cget(ws);
  ws.host<uint32_t>(th::keytime) += gtime() - start;
  return c;
}

int sup_qtqdi(uint32_t& len, uint8_t* buf, Ws& ws) {
  const uint32_t cap = len;
  // 1. The prompt: the text already on the current output line.
  const std::basic_string<uint8_t> prompt = get_cur_line(ws);
  const size_t plen = std::min<size_t>(cap, prompt.size());
  std::memcpy(buf, prompt.data(), plen);
  // 2.
  const uint8_t* reply;
  const int32_t n = read_line(reply, ws);
  if (n < 0) return 0;
  // 3. The prompt's characters left unchanged become the ⎕PR character.
  const int16_t repl = ws.host<int16_t>(th::promptrepl);
  uint32_t count = 0, i = 0;
  if (repl >= 0)
    for (; i < uint32_t(n) && i < prompt.size() && reply[i] == prompt[i] && count < cap; i++)
      buf[count++] = uint8_t(repl);
  for (; i < uint32_t(n) && count < cap; i++) buf[count++] = reply[i];
  // 4.
  len = count;
  return 4;
}

void sup_promt(Ws& ws) { hostreq(ws) = th::REQ_PROMPT; }

void sup_edit(uint32_t col, Ws& ws) {
  ws.host<uint32_t>(th::editcol) = col;
  hostreq(ws) = th::REQ_EDIT;
}

namespace {
// The output column after a character sent.
void keep_outcol(uint8_t ch, Ws& ws) {
  if (ch == 13)
    ws[outcol] = 0;
  else if (!is_control(ch))
    ws[outcol] += 1;
}
}  // namespace

void sup_csend(uint8_t ch, Ws& ws) {
  task_csend(ch, ws);
  keep_outcol(ch, ws);
}

void sup_snd1c(uint8_t ch, Ws& ws) {
  atntrp(ws);
  if (ch == 0) return;
  if (ch == 13 && hostreq(ws) != th::REQ_NONE) return;
  sup_csend(ch, ws);
}

bool sup_snd1c_run(uint8_t ch, Ws& ws) {
  if (ch == 0) return true;
  if (ch == 13 && hostreq(ws) != th::REQ_NONE) return true;
  if (!task_csend_run(&ch, 1, ws)) return false;
  keep_outcol(ch, ws);
  return true;
}

bool sup_sndrun(const uint8_t* text, uint32_t n, Ws& ws) {
  if (!task_csend_run(text, n, ws)) return false;
  ws[outcol] += int16_t(n);
  return true;
}

void sup_lnout(uint32_t len, const uint8_t* text, Ws& ws) {
  atntrp(ws);
  msgout(std::basic_string_view<uint8_t>(text, len), ws);
}

void sup_lsend(uint8_t* text, uint8_t* last, Ws& ws) {
  uint8_t* end = last + 1;
  const uint8_t saved = *end;
  *end = 0;
  ascii_line_send(text, ws);
  *end = saved;
}

void sup_logch(uint8_t ch, Ws& ws) {
  if (ch == 13)
    ws[outcol] = 0;
  else if (ch > 15)
    ws[outcol] += 1;
}

int err_msg(Ws& ws) {
  const std::basic_string<uint8_t> text =
      workspace_services().error_text(workspace_services().latest_error());
  ws[istate] |= IS_REPORTED;
  for (uint8_t c : text) sup_csend(c, ws);
  atntrp(ws);
  if (hostreq(ws) == th::REQ_NONE) sup_csend(13, ws);
  ws[istate] &= uint16_t(~IS_REPORTED);
  return 13;
}

void msgout(std::basic_string_view<uint8_t> text, Ws& ws) {
  const uint16_t saved = ws[istate];
  ws[istate] |= IS_REPORTED;
  for (uint8_t c : text) sup_csend(c, ws);
  ws[istate] = uint16_t((ws[istate] & ~IS_REPORTED) | (saved & IS_REPORTED));
}

void path_line(std::string_view path, Ws& ws) {
  if (path.empty()) return;
  if (ws[outcol] != 0) msgout("\r", ws);
  msgout(workspace_services().internal_from_utf8(workspace_services().full_path(path)), ws);
  msgout("\r", ws);
}

void path_lead(std::string_view path, Ws& ws) {
  if (path.empty()) return;
  msgout(workspace_services().internal_from_utf8(workspace_services().full_path(path) + ": "), ws);
}

uint8_t internal_of_ascii(char ch) {
  // Lower-case letters, digits, the blank and controls share their values
  // with the internal code (the letters show as capitals); any other
  // character is the internal code's own.
  const uint8_t c = uint8_t(ch);
  const bool same = c < 0x20 || c == ' ' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  return same ? c : convert_from_unicode(c);
}

void msgout(std::string_view ascii, Ws& ws) {
  std::basic_string<uint8_t> text;
  for (char ch : ascii) text.push_back(internal_of_ascii(ch));
  msgout(std::basic_string_view<uint8_t>(text), ws);
}

void sysmsgout(std::basic_string_view<uint8_t> text, Ws& ws) {
  const uint16_t saved = ws[istate];
  ws[istate] &= uint16_t(~IS_REPORTED);
  ws.host<uint8_t>(th::sysmsg) = 1;
  for (uint8_t c : text) sup_csend(c, ws);
  ws.host<uint8_t>(th::sysmsg) = 0;
  ws[istate] = uint16_t((ws[istate] & ~IS_REPORTED) | (saved & IS_REPORTED));
}

void sysmsgout(std::string_view ascii, Ws& ws) {
  std::basic_string<uint8_t> text;
  for (char ch : ascii) text.push_back(internal_of_ascii(ch));
  sysmsgout(std::basic_string_view<uint8_t>(text), ws);
}

void say_host_lines(Ws& ws) {
  if (!ws.task || !ws.task->hooks.take_lines_to_say) return;
  // While an interrupt waits to be taken the session's output is held: the
  // lines would be lost. They stay with the task, which says them before
  // its next prompt.
  const std::atomic<int>* pending = ws.task->hooks.interrupt_pending;
  if (pending && pending->load() > 0) return;
  const std::basic_string<uint8_t> lines = ws.task->hooks.take_lines_to_say();
  if (lines.empty()) return;
  if (ws[outcol] != 0) sysmsgout("\r", ws);
  sysmsgout(std::basic_string_view<uint8_t>(lines), ws);
}

}  // namespace zolt
