// Per-task C++ state that does not fit the byte layout of the task header:
// the task's entry points for the interpreter (installed by whoever runs the
// task: the terminal session, a test, later the environment), host texts the
// header cannot hold, and the owner of the workspace block.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

// The settings the task entry takes from the preferences.
struct TaskPrefs {
  int16_t quad_pw = 80;         // print width, 40 to 390
  uint16_t time_fmt = 0x8004;   // time-format word (from "401")
  int32_t id = 1000;            // user number
  uint32_t termtype = 0;        // terminal type
};

// The names the task entry takes from the preferences.
struct TaskNames {
  std::string temp1, temp2;     // temporary file paths
  std::string help_file;
  std::basic_string<uint8_t> apl_file;  // shared-file name, internal code
  std::string library[11];      // library folders 0 to 9 (internal code), 10 (host path)
  Ws* parent = nullptr;         // workspace of the task that started this one
};

// Thrown when the task ends ()OFF, end of input): the task entry never
// returns otherwise.
struct TaskEnd {
  int status = 0;
};

// The task's entry points for the interpreter. Every hook may be left empty;
// the supervisor then does what the entry point does without a task.
struct TaskHooks {
  // One output character (internal code) to the session.
  std::function<void(uint8_t)> csend;
  // A run of output characters, as csend on each in turn; false, sending
  // none, while an interrupt is pending that an attention poll would take
  // before them. Empty: csend.
  std::function<bool(const uint8_t*, size_t)> csend_run;
  // Reads one input line: sets `text` to its characters (internal code, valid
  // until the next call) and returns the length, or -1 when the read was
  // interrupted or the task is ending.
  std::function<int32_t(const uint8_t*& text)> linein;
  // One keyboard character.
  std::function<int()> cget;
  // The text on the session's current output line (the prompt of ⍞).
  std::function<std::basic_string<uint8_t>()> get_cur_line;
  // The poll point: 1 when an interrupt is pending (it is then consumed).
  std::function<int()> check_event_attention;
  // The quiet side of that poll, which comes at every line: while
  // `*poll_skip` is above 0 and no interrupt is counted in
  // `*interrupt_pending`, the hook would only lower `*poll_skip` and answer
  // 0, and the interpreter does so itself. Null: every poll calls the hook.
  // The count is the task's; the interpreter takes out of it the interrupts
  // that come while a command ends whole, and keeps them for after it.
  uint32_t* poll_skip = nullptr;
  std::atomic<int>* interrupt_pending = nullptr;
  // Attention handling switched on (non-zero) or off.
  std::function<void(int)> set_attention;
  // Ends the task; when it returns, the supervisor throws TaskEnd.
  std::function<void()> off;
  std::function<int()> user_load;
  // A stop or error offered to the environment; 0: the kernel reports it.
  std::function<int(uint32_t sym, int32_t line, int reason, wsoff em)> function_stopped;
  // The time of day for time stamps: milliseconds since midnight, and the
  // date word in `date`. Empty: the system clock.
  std::function<uint32_t(uint32_t& date)> time_of_day;
  // Sleeps at most 100 ms; returns the milliseconds slept.
  std::function<int(int ms)> sleep_a_while;
  std::function<void()> new_wsid;
  std::function<void()> tidy_on_clear;
  // Gives the task a memory block of `size` bytes (task header and
  // workspace), the header carried over; returns the size, 0 when it cannot.
  std::function<uint32_t(uint32_t size)> change_ws_size;
  std::function<void(int col)> cursor_x;
  std::function<void()> flush_buffer;
  // A NUL-terminated font-coded text sent to the session unchanged.
  std::function<void(const uint8_t*)> ascii_line_send;
  // Captured system-command output: starting a capture (replacing any
  // earlier one), count (-1 when no capture is active), the characters, and
  // discarding the capture. A task that installs none of these has its
  // output captured in its TaskState.
  // The full-screen editor on a name (font code, NUL-terminated; empty for
  // none): 0, or an error number to report.
  std::function<int(const uint8_t* name, int flags, int mode)> start_fse;
  // A quick chart of an array (a value image) with its keywords (a value
  // image, or null) and title (the argument's variable name in the internal
  // code, NUL-terminated, or null): 0, or an error number to report.
  std::function<int(const uint8_t* array, const uint8_t* options, const uint8_t* title)> quadchart;
  // Terminal control: ⎕CC's code answered (with its control sequence), the
  // cursor-address record, and a move of the cursor.
  std::function<int32_t(int32_t code, std::basic_string<uint8_t>& sequence)> quadcc;
  std::function<void(int32_t record[3])> get_cursor_add;
  std::function<int32_t(int col, int row)> cursor_add;
  // Hard copy (⎕HC): the answer to a request.
  std::function<int32_t(int32_t request)> quadhc;
  // Lines the host's work for a request left for the session (where a
  // printout went, why it did not go), taken: internal code, each ended by
  // a line end; empty when there are none.
  std::function<std::basic_string<uint8_t>()> take_lines_to_say;
  // The function keys 1 to 45 (⎕PFKEY): a key's new text (internal code,
  // at most 499 characters; empty clears it) and a key's text, each 0 or an
  // error number. Empty: the kernel keeps the texts in the TaskState.
  std::function<int(int32_t key, const std::basic_string<uint8_t>& text)> set_pf_key;
  std::function<int(int32_t key, std::basic_string<uint8_t>& text)> get_pf_key;
  // The workspace of the task that started this one (a child task of the
  // window interface), whose library table it takes; null for none.
  std::function<Ws*()> get_parent_task_a6;
  std::function<void()> record_syscmd_output;
  std::function<int32_t()> get_syscmd_output_len;
  std::function<void(uint8_t*)> copy_syscmd_output;
  std::function<void()> kill_syscmd_output;
  // The paths last chosen in a file dialog, for other commands and for
  // workspace commands (empty when none).
  std::function<std::string()> get_filesel_name;
  std::function<std::string()> get_filesel_workspace_name;
  // The window interface (each answers 0 or an error number; empty: 24).
  // Names are in the internal code, the property name reduced to 7 bits;
  // values and results are value images (host/arg_helpers.h). A read with
  // a null property fetches the result kept by the last request.
  std::function<int(const std::basic_string<uint8_t>* property, const std::basic_string<uint8_t>& top,
                    const std::basic_string<uint8_t>& path, uint8_t* result, int32_t size)>
      qwi_get_property;
  std::function<int(const std::basic_string<uint8_t>& property, const std::basic_string<uint8_t>& top,
                    const std::basic_string<uint8_t>& path, const uint8_t* value)>
      qwi_set_property;
  // The line naming what was wrong with the last failed window-interface
  // request (internal code), which the kernel shows before its error;
  // empty when there is none.
  std::function<std::basic_string<uint8_t>()> qwi_error_line;
  // ⎕WSELF's name, and whether the named top-level object is an open window.
  std::function<int(uint8_t* result, int32_t size)> qwself_read;
  std::function<int(const std::basic_string<uint8_t>& name, uint8_t* result, int32_t size)> check_visible_window;
  // The events channel (sub-file 15 of pseudo-file 1000).
  std::function<int(int32_t subcode, int32_t argument, uint8_t* result, int32_t size)> read_events;
  std::function<int(int32_t subcode, int32_t argument, const uint8_t* value)> write_events;
  // The host channels of pseudo-file 1000 (sub-files 1 to 5, 8, 13, 16, 18
  // and 19): each answers 0 or an error number (empty: 24). `text` is the
  // task's channel text (sub-file 6) of `textlength` bytes; a write's value
  // is a value image (nested items at offsets from the image's start).
  std::function<int(int32_t subfile, int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                    uint8_t* result, int32_t space)>
      read_channel;
  std::function<int(int32_t subfile, int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                    const uint8_t* value)>
      write_channel;
};

