// The printing window: the listing and window texts laid out in its pane,
// pages made of whole lines between a header and a page-number footer, and
// the job on the form layer's printer.
#include "ide/printing/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "forms/message_box.h"
#include "forms/printer.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "ide/printing/hard_copy.h"
#include "ide/printing/output.h"
#include "ide/printing/printer_lock.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"
#include "platform/exception.h"
#include "platform/print_job.h"
#include "platform/print_spec.h"
#include "platform/text.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// A print takes the printer lock, builds a hidden TAPLPrinter and calls DoPrint, which does the
// rest in a fixed order. FormatText fills the pane with the text and its colours, the page
// rectangles and margins become a layout, PaneLines reads the pane back as coloured lines,
// PaginateLines cuts them into pages, and print_pages draws those on the printer's canvas. Text
// stays in the one-byte font code until it is drawn, so once tabs are gone an index into a line is
// also its column. The layout is kept in paper points and shifted to the printable page while
// drawing.
constexpr char kCR = '\r';
constexpr char kTab = '\t';
constexpr uint32_t kBlack = 0;
constexpr int kMaxListingLine = 4095;
constexpr int kHeaderFontSize = 10;

// ∇ in the APL font.
char del_char() { return char(fontout(convert_from_unicode(0x2207))); }

// Without an application object the message is dropped, so callers must not count on the user
// having seen it.
void tell(const char* text, const char* caption, int flags) {
  if (CZOLT* app = CZOLT::Get()) app->AskUser(text, caption, flags);
}

void out_of_memory(const char* what) {
  const std::string text = std::string("Out of memory - ") + what;
  tell(text.c_str(), "ZOLT Error", mbOK | mbIconStop);
}

}  // namespace

std::string FooterText(int page) {
  // Room enough for any int: "Page " and at most 11 characters of number, with the NUL.
  char text[32];
  std::snprintf(text, sizeof text, "Page %d", page);
  return text;
}

// Example with lh 13, header and footer, paper 0 to 792, page 18 to 774 and margins of 72 at top
// and bottom: the header band is 72 to 92 and the body may start at 98; the footer band is 700 to
// 720 and the body must end by 694. The 596 points between hold 45 whole lines, so the body is 98
// to 683.
PrintoutLayout ComputePrintoutLayout(int lh, bool header, bool footer, const Rect& paper, const Rect& page, int left,
                                     int right, int top, int bottom) {
  PrintoutLayout l;
  l.band = lh < 20 ? 20 : lh;
  // A margin counts from the paper's edge, but the printable page wins where it is narrower: a
  // left margin of 10 on a page that starts at 18 gives 18.
  int bl = std::max(left, int(page.left));
  int br = std::min(int(paper.right) - right, int(page.right));
  int bt = std::max(top, int(page.top));
  int bb = std::min(int(paper.bottom) - bottom, int(page.bottom));
  if (header) {
    l.header = Rect{int16_t(bt), int16_t(bl), int16_t(bt + l.band), int16_t(br)};
    bt += 2 * lh;
  }
  if (footer) {
    l.footer = Rect{int16_t(bb - l.band), int16_t(bl), int16_t(bb), int16_t(br)};
    bb -= 2 * lh;
  }
  // Margins that cross leave an empty body, not one of negative width; the height gets the same
  // care below, where the lh test also guards the division.
  if (bl > br) br = bl;
  // Rounded down to whole lines, so that no line is drawn half into the bottom margin or the
  // footer.
  const int height = bt > bb || lh <= 0 ? 0 : lh * ((bb - bt) / lh);
  l.body = Rect{int16_t(bt), int16_t(bl), int16_t(bt + height), int16_t(br)};
  return l;
}

int PrintTabStop(int lines, bool lineNumbers) {
  if (!lineNumbers) return 8;
  // Lines are numbered from 0, so the widest number is lines - 1. For 100 lines that is 99: two
  // digits, two brackets and at least one blank for the tab make a stop of 5; the 101st line makes
  // it 6.
  int digits = 1;
  for (int n = std::max(lines - 1, 0); n >= 10; n /= 10) ++digits;
  return digits + 3;
}

