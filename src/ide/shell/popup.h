// APLShellPopUp: the context menu of a text window. ConsiderValidOptions
// finds the word under the click, its context (a quoted window-interface
// name, a system command) and what it names in the task's workspace, and
// decides which of the menu's actions apply; the Do* actions carry them out
// on that word. ClassifyString is the tokeniser behind it, shared with the
// editor's colouring and indentation: it classifies the first token of a
// piece of font-coded APL text and returns the rest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ide/help/lookup.h"

namespace zolt {

class MRichEdit;
class TAPLShellText;

// Token classes.
enum TokenClass : int {
  kTokenNone = 0,
  kTokenPrimitive = 1,
  kTokenFlow = 2,
  kTokenQuadName = 3,
  kTokenFunction = 4,
  kTokenGlobalVar = 5,
  kTokenLocalVar = 6,
  kTokenLabel = 7,
  kTokenArgument = 8,
  kTokenResult = 9,
  kTokenString = 10,
  kTokenNumeric = 11,
  kTokenComment = 12,
  kTokenBlank = 13,
  kTokenDiamond = 14,
  kTokenUndefined = 15,
};

// A control keyword (lower case, without its colon) and its indentation
// effects: on its own line and on the lines after it, in levels.
struct ControlKeyword {
  std::string_view word;
  int own;
  int after;
};
inline constexpr int kControlKeywords = 23;
extern const std::array<ControlKeyword, kControlKeywords> sc_keywords;

class APLShellPopUp {
 public:
  explicit APLShellPopUp(TAPLShellText* owner);

  // Classifies the word under the mouse (the host's pointer) in the pane.
  void ConsiderValidOptions(MRichEdit* pane, int windowType);
  // The same for a point of the pane's client coordinates (CharAtClientPoint)
  // and the mouse's screen position.
  void ConsiderValidOptionsAt(MRichEdit* pane, int windowType, int clientX, int clientY, int mouseX, int mouseY);
  // The same for a name (font code) shown elsewhere than in a text (the
  // workspace explorer's tree), the mouse at a screen position.
  void ConsiderName(const std::string& name, int mouseX, int mouseY);

  // Classifies the token at the start of the text (font code, up to `end`).
  // Returns where the next token starts, or null when the token reaches the
  // end (and for a comment, an empty text and a packaged workspace).
  const char* ClassifyString(const char* text, const char* end, int* tokenClass, int* symbolKind, int* indentOwn,
                             int* indentAfter);
  // The same over a zero-terminated text.
  const char* ClassifyString(const char* text, int* tokenClass, int* symbolKind, int* indentOwn, int* indentAfter);

  void DoEdit();
  void DoWatch();
  void DoDisplay();
  void DoChart();
  void DoProperties();
  void DoLocalise();
  void DoBreak();
  void DoHelp();

  int32_t CanEdit = 0;
  int32_t CanWatch = 0;
  int32_t CanDisplay = 0;
  int32_t CanChart = 0;
  int32_t CanProperties = 0;
  int32_t CanBreakpoint = 0;
  int32_t CanHelp = 0;
  int32_t CanLocalise = 0;
  int32_t BreakpointSet = 0;
  // The word (font code): at most 99 characters of the text and a prefix.
  std::string Word;
  // How Word, when it is one symbol, is used in its line (its help page).
  SymbolUse Use;
  int32_t SymbolKind = 15;
  uint32_t Symbol = 0;
  int32_t MouseX = 0, MouseY = 0;
  int32_t Line = -1;
  TAPLShellText* Owner;

  static constexpr size_t kMaxWord = 99;

 private:
  // Classifies Word (set with its Use and Line): what the popup offers.
  void ConsiderWord(bool editor);
};

}  // namespace zolt