class WsBlock;

struct TaskState {
  TaskHooks hooks;
  // The block that holds the task's header and workspace, when a WsBlock
  // does (a loaded image can then become its memory).
  WsBlock* block = nullptr;
  // Called by sup_syser before its dump-and-clear; a test installs one to
  // observe internal faults (it may throw to take control).
  std::function<void(Ws&)> syser_hook;
  // Start of the text being tokenised, for the error caret (the workspace's
  // `lexsrc` field cannot hold a host address).
  const uint8_t* lexsrc = nullptr;
  uint32_t lexlen = 0;  // and its length
  // A pending input line (`pendlen` in the workspace counts it): a copy, so
  // that compaction cannot move the text while it is tokenised.
  std::vector<uint8_t> pendline;
  // A user error message longer than the workspace's 99-byte buffer, copied
  // before anything can compact.
  std::vector<uint8_t> long_message;
  // System-command output captured for an execute (when the task installs
  // no capture hooks): active while `capturing`.
  bool capturing = false;
  std::vector<uint8_t> capture;
  // The capture (the hooks' or the one above) only holds the output of a
  // command run from executed text until the command ends, when it goes to
  // the session (task_calls.h, hold_syscmd_output).
  bool syscmd_output_held = false;
  // The host texts of the header's `names` words.
  std::string names[4];
  // Bytes of the workspace that allocation keeps free (heap.h, ws_reserve);
  // `essential` while a line runs that may use them (→ alone, a system
  // command, closing a definition).
  uint32_t reserve = 0;
  bool essential = false;
  // Lines entered since the workspace was last saved, loaded or cleared may
  // have changed it (unsaved_work.h).
  bool unsaved = false;
  // The host layers' per-task state (their own type), freed with the task.
  std::shared_ptr<void> host_vars;
  // The texts of the function keys 1 to 45 (internal code).
  std::basic_string<uint8_t> pf_keys[45];
  // The pseudo-file channels' state (ChannelState), made when first used.
  std::shared_ptr<void> channels;
  // The block file of the block-file calls; -1 when none is open.
  int block_file = -1;
  // Session output in runs (session_output.h): the runs open, and the
  // characters that may still go out before the next attention poll.
  uint32_t out_runs = 0;
  uint32_t out_unpolled = 0;
  // While a report is shown (error_exit.cpp), the attention poll takes no
  // interrupt: one that comes meanwhile stays pending for the prompt.
  bool interrupts_held = false;
  // Commands that end whole (whole_command.h) under way, whose attention
  // handling is off until they end; and whether an interrupt came
  // meanwhile, which the next attention poll of what runs takes (or the
  // next prompt, when nothing runs).
  int whole_commands = 0;
  bool kept_interrupt = false;
  // A system command runs (syscmd): an interrupt that stops it is said.
  bool command_running = false;
  // Work of the running system command (a file operation, a host command's
  // program) was stopped by the user's interrupt (note_command_interrupted):
  // the command ends, then is reported as interrupted (syscmd).
  bool command_interrupted = false;
  TaskState() = default;
  TaskState(const TaskState&) = delete;
  TaskState& operator=(const TaskState&) = delete;
};