std::vector<PrintPage> PaginateLines(const std::vector<PrintLine>& lines, int columns, int perPage, int tabStop,
                                     int hangingIndent, bool wrap) {
  // These limits keep the loops below finite: a tab stop of 0 would divide by zero, a page of 0
  // lines would never advance, and an indent as wide as the page would leave wrapped pieces no
  // room.
  columns = std::max(columns, 1);
  perPage = std::max(perPage, 1);
  tabStop = std::max(tabStop, 1);
  hangingIndent = std::clamp(hangingIndent, 0, columns - 1);
  std::vector<PrintLine> out;
  for (const PrintLine& line : lines) {
    // Tabs become blanks up to the next stop.
    PrintLine flat;
    for (size_t i = 0; i < line.text.size(); ++i) {
      // Colours may run short of the text; characters beyond them print black.
      const uint32_t c = i < line.colours.size() ? line.colours[i] : kBlack;
      if (line.text[i] == kTab) {
        // The test comes after the first blank, so a tab gives at least one: with a stop of 5,
        // "[7]" gets two blanks and text already at column 5 goes on to column 10.
        do {
          flat.text.push_back(' ');
          flat.colours.push_back(c);
        } while (flat.text.size() % size_t(tabStop) != 0);
      } else {
        flat.text.push_back(line.text[i]);
        flat.colours.push_back(c);
      }
    }
    // An empty line takes this way too and keeps its place on the page; the wrapping loop would
    // produce nothing for it.
    if (!wrap || flat.text.size() <= size_t(columns)) {
      if (flat.text.size() > size_t(columns)) {
        flat.text.resize(size_t(columns));
        flat.colours.resize(size_t(columns));
      }
      out.push_back(std::move(flat));
      continue;
    }
    // Wrapped: the first piece full width, the others after the hanging
    // indent, each broken after its last blank where there is one.
    size_t at = 0;
    bool first = true;
    while (at < flat.text.size()) {
      const size_t indent = first ? 0 : size_t(hangingIndent);
      const size_t room = size_t(columns) - indent;
      size_t n = std::min(room, flat.text.size() - at);
      if (at + n < flat.text.size()) {
        const size_t blank = flat.text.rfind(' ', at + n - 1);
        // The last blank is used when it lies in this piece and beyond its half; otherwise the
        // piece is cut at full width. With room 20, a blank at offset 14 gives a piece of 15
        // characters, the blank included, but one at offset 8 is passed over so as not to leave a
        // very short piece.
        if (blank != std::string::npos && blank >= at && blank + 1 > at + room / 2) n = blank + 1 - at;
      }
      PrintLine piece;
      piece.text.assign(indent, ' ');
      piece.colours.assign(indent, kBlack);
      piece.text += flat.text.substr(at, n);
      piece.colours.insert(piece.colours.end(), flat.colours.begin() + long(at), flat.colours.begin() + long(at + n));
      out.push_back(std::move(piece));
      // Counts characters of the source line alone; the indent is extra and must not be added, or
      // text would be lost.
      at += n;
      first = false;
    }
  }
  std::vector<PrintPage> pages;
  for (size_t i = 0; i < out.size(); i += size_t(perPage)) {
    PrintPage p;
    p.lines.assign(out.begin() + long(i), out.begin() + long(std::min(out.size(), i + size_t(perPage))));
    pages.push_back(std::move(p));
  }
  // At least one page comes out, so an empty text still prints its header and footer.
  if (pages.empty()) pages.emplace_back();
  return pages;
}

// --- The printing window ------------------------------------------------------------------

TAPLPrinter* TAPLPrinter::getInstance(TAPLShellWindow*) {
  try {
    // The window is never shown and has no owner: it goes when the print
    // is done, whatever happens to the window printed.
    return new TAPLPrinter(nullptr, kFormID);
  } catch (...) {
    out_of_memory("Cannot create printer information");
    return nullptr;
  }
}

