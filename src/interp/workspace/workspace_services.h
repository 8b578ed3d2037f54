// The host services the supervisor calls and system functions reach: a table
// of plain function pointers that the interpreter owns and calls through, and
// that the host layer fills once per process (install_host_services), so that
// the interpreter depends on no layer above it. Beside it, the types and
// result codes both sides of the table share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interp/kernel/task_state.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// The interpreter's time record: milliseconds since local midnight (0 to
// below 86400000) and the date word; beside it the full year, which the date
// word keeps only two digits of.
struct SystemTime {
  int32_t ms = 0;
  int32_t date = 0;
  int32_t year = 0;
};

// Results of the workspace-file calls besides the host layer's 0, 1, 3 and 4.
inline constexpr int kWsEof = 5;
// A workspace read the user's interrupt stopped (counted by the attention
// poll between its pieces): the command that asked for it is refused.
inline constexpr int kWsInterrupted = 6;
inline constexpr int kWsNotWorkspace = 7;
inline constexpr int kWsDomain = 12;
inline constexpr int kWsHostFailure = 68;

// The error number of a file operation that the user's interrupt stopped
// (a transfer through the link): the command that met it ends as
// interrupted, not as a failure of the file.
inline constexpr int kInterruptedTransfer = -4;

// Results of a shell command besides the byte count.
inline constexpr int32_t kShellNoRoom = -4;    // the output did not fit: the child was killed
inline constexpr int32_t kShellNoPipe = -68;   // no pipe or no child process could be made
inline constexpr int32_t kShellRefused = -24;  // the client of a server task runs no commands for it

// The shared-variable processor served inside the system, shared between
// tasks.
inline constexpr int32_t kCommonProcessor = 800;

struct WorkspaceServices {
  // Host text (UTF-8) and the internal code; text sent to the session.
  std::string (*utf8_from_internal)(ITextView text);
  IText (*internal_from_utf8)(std::string_view text);
  void (*session_send)(ITextView text, Ws& ws);
  // The font code of the host's text and ⎕TR.
  uint8_t (*fontin)(uint8_t c);
  uint8_t (*fontout)(uint8_t c);
  // The system's own ("mac") font code, whatever the charset chosen.
  uint8_t (*mac_fontin)(uint8_t c);
  uint8_t (*mac_fontout)(uint8_t c);
  int (*quadtr)(const uint8_t* src, uint8_t* dst, int32_t n, int direction);

  // Workspace files, library folders and listings.
  std::string (*library_to_path)(int32_t n);
  int (*print_lib)(std::string_view folder, uint8_t first);
  int (*quadlib)(const uint8_t* argument, uint8_t* buf, uint32_t size);
  int64_t (*size_ws)(const std::string& path);
  int (*read_ws)(const std::string& path, uint32_t count, uint8_t* buf);
  int (*write_ws)(const std::string& path, uint32_t count, const uint8_t* buf);
  int (*delete_ws)(const std::string& path);
  int (*keep_ws)(const std::string& from, const std::string& folder, std::string& kept);
  // The task's sequential file; whether a file of that name is a workspace.
  bool (*seq_is_workspace)(const std::string& path);
  int (*create_seq)(const std::string& path);
  int (*open_seq)(const std::string& path);
  int (*read_seq)(uint32_t count, uint8_t* buf);
  int (*write_seq)(uint32_t count, const uint8_t* buf);
  int (*close_seq)();
  // Closes a file created without putting it in its name's place: the old
  // file stays.
  int (*discard_seq)();

  // Clocks, paths and host error texts.
  SystemTime (*get_system_time)();
  uint32_t (*get_cpu_time)();
  std::string (*full_path)(std::string_view path);
  IText (*error_text)(int code);
  int (*latest_error)();

  // Preferences a starting task and a package take.
  TaskPrefs (*get_prefs)();
  TaskNames (*get_names)();
  int32_t (*wssize_pref)();  // the wssize setting, in KB

  // Packaged applications: the package built from a workspace image.
  int (*make_packaged_app)(std::string_view target, uint32_t kilobytes, std::span<const uint8_t> image,
                           const std::string& program);

  // Shell commands (⎕HOST, )HOST).
  int32_t (*exec_cmd)(const uint8_t* command, uint8_t* output, int32_t capacity, int32_t timeout_s,
                      int* status);

  // Auxiliary processors and shared variables.
  void (*unload_all_aps)();
  int32_t (*svar_offer)(int32_t processor, uint32_t& handle, const uint8_t* name, const uint8_t* workspace);
  int32_t (*svar_retract)(int32_t processor, uint32_t handle, const uint8_t* workspace);
  int (*svar_referenced)(int32_t processor, uint32_t handle, uint8_t* buffer, int32_t room,
                         const uint8_t* workspace);
  int (*svar_specified)(int32_t processor, uint32_t handle, const uint8_t* value, const uint8_t* workspace);
  bool (*common_svar_has_value)(uint32_t handle);
  int (*common_svar_specified)(uint32_t handle, const uint8_t* value);

  // ⎕SQL and ⎕NA.
  int (*quadsql)(int32_t tie, const uint8_t* keyword, const uint8_t* argument, uint8_t* buf,
                 int32_t capacity);
  int (*execute_external)(const uint8_t* left, const uint8_t* right, const uint8_t* declaration,
                          uint8_t* area, int32_t room);
  void (*na_prepare)(const uint8_t* declaration);
  const std::string& (*external_failure_text)();
};

// The process's one table.
WorkspaceServices& workspace_services();

}  // namespace zolt