// A task's memory: the task header followed by the workspace, and the C++
// state beside it. Owns the block; the Ws it hands out points into it.
class WsBlock {
 public:
  // size: bytes of workspace above the base (rounded down to a multiple of 4).
  explicit WsBlock(uint32_t size);
  WsBlock(const WsBlock&) = delete;
  WsBlock& operator=(const WsBlock&) = delete;
  ~WsBlock();

  Ws& ws() { return ws_; }
  TaskState& task() { return task_; }
  // A new block with a workspace of `size` bytes, zeroed, and the task
  // header carried over; false (the block as it was) when the memory cannot
  // be had.
  bool resize(uint32_t size);
  // The whole block: header and workspace, as handed to the task entry.
  uint8_t* block() { return mem_.get(); }
  uint64_t block_size() const { return size_; }

  // A block's memory. It comes zeroed from the system (calloc: fresh pages
  // for a large block), so resident memory follows what the task touches
  // (in huge pages where the system gives them for a block of 4 MB or more).
  struct Free {
    void operator()(uint8_t* p) const;
  };
  using Memory = std::unique_ptr<uint8_t[], Free>;
  // Memory of `bytes` bytes; null when it cannot be had.
  static Memory allocate(uint64_t bytes);
  // Makes `mem`, memory of the block's size (header and workspace), the
  // block's memory, the task header carried over into it, and hands the
  // old memory back in `mem`; false (nothing changed) for memory of
  // another size.
  bool exchange(Memory& mem, uint64_t bytes);

 private:
  Memory mem_;
  uint64_t size_ = 0;
  TaskState task_;
  Ws ws_;
};

}  // namespace zolt