TAPLPrinter::TAPLPrinter(TComponent* owner, int16_t formID) : TAPLEditWin(owner, formID) {
  // The printing pane reports no edits.
  Contents->OnChange = NotifyEventHandler();
  Contents->OnProtectChange = ProtectChangeEventHandler();
  Contents->ProtectText(false);
}

std::vector<PrintLine> TAPLPrinter::PaneLines() const {
  std::vector<PrintLine> lines;
  const std::string_view text = Contents->MTextEdit::Text();
  PrintLine line;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The end of the text closes a line just as a CR does, so an empty pane gives one empty line
    // and "A", CR, "B" gives two.
    if (i == text.size() || text[i] == kCR) {
      lines.push_back(std::move(line));
      line = PrintLine{};
      continue;
    }
    line.text.push_back(text[i]);
    line.colours.push_back(Contents->GetTextColour(int(i)));
  }
  // A final line end ends the last line; it opens none.
  if (!text.empty() && text.back() == kCR) lines.pop_back();
  return lines;
}

void TAPLPrinter::append_line(const std::string& text) {
  const int end = Contents->GetTextLen();
  std::string s = text;
  if (end > 0) s.insert(s.begin(), kCR);
  Contents->InsertAt(end, s.c_str());
  Contents->SetTextColour(end, int(s.size()), uint32_t(prefs.syntax_unknown_color));
}

// The inserted text holds no CR, so line indexes stay valid while the character offsets of
// everything after it move. Offsets must therefore be looked up anew after each call, as
// LineToChar does here.
void TAPLPrinter::prefix_line(int line, const std::string& text) {
  const int at = Contents->LineToChar(line);
  Contents->InsertAt(at, text.c_str());
  Contents->SetTextColour(at, int(text.size()), kBlack);
}

void TAPLPrinter::AppendFunctionListing(const std::string& name, bool syntaxColour, bool lineNumbers) {
  APLTask* task = PrintShell ? PrintShell->task : nullptr;
  std::string text;
  uint32_t time = 0, date = 0;
  // With no task the result is the same -1 as for a refused object, so the function is listed by
  // its name and the locked mark alone.
  const int r = task ? task->GetObject(name.c_str(), &text, &time, &date) : -1;
  if (r == -1 || text.empty()) {
    append_line(name + "  *** Locked ***");
    return;
  }
  const int first = Contents->GetTextLen() == 0 ? 0 : LineCount();
  // The task gives the text in the font code, lines ended by CR.
  std::string line;
  int appended = 0;
  bool cut = false;
  for (size_t i = 0; i <= text.size() && !cut; ++i) {
    if (i == text.size() || text[i] == kCR) {
      // A text that ends in CR leaves an empty rest, which is not a line of the function; a text
      // without a final CR still gets its last line appended.
      if (i == text.size() && line.empty() && appended > 0) break;
      append_line(line);
      ++appended;
      line.clear();
      continue;
    }
    // Reached when a character follows 4095 others. A line of exactly 4095 is kept whole, because
    // its CR is handled above before this test.
    if (line.size() >= size_t(kMaxListingLine)) {
      // The rest of the function is not listed.
      append_line(line);
      ++appended;
      cut = true;
      break;
    }
    line.push_back(text[i]);
  }
  // Colouring comes before the ∇ and the numbers are put in, so the parser sees the function's
  // text as it is written. HeaderLine tells it where this function starts in a pane that holds
  // many, and goes back to 0 afterwards.
  if (syntaxColour) {
    HeaderLine = first;
    FillLineCache();
    ParseFunctionHeader();
    ParseLabels();
    for (int l = first; l < first + appended; ++l) DoSyntaxColour(l, false, nullptr, nullptr);
    FreeLineCache();
    HeaderLine = 0;
  }
  prefix_line(first, std::string(1, kTab) + del_char());
  if (lineNumbers && appended > 1)
    for (int l = 1; l < appended; ++l) {
      char number[24];
      std::snprintf(number, sizeof number, "[%d]\t", l);
      prefix_line(first + l, number);
    }
  append_line(std::string(1, kTab) + del_char());
  // append_line gave the closing line the preference colour; its two characters, tab and ∇, are
  // made black like the opening one.
  Contents->SetTextColour(Contents->LineToChar(LineCount() - 1), 2, kBlack);
}

