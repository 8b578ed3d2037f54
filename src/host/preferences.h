// The preference settings: the settings record `prefs` described by the
// resource table (110 named settings, each with a type and a default text),
// the preference file "ZOLT Preferences" (X-resources-style lines "*name:
// value", "!" comments) read at start and rewritten with only the settings
// that changed, and the command-line options of the programs. A starting task
// takes its names and settings from here (get_names, get_prefs).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/line_io.h"
#include "interp/kernel/task_state.h"

namespace zolt {

// The settings record: one field per table row, in table order; String
// rows hold text, Int rows a 32-bit number, Boolean rows 1 or 0.
struct Prefs {
  int32_t in_place = 0;  // 1 once the defaults are in place
  std::string help_file;
  std::string library0;
  std::string library1;
  std::string library2;
  std::string library3;
  std::string library4;
  std::string library5;
  std::string library6;
  std::string library7;
  std::string library8;
  std::string library9;
  std::string library10;
  std::string apl_file;
  std::string font;
  std::string menu_font;
  std::string dialog_font;
  std::string apl_fonts;
  std::string loadws;
  std::string time_fmt;
  uint8_t safety = 0;
  uint8_t debug = 0;
  uint8_t apl_keyboard = 0;
  uint8_t unified_keyboard = 0;
  std::string std_keymap;
  std::string unified_keymap;
  int32_t wssize = 0;
  int32_t default_apl = 0;
  int32_t socket = 0;
  int32_t port = 0;
  std::string host;
  uint8_t stay_alive = 0;
  // A client of a server runs the server's host commands and external calls
  // only when this is set.
  uint8_t host_commands = 0;
  int32_t quad_pw = 0;
  int32_t id = 0;
  uint8_t noecho = 0;
  uint8_t std_in = 0;
  uint8_t std_out = 0;
  int32_t session_length = 0;
  std::string printer1;
  std::string printer2;
  std::string printer3;
  std::string printer4;
  std::string printer5;
  std::string printer6;
  std::string printer7;
  std::string printer8;
  std::string printer9;
  std::string ap_libpath;
  uint8_t lower_case = 0;
  uint8_t c256 = 0;
  std::string charset;
  uint8_t nosigint = 0;
  int32_t auto_id = 0;
  uint8_t syntax_color_on = 0;
  uint8_t restore_session = 0;
  uint8_t fixed_print_width = 0;
  int32_t text_font_size = 0;
  int32_t session_background_color = 0;
  int32_t session_user_input_color = 0;
  int32_t session_apl_output_color = 0;
  int32_t session_error_message_color = 0;
  int32_t session_system_message_color = 0;
  int32_t syntax_background_color = 0;
  int32_t syntax_unknown_color = 0;
  int32_t syntax_primitive_color = 0;
  int32_t syntax_flow_color = 0;
  int32_t syntax_quadname_color = 0;
  int32_t syntax_function_color = 0;
  int32_t syntax_globalvar_color = 0;
  int32_t syntax_localvar_color = 0;
  int32_t syntax_label_color = 0;
  int32_t syntax_argument_color = 0;
  int32_t syntax_result_color = 0;
  int32_t syntax_undefined_color = 0;
  int32_t syntax_string_color = 0;
  int32_t syntax_numeric_color = 0;
  int32_t syntax_comment_color = 0;
  int32_t syntax_diamond_color = 0;
  uint8_t print_units_metric = 0;
  int32_t print_margin_left = 0;
  int32_t print_margin_right = 0;
  int32_t print_margin_top = 0;
  int32_t print_margin_bottom = 0;
  uint8_t print_syntax_color = 0;
  uint8_t print_line_numbers = 0;
  uint8_t print_wrap_lines = 0;
  uint8_t print_header = 0;
  uint8_t print_footer = 0;
  int32_t function_error_action = 0;
  int32_t session_win_default_x = 0;
  int32_t session_win_default_y = 0;
  int32_t session_win_default_w = 0;
  int32_t session_win_default_h = 0;
  int32_t edit_win_default_x = 0;
  int32_t edit_win_default_y = 0;
  int32_t edit_win_default_w = 0;
  int32_t edit_win_default_h = 0;
  uint8_t edit_win_default_shrink = 0;
  int32_t debug_win_default_x = 0;
  int32_t debug_win_default_y = 0;
  int32_t debug_win_default_w = 0;
  int32_t debug_win_default_h = 0;
  int32_t watch_win_default_x = 0;
  int32_t watch_win_default_y = 0;
  int32_t watch_win_default_w = 0;
  int32_t watch_win_default_h = 0;
  uint8_t watch_win_default_shrink = 0;
  uint8_t save_window_positions = 0;
  uint8_t aplkeybd = 0;
  uint8_t alt_key_for_syms = 0;

