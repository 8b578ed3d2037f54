// Printing of listings and windows: a workspace listing (every unlocked
// function and operator with numbered lines between ∇ lines), the text of a
// text window and that of an editor, laid out by one hidden printing window,
// TAPLPrinter, in a text pane of its own (with the editor's colouring), and
// printed with a header line and a "Page %d" footer under the printer lock.
// The page setup dialog is reached from here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/window.h"
#include "platform/geometry.h"

namespace zolt {

class TAPLSessionWin;
class TAPLShellWindow;

enum TPrintHeaderStyle : int { kNoHeader = 0, kWindowTitleHeader = 1, kListingHeader = 2 };
enum TPrintFooterStyle : int { kNoFooter = 0, kPageNumberFooter = 1 };

// Where header, footer and body go on the paper (points, the paper's
// top-left at 0, 0): the body holds whole lines of height lh.
struct PrintoutLayout {
  int band = 0;
  Rect header{}, footer{}, body{};
};
// From the line height, whether header and footer show, the paper and page
// rectangles (paper at 0, 0) and the margins in points.
PrintoutLayout ComputePrintoutLayout(int lineHeight, bool header, bool footer, const Rect& paper, const Rect& page,
                                     int left, int right, int top, int bottom);
// The tab stop (and hanging indent) of a text of `lines` lines, in
// characters: room for a number in brackets and its tab with line numbers,
// else 8.
int PrintTabStop(int lines, bool lineNumbers);

// One printed line: characters in the font code, each with its colour
// (0x00BBGGRR).
struct PrintLine {
  std::string text;
  std::vector<uint32_t> colours;
};
// The lines of one page.
struct PrintPage {
  std::vector<PrintLine> lines;
};
// Lays out the pane's lines for pages `columns` characters wide holding
// `perPage` lines: tabs to the tab stop; with wrap, a line too long goes on
// after the hanging indent; without, it is cut at the page's edge.
std::vector<PrintPage> PaginateLines(const std::vector<PrintLine>& lines, int columns, int perPage, int tabStop,
                                     int hangingIndent, bool wrap);

class TAPLPrinter : public TAPLEditWin {
 public:
  // The printing window is built on the editor's form.
  static constexpr int16_t kFormID = TAPLEditWin::kLayoutID;

  // The one printer window, built on first use (null, after a message,
  // when it cannot be built).
  static TAPLPrinter* getInstance(TAPLShellWindow* window);
  TAPLPrinter(TComponent* owner, int16_t formID);

  // The three prints: each takes the printer lock for its whole length
  // ("Cannot open printer - it is already in use" when it is held).
  static void PrintWorkspace(TAPLSessionWin& session);
  static void PrintWindow(TAPLShellText& window);
  static void PrintEditWindow(TAPLEditWin& editor);
  static void DoPageSetup();

  // Margins in thousandths of an inch. False when nothing was printed
  // (cancelled, or the job could not be made).
  bool DoPrint(bool listing, TAPLShellText* source, int fontSize, TPrintHeaderStyle header, TPrintFooterStyle footer,
               bool lineNumbers, bool syntaxColour, bool wrap, int left, int right, int top, int bottom);
  void FormatText(bool listing, TAPLShellText* source, bool lineNumbers, bool syntaxColour);
  // Appends one function's listing (name in the font code).
  void AppendFunctionListing(const std::string& name, bool syntaxColour, bool lineNumbers);

  // What the last print laid out (tests read it).
  std::vector<PrintLine> PaneLines() const;
  std::string HeaderText;
  bool HeaderShown = false, FooterShown = false;
  int TabStop = 8, HangingIndent = 0;
  int LineHeight = 0;
  PrintoutLayout Layout;
  std::vector<PrintPage> Pages;

 private:
  void append_line(const std::string& text);
  void prefix_line(int line, const std::string& text);
  bool print_pages(const Rect& paper, const Rect& page);
  APLShellRegistry* PrintShell = nullptr;
};

// "Page %d" as the footer shows it.
std::string FooterText(int page);

// A print from a menu whose printout did not go: the message box that says
// why ("Cannot print - " and the cause).
void TellPrintFailed();

}  // namespace zolt