// Leaves the pane holding the finished text, either the source window's own or, for a listing, one
// gathered from the task name by name. Without a source or a task the pane stays empty.
void TAPLPrinter::FormatText(bool listing, TAPLShellText* source, bool lineNumbers, bool syntaxColour) {
  Contents->Clear();
  if (!listing) {
    if (!source) return;
    const std::string_view text = source->Contents->MTextEdit::Text();
    Contents->SetTextBuf(std::string(text).c_str());
    Contents->SetTextColour(0, Contents->GetTextLen(), uint32_t(prefs.syntax_unknown_color));
    const int lines = LineCount();
    if (syntaxColour) {
      HeaderLine = 0;
      FillLineCache();
      ParseFunctionHeader();
      ParseLabels();
      for (int l = 0; l < lines; ++l) DoSyntaxColour(l, false, nullptr, nullptr);
      FreeLineCache();
    } else if (prefs.print_syntax_color) {
      // Printing in colour: the text in the colours the window shows it in
      // (the session's input, output and error colours, for one).
      MRichEdit& from = *source->Contents;
      // The copy goes through a NUL-terminated string and can be shorter than the source, so
      // colours are taken no further than both texts reach.
      const int n = std::min(Contents->GetTextLen(), from.GetTextLen());
      for (int at = 0; at < n;) {
        const uint32_t colour = from.GetTextColour(at);
        int end = at + 1;
        while (end < n && from.GetTextColour(end) == colour) ++end;
        // One call for a stretch of equal colour instead of one for each character.
        Contents->SetTextColour(at, end - at, colour);
        at = end;
      }
    }
    // Put in last, since every number shifts the text after it and the colours above were copied
    // by offset. Here numbering starts at [0] with the first line, while a listing gives its first
    // line a ∇.
    if (lineNumbers) {
      Contents->SetNewColour(kBlack);
      for (int l = 0; l < lines; ++l) {
        char number[24];
        std::snprintf(number, sizeof number, "[%d]\t", l);
        prefix_line(l, number);
      }
    }
    return;
  }
  APLTask* task = PrintShell ? PrintShell->task : nullptr;
  if (!task) return;
  // Functions and operators, then character-matrix variables (which list
  // as their two empty lines only).
  for (int nameClass = 0; nameClass <= 1; ++nameClass) {
    int width = 0;
    const int count = task->CountNames(nameClass, &width);
    if (count <= 0 || width <= 0) continue;
    std::string buffer;
    try {
      // Room for count rows of width characters, filled with blanks to begin with. Row i starts at
      // i * width: with a width of 8, the third name is at offset 16.
      buffer.assign(size_t(count) * size_t(width) + 1, ' ');
    } catch (const std::bad_alloc&) {
      out_of_memory("Cannot get list of functions to print");
      return;
    }
    task->ListNames(nameClass, buffer.data(), count * width, count, width);
    for (int i = 0; i < count; ++i) {
      std::string name = buffer.substr(size_t(i) * size_t(width), size_t(width));
      name.resize(std::min(name.find(' '), size_t(kMaxListingLine)));
      if (name.empty()) continue;
      if (nameClass == 0) AppendFunctionListing(name, syntaxColour, true);
      append_line("");
      append_line("");
    }
  }
}