  std::string& library(int i);
  const std::string& library(int i) const;
};

enum class PrefType { String, Int, Boolean };

// A row of the resource table: the name, its class (not consulted), the
// type, the field of the record and the default text.
struct Resource {
  const char* name;
  const char* cls;
  PrefType type;
  std::variant<std::string Prefs::*, int32_t Prefs::*, uint8_t Prefs::*> field;
  const char* default_text;
};

inline constexpr int kResourceCount = 110;
extern const Resource resources[kResourceCount];
// The 7-digit number that auto_id holds by default; any other value forces
// id to 1000.
inline constexpr int32_t kAutoId = 4102737;

// The record, the record as the defaults left it, and the record as last
// read or written (against which a save finds the changes).
extern Prefs prefs, default_prefs, saved_prefs;

// The settings beside the record.
extern std::string progname;         // the name preference lines may address
extern std::string preference_file;  // the preference file's path
extern std::string desktop_ini_file, other_ini_file;
extern bool autows;                  // a workspace is to be loaded at start
extern std::optional<std::string> ap_libpath;  // the plug-in folder
extern uint32_t termtype;            // the terminal type handed to a task
// A packaged application reads and writes no preference file.
extern bool packaged_application;
// Applies the keyboard settings (set by the environment; may be empty).
extern std::function<void()> keyboard_changed;
// The page setup the user chose, kept in a file of its own beside the
// preference file (set by the environment, whose printing holds it; may be
// empty): read as the preference file is read, and stored by every save
// before the preference lines are written. The store answers the file it
// could not write (errno set), empty when it wrote it or had nothing to
// write.
struct PageSetupKeeper {
  std::function<void()> read;
  std::function<std::string(const std::string& preference_file)> store;
};
extern PageSetupKeeper page_setup_keeper;

// Puts every row's default in place (help_file and library10 from the root
// folder) and copies the record to default_prefs.
void initialise_default_resources();
// One setting line (also an -xrm option): 0 when it was a setting line,
// whether or not a row matched; -1 when it is not addressed to this program
// or has no colon.
int set_resource(std::string_view line, std::string_view name);
// Reads the preference file and the options; on a bad option writes the
// usage text to standard error and ends the program with status 1; with
// --help (or -help) anywhere among the options writes it to standard output
// and ends the program with status 0. With `input` given, a last argument
// that is no option goes there (the terminal program's input file) instead
// of into loadws. `own_usage` are usage lines of options the program takes
// itself before this runs, shown after the common ones.
void process_resources(int argc, const char* const* argv, std::string* input = nullptr,
                       std::span<const char* const> own_usage = {});
// Passes every line of a preference file to set_resource with progname:
// only a regular file of at most kMaxSettingsFile bytes, opened without
// waiting; anything else is named and skipped (host/settings_file.h).
void read_preference_file(const std::string& path);
// The options alone: false on a usage error.
bool apply_options(const std::vector<std::string>& args, std::string* input);
// The usage text for a program name, with the program's own option lines.
std::string usage_text(std::string_view program, std::span<const char* const> own_usage = {});
// Clamps and derives values.
void validate_resources();
// The workspace sizes a program takes, in KB: from 200 KB (the least a
// workspace is given) to 2 GB, so that every offset within the block fits
// in 31 bits.
inline constexpr int32_t kMinWsKb = 200;
inline constexpr int32_t kMaxWsKb = 2097152;
// Why the wssize setting (from the file or -wssize) cannot be used: too
// small, too large or no number, each naming the limits; empty when it can.
std::string wssize_refusal();
// Sets the wssize setting from the program itself (a package's own size).
void set_wssize(int32_t kb);
// Rewrites the preference file when a setting changed since the last save
// (or the start; when none did, the file is left as it is, and that is
// success): its lines kept as they are, except the "*" lines of settings
// that changed, and a line for each changed setting appended. Written to a
// temporary name beside it, then renamed over it; the old file stays on
// any failure (a file made read-only or another user's is not replaced).
// The page setup is stored first (page_setup_keeper), whatever the
// settings. False when either failed, with errno set; false with errno 0
// where there is nothing to write (a packaged application, no preference
// file, or one skipped when read, which is left as it is).
bool save_resources();
// What the environment says when the preferences could not be saved:
// "The preferences were not saved: PATH: REASON" (errno's text), PATH the
// file the last save could not write (the preference file, or the page
// setup's beside it).
std::string preferences_not_saved(int error);
// The whole start-up sequence of a program: defaults, c256 on, the file and
// the options, the checks, default_apl 0.
void start_preferences(int argc, const char* const* argv, std::string* input = nullptr,
                       std::span<const char* const> own_usage = {});

// Keyboard modes: 1 APL keyboard (not unified), 2 both, 3 APL on, 4 APL off.
void SetKeyboardLayout(int mode);

// The time-format word of a time_fmt text: first digit + 256 x second digit,
// plus 0x8000 when the third character is "1".
uint16_t time_format_word(std::string_view text);
// A print width brought into 40 to 390 (80 when it lies outside).
int16_t task_print_width(int32_t quad_pw);

// The settings block and the name block of a starting task.
TaskPrefs get_prefs();
TaskNames get_names();

}  // namespace zolt
