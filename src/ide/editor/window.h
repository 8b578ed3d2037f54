// TAPLEditWin: the editor of one function, operator or character variable
// of a task's workspace. A text window with a status header over a
// line-numbered gutter; it parses the function's header and labels, colours
// the text by token class, indents control structures, keeps breakpoints
// on their lines through edits and fixes the text back through the task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/line_numbers.h"
#include "ide/shell/text.h"

namespace zolt {

class APLTask;

// The editor's own commands.
enum EditWinCommand : CommandT {
  cmd_EditFix = 14300,
  cmd_InsertTextFile = 14301,
  cmd_SaveTextFile = 14302,
  cmd_EditPrintState = 14303,
  cmd_EditClose = 14304,
  cmd_CleanUpIndent = 13305,
};

class TAPLEditWin : public TAPLShellText, public CGutterEditWindow {
 public:
  static constexpr int16_t kLayoutID = 1008;
  static constexpr PaneIDT kHeaderPane = 5011;
  static constexpr PaneIDT kStatusPane = 5013;
  // Names and the object name: at most this many characters.
  static constexpr int kMaxName = 30;
  // A line of an object: at most kMaxLine - 1 characters.
  static constexpr int kMaxLine = 2000;

  TAPLEditWin(TComponent* owner, int16_t formId = kLayoutID);
  ~TAPLEditWin() override;

  // Fills the window with the named object (font code): 0, 112 when it
  // cannot be opened, 104 when a line is too long.
  int OpenEditWindow(const char* name, int type, APLShellRegistry* shell);
  void UpdateStatusBar();
  void CalcStatusHdrSize();
  void FillLineCache();
  void FreeLineCache();
  void Localise(const char* name);

  void ContentsProtectChange(TObject* sender, int start, int end, bool& allow);
  void ContentsChange(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormClose(TObject* sender, int& action);
  void InserttextfileItemClick(TObject*);
  void SaveTextFileItemClick(TObject*);

  void UpdateMenuItems() override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  bool ObeyCommand(CommandT command, void* param) override;
  void AcceptMsg(int msg, int arg, void* data) override;
  void ListenToMessage(MessageT message, void* data) override;
  const std::string* EditedName() const override { return &ObjectName; }

  // --- Function header and labels ------------------------------------------------
  int ParseFunctionHeader();
  void ParseLabels();
  int ReClassifyFromHeader(const char* name, int tokenClass);

  // --- Colouring -----------------------------------------------------------------
  int DoSyntaxColour(int line, bool namesOnly, const char* name1, const char* name2);
  // Every line completely, redrawing off (opening, message 102).
  void ColourAll();

  // --- Indentation ---------------------------------------------------------------
  void GetIndentEffect(int line, int* leading, int* before, int* after);
  void SetIndent(int line, int indent);
  void RethinkIndents();

  // --- Breakpoints and fixing ------------------------------------------------------
  int IsBreakpointSetAt(int line) const;
  int ToggleBreakpointDisplay(int line);
  void ToggleBreakpoint(int line) override;
  bool IsBreakpointSet(int line) override { return IsBreakpointSetAt(line) != 0; }
  int GetNumberingFlag() override { return 0; }
  void TellAPLAboutBreakpoints();
  virtual int sup_fix();

  // --- State -----------------------------------------------------------------------
  std::string ObjectName;      // font code, at most 30 characters
  std::string InternalName;    // the same in the internal code
  int32_t ObjectType = 0;      // 0 function or operator, 1 character variable
  uint32_t StampTime = 0, StampDate = 0;
  int32_t OwnTitle = 1;
  int32_t FixWhileRunning = 0;
  int32_t HeaderLine = 0;
  // Result, left argument, left operand, name, right operand, right
  // argument, locals, labels; empty optional = null.
  struct HeaderFields {
    std::string result, left, leftOperand, name, rightOperand, right, locals, labels;
    bool valid = false;      // the function name is not null
    bool hasLocals = false, hasLabels = false;
    bool operator==(const HeaderFields&) const = default;
  } Header;
  std::vector<int32_t> Breakpoints;
  int32_t FirstChangedLine = 99999999, LastChangedLine = -1;
  int32_t PendingFirst = -1, PendingSpan = -1;
  bool PendingAtLineStart = false;
  int32_t PreviousLineCount = 0;
  int32_t ErrorLineShown = 0;
  std::vector<std::string> LineCache;
  bool LineCacheValid = false;
  int32_t StatusWidth = 0;
  TLabel* StatusHeader = nullptr;
  LPane* HeaderPane = nullptr;
  CScrollerWithLinenums* Gutter = nullptr;
  std::string StatusText;
  uint32_t StatusColour = 0;

  // The line's text (font code, at most max - 1 characters), from the
  // cache when it holds it.
  std::string ReadLine(int line, int max = kMaxLine) const;
  int LineCount() const;

 private:
  bool task_can_fix() const;
  void set_title();
  void move_breakpoints();
  void auto_indent();
  void recolour_changed();
  int message(const std::string& text, const char* caption, int flags);
  bool in_change_ = false;
};

// Opens an editor on a name (font code) of the shell's task, or brings the
// open one forward: 0, or the editor's error number (68 no window).
int OpenEditorOn(APLShellRegistry& shell, const std::string& name, int type, bool modal);

}  // namespace zolt