// The order matters: the text is formatted first, then font and tab stops are set over its full
// length, and the dialog comes before the page rectangles are read, so that the layout follows the
// format in force after it.
bool TAPLPrinter::DoPrint(bool listing, TAPLShellText* source, int fontSize, TPrintHeaderStyle header,
                          TPrintFooterStyle footer, bool lineNumbers, bool syntaxColour, bool wrap, int left,
                          int right, int top, int bottom) {
  // Set before any text is fetched: FormatText, AppendFunctionListing and the closing message
  // reach the task through PrintShell, and without a source it is null.
  PrintShell = source ? source->Shell : nullptr;
  Shell = PrintShell;
  // The pane: the APL font at the source's size, no wrapping or margins
  // of its own.
  const bool redraw = Contents->SetRedraw(false);
  Contents->SetAttribute(kTextWordWrap, false);
  Contents->SetMargins(0, 0, 0, 0);
  Contents->SetMonoSpacedFont(false);
  HeaderShown = FooterShown = false;
  HeaderText.clear();
  if (header == kWindowTitleHeader && source) {
    HeaderText = source->GetWindowTitle();
    HeaderShown = true;
  } else if (header == kListingHeader) {
    HeaderText = "Workspace Listing: ";
    // The task names its workspace in the internal code.
    if (PrintShell && PrintShell->task)
      for (char c : PrintShell->task->GetWSName()) HeaderText.push_back(char(fontout(uint8_t(c))));
    HeaderShown = true;
  }
  FooterShown = footer == kPageNumberFooter;
  // Thousandths of an inch to points, rounded down: 1000 gives 72, 500 gives 36 and 250 gives 18.
  const int lp = left * 72 / 1000, rp = right * 72 / 1000, tp = top * 72 / 1000, bp = bottom * 72 / 1000;
  FormatText(listing, source, lineNumbers, syntaxColour);
  Contents->SetFontSize(fontSize);
  int16_t fontNumber = 0;
  GetFNum("ZOLT Mac", &fontNumber);
  if (fontNumber != 0) Contents->SetTextFontNumber(0, Contents->GetTextLen(), fontNumber);
  // Counted while wrapping is still off, so that a long line counts once and the tab stop fits the
  // highest line number.
  const int lines = LineCount();
  TabStop = PrintTabStop(lines, lineNumbers);
  // With line numbers, the rest of a wrapped line starts under its text and not under its number.
  HangingIndent = lineNumbers ? TabStop : 0;
  Contents->SetTabStop(TabStop);
  Contents->SetHangingIndent(HangingIndent);
  Contents->SetAttribute(kTextWordWrap, wrap);
  Contents->SetRedraw(redraw);
  // At least 1, because the lines per page are found by dividing by it.
  LineHeight = std::max(1, Contents->GetLineHeight(0));

  StPrintSession session(gPrintSpec);
  // The dialog's answer serves this job alone (and goes if it does not
  // start).
  TPrintDialog dialog(this);
  // Where printing goes to a file there is nothing to choose and no dialog is shown. A cancelled
  // dialog returns before anything is laid out.
  if (!prints_to_file() && !dialog.Execute()) return false;
  Rect paper{}, page{};
  if (const PMPageFormat* f = gPrintSpec.GetSessionPageFormat()) {
    paper = PMGetAdjustedPaperRect(*f);
    page = PMGetAdjustedPageRect(*f);
  }
  // The paper's top-left at 0, 0.
  const int dx = -paper.left, dy = -paper.top;
  OffsetRect(&paper, int16_t(dx), int16_t(dy));
  OffsetRect(&page, int16_t(dx), int16_t(dy));
  Layout = ComputePrintoutLayout(LineHeight, HeaderShown, FooterShown, paper, page, lp, rp, tp, bp);
  const std::vector<PrintLine> text = PaneLines();
  TPrinter* printer = Printer();
  printer->Canvas->Font->Name = "ZOLT Mac";
  printer->Canvas->Font->Size = fontSize;
  // Measured in the printer's font and not the pane's, since the columns must fit what is drawn. A
  // body 468 points wide with characters of 6 holds 78 columns.
  const int charWidth = std::max(1, printer->Canvas->TextWidth("M"));
  const int columns = std::max(1, RectWidth(Layout.body) / charWidth);
  const int perPage = std::max(1, RectHeight(Layout.body) / LineHeight);
  Pages = PaginateLines(text, columns, perPage, TabStop, HangingIndent, wrap);
  return print_pages(paper, page);
}

