// The environment's process-wide objects: the start-up form, the packaged
// flag, the built-in and the current keyboard tables, the help object, the
// two settings files, and the ids of the start-up form's layout and of the
// APL keyboard layout.
#pragma once

#include <cstdint>
#include <memory>

namespace zolt {

class APLHelp;
class TMainForm;
class TMemIniFile;

// The keyboard layout installed while the APL keyboard is on.
inline constexpr int32_t kAPLKeyboardLayout = 15151;
// A keyboard table: 79 keys of 6 bytes (internal code).
inline constexpr int kKeyboardTableBytes = 474;

// The start-up form (made by CZOLT::Run) and the same form as the holder of
// the APL fonts (set first thing by its FormCreate).
extern TMainForm* gSplashScreen;
extern TMainForm* MainForm;
// The program runs a packaged workspace.
extern bool is_packaged_ws;
// The built-in standard and unified tables; null when they could not be
// had (keys then pass untranslated).
extern const uint8_t* default_apl_kb_table_ptr;
extern const uint8_t* default_uni_kb_table_ptr;
// The tables in use: the built-in ones, or a keymap file's contents.
extern const uint8_t* std_key_map;
extern const uint8_t* uni_key_map;
extern APLHelp* HelpObj;
// The desktop file (window places) and the other-preferences file (recent
// workspaces); either may be null.
extern TMemIniFile* gDesktopFile;
extern TMemIniFile* gAppDataFile;
// Whether windows keep their places in the desktop file and open there: not
// where nobody sees them (zolt -offscreen), so that a run off screen moves
// no window of the user's desktop and its windows' sizes (⎕PW follows the
// session's width) are the same wherever it runs.
extern bool gKeepWindowPlaces;

}  // namespace zolt
