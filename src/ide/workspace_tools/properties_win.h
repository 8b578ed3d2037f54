// TAPLPropertiesWindow: the small pop-up that describes one name of the
// workspace (its kind; a function's header, leading comments and time last
// saved; a variable's type, shape, first elements and size; a system name's
// help title). It closes itself at the first key, click or deactivation.
#pragma once

#include <cstdint>
#include <string>

#include "forms/form.h"
#include "ide/shell/session_bars.h"

namespace zolt {

class APLTask;
class MRichEdit;
class TEdit;

// The colours of its texts (0x00BBGGRR).
namespace propcolour {
inline constexpr uint32_t name = 16711680;   // blue: the name, a header
inline constexpr uint32_t kind = 128;        // dark red: class and type texts
inline constexpr uint32_t undefined = 255;   // red
inline constexpr uint32_t text = 0;          // black
inline constexpr uint32_t grey = 8421504;    // last saved, the size line
}  // namespace propcolour

// The text of a name class (the low seven bits of a symbol's kind);
// `local` for a name localised in the running function.
std::string NameClassText(int nameClass, bool local);

class TAPLPropertiesWindow : public TForm, public OpensOffSessionBars {
 public:
  static constexpr int16_t kLayoutID = 1004;
  // A header, comment line or descriptor: at most this many characters.
  static constexpr int kMaxText = 2000;

  // `task` answers the symbol-table questions (null: none).
  TAPLPropertiesWindow(TComponent* owner, APLTask* task);

  // Fills the window for a name (font code) of a class; `entry` is the
  // task's symbol (0 none). The window is placed at x, y (global); the
  // caller shows it. Nothing in a packaged workspace.
  void Setup(const char* name, uint32_t entry, int nameClass, int x, int y);
  // Appends text (font code) at the end in a colour.
  virtual void OutputText(const char* text, unsigned long colour);
  void SetupWindowSize(int x, int y);
  void AppendFunctionDetails(const char* name, uint32_t entry, const std::string& classText);
  void AppendVariableDetails(const char* name, uint32_t entry);

  void FormClose(TObject*, int& action) { action = caFree; }
  void FormDeactivate(TObject*) { Close(); }
  void FormShow(TObject*);
  void ContentsKeyPress(TObject*, char&) { Close(); }
  void ContentsMouseDown(TObject*, TMouseButton, TShiftState, int, int) { Close(); }
  void DummyFocusKeyPress(TObject*, char&) { Close(); }

  MRichEdit* Contents = nullptr;
  TEdit* DummyFocus = nullptr;
  APLTask* Task = nullptr;
};

}  // namespace zolt