// Draws the pages DoPrint left in Pages and returns true once the job has been sent. The printer
// must be idle; if it is already in a job, that job is left alone.
bool TAPLPrinter::print_pages(const Rect& paper, const Rect& page) {
  // Lives until the method returns, so the destination is put back on every way out and after the
  // job has ended.
  StPrintFileDestination destination(gPrintSpec);
  TPrinter* printer = Printer();
  if (printer->IsPrinting()) return false;
  try {
    printer->BeginDoc();
  } catch (const LException&) {
    tell("Cannot open printer - the print job could not be started", "ZOLT Error", mbOK | mbIconStop);
    return false;
  }
  // Paper points to the printable page's.
  const int ox = page.left - paper.left, oy = page.top - paper.top;
  TCanvas& c = *printer->Canvas;
  try {
    for (size_t p = 0; p < Pages.size(); ++p) {
      if (p > 0) printer->NewPage();
      if (HeaderShown) {
        c.Font->Name = AnsiString(kSystemFontName);
        c.Font->Size = kHeaderFontSize;
        c.Font->Color = kBlack;
        c.TextOut(Layout.header.left - ox, Layout.header.top - oy, AnsiString(FontCodeUTF8(HeaderText)));
      }
      if (FooterShown) {
        c.Font->Name = AnsiString(kSystemFontName);
        c.Font->Size = kHeaderFontSize;
        c.Font->Color = kBlack;
        c.TextOut(Layout.footer.left - ox, Layout.footer.top - oy, AnsiString(FooterText(int(p) + 1)));
      }
      // Set again on each page, because the header and footer have changed the canvas font.
      c.Font->Name = "ZOLT Mac";
      c.Font->Size = Contents->GetTextFontPointSize(0);
      const int charWidth = std::max(1, c.TextWidth("M"));
      int y = Layout.body.top - oy;
      for (const PrintLine& line : Pages[p].lines) {
        size_t at = 0;
        // A run ends where the colour changes. It is placed by its column times the character
        // width, not after the width of the run before it, so columns line up and blank runs can
        // be left out without moving what follows.
        while (at < line.text.size()) {
          size_t end = at + 1;
          while (end < line.text.size() && line.colours[end] == line.colours[at]) ++end;
          const std::string run = line.text.substr(at, end - at);
          if (run.find_first_not_of(' ') != std::string::npos) {
            c.Font->Color = line.colours[at];
            c.TextOut(Layout.body.left - ox + int(at) * charWidth, y, AnsiString(FontCodeUTF8(run)));
          }
          at = end;
        }
        // Blank lines draw nothing but still take their height.
        y += LineHeight;
      }
    }
    printer->EndDoc();
  } catch (...) {
    // The job is dropped; the focus goes.
    printer->Abort();
    LView::OutOfFocus(nullptr);
    return false;
  }
  // EndDoc can return without an exception although the job did not go out, so success is judged
  // by the print context's own record.
  if (!StPrintContext::LastJobSent()) {
    TellPrintFailed();
    return false;
  }
  say_printout(PrintShell ? PrintShell->task : nullptr);
  return true;
}

void TellPrintFailed() {
  const std::string text = "Cannot print - " + print_problem("the printout could not be sent");
  tell(text.c_str(), "ZOLT Error", mbOK | mbIconStop);
}

// --- The entry points ---------------------------------------------------------------------

