// load_keymaps and initialise_shell.
#include "ide/shell/startup.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "forms/ini_file.h"
#include "host/banner.h"
#include "host/host_files.h"
#include "host/ws_files.h"
#include "host/preferences.h"
#include "host/settings_file.h"
#include "host/utf8.h"
#include "ide/keyboard/keymap_file.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "interp/sysfn/unicode_table.h"
#include "task/apl_task.h"

namespace zolt {

// Holds the keyboard tables and settings files that are shared through globals, and runs the start
// that fills them. initialise_shell works in a fixed order: key tables, task memory, banner,
// settings files. It gives up early without a task or with too small a workspace, so the later
// steps can count on both. The two map pointers aim either at a built-in table or into the vectors
// below, which own what was read from a file.
uint8_t pfkeys[180];
const uint8_t* std_key_map = nullptr;
const uint8_t* uni_key_map = nullptr;
TMemIniFile* gDesktopFile = nullptr;
TMemIniFile* gAppDataFile = nullptr;
bool gKeepWindowPlaces = true;

namespace {

// The tables read from keymap files, owned here while in use.
std::vector<uint8_t> std_loaded, uni_loaded;

// A keymap file's contents when it is exactly one table (a longer file
// is not read whole).
bool read_keymap(const std::string& path, std::vector<uint8_t>& out) {
  const std::optional<KeymapBytes> table = ReadKeymapFile(path);
  if (!table) return false;
  out.assign(table->begin(), table->end());
  return true;
}

void choose(const std::string& path, const uint8_t* builtin, std::vector<uint8_t>& loaded, const uint8_t*& map) {
  // The built-in table is set before any test, so each way out leaves a usable map. An empty path
  // or one that names no file returns without an alert.
  loaded.clear();
  map = builtin;
  if (path.empty() || !is_file(path)) return;
  if (read_keymap(path, loaded)) {
    map = loaded.data();
  } else {
    galert("Error reading keymap file");
  }
}

}  // namespace

void load_keymaps() {
  choose(prefs.std_keymap, default_apl_kb_table_ptr, std_loaded, std_key_map);
  choose(prefs.unified_keymap, default_uni_kb_table_ptr, uni_loaded, uni_key_map);
}

std::string banner_text(int task_type, const std::string& host, int kb) {
  std::string text;
  if (task_type == 1) {
    text = std::string(kBannerName) + "\r" + kBannerNotice + "\r";
  } else if (host == "localhost") {
    text = "ZOLT64 for Linux\r" + std::string(kBannerNotice) + "\r";
  } else {
    text = "ZOLT Client for Linux\r" + std::string(kBannerNotice) + "\rConnected to " + host + "\r";
  }
  return text + banner_size_line(uint32_t(kb)) + "\r";
}

bool initialise_shell(int, char**, int, int wsKB) {
  std_key_map = uni_key_map = nullptr;
  load_keymaps();
  std::memset(pfkeys, 0, sizeof pfkeys);
  APLShellRegistry* shell = APLShellRegistry::First();
  APLTask* task = shell ? shell->task : nullptr;
  if (!task) return false;
  const int asked = wsKB != 0 ? wsKB : prefs.wssize;
  task->AllocateTaskMemory(double(asked) * 1024.0);
  // The limit and the banner go by the size the task reports, not by the size asked for.
  const int kb = int(task->GetTaskSize() / 1024);
  if (kb < 100) {
    if (!prefs.c256) std::fputc(15, stdout);
    galert("Invalid WS size (less than 100 KB). Program aborted");
    task->ExitAPL();
    return false;
  }
  if (!autows && shell->session) {
    std::string host;
    if (task->task_type != 1) host = prefs.host;
    std::basic_string<uint8_t> chars;
    for (char32_t c : decode_utf8(banner_text(task->task_type, host, kb))) {
      // The line end is kept as 13; a character with no internal code becomes a blank (32).
      const int code = c == U'\r' ? 13 : code_from_unicode(c);
      chars.push_back(uint8_t(code < 0 ? 32 : code));
    }
    shell->session->AppendSession(chars);
  }
  try {
    // A file that cannot be opened leaves null and the start goes on, so users of the pointer must
    // allow for null.
    if (!gDesktopFile) gDesktopFile = new TMemIniFile(desktop_ini_file.c_str());
  } catch (...) {
    gDesktopFile = nullptr;
  }
  try {
    if (!gAppDataFile) gAppDataFile = new TMemIniFile(other_ini_file.c_str());
  } catch (...) {
    gAppDataFile = nullptr;
  }
  // Settings files skipped at the start are named in the session too, where
  // the desktop's user sees them (the standard error may go nowhere).
  for (std::string& note : take_settings_notes()) task->SayLine(std::move(note));
  termtype = 0;
  return true;
}

}  // namespace zolt
