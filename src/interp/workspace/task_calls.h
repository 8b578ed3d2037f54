// The task's entry points for the interpreter, as the interpreter reaches
// them: each calls the hook the task installed in its TaskState, or does what
// the entry point does when no task serves the workspace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interp/kernel/task_state.h"
#include "interp/kernel/ws.h"

namespace zolt {

// One output character (internal code) to the session.
void task_csend(uint8_t c, Ws& ws);
// n characters, as task_csend on each in turn; false, sending none, while
// an interrupt is pending that the attention poll would take first.
bool task_csend_run(const uint8_t* text, size_t n, Ws& ws);
// Reads one input line; -1 when the read was interrupted or the task ends.
int32_t linein(const uint8_t*& text, Ws& ws);
int cget(Ws& ws);
std::basic_string<uint8_t> get_cur_line(Ws& ws);
void set_attention(int sw, Ws& ws);
// Ends the task; never returns.
[[noreturn]] void off(Ws& ws);
int user_load(Ws& ws);
int function_stopped(uint32_t sym, int32_t line, int reason, wsoff em, Ws& ws);
int sleep_a_while(int ms, Ws& ws);
// Sleeps the task's thread for ms milliseconds, in the steps of sleep_a_while.
void task_sleep(int ms, Ws& ws);
// 1 when attention handling is on for the task.
int is_attn_on(Ws& ws);
void new_wsid(Ws& ws);
// Clearing the workspace: the task's native files are untied and its
// auxiliary processors ended, then the task's own tidying runs.
void tidy_on_clear(Ws& ws);
// Has the task reallocate its block to `size` bytes (at least 204800),
// reports the new size ("WS Size = ...") and returns it; 0 when the task
// cannot.
uint32_t change_ws_size(uint32_t size, Ws& ws);
void cursor_x(int col, Ws& ws);
void flush_buffer(Ws& ws);
void ascii_line_send(const uint8_t* text, Ws& ws);
// Captured system-command output (the result of an executed command):
// starting a capture, replacing any earlier one (session output then goes
// to it); the count, -1 when no capture is active; the characters; ending
// the capture.
// The full-screen editor: 0, or an error number (NONCE ERROR where the task
// has no editor).
int start_fse(const uint8_t* name, int flags, int mode, Ws& ws);
// A quick chart of the array with its keywords (null for none) and title
// (null for none): 0, or an error number (NONCE ERROR where the task has no
// charts).
int quadchart(const uint8_t* array, const uint8_t* options, const uint8_t* title, Ws& ws);
// Terminal control for ⎕CC: a code's answer and sequence (0 and none without
// a terminal), the cursor-address record (zeros), a cursor move (0).
int32_t quadcc(int32_t code, std::basic_string<uint8_t>& sequence, Ws& ws);
void get_cursor_add(int32_t record[3], Ws& ws);
int32_t cursor_add(int col, int row, Ws& ws);
// Function keys 1 to 45: the text of a key as a character vector image in
// `room` bytes at `buf`, and a new text for a key (a character scalar or
// vector of at most 499 characters). 0, 12 for another key number or a
// text that is not characters, 20 for a longer text, 4 when the answer does
// not fit.
int get_pf_key(int32_t key, uint8_t* buf, uint32_t room, Ws& ws);
int set_pf_key(int32_t key, const uint8_t* text, Ws& ws);
// Hard copy (⎕HC): the answer to a request, as the task's printing gives it.
int32_t quadhc(int32_t request, Ws& ws);
// The answer of a session without a printer: 0, 99, 1000 and -1000 answer
// 0, starting a copy (1, -1) answers 24, any other request 12.
int32_t quadhc_no_printer(int32_t request);
// System-command output captured for the result of an execute: starting a
// capture (ending any earlier one as kill_syscmd_output does), its count
// (-1 when none is active), its characters, and ending it.
void record_syscmd_output(Ws& ws);
int32_t get_syscmd_output_len(Ws& ws);
void copy_syscmd_output(uint8_t* buf, Ws& ws);
// Ends the capture: a held one (below) goes to the session, one for a
// result is discarded.
void kill_syscmd_output(Ws& ws);
// A capture that holds a command's output while the command runs from
// executed text, so that a refusal can be told by its last line (the
// error's message): it goes to the session when the command ends
// (kill_syscmd_output) unless taken.
void hold_syscmd_output(Ws& ws);
bool syscmd_output_held(const Ws& ws);
// The captured characters (internal code), the capture ended, nothing shown.
std::basic_string<uint8_t> take_syscmd_output(Ws& ws);
// Characters sent to the session as they stand: no folding, the output
// column untouched (captured output that already went through both).
void send_captured(std::basic_string_view<uint8_t> text, Ws& ws);
// The paths last chosen in a file dialog (empty when none).
std::string get_filesel_name(Ws& ws);
std::string get_filesel_workspace_name(Ws& ws);

}  // namespace zolt
