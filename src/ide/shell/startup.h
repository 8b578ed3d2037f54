// The shell start-up of the first task: the keyboard tables from the
// preferences (load_keymaps), the function keys cleared, the task's
// workspace, the banner in the session window, and the two settings files.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

class APLTask;

// The function-key texts (45 keys of 4 bytes, cleared at start).
extern uint8_t pfkeys[180];

// Chooses the two keyboard tables: the files named by the std_keymap and
// unified_keymap preferences, or the built-in tables. A file is taken only
// when it holds exactly 474 bytes; a named file that cannot be taken leaves
// the built-in table and says "Error reading keymap file".
void load_keymaps();

// The size and version line and the lines before it, for a task of that
// kind (1 local, 2 remote) and host, ending each line with CR (internal
// code line ends are the session's).
std::string banner_text(int task_type, const std::string& host, int kb);

// Completes the start of the first task (first_apl_shell's): keymaps,
// function keys, workspace (wsKB, or the wssize preference when 0), banner,
// settings files, the host's command flags. False after a fatal condition
// (the message shown and the application's exit asked for).
bool initialise_shell(int argc, char** argv, int reserved, int wsKB);

}  // namespace zolt
