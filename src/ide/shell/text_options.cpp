// The text windows' Options menu: the keyboard modes (announced to every
// window of every task), font sizes, the preferences command with the
// spreading of what it changed, and the Edit Recent submenu of the
// functions last edited in the workspace.
#include <cerrno>
#include <memory>

#include "forms/ini_file.h"
#include "forms/label.h"
#include "forms/message_box.h"
#include "forms/menu_item.h"
#include "forms/string_list.h"
#include "host/host_text.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/startup.h"
#include "ide/shell/text.h"
#include "ide/shell/tool_windows.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// A message to every window of every task's registry (65535: all kinds).
void broadcast_all(int kind, int message) {
  // The message carries no value (argument 0, null data), so a window that gets it must look up
  // the new state itself.
  for (APLShellRegistry* s = APLShellRegistry::First(); s; s = s->NextShell) s->BroadcastMsg(kind, message, 0, nullptr);
}

// The font size of the pane, as the Font Size items carry it (20 as 24).
int font_tag(int size) { return size == 20 ? 24 : size; }

}  // namespace

// The layout is set before message 103 goes out, so windows that answer it by reading the keyboard
// state find the new one.
void TAPLShellText::SetKeyboardMode(int mode) {
  SetKeyboardLayout(mode);
  broadcast_all(kAllWindows, 103);
}

// Acts as a toggle: with the APL keyboard on it asks for mode 4 (national), otherwise for mode 3,
// which brings APL back without naming the standard or the unified one.
void TAPLShellText::SpecialUseAPLKeyboardClick(TObject*) { SetKeyboardMode(prefs.apl_keyboard ? 4 : 3); }

void TAPLShellText::MenuKBChange(TObject*) {
  // SetKeyboardMode broadcasts to the windows, and one that then updates its chooser could raise
  // this event again. The flag is static, so it stops such a nested call from any text window, not
  // just this one.
  static bool running = false;
  if (running || !KBComboBox) return;
  running = true;
  // Maps the chooser's index to a mode: 0 gives 1, 1 gives 2 and 2 gives 4. An index outside 0 to
  // 2, such as -1 for no choice, changes nothing.
  static constexpr int kModes[3] = {1, 2, 4};
  const int index = KBComboBox->GetItemIndex();
  if (index >= 0 && index < 3) SetKeyboardMode(kModes[index]);
  running = false;
}

void TAPLShellText::SpecialFontItemClick(TObject* item) {
  auto* menuItem = dynamic_cast<TMenuItem*>(item);
  if (!menuItem || !Contents) return;
  int size = menuItem->Tag;
  // Undoes what font_tag does: the 20 point item carries tag 24, the other tags are the size
  // itself. Both places must change together.
  if (size == 24) size = 20;
  Contents->SetFontSize(size);
  // The new size moves the lines, so the start of the selection is brought back into view.
  Contents->ShowCharPosition(Contents->MTextEdit::SelStart());
}

void TAPLShellText::OptionsMenuClick(TObject*) {
  TextItems& t = TextItem;
  if (Task()) t.wsExplorer->Enabled = TaskReady();
  // The checks are cleared first because the items are shared between text windows and may still
  // show the state of another one.
  for (TMenuItem* f : t.fonts) f->Checked = false;
  t.keyboardAPL->Checked = false;
  t.keyboardUnified->Checked = false;
  // With the APL keyboard off, the submenu is disabled and neither APL item is checked.
  if (prefs.apl_keyboard) {
    t.useAPLKeyboard->Caption = "Switch to Non-APL &Keyboard";
    t.keyboardMenu->Enabled = true;
    (prefs.unified_keyboard ? t.keyboardUnified : t.keyboardAPL)->Checked = true;
  } else {
    t.useAPLKeyboard->Caption = "Switch to APL &Keyboard";
    t.keyboardMenu->Enabled = false;
  }
  if (!Contents) return;
  // A pane at 20 points looks for tag 24. A size that no item carries leaves them all unchecked.
  const int tag = font_tag(Contents->GetTextFont().Size);
  for (TMenuItem* f : t.fonts)
    if (f->Tag == tag) f->Checked = true;
}

