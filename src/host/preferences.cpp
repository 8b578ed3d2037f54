// The preference table, the preference file and the command-line options.
#include "host/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/host_files.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/remote_host.h"
#include "host/replacement_file.h"
#include "host/settings_file.h"
#include "host/translate.h"
#include "interp/kernel/ws.h"

namespace zolt {

namespace {
// auto_id's default: the text of kAutoId.
constexpr const char* kAutoIdText = "4102737";
}  // namespace

// Lets loops reach the eleven separate library fields by number. `i` must be 0 to 10, as it
// indexes the array unchecked.
std::string& Prefs::library(int i) {
  std::string Prefs::*const rows[11] = {&Prefs::library0, &Prefs::library1, &Prefs::library2, &Prefs::library3,
                                        &Prefs::library4, &Prefs::library5, &Prefs::library6, &Prefs::library7,
                                        &Prefs::library8, &Prefs::library9, &Prefs::library10};
  return this->*rows[i];
}

// The other overload only picks a field and writes nothing, so const can be dropped to share its
// array; the result is handed out const again.
const std::string& Prefs::library(int i) const { return const_cast<Prefs*>(this)->library(i); }

// Each row ties a setting's name to the Prefs field that holds it and to the type that says how
// its text is read and written. The field's kind must agree with that type, since std::get throws
// on a mismatch. A row's position is also its index in best_match, and the order of rows is the
// order in which changed settings are added to the file. The default text has a second use: a
// number whose default starts with "0x" is saved in hexadecimal.
const Resource resources[kResourceCount] = {
    {"help_file", "Help_file", PrefType::String, &Prefs::help_file, ""},
    {"library0", "Library0", PrefType::String, &Prefs::library0, ""},
    {"library1", "Library1", PrefType::String, &Prefs::library1, ""},
    {"library2", "Library2", PrefType::String, &Prefs::library2, ""},
    {"library3", "Library3", PrefType::String, &Prefs::library3, ""},
    {"library4", "Library4", PrefType::String, &Prefs::library4, ""},
    {"library5", "Library5", PrefType::String, &Prefs::library5, ""},
    {"library6", "Library6", PrefType::String, &Prefs::library6, ""},
    {"library7", "Library7", PrefType::String, &Prefs::library7, ""},
    {"library8", "Library8", PrefType::String, &Prefs::library8, ""},
    {"library9", "Library9", PrefType::String, &Prefs::library9, ""},
    {"library10", "Library10", PrefType::String, &Prefs::library10, ""},
    {"apl_file", "APL_file", PrefType::String, &Prefs::apl_file, "aplsfile.afl"},
    {"font", "Font", PrefType::String, &Prefs::font, "zolt11"},
    {"menu_font", "Menu_font", PrefType::String, &Prefs::menu_font, "zolt12"},
    {"dialog_font", "Dialog_font", PrefType::String, &Prefs::dialog_font, "zolt12"},
    {"apl_fonts", "Apl_fonts", PrefType::String, &Prefs::apl_fonts, "zolt8,zolt9,zolt10,zolt11,zolt12,zolt14,zolt16,zolt17,zolt18"},
    {"loadws", "Loadws", PrefType::String, &Prefs::loadws, ""},
    {"time_fmt", "Time_fmt", PrefType::String, &Prefs::time_fmt, "401"},
    {"safety", "Safety", PrefType::Boolean, &Prefs::safety, "True"},
    {"debug", "Debug", PrefType::Boolean, &Prefs::debug, "False"},
    {"apl_keyboard", "Apl_keyboard", PrefType::Boolean, &Prefs::apl_keyboard, "True"},
    {"unified_keyboard", "Unified_keyboard", PrefType::Boolean, &Prefs::unified_keyboard, "False"},
    {"std_keymap", "Std_keymap", PrefType::String, &Prefs::std_keymap, ""},
    {"unified_keymap", "Unified_keymap", PrefType::String, &Prefs::unified_keymap, ""},
    {"wssize", "Wssize", PrefType::Int, &Prefs::wssize, "20480"},
    {"default_apl", "Default_apl", PrefType::Int, &Prefs::default_apl, "0"},
    {"socket", "Socket", PrefType::Int, &Prefs::socket, "0"},
    {"port", "Port", PrefType::Int, &Prefs::port, "1134"},
    {"host", "Host", PrefType::String, &Prefs::host, ""},
    {"stay_alive", "Stay_alive", PrefType::Boolean, &Prefs::stay_alive, "False"},
    {"host_commands", "Host_commands", PrefType::Boolean, &Prefs::host_commands, "False"},
    {"quad_pw", "Quad_pw", PrefType::Int, &Prefs::quad_pw, "80"},
    {"id", "Id", PrefType::Int, &Prefs::id, "1000"},
    {"noecho", "Noecho", PrefType::Boolean, &Prefs::noecho, "False"},
    {"stdin", "Stdin", PrefType::Boolean, &Prefs::std_in, "False"},
    {"stdout", "Stdout", PrefType::Boolean, &Prefs::std_out, "False"},
    {"session_length", "Session_length", PrefType::Int, &Prefs::session_length, "100000"},
    {"printer1", "Printer1", PrefType::String, &Prefs::printer1, ""},
    {"printer2", "Printer2", PrefType::String, &Prefs::printer2, ""},
    {"printer3", "Printer3", PrefType::String, &Prefs::printer3, ""},
    {"printer4", "Printer4", PrefType::String, &Prefs::printer4, ""},
    {"printer5", "Printer5", PrefType::String, &Prefs::printer5, ""},
    {"printer6", "Printer6", PrefType::String, &Prefs::printer6, ""},
    {"printer7", "Printer7", PrefType::String, &Prefs::printer7, ""},
    {"printer8", "Printer8", PrefType::String, &Prefs::printer8, ""},
    {"printer9", "Printer9", PrefType::String, &Prefs::printer9, ""},
    {"ap_libpath", "Ap_libpath", PrefType::String, &Prefs::ap_libpath, ""},
    {"lower_case", "Lower_case", PrefType::Boolean, &Prefs::lower_case, "False"},
    {"c256", "C256", PrefType::Boolean, &Prefs::c256, "True"},
    {"charset", "Charset", PrefType::String, &Prefs::charset, ""},
    {"nosigint", "NoSigInt", PrefType::Boolean, &Prefs::nosigint, "False"},
    {"auto_id", "Auto_id", PrefType::Int, &Prefs::auto_id, kAutoIdText},
    {"syntax_color_on", "Syntax_color_on", PrefType::Boolean, &Prefs::syntax_color_on, "True"},
    {"restore_session", "Restore_session", PrefType::Boolean, &Prefs::restore_session, "True"},
    {"fixed_print_width", "Fixed_print_width", PrefType::Boolean, &Prefs::fixed_print_width, "True"},
    {"text_font_size", "Text_font_size", PrefType::Int, &Prefs::text_font_size, "12"},
    {"session_background_color", "Session_background_color", PrefType::Int, &Prefs::session_background_color, "0x00ffffff"},
    {"session_user_input_color", "Session_user_input_color", PrefType::Int, &Prefs::session_user_input_color, "0x00ff0000"},
    {"session_apl_output_color", "Session_apl_output_color", PrefType::Int, &Prefs::session_apl_output_color, "0x00000000"},
    {"session_error_message_color", "Session_error_message_color", PrefType::Int, &Prefs::session_error_message_color, "0x000000ff"},
    {"session_system_message_color", "Session_system_message_color", PrefType::Int, &Prefs::session_system_message_color, "0x00008000"},
    {"syntax_background_color", "Syntax_background_color", PrefType::Int, &Prefs::syntax_background_color, "0x00ffffff"},
    {"syntax_unknown_color", "Syntax_unknown_color", PrefType::Int, &Prefs::syntax_unknown_color, "0x00000000"},
    {"syntax_primitive_color", "Syntax_primitive_color", PrefType::Int, &Prefs::syntax_primitive_color, "0x00000000"},
    {"syntax_flow_color", "Syntax_flow_color", PrefType::Int, &Prefs::syntax_flow_color, "0xa42fca"},
    {"syntax_quadname_color", "Syntax_quadname_color", PrefType::Int, &Prefs::syntax_quadname_color, "0x00000000"},
    {"syntax_function_color", "Syntax_function_color", PrefType::Int, &Prefs::syntax_function_color, "0x00000080"},
    {"syntax_globalvar_color", "Syntax_globalvar_color", PrefType::Int, &Prefs::syntax_globalvar_color, "0x80ff"},
    {"syntax_localvar_color", "Syntax_localvar_color", PrefType::Int, &Prefs::syntax_localvar_color, "0x808000"},
    {"syntax_label_color", "Syntax_label_color", PrefType::Int, &Prefs::syntax_label_color, "0x00ff0000"},
    {"syntax_argument_color", "Syntax_argument_color", PrefType::Int, &Prefs::syntax_argument_color, "0x00008000"},
    {"syntax_result_color", "Syntax_result_color", PrefType::Int, &Prefs::syntax_result_color, "0x8000"},
    {"syntax_undefined_color", "Syntax_undefined_color", PrefType::Int, &Prefs::syntax_undefined_color, "0xff00ff"},
    {"syntax_string_color", "Syntax_string_color", PrefType::Int, &Prefs::syntax_string_color, "0x868686"},
    {"syntax_numeric_color", "Syntax_numeric_color", PrefType::Int, &Prefs::syntax_numeric_color, "0x00000000"},
    {"syntax_comment_color", "Syntax_comment_color", PrefType::Int, &Prefs::syntax_comment_color, "0x00800000"},
    {"syntax_diamond_color", "Syntax_diamond_color", PrefType::Int, &Prefs::syntax_diamond_color, "0x000000ff"},
    {"print_units_metric", "Print_units_metric", PrefType::Boolean, &Prefs::print_units_metric, "False"},
    {"print_margin_left", "Print_margin_left", PrefType::Int, &Prefs::print_margin_left, "2540"},
    {"print_margin_right", "Print_margin_right", PrefType::Int, &Prefs::print_margin_right, "2540"},
    {"print_margin_top", "Print_margin_top", PrefType::Int, &Prefs::print_margin_top, "2540"},
    {"print_margin_bottom", "Print_margin_bottom", PrefType::Int, &Prefs::print_margin_bottom, "2540"},
    {"print_syntax_color", "Print_syntax_color", PrefType::Boolean, &Prefs::print_syntax_color, "True"},
    {"print_line_numbers", "Print_line_numbers", PrefType::Boolean, &Prefs::print_line_numbers, "True"},
    {"print_wrap_lines", "Print_wrap_lines", PrefType::Boolean, &Prefs::print_wrap_lines, "True"},
    {"print_header", "Print_header", PrefType::Boolean, &Prefs::print_header, "True"},
    {"print_footer", "Print_footer", PrefType::Boolean, &Prefs::print_footer, "True"},
    {"function_error_action", "Function_error_action", PrefType::Int, &Prefs::function_error_action, "2"},
    {"session_win_default_x", "Session_win_default_x", PrefType::Int, &Prefs::session_win_default_x, "0"},
    {"session_win_default_y", "Session_win_default_y", PrefType::Int, &Prefs::session_win_default_y, "0"},
    {"session_win_default_w", "Session_win_default_w", PrefType::Int, &Prefs::session_win_default_w, "0"},
    {"session_win_default_h", "Session_win_default_h", PrefType::Int, &Prefs::session_win_default_h, "0"},
    {"edit_win_default_x", "Edit_win_default_x", PrefType::Int, &Prefs::edit_win_default_x, "0"},
    {"edit_win_default_y", "Edit_win_default_y", PrefType::Int, &Prefs::edit_win_default_y, "0"},
    {"edit_win_default_w", "Edit_win_default_w", PrefType::Int, &Prefs::edit_win_default_w, "0"},
    {"edit_win_default_h", "Edit_win_default_h", PrefType::Int, &Prefs::edit_win_default_h, "0"},
    {"edit_win_default_shrink", "Edit_win_default_shrink", PrefType::Boolean, &Prefs::edit_win_default_shrink, "False"},
    {"debug_win_default_x", "Debug_win_default_x", PrefType::Int, &Prefs::debug_win_default_x, "0"},
    {"debug_win_default_y", "Debug_win_default_y", PrefType::Int, &Prefs::debug_win_default_y, "0"},
    {"debug_win_default_w", "Debug_win_default_w", PrefType::Int, &Prefs::debug_win_default_w, "0"},
    {"debug_win_default_h", "Debug_win_default_h", PrefType::Int, &Prefs::debug_win_default_h, "0"},
    {"watch_win_default_x", "Watch_win_default_x", PrefType::Int, &Prefs::watch_win_default_x, "0"},
    {"watch_win_default_y", "Watch_win_default_y", PrefType::Int, &Prefs::watch_win_default_y, "0"},
    {"watch_win_default_w", "Watch_win_default_w", PrefType::Int, &Prefs::watch_win_default_w, "0"},
    {"watch_win_default_h", "Watch_win_default_h", PrefType::Int, &Prefs::watch_win_default_h, "0"},
    {"watch_win_default_shrink", "Watch_win_default_shrink", PrefType::Boolean, &Prefs::watch_win_default_shrink, "False"},
    {"save_window_positions", "Save_window_positions", PrefType::Boolean, &Prefs::save_window_positions, "True"},
    {"aplkeybd", "Aplkeybd", PrefType::Boolean, &Prefs::aplkeybd, "True"},
    {"alt_key_for_syms", "Alt_key_for_syms", PrefType::Boolean, &Prefs::alt_key_for_syms, "True"},
};

// prefs holds the settings in force, default_prefs a copy of what initialise_default_resources
// made, and saved_prefs the state last taken as saved. save_resources finds changes by comparing
// prefs with saved_prefs, so code that changes a setting must leave saved_prefs alone, or the
// change is not written.
Prefs prefs, default_prefs, saved_prefs;
// Setting lines may be addressed to this name, so process_resources settles it before it reads the
// file.
std::string progname = "zolt";
// Filled by process_resources; while it is empty, save_resources writes nothing.
std::string preference_file;
std::string desktop_ini_file, other_ini_file;
// Worked out by validate_resources: true for a packaged application or when loadws names
// something.
bool autows = false;
std::optional<std::string> ap_libpath;
uint32_t termtype = 0;
// Has to be set before process_resources runs, which then leaves the preference file unread.
// save_resources writes nothing while it is true.
bool packaged_application = false;
// May stay unset: it is tested before each call, since calling an empty std::function throws.
std::function<void()> keyboard_changed;
// Both hooks, read and store, are optional. store returns the name of the file it could not write,
// or an empty text when all went well.
PageSetupKeeper page_setup_keeper;

namespace {

// The best match length of each row so far.
int best_match[kResourceCount];

// The wssize setting's last value was no number (a word, or a number with
// more after it): the program refuses it rather than take a part of it.
bool wssize_unreadable = false;

// A number as the file writes it: "0x"/"0X" hexadecimal, else decimal. A
// decimal number beyond the 32-bit range is held at the nearest end of it.
// `whole` tells whether the text is that number alone (blanks around it
// aside).
int32_t read_number(std::string_view v, bool* whole = nullptr) {
  // Copied because strtol and its kin need a closing zero, which a view does not promise.
  const std::string s(v);
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') p++;
  char* end = nullptr;
  int32_t n;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // Taken as 32 raw bits, not clamped as a decimal number is: "0xffffffff" gives -1, and a
    // colour row saves -1 as 0xffffffff again.
    n = int32_t(uint32_t(std::strtoul(p + 2, &end, 16)));
    // "0x" with no digits after it: moving `end` back to the start makes the text count as no
    // number at all.
    if (end == p + 2) end = const_cast<char*>(p);
  } else {
    const long long d = std::strtoll(p, &end, 10);
    // "3000000000" is held at 2147483647 instead of wrapping to a negative number.
    n = int32_t(std::clamp<long long>(d, INT32_MIN, INT32_MAX));
  }
  if (whole != nullptr) {
    // "20480 " is whole. "20480K" gives 20480 but is not whole, and a word gives 0 and is not
    // whole. A carriage return at the end is let through like a blank.
    const char* q = end;
    while (*q == ' ' || *q == '\t' || *q == '\r') q++;
    *whole = end != p && *q == 0;
  }
  return n;
}

void set_value(Prefs& p, const Resource& r, std::string_view value) {
  switch (r.type) {
    case PrefType::String:
      p.*std::get<std::string Prefs::*>(r.field) = std::string(value);
      break;
    case PrefType::Int: {
      const auto field = std::get<int32_t Prefs::*>(r.field);
      bool whole = true;
      p.*field = read_number(value, &whole);
      // Only wssize has its spelling remembered. Each new value sets the mark afresh, so a
      // readable size given later lifts the refusal of an unreadable one before it.
      if (field == &Prefs::wssize) wssize_unreadable = !whole;
      break;
    }
    case PrefType::Boolean:
      // Only the start of the text is compared, so anything after the word does no harm. A text
      // that starts with neither, such as "yes" or "true" in small letters, leaves the field as it
      // was.
      if (value.starts_with("True"))
        p.*std::get<uint8_t Prefs::*>(r.field) = 1;
      else if (value.starts_with("False"))
        p.*std::get<uint8_t Prefs::*>(r.field) = 0;
      break;
  }
}

// Compares the one field that the row points to. save_resources, write_changes and line_changed
// all judge by it what has changed, so a new PrefType needs a case here: without one, its settings
// would count as unchanged and would not be saved.
bool same_value(const Prefs& a, const Prefs& b, const Resource& r) {
  switch (r.type) {
    case PrefType::String: {
      auto f = std::get<std::string Prefs::*>(r.field);
      return a.*f == b.*f;
    }
    case PrefType::Int: {
      auto f = std::get<int32_t Prefs::*>(r.field);
      return a.*f == b.*f;
    }
    case PrefType::Boolean: {
      auto f = std::get<uint8_t Prefs::*>(r.field);
      return a.*f == b.*f;
    }
  }
  return true;
}

// The match is exact and minds letter case. A pattern such as "print_margin*" is therefore not
// found, which is what lets line_changed keep such lines.
const Resource* find_row(std::string_view name) {
  for (const Resource& r : resources)
    if (name == r.name) return &r;
  return nullptr;
}

// "/usr/bin/zolt" gives "zolt". A path that ends in a slash gives an empty name, which
// set_resource does not match against.
std::string base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// --- Defaults -------------------------------------------------------------------

void initialise_default_resources() {
  for (int i = 0; i < kResourceCount; i++) {
    // The match lengths go back with the values; otherwise a long match from before would keep
    // later, shorter lines from taking effect.
    best_match[i] = 0;
    const Resource& r = resources[i];
    set_value(prefs, r, r.default_text);
  }
  // These two paths come from get_apl_path and not from the table. They are filled in before the
  // copy below, so default_prefs has them too.
  if (prefs.help_file.empty()) prefs.help_file = get_apl_path("help", "aplhelp.afl");
  if (prefs.library10.empty()) prefs.library10 = get_apl_path("ws", "");
  // Marks prefs as filled. get_prefs and get_names call this function themselves when the mark is
  // missing.
  prefs.in_place = 1;
  default_prefs = prefs;
}

// --- Setting lines ----------------------------------------------------------------

int set_resource(std::string_view line, std::string_view name) {
  // Addressing: "*" for every program, else the product word or the
  // program's name, then at most one "." or "*".
  if (line.starts_with('*')) {
    // For a program named demo, "*wssize: 4096", "ZOLT.wssize: 4096" and "demo*wssize: 4096" all
    // reach the same row.
    line.remove_prefix(1);
  } else {
    if (line.starts_with("ZOLT"))
      line.remove_prefix(4);
    else if (!name.empty() && line.starts_with(name))
      line.remove_prefix(name.size());
    else
      return -1;
    if (line.starts_with('.') || line.starts_with('*')) line.remove_prefix(1);
  }
  const size_t end = line.find_first_of("*:");
  const std::string_view pref = line.substr(0, end);
  // With neither ':' nor '*' after the name there is no setting here, and nothing has been changed
  // yet.
  if (end == std::string_view::npos) return -1;
  line.remove_prefix(end);
  // A '*' after the name makes it a prefix: "print_margin*" reaches the four margin rows. The ':'
  // has to follow at once, so "print*left: 5" is refused.
  const bool prefix = line.starts_with('*');
  if (prefix) line.remove_prefix(1);
  if (!line.starts_with(':')) return -1;
  line.remove_prefix(1);
  while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
  const int len = int(pref.size());
  for (int i = 0; i < kResourceCount; i++) {
    const std::string_view row = resources[i].name;
    if (!(prefix ? row.starts_with(pref) : row == pref)) continue;
    // The longest match wins whatever the order, and among equal lengths the later line. After
    // "*print_margin_left: 500" (17 letters), "*print_margin*: 1000" (12 letters) sets the other
    // three margins and leaves the left one at 500. The lengths are kept from the file through to
    // the options, so an -xrm line is ranked against the file's lines as well.
    if (best_match[i] > len) continue;
    set_value(prefs, resources[i], line);
    best_match[i] = len;
  }
  // Tells only that the line was well formed: a name that matches no row gives 0 too.
  return 0;
}

// --- Start-up -------------------------------------------------------------------------

namespace {
// The preference file was there but skipped when read (not a regular file,
// or too large): it is not written over either.
bool preference_file_skipped = false;
}  // namespace

void read_preference_file(const std::string& path) {
  // Only a regular file, opened without waiting: a FIFO in its place would
  // hold the start for good (it is named and skipped).
  std::string text;
  bool skipped = false;
  const bool read = read_settings_file(path, text, &skipped);
  // Noted before the early return, as a skipped file is just the case that has to be remembered. A
  // file read from another path does not touch the mark.
  if (path == preference_file) preference_file_skipped = skipped;
  if (!read) return;
  // The result is dropped on purpose: remarks and lines addressed to other programs give -1 and
  // are passed over.
  for_each_settings_line(text, [](std::string_view line) { set_resource(line, progname); });
}

namespace {

const char* const kUsageLines[] = {
    "where options include:\n",
    "    -id ID                   APL account number (Quad-AI)",
    "    -wssize SIZE             Workspace size in K",
    "    -loadws WSNAME           Workspace name to load",
    "    -port PORTNUM            TCP/IP port to listen for ZOLT clients",
    "    -stay_alive              Stay alive after all clients disconnect",
    "    -name THIS_NAME          Name for this instance of program",
    "    -xrm RESOURCE_STRING     Resource specification",
};

// Takes what digits there are and does not check the rest: "80x" gives 80 and a word gives 0. Base
// 10 is fixed, so "010" is ten and not octal.
int32_t decimal(const std::string& s) { return int32_t(std::strtol(s.c_str(), nullptr, 10)); }

}  // namespace

// Each line gets its CR LF here, so the lines in `own_usage` come without one. They follow the
// common options.
std::string usage_text(std::string_view program, std::span<const char* const> own_usage) {
  std::string text = "Usage:  " + std::string(program) + " [-options ...]\r\n\n";
  for (const char* line : kUsageLines) text += std::string(line) + "\r\n";
  for (const char* line : own_usage) text += std::string(line) + "\r\n";
  return text + "\r\n";
}

// Walks the arguments once and returns false at the first it cannot place; settings made before
// that stay in prefs. `input` may be null, and the last plain argument then goes to loadws. Values
// set here go straight to their fields without a look at best_match, except through -xrm.
bool apply_options(const std::vector<std::string>& args, std::string* input) {
  const size_t n = args.size();
  for (size_t i = 1; i < n; i++) {
    const std::string& a = args[i];
    const bool has_arg = i + 1 < n;
    // Moves `i` on to the operand, so the loop does not take it for an option. Call it once per
    // option and only when has_arg is true, or it reads past the end.
    auto next = [&]() -> const std::string& { return args[++i]; };
    if (a == "-stdin") {
      prefs.std_in = 1;
    } else if (a == "-stdout") {
      prefs.std_out = 1;
    } else if (a == "-noecho") {
      prefs.noecho = 1;
    } else if (a == "-lower_case") {
      prefs.lower_case = 1;
    } else if (a == "-stay_alive") {
      prefs.stay_alive = 1;
    } else if (a == "-nosigint") {
      prefs.nosigint = 1;
    } else if (a == "-c256") {
      // An argument other than "on" or "off" is the next option.
      if (!has_arg) {
        prefs.c256 = 1;
      } else if (args[i + 1] == "on" || args[i + 1] == "off") {
        prefs.c256 = next() == "on";
      }
    } else if (a == "-kb") {
      if (!has_arg) return false;
      const std::string& v = next();
      if (v == "apl")
        prefs.aplkeybd = 1;
      else if (v == "ascii")
        prefs.aplkeybd = 0;
      else
        return false;
    } else if (a == "-wb" || a == "-nowb") {
    } else if (a == "-wssize" || a == "-loadws" || a == "-charset" || a == "-id" || a == "-socket" || a == "-port" ||
               a == "-host" || a == "-name" || a == "-desktop" || a == "-xrm" || a == "-kbd" || a == "-ukbd") {
      // One check for every option in this group: "-port" as the last argument is refused. The
      // operand is taken whatever it looks like, so "-loadws -id" names a workspace "-id".
      if (!has_arg) return false;
      const std::string& v = next();
      if (a == "-wssize") {
        bool whole = true;
        prefs.wssize = read_number(v, &whole);
        // An unreadable size does not end the scan. It is only marked, so that wssize_refusal can
        // answer with the permitted range and not with the usage.
        wssize_unreadable = !whole;
      } else if (a == "-loadws") {
        prefs.loadws = v;
      } else if (a == "-charset") {
        prefs.charset = v;
      } else if (a == "-id") {
        prefs.id = decimal(v);
      } else if (a == "-socket") {
        prefs.socket = decimal(v);
      } else if (a == "-port") {
        prefs.port = decimal(v);
        prefs.default_apl = 2;
      } else if (a == "-host") {
        prefs.host = v;
        prefs.default_apl = 2;
      } else if (a == "-xrm") {
        // Ranked like a line of the file: "*wssize: 8192" here beats the same name in the file
        // because it comes later, while a shorter pattern loses to a longer one there. A malformed
        // text is passed over and does not stop the start.
        set_resource(v, progname);
      } else if (a == "-kbd") {
        prefs.std_keymap = v;
      } else if (a == "-ukbd") {
        prefs.unified_keymap = v;
      }  // -name and -desktop were read before the scan
    } else if (i == n - 1 && !a.starts_with('-')) {
      // The last argument, when no option takes it, names the workspace to
      // load (or, for the terminal program, its input file).
      if (input)
        *input = a;
      else
        prefs.loadws = a;
    } else {
      // Reached by an unknown option, and by a plain argument that is not the last.
      return false;
    }
  }
  return true;
}

void process_resources(int argc, const char* const* argv, std::string* input,
                       std::span<const char* const> own_usage) {
  std::vector<std::string> args(argv, argv + argc);
  // argc may be 0, and the next line reads args[0].
  if (args.empty()) args.emplace_back("zolt");
  const std::string program = args[0];
  // Asked for, the usage is the program's answer, not an error.
  for (size_t i = 1; i < args.size(); i++)
    if (args[i] == "--help" || args[i] == "-help") {
      // Found anywhere on the line, even as the operand of another option, and before any file is
      // read. It goes to stdout with status 0; a wrong option gets the same text on stderr with
      // status 1.
      const std::string text = usage_text(program, own_usage);
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      std::exit(0);
    }
  // Settled before the preference file is read, whose lines are matched against it. When -name is
  // given more than once, the last one counts.
  progname = base_name(program);
  for (size_t i = 1; i + 1 < args.size(); i++)
    if (args[i] == "-name") progname = args[i + 1];

  preference_file = GetPreferencesFileName();
  if (!packaged_application) {
    // The page setup is read through its own hook, and like the settings not at all for a packaged
    // application.
    if (page_setup_keeper.read) page_setup_keeper.read();
    read_preference_file(preference_file);
  }
  // Called after the file is read, so that the callback finds the file's keyboard settings in
  // place.
  if (keyboard_changed) keyboard_changed();

  desktop_ini_file = get_prefs_path("ZOLT Desktop Preferences");
  // The name is cut to its first 255 bytes. As with -name, the last one given counts.
  for (size_t i = 1; i + 1 < args.size(); i++)
    if (args[i] == "-desktop") desktop_ini_file = args[i + 1].substr(0, 255);
  other_ini_file = get_prefs_path("ZOLT Other Preferences");

  // The options follow the file, so that a value on the command line replaces the one kept there.
  bool ok = apply_options(args, input);
  // Tested after both the file and the options, so an auto_id other than kAutoId overrules an id
  // from either of them.
  if (ok && prefs.auto_id != kAutoId) prefs.id = 1000;
  if (ok) ok = select_charset(prefs.charset);
  if (!ok) {
    const std::string text = usage_text(program, own_usage);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::exit(1);
  }
  // Taken after the options, so a value from the command line counts as saved already and does not
  // find its way into the file by itself.
  saved_prefs = prefs;
}

void validate_resources() {
  // A width outside 40 to 390 goes to the nearer end: 20 becomes 40 and 500 becomes 390. The
  // session length is treated the same way.
  if (prefs.quad_pw < 40) prefs.quad_pw = 40;
  if (prefs.quad_pw > 390) prefs.quad_pw = 390;
  if (prefs.session_length < 2000) prefs.session_length = 2000;
  if (prefs.session_length > 10000000) prefs.session_length = 10000000;
  // A font size out of range goes back to 12 and not to the nearer limit: 200 gives 12, not 100.
  if (prefs.text_font_size < 6 || prefs.text_font_size > 100) prefs.text_font_size = 12;
  // Has to come before the next line, which puts a blank into loadws; taken afterwards, that blank
  // would count as a workspace to load.
  autows = packaged_application || !prefs.loadws.empty();
  if (prefs.std_out && !autows) prefs.loadws = " ";
  if (prefs.ap_libpath.empty())
    ap_libpath.reset();
  else
    ap_libpath = prefs.ap_libpath;
}

void set_wssize(int32_t kb) {
  prefs.wssize = kb;
  // The new size is a number already. Without this, the mark of an earlier unreadable text would
  // still make wssize_refusal turn it down.
  wssize_unreadable = false;
}

// Returns the message to stop with, or an empty text when the size is from kMinWsKb to kMaxWsKb,
// both ends included.
std::string wssize_refusal() {
  char text[96];
  // Asked first, because the number that was read may look fine: "20480K" leaves 20480 in prefs,
  // within reach of the later tests, and is refused all the same.
  if (wssize_unreadable)
    std::snprintf(text, sizeof text, "Invalid WS size (not a number of KB from %d to %d). Program aborted",
                  int(kMinWsKb), int(kMaxWsKb));
  else if (prefs.wssize > kMaxWsKb)
    std::snprintf(text, sizeof text, "Invalid WS size (more than %d KB). Program aborted", int(kMaxWsKb));
  else if (prefs.wssize < kMinWsKb)
    std::snprintf(text, sizeof text, "Invalid WS size (less than %d KB). Program aborted", int(kMinWsKb));
  else
    return {};
  return text;
}

void start_preferences(int argc, const char* const* argv, std::string* input,
                       std::span<const char* const> own_usage) {
  // Must come first, as it writes every row of the table. The file and the options are then laid
  // over the defaults, and the limits are applied to the result.
  initialise_default_resources();
  prefs.c256 = 1;
  process_resources(argc, argv, input, own_usage);
  validate_resources();
  // Last of all, since the file, -port and -host may each have set it: once the start is over it
  // is 0 whatever they said.
  prefs.default_apl = 0;
}

// --- Saving -------------------------------------------------------------------------------

namespace {

// A kept line that sets a known preference whose value changed is dropped.
bool line_changed(std::string_view line) {
  // Lines addressed to a program by name are kept even when their setting has changed. The new
  // line is added after them, and of two matches of equal length the later wins when the file is
  // read again.
  if (!line.starts_with('*')) return false;
  line.remove_prefix(1);
  const size_t colon = line.find(':');
  // A pattern with a '*' finds no row and is kept too. The line added for a changed setting spells
  // the full name, so no pattern can outrank it.
  const Resource* r = find_row(line.substr(0, colon));
  if (r == nullptr) return false;
  return !same_value(prefs, saved_prefs, *r);
}

bool write_changes(std::FILE* out, std::FILE* old) {
  // The file's own line ends (those of its first line) for what is added:
  // a file kept with CR LF, or CR, stays so; a new one has LF.
  std::string ends = "\n";
  const auto put = [&](const char* format, auto... values) {
    char text[10000];
    const int n = std::snprintf(text, sizeof text, format, values...);
    return n >= 0 && my_fputs(text, out, ends) != EOF;
  };
  if (old) {
    // Each kept line as it was read, whatever bytes it holds, with its own
    // end (a last line without one takes the file's, as lines follow it).
    bool first = true;
    for (std::string line, end; read_line(old, line, &end);) {
      // Comes before the test for a changed line, so that a first line about to be dropped still
      // decides the line ends of the file.
      if (first && !end.empty()) {
        ends = end;
        first = false;
      }
      if (line_changed(line)) continue;
      if (!write_line(out, line, end.empty() ? ends : end)) return false;
    }
    // The loop ends alike at the end of the file and at a read error. Without this check, an error
    // would pass for the end and the new file would lose the remaining lines.
    if (std::ferror(old)) return false;
  } else {
    const time_t now = std::time(nullptr);
    // ctime_r needs at least 26 bytes, and its text brings its own newline, which is why the
    // format below has none.
    char stamp[64];
    if (!put("! Preference file for ZOLT\n")) return false;
    if (!put("! Created %s", ::ctime_r(&now, stamp))) return false;
  }
  for (const Resource& r : resources) {
    // Only changed settings are added; unchanged ones stand in the kept lines, or stay out of the
    // file when they were never there.
    if (same_value(prefs, saved_prefs, r)) continue;
    bool ok = true;
    switch (r.type) {
      case PrefType::String:
        ok = put("*%s: %s\n", r.name, (prefs.*std::get<std::string Prefs::*>(r.field)).c_str());
        break;
      case PrefType::Int: {
        const int32_t v = prefs.*std::get<int32_t Prefs::*>(r.field);
        // Keeps colours in the notation of their defaults: 16711680 is written as 0xff0000 for a
        // row whose default starts with "0x", while wssize is written as 20480. read_number takes
        // both.
        if (std::string_view(r.default_text).starts_with("0x"))
          ok = put("*%s: 0x%x\n", r.name, unsigned(v));
        else
          ok = put("*%s: %d\n", r.name, int(v));
        break;
      }
      case PrefType::Boolean:
        ok = put("*%s: %s\n", r.name, prefs.*std::get<uint8_t Prefs::*>(r.field) ? "True" : "False");
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// The file the last save could not write, for preferences_not_saved.
std::string unsaved_file;

}  // namespace

bool save_resources() {
  // Nothing to write: a packaged application, no preference file, or one
  // skipped when read (named then, and left as it is).
  if (packaged_application || preference_file.empty() || preference_file_skipped) {
    // false with errno 0 means that there was nothing to write, as opposed to a write that failed.
    errno = 0;
    return false;
  }
  // Set before the work, so that a failure further down finds the right name; page_stored replaces
  // it when the page setup is what failed.
  unsaved_file = preference_file;
  // The page setup first, in its own file beside this one: it changes
  // without any setting changing (a page setup chosen).
  std::string page_failed;
  int page_error = 0;
  if (page_setup_keeper.store) {
    page_failed = page_setup_keeper.store(preference_file);
    // Kept at once, because the file work below may change errno before page_stored reports it.
    page_error = errno;
  }
  // Puts off a page setup failure until the settings have had their turn, so that the one does not
  // keep the other from being saved.
  const auto page_stored = [&] {
    if (page_failed.empty()) return true;
    unsaved_file = page_failed;
    errno = page_error;
    return false;
  };
  // Unchanged since the last save (or the start): the file already says
  // all there is, and is left as it is (not touched at every quit, nor a
  // read-only one said to be unsaved).
  if (std::all_of(std::begin(resources), std::end(resources),
                  [](const Resource& r) { return same_value(prefs, saved_prefs, r); }))
    return page_stored();
  const bool ok = replace_file(preference_file, [](std::FILE* out) {
    // Read while its replacement is written to `out`, so its kept lines can be copied across. A
    // null `old` makes write_changes begin a new file with its two heading lines.
    std::FILE* old = std::fopen(preference_file.c_str(), "rb");
    const bool written = write_changes(out, old);
    if (old) std::fclose(old);
    return written;
  }, kPrivateFileMode);
  // saved_prefs is left as it was, so the same changes are found again and tried at the next save.
  if (!ok) return false;
  SetPreferencesFinderInfo(preference_file);
  // From here the file and prefs agree, even if page_stored goes on to report the page setup as
  // unsaved.
  saved_prefs = prefs;
  return page_stored();
}

// `error` is the errno that save_resources left, to be taken before other calls change it. If no
// save has got as far as naming a file, the preference file is named.
std::string preferences_not_saved(int error) {
  const std::string& file = unsaved_file.empty() ? preference_file : unsaved_file;
  return "The preferences were not saved: " + file + ": " + host_error_text(error);
}

void SetKeyboardLayout(int mode) {
  switch (mode) {
    case 1:
      prefs.apl_keyboard = 1;
      prefs.unified_keyboard = 0;
      break;
    case 2:
      prefs.apl_keyboard = 1;
      prefs.unified_keyboard = 1;
      break;
    // Modes 3 and 4 change only apl_keyboard and leave unified_keyboard as it was; modes 1 and 2
    // set both.
    case 3:
      prefs.apl_keyboard = 1;
      break;
    case 4:
      prefs.apl_keyboard = 0;
      break;
    default:
      break;
  }
  // Called for an unknown mode as well, although nothing has changed then.
  if (keyboard_changed) keyboard_changed();
}

// --- What a task takes -------------------------------------------------------------------

uint16_t time_format_word(std::string_view text) {
  // A missing character or one that is no digit counts as 0, so a short text needs no check of its
  // own.
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0; };
  // The first digit fills the low byte and the second the high byte; a '1' in third place sets the
  // top bit. The default "401" gives 4 + 256 * 0 = 4, and with the top bit 0x8004.
  uint16_t w = uint16_t(digit(0) + 256 * digit(1));
  if (text.size() > 2 && text[2] == '1') w |= 0x8000;
  return w;
}

// Does not clamp as validate_resources does: a width outside 40 to 390 gives 80. The result
// therefore fits 16 bits whatever comes in.
int16_t task_print_width(int32_t quad_pw) { return int16_t(quad_pw < 40 || quad_pw > 390 ? 80 : quad_pw); }

TaskPrefs get_prefs() {
  // A task may ask before start_preferences has run; it then gets the defaults and not empty
  // fields.
  if (!prefs.in_place) initialise_default_resources();
  TaskPrefs p;
  p.quad_pw = task_print_width(prefs.quad_pw);
  p.time_fmt = time_format_word(prefs.time_fmt);
  p.id = prefs.id;
  p.termtype = termtype;
  return p;
}

TaskNames get_names() {
  if (!prefs.in_place) initialise_default_resources();
  TaskNames n;
  // Two calls, as the task takes two temporary names.
  n.temp1 = my_tmpnam();
  n.temp2 = my_tmpnam();
  n.help_file = prefs.help_file;
  n.apl_file = internal_from_utf8(prefs.apl_file);
  // Cut after the conversion, so the limit of 120 counts characters of the internal text and not
  // bytes of UTF-8.
  if (n.apl_file.size() > 120) n.apl_file.resize(120);
  // A server task's libraries are its client's.
  const ClientSettings* client = client_settings();
  // Stops at 9 because library 10 is handled apart: it comes from this program's own settings even
  // for a client's task, and without the conversion.
  for (int i = 0; i < 10; i++) {
    const std::basic_string<uint8_t> lib = internal_from_utf8(client ? client->library[i] : prefs.library(i));
    n.library[i].assign(lib.begin(), lib.end());
  }
  n.library[10] = prefs.library10;
  // A child task takes the library table of the task that started it.
  if (Ws* ws = current_ws(); ws && ws->task && ws->task->hooks.get_parent_task_a6)
    n.parent = ws->task->hooks.get_parent_task_a6();
  return n;
}

}  // namespace zolt
