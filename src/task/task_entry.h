// The entry points through which the interpreter and the host services reach
// their task: each finds the task of the calling thread (find_my_task) and
// calls its task operation, or answers a fixed default on the main thread,
// where there is no task. The task's TaskHooks lead here.
#pragma once

#include <cstdint>
#include <string>

#include "interp/kernel/task_state.h"
#include "task/session_window.h"

namespace zolt {

class APLTask;

namespace entry {

// The task of the calling thread; null on the main thread.
APLTask* find_my_task();

int cget();
Text get_cur_line();
// A stop of the interpreter (symbol: the entry's offset within the symbol
// table, 0 in executed text; kind 0 breakpoint, 1 step, 2 error; message:
// the error message's value, 0 none): 0 report it as usual, 1 stop without
// the report, 2 run on.
int function_stopped(uint32_t symbol, int32_t line, int kind, wsoff message);
// FlushBuffer, then Linein: the length, -1 when interrupted.
int linein(const uint8_t*& line, int& length);
void line_send(const uint8_t* text);
void ascii_line_send(const uint8_t* text);
void apl_line_send(const uint8_t* text);
int csend(int c);
// n output characters, as csend on each in turn; false, sending none, while
// an interrupt is pending (the caller polls first, as csend's caller does
// before each character).
bool csend_run(const uint8_t* text, size_t n);
int msgout(const uint8_t* text, int count);
void flush_buffer();
int quadcc(int code);
int cursor_add(int column, int row);
void cursor_x(int column);
int32_t* get_cursor_add();
void new_wsid();
// The interrupt poll: 1 when an interrupt is pending.
int check_event_attention();
int is_attn_on();
void set_attn_on(int value);
int is_attn_pending();
void set_attn_pending(int value);
void set_attention(int on);
void off();
int user_load();
void task_sleep(int milliseconds);
int sleep_a_while(int milliseconds);
int get_quadpw();
// A new workspace block of `size` bytes (task header and workspace), the
// header kept: the size obtained, 0 when none could be had.
uint32_t change_ws_size(uint32_t size);
std::string get_filesel_name();
std::string get_filesel_workspace_name();
void record_syscmd_output();
void store_syscmd_char(int c);
int get_syscmd_output_len();
int copy_syscmd_output(void* destination);
void kill_syscmd_output();
// The window-interface requests of the calling task (88 without a task, 24
// when the task has no window interface): the request is stored in the
// task and served by its QwiGetProperty or QwiSetProperty. A read with a
// result space under 256 bytes answers 4; a null property fetches the
// result a method left.
int qwi_get_property(const Text* property, const Text& top, const Text& path, uint8_t* result, int32_t size);
int qwi_set_property(const Text& property, const Text& top, const Text& path, const uint8_t* value);
// ⎕WSELF's name, the visibility query (after the pending window is opened)
// and the events channel's reads (likewise) and writes.
int qwself_read(uint8_t* result, int32_t size);
int check_visible_window(const Text& name, uint8_t* result, int32_t size);
int r1000_events(int32_t subcode, int32_t argument, uint8_t* result, int32_t size);
int w1000_events(int32_t subcode, int32_t argument, const uint8_t* value);

// For a local task that a window-interface APL object started, the
// workspace of the task that owns the object; null otherwise.
Ws* get_parent_task_a6();

// The two process-wide times of the attention poll (ticks).
extern uint32_t last_poll, next_poll;

// Points the hooks of a task's workspace at these entry points.
void install_hooks(TaskHooks& hooks);

}  // namespace entry
}  // namespace zolt