// The dialog edits a copy of the preferences; prefs is replaced only on OK. The result is then
// compared with the old values group by group, so that windows are told only of the groups that
// changed.
void TAPLShellText::SpecialPreferencesClick(TObject*) {
  APLTask* task = Task();
  // In a packaged workspace, or when the task is not ready, user event 38 is raised first and an
  // answer of 3 ends the command. Without that answer a packaged workspace still stops here, while
  // an ordinary one goes on to the dialog.
  if (is_packaged_ws || !TaskReady()) {
    if (task && task->system_object && task->system_object->CheckUserEvent(38, 0, 0, 0, 0) == 3) return;
    if (is_packaged_ws) return;
  }
  // Both copies are taken before the keyboard is switched below, so they hold the keyboard state
  // the user had.
  Prefs settings = prefs;
  const Prefs old = prefs;
  const bool aplWasOn = prefs.apl_keyboard != 0;
  // The dialog runs with the national keyboard. If APL was on, mode 3 brings it back on every path
  // after this; if not, there is nothing to restore.
  SetKeyboardMode(4);
  bool customised = false;
  const bool ok = Tools().RunPreferencesDialog(*this, settings, customised);
  if (ok) {
    prefs = settings;
    // Assigning prefs does not itself set the layout, so the mode is set again here, before the
    // preferences are saved.
    if (aplWasOn) SetKeyboardMode(3);
    // Kept for this session; a file that cannot be written (read-only, a
    // full disk) is said, the old one kept.
    if (!save_resources() && errno != 0) ShowMessageBox(preferences_not_saved(errno).c_str(), "ZOLT Error", 0x41);
    if (prefs.text_font_size != old.text_font_size) broadcast_all(kAllWindows, 104);
    const bool syntax =
        prefs.syntax_color_on != old.syntax_color_on ||
        prefs.syntax_background_color != old.syntax_background_color ||
        prefs.syntax_unknown_color != old.syntax_unknown_color ||
        prefs.syntax_primitive_color != old.syntax_primitive_color ||
        prefs.syntax_flow_color != old.syntax_flow_color || prefs.syntax_quadname_color != old.syntax_quadname_color ||
        prefs.syntax_function_color != old.syntax_function_color ||
        prefs.syntax_globalvar_color != old.syntax_globalvar_color ||
        prefs.syntax_localvar_color != old.syntax_localvar_color ||
        prefs.syntax_label_color != old.syntax_label_color ||
        prefs.syntax_argument_color != old.syntax_argument_color ||
        prefs.syntax_result_color != old.syntax_result_color ||
        prefs.syntax_undefined_color != old.syntax_undefined_color ||
        prefs.syntax_string_color != old.syntax_string_color ||
        prefs.syntax_numeric_color != old.syntax_numeric_color ||
        prefs.syntax_comment_color != old.syntax_comment_color ||
        prefs.syntax_diamond_color != old.syntax_diamond_color;
    // One message covers all the syntax settings, however many of them changed.
    if (syntax) broadcast_all(kAllWindows, 102);
    if (prefs.session_background_color != old.session_background_color ||
        prefs.session_user_input_color != old.session_user_input_color ||
        prefs.session_apl_output_color != old.session_apl_output_color ||
        prefs.session_error_message_color != old.session_error_message_color ||
        prefs.session_system_message_color != old.session_system_message_color)
      broadcast_all(kAllWindows, 105);
    if (prefs.quad_pw != old.quad_pw || prefs.fixed_print_width != old.fixed_print_width)
      broadcast_all(kSessionWindow, 106);
    bool libraries = false;
    // One changed library is enough: the table is handed over whole, not row by row.
    for (int i = 0; i < 10; ++i) libraries = libraries || prefs.library(i) != old.library(i);
    if (libraries && task) {
      // The mount table: ten rows of the task's width, each folder cut to
      // one less and padded with blanks, in the internal code.
      const int width = task->GetQuadMountWidth();
      std::string table;
      try {
        table.reserve(size_t(10 * width));
        for (int i = 0; i < 10; ++i) {
          IText row = internal_from_utf8(prefs.library(i));
          // The cut comes after the conversion, so it counts internal characters and not UTF-8
          // bytes. With a width of 5, a folder of 6 characters is cut to 4 and gets one blank, and
          // a folder of 2 gets three. The last column is thus always blank.
          if (int(row.size()) > width - 1) row.resize(size_t(width - 1));
          row.resize(size_t(width), uint8_t(' '));
          table.append(row.begin(), row.end());
        }
        task->SetQuadMount(table.c_str());
      } catch (const std::bad_alloc&) {
        out_of_memory("Cannot update mount table", 2);
      }
    }
    // The customised flag forces a reload even when both keymap names are the same as before.
    if (prefs.std_keymap != old.std_keymap || prefs.unified_keymap != old.unified_keymap || customised) {
      load_keymaps();
      broadcast_all(kAllWindows, 103);
    }
  }
  // Needed after a cancelled dialog, and after OK it sets the mode once more with any reloaded
  // keymaps in place.
  if (aplWasOn) SetKeyboardMode(3);
}