namespace {

// In thousandths of an inch. margins() fills the fields by position, so their order must not
// change alone.
struct PrintMargins {
  int left, right, top, bottom;
};

PrintMargins margins() {
  return {margin_thousandths(prefs.print_margin_left), margin_thousandths(prefs.print_margin_right),
          margin_thousandths(prefs.print_margin_top), margin_thousandths(prefs.print_margin_bottom)};
}

// Runs a print under the lock: the message when it is held, the window
// built and dropped, the lock released on every way out.
template <class F>
void with_printer(TAPLShellWindow* window, F print) {
  // Declared before the window, so it is destroyed after it: the lock is given up once the window
  // is gone.
  StPrinterLock lock;
  if (!lock.held()) {
    if (lock.busy())
      tell("Cannot open printer - it is already in use", "ZOLT Warning", 129);
    else
      tell(lock.problem().c_str(), "ZOLT Error", mbOK | mbIconStop);
    return;
  }
  std::unique_ptr<TAPLPrinter> printer(TAPLPrinter::getInstance(window));
  if (!printer) return;
  try {
    print(*printer);
  } catch (const LException&) {
    // A pane or page that could not be had: nothing more is printed.
  }
}

int font_size_of(TAPLShellText& w) {
  const int size = w.Contents->GetTextFontPointSize(0);
  // The size at the first character stands for the whole text; if it is not positive, the default
  // is used.
  return size > 0 ? size : kDefaultTextSize;
}

}  // namespace

// The margins are read inside the callback, once the lock is held, so each listing takes the
// preferences of that moment.
void TAPLPrinter::PrintWorkspace(TAPLSessionWin& session) {
  with_printer(&session, [&](TAPLPrinter& p) {
    const PrintMargins m = margins();
    p.DoPrint(true, &session, font_size_of(session), prefs.print_header ? kListingHeader : kNoHeader,
              prefs.print_footer ? kPageNumberFooter : kNoFooter, true, prefs.print_syntax_color != 0,
              prefs.print_wrap_lines != 0, m.left, m.right, m.top, m.bottom);
  });
}

void TAPLPrinter::PrintWindow(TAPLShellText& window) {
  // Passed on before the lock is taken, since PrintEditWindow takes it itself.
  if (auto* editor = dynamic_cast<TAPLEditWin*>(&window)) {
    PrintEditWindow(*editor);
    return;
  }
  with_printer(&window, [&](TAPLPrinter& p) {
    const PrintMargins m = margins();
    // A packaged workspace prints the bare text, wrapped whatever the preferences say; the margin
    // preferences still hold.
    if (is_packaged_ws) {
      p.DoPrint(false, &window, font_size_of(window), kNoHeader, kNoFooter, false, false, true, m.left, m.right,
                m.top, m.bottom);
      return;
    }
    p.DoPrint(false, &window, font_size_of(window), prefs.print_header ? kWindowTitleHeader : kNoHeader,
              prefs.print_footer ? kPageNumberFooter : kNoFooter, false, false, prefs.print_wrap_lines != 0, m.left,
              m.right, m.top, m.bottom);
  });
}

void TAPLPrinter::PrintEditWindow(TAPLEditWin& editor) {
  with_printer(&editor, [&](TAPLPrinter& p) {
    const PrintMargins m = margins();
    // Line numbers and syntax colouring are for this object type alone. Other texts are printed
    // unnumbered, and with the colour preference on they keep the colours of their window.
    const bool function = editor.ObjectType == 0 && !is_packaged_ws;
    p.DoPrint(false, &editor, font_size_of(editor), prefs.print_header ? kWindowTitleHeader : kNoHeader,
              prefs.print_footer ? kPageNumberFooter : kNoFooter, function && prefs.print_line_numbers,
              function && prefs.print_syntax_color, prefs.print_wrap_lines != 0, m.left, m.right, m.top, m.bottom);
  });
}

void TAPLPrinter::DoPageSetup() {
  StPrintSession session(gPrintSpec);
  // Kept at once with the preferences; a file that cannot be written is
  // said, the old one kept.
  if (UPrinting::AskPageSetup(gPrintSpec) && !save_resources() && errno != 0)
    ShowMessageBox(preferences_not_saved(errno).c_str(), "ZOLT Error", 0x41);
}

}  // namespace zolt
