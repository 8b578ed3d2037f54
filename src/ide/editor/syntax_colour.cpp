// The editor's syntax colouring: each token of a line in the colour of its
// class (the preferences' colours), names given their role in the function
// by its header and labels; after a change, the changed lines completely
// and, where a name's role may have moved, the names of the other lines.
#include <cstring>

#include "host/preferences.h"
#include "host/translate.h"
#include "ide/editor/window.h"
#include "ide/shell/popup.h"
#include "task/apl_task.h"

namespace zolt {

namespace {

// Repaints tokens after an edit or on request. DoSyntaxColour takes one line, has the pop-up split
// it into classed tokens, lets the parsed header override the class of names, and looks the colour
// up here. recolour_changed picks lines and mode: it uses up the range from FirstChangedLine to
// LastChangedLine, parses header or labels again and compares them with the earlier ones. Parsing
// must precede painting, which reads its roles from the result.
uint32_t colour_of(int tokenClass) {
  switch (tokenClass) {
    case 1: return uint32_t(prefs.syntax_primitive_color);
    case 2: return uint32_t(prefs.syntax_flow_color);
    case 3: return uint32_t(prefs.syntax_quadname_color);
    case 4: return uint32_t(prefs.syntax_function_color);
    case 5: return uint32_t(prefs.syntax_globalvar_color);
    case 6: return uint32_t(prefs.syntax_localvar_color);
    case 7: return uint32_t(prefs.syntax_label_color);
    case 8: return uint32_t(prefs.syntax_argument_color);
    case 9: return uint32_t(prefs.syntax_result_color);
    case 10: return uint32_t(prefs.syntax_string_color);
    case 11: return uint32_t(prefs.syntax_numeric_color);
    case 12: return uint32_t(prefs.syntax_comment_color);
    case 14: return uint32_t(prefs.syntax_diamond_color);
    case 15: return uint32_t(prefs.syntax_undefined_color);
    default: return uint32_t(prefs.syntax_unknown_color);
  }
}

// The ranges are in the code fontin gives, colon and quote as they stand in the line. A quote
// begins no name, but the scan must stop there to step over the string.
bool name_start(char c) {
  const uint8_t i = fontin(uint8_t(c));
  return (i >= 97 && i <= 123) || (i >= 225 && i <= 251) || (i >= 0x30 && i <= 0x39) || i == 76 || c == ':' ||
         c == '\'';
}

}  // namespace

int TAPLEditWin::DoSyntaxColour(int line, bool namesOnly, const char* name1, const char* name2) {
  if (line < 0 || line >= LineCount()) return 0;
  APLTask* task = Task();
  if (task && task->task_type != 1 && !task->IsAwaitingInput()) return 0;
  const std::string text = ReadLine(line);
  // A substring test passes over lines that hold neither name. It can let too much through: AB is
  // found in ABC, and the whole-token comparison below then leaves ABC alone.
  if (namesOnly && name1 && text.find(name1) == std::string::npos && (!name2 || text.find(name2) == std::string::npos))
    return 0;
  const int base = Contents->LineToChar(line);
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  const char* p = begin;
  while (p && p < end) {
    if (namesOnly) {
      while (p < end && !name_start(*p)) {
        if (fontin(uint8_t(*p)) == 28) return 0;
        ++p;
      }
      if (p >= end) return 0;
      if (*p == '\'') {
        // A doubled quote needs no case of its own: 'it''s' is passed as two strings, 'it' and
        // 's'. An unclosed string takes the rest of the line.
        ++p;
        while (p < end && *p != '\'') ++p;
        if (p < end) ++p;
        continue;
      }
    }
    int cls = 0, kind = 0, own = 0, after = 0;
    const char* next = PopUp->ClassifyString(p, end, &cls, &kind, &own, &after);
    const char* stop = next ? next : end;
    if (cls == 3 || cls == 4 || cls == 5 || cls == 15) {
      const std::string token(p, size_t(stop - p));
      if (namesOnly && name1 && token != name1 && (!name2 || token != name2)) {
        p = next;
        continue;
      }
      cls = ReClassifyFromHeader(token.c_str(), cls);
    }
    Contents->SetTextColour(base + int(p - begin), int(stop - p), colour_of(cls));
    p = next;
  }
  return 1;
}

void TAPLEditWin::recolour_changed() {
  if (!prefs.syntax_color_on || LastChangedLine < 0) {
    FirstChangedLine = 99999999;
    LastChangedLine = -1;
    return;
  }
  const int lines = LineCount();
  FillLineCache();
  // Copied first, because ParseFunctionHeader and ParseLabels overwrite Header.
  const HeaderFields old = Header;
  int first = std::max(FirstChangedLine, 0), last = std::min(LastChangedLine, lines - 1);
  int visitFirst = first, visitLast = last;
  std::string name1, name2;
  bool restrict = false;
  if (first <= HeaderLine && HeaderLine <= last) {
    ParseFunctionHeader();
    ParseLabels();
    UpdateStatusBar();
    if (Header.valid && Header.name != old.name) {
      if (ObjectType == 0) ObjectName = Header.name;
      set_title();
    }
    visitLast = lines - 1;
    // One argument, result or local renamed: only that name moves.
    const std::string* olds[] = {&old.result, &old.left, &old.leftOperand, &old.rightOperand, &old.right};
    const std::string* news[] = {&Header.result, &Header.left, &Header.leftOperand, &Header.rightOperand,
                                 &Header.right};
    // Renaming the right argument from A to B gives changed 1 and the names A and B, so other
    // lines repaint only those. Adding an argument leaves one name empty, and a change of locals,
    // name or labels counts 2; in both cases the other lines repaint all their names.
    int changed = 0;
    for (size_t k = 0; k < 5; ++k)
      if (*olds[k] != *news[k]) {
        ++changed;
        name1 = *olds[k];
        name2 = *news[k];
      }
    if (old.locals != Header.locals) changed += 2;
    if (old.name != Header.name || old.labels != Header.labels) changed += 2;
    restrict = changed == 1 && !name1.empty() && !name2.empty();
  } else {
    const std::string labels = Header.labels;
    ParseLabels();
    if (labels != Header.labels) visitFirst = 0, visitLast = lines - 1;
  }
  const bool redraw = Contents->SetRedraw(false);
  // Detached so that the painting cannot come back as an edit and widen the range being worked
  // off.
  auto events = Contents->OnChange;
  auto protect = Contents->OnProtectChange;
  Contents->OnChange = NotifyEventHandler();
  Contents->OnProtectChange = ProtectChangeEventHandler();
  Contents->ProtectText(false);
  for (int l = visitFirst; l <= visitLast; ++l) {
    if (l >= first && l <= last) DoSyntaxColour(l, false, nullptr, nullptr);
    else if (restrict) DoSyntaxColour(l, true, name1.c_str(), name2.c_str());
    else DoSyntaxColour(l, true, nullptr, nullptr);
  }
  Contents->ProtectText(true);
  Contents->OnChange = events;
  Contents->OnProtectChange = protect;
  Contents->SetRedraw(redraw);
  // If redrawing was already off on entry, the refresh is left to whoever turned it off.
  if (redraw) Contents->Refresh();
  FreeLineCache();
  FirstChangedLine = 99999999;
  LastChangedLine = -1;
}

}  // namespace zolt