// Fills the submenu from the sections of the desktop file, which are named by workspace and
// function. When the file or a ready task is lacking, the items stay as they were.
void TAPLShellText::EditEditRecentItemClick(TObject*) {
  APLTask* task = Task();
  if (!gDesktopFile || !task || !TaskReady()) return;
  const std::string prefix = WorkspaceNameOf(*task) + ":";
  std::unique_ptr<TStrings> sections;
  try {
    sections = std::make_unique<TStrings>();
  } catch (const std::bad_alloc&) {
    out_of_memory("Cannot create menu", 2);
    return;
  }
  gDesktopFile->ReadSections(sections.get());
  size_t filled = 0;
  // Read from the last section to the first, stopping when the ten items are used, so later
  // sections of the file take the upper places.
  for (int i = sections->GetProperty_Count() - 1; i >= 0 && filled < TextItem.recent.size(); --i) {
    const std::string section = sections->GetProperty_StringByIndex(i).c_str();
    if (section.compare(0, prefix.size(), prefix) != 0) continue;
    // With the prefix "WORK:", the section "WORK:FOO" gives the name FOO.
    const std::string name = section.substr(prefix.size());
    const IText internal = internal_from_utf8(name);
    const std::string internalName(internal.begin(), internal.end());
    std::string text;
    uint32_t time = 0, date = 0;
    // Sections can outlast their functions: a name the task does not find, or one with empty text,
    // is passed over and uses up no item.
    if (name.empty() || task->GetObject(internalName.c_str(), &text, &time, &date) == -1 || text.empty()) continue;
    TMenuItem* item = TextItem.recent[filled++];
    item->Caption = name.c_str();
    item->Enabled = true;
    item->Visible = true;
  }
  if (filled == 0) {
    TMenuItem* item = TextItem.recent[0];
    item->Caption = "(empty)";
    item->Enabled = false;
    item->Visible = true;
    // Counts the placeholder as filled, or the loop below would hide it.
    filled = 1;
  }
  // Hides items left over from an earlier, longer list.
  for (size_t i = filled; i < TextItem.recent.size(); ++i) {
    TextItem.recent[i]->Enabled = false;
    TextItem.recent[i]->Visible = false;
  }
}

// The item's caption is the function's name in UTF-8. It is needed in two codes: the font code to
// find or open an edit window, the internal code to ask the task for the object.
void TAPLShellText::EditRecentItemClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  APLTask* task = Task();
  if (!item || !task || !Shell) return;
  const std::string name = item->Caption.c_str();
  std::string font;
  const IText internal = internal_from_utf8(name);
  for (uint8_t c : internal) font.push_back(char(fontout(c)));
  const int open = Shell->FindNamedEditWindow(font);
  // A function already being edited has its window brought forward instead of a second editor
  // opened.
  if (open >= 0) {
    Shell->ActivateWindow(open, nullptr);
    return;
  }
  std::string text;
  uint32_t time = 0, date = 0;
  const std::string internalName(internal.begin(), internal.end());
  const int kind = task->GetObject(internalName.c_str(), &text, &time, &date);
  Tools().OpenEditor(*this, *Shell, font, kind);
}

}  // namespace zolt
