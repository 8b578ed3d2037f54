// The properties window: the description of one name in coloured lines
// (kind, function header with its leading comments and last-saved time,
// the variable details text, a system name's help title), sized to its text
// and kept inside the screen; any key, click or deactivation closes it.
#include "ide/workspace_tools/properties_win.h"

#include <algorithm>
#include <cstdio>

#include "forms/edit.h"
#include "host/host_utils.h"
#include "host/translate.h"
#include "ide/help/help.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/environment.h"
#include "ide/workspace_tools/variable_details.h"
#include "platform/host.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/apl_rich_edit.h"

namespace zolt {

namespace {

// Internal codes, not font codes. AppendFunctionDetails passes them through fontout before it
// searches, because GetObject gives its text in the font code.
constexpr uint8_t kInternalCR = 13, kInternalSemicolon = 60, kInternalComment = 28;
// Bits of GetFunctionFlags. The external bit is tested first, so a function with both bits set is
// described as external.
constexpr int kFlagExternal = 32, kFlagLocked = 128;

std::string font_of_ascii(std::string_view s) {
  const std::vector<uint8_t> f = UTF8ToFontText(s);
  return std::string(f.begin(), f.end());
}

// The time stamp of GetObject as a date record: the date word holds
// month × 10000 + day × 100 + two-digit year (below 71: 20xx), the time the
// milliseconds of the day.
DateRecord stamp_record(uint32_t time, uint32_t date) {
  // Example: date 31599 gives month 3, day 15 and year 1999; time 3723000 gives 1:02:03.
  DateRecord d;
  const int yy = int(date % 100);
  // Year 0 marks a missing stamp, and AppendFunctionDetails then leaves out the saved line. Only a
  // date word of 0 gives it: a nonzero date ending in 00 is 2000, 70 is 2070 and 71 is 1971.
  d.year = int16_t(yy == 0 && date == 0 ? 0 : (yy < 71 ? 2000 + yy : 1900 + yy));
  d.day = int16_t(date / 100 % 100);
  d.month = int16_t(date / 10000);
  d.hour = int16_t(time / 3600000);
  d.minute = int16_t(time / 60000 % 60);
  d.second = int16_t(time / 1000 % 60);
  return d;
}

}  // namespace

// Texts that Setup appends straight after the name begin with a space. Function and operator texts
// have none, since AppendFunctionDetails also joins them to a prefix such as " Locked ".
std::string NameClassText(int nameClass, bool local) {
  switch (nameClass) {
    case 0: return "Niladic function";
    case 1: return "Monadic function";
    case 2: return "Dyadic function";
    case 3: return local ? " Local variable" : " Variable";
    case 4: return " Label";
    case 5: return " System variable";
    case 6: return " Niladic System function";
    case 7: return " Shared variable";
    case 8: return " Group";
    case 9: return " System function";
    case 10: return " Derived function";
    case 11:
    case 12: return "Monadic operator";
    case 13:
    case 14: return "Dyadic operator";
    case 15: return local ? " Undefined local name" : " Undefined";
    default: return " Unknown type";
  }
}

// Binds the two panes and routes every key press, a click on the text and the loss of activation
// to Close. The window has no content until Setup runs, and the caller shows it after that.
TAPLPropertiesWindow::TAPLPropertiesWindow(TComponent* owner, APLTask* task)
    : TForm(owner, kLayoutID), Task(task) {
  Contents = BindPane<MRichEdit>(5001);
  DummyFocus = BindPane<TEdit>(5000);
  OnClose = CloseEventHandler(this, &TAPLPropertiesWindow::FormClose);
  OnDeactivate = NotifyEventHandler(this, &TAPLPropertiesWindow::FormDeactivate);
  OnShow = NotifyEventHandler(this, &TAPLPropertiesWindow::FormShow);
  Contents->OnKeyPress = KeyPressEventHandler(this, &TAPLPropertiesWindow::ContentsKeyPress);
  Contents->OnMouseDown = MouseEventHandler(this, &TAPLPropertiesWindow::ContentsMouseDown);
  DummyFocus->OnKeyPress = KeyPressEventHandler(this, &TAPLPropertiesWindow::DummyFocusKeyPress);
  // Lines are as long as their text: the window takes the text's size.
  Contents->SetAttribute(kTextWordWrap, false);
  Contents->Clear();
  Contents->SetSelectionRange(0, 0);
  if (TFont* font = GetAPLDialogFont()) Contents->Font->Assign(font);
}

// Inserts at the end of the text whatever the selection was, so the order of calls is the order on
// screen. The length is read again after the insertion, so the recoloured range is what the
// control really added; an empty text adds nothing and skips that step.
void TAPLPropertiesWindow::OutputText(const char* text, unsigned long colour) {
  const int at = Contents->GetTextLen();
  Contents->SetSelectionRange(at, at);
  Contents->SetTextColour(at, 0, uint32_t(colour));
  Contents->SetNewColour(colour);
  Contents->SetSelTextBuf(text);
  const int end = Contents->GetTextLen();
  if (end > at) Contents->SetTextColour(at, end - at, uint32_t(colour));
}

// Writes the name first, lets the class decide what follows, and measures the window last. A
// function whose text can be read is the exception to the first step: AppendFunctionDetails clears
// the name and writes the header in its place.
void TAPLPropertiesWindow::Setup(const char* name, uint32_t entry, int nameClass, int x, int y) {
  if (is_packaged_ws) return;
  OutputText(name, propcolour::name);
  // The class arrives in nameClass; the symbol is asked only for bit 0x80, which marks a localised
  // name. Without a task or an entry the name counts as not local.
  const int kind = Task && entry ? Task->GetSymbolType(entry) : 0;
  const bool local = (kind & 0x80) != 0;
  const std::string classText = NameClassText(nameClass, local);
  switch (nameClass) {
    case 0:
    case 1:
    case 2:
    case 11:
    case 12:
    case 13:
    case 14: AppendFunctionDetails(name, entry, classText); break;
    case 3:
      OutputText(font_of_ascii(classText).c_str(), propcolour::kind);
      if (entry) AppendVariableDetails(name, entry);
      break;
    case 4:
      OutputText(classText.c_str(), propcolour::kind);
      // A label is described by its value, like a variable. With no entry the call adds nothing
      // and the class text stands alone.
      AppendVariableDetails(name, entry);
      break;
    case 5:
    case 6:
    case 9:
      OutputText(classText.c_str(), propcolour::kind);
      // System names are looked up by name, so they need no entry. When the help index has none,
      // only the class text shows.
      if (auto help = APLHelp::GetHelpIndex(name)) {
        OutputText("\r\n", propcolour::kind);
        OutputText(font_of_ascii(help->title).c_str(), propcolour::text);
      }
      break;
    case 7:
    case 8:
    case 10: OutputText(classText.c_str(), propcolour::kind); break;
    case 15:
      if (entry && local) OutputText(" Undefined local name", propcolour::kind);
      else OutputText(" Undefined", propcolour::undefined);
      break;
    default: OutputText(" Unknown type", propcolour::undefined);
  }
  // Must follow the last OutputText, since the window takes the size of the finished text.
  SetupWindowSize(x, y);
  Contents->SetSelectionRange(0, 0);
}

// Tries three descriptions in turn: the descriptor of an external function, the bare class of a
// locked one, then the function's own text with header, comments and stamp.
void TAPLPropertiesWindow::AppendFunctionDetails(const char* name, uint32_t entry, const std::string& classText) {
  const int flags = Task && entry ? Task->GetFunctionFlags(entry) : 0;
  if (flags & kFlagExternal) {
    OutputText((" External " + classText).c_str(), propcolour::kind);
    OutputText("\r\n", propcolour::text);
    // The extra zeroed element keeps the text terminated when the descriptor fills all kMaxText
    // characters.
    std::vector<char> descriptor(kMaxText + 1, 0);
    Task->GetExternalFunctionDescriptor(entry, descriptor.data(), kMaxText);
    OutputText(descriptor.data(), propcolour::text);
    return;
  }
  if (flags & kFlagLocked) {
    OutputText((" Locked " + classText).c_str(), propcolour::kind);
    return;
  }
  std::string text;
  uint32_t time = 0, date = 0;
  // A missing task is treated like a failed read: r is -1 and only the class text is added.
  const int r = Task ? Task->GetObject(name, &text, &time, &date) : -1;
  if (r == -1 || text.empty()) {
    OutputText(classText.c_str(), propcolour::kind);
    return;
  }
  // The task gives the text in the font code, lines ended by CR.
  const char cr = char(fontout(kInternalCR)), semicolon = char(fontout(kInternalSemicolon)),
             comment = char(fontout(kInternalComment));
  // Removes the name Setup wrote, because the header contains it.
  Contents->Clear();
  // The header stops at the first semicolon as well as at the line end, so a list of local names
  // after it is dropped: from "F X;A;B" only "F X" is shown. If neither is found, end is npos and
  // the min below takes the whole text.
  size_t end = text.find_first_of(std::string{cr, semicolon});
  std::string header = text.substr(0, std::min({end, text.size(), size_t(kMaxText)}));
  OutputText(header.c_str(), propcolour::name);
  OutputText(("  " + classText).c_str(), propcolour::kind);
  // Up to five comment lines after the header.
  size_t line = text.find(cr);
  // n counts lines read, not lines shown: a comment with no text shows nothing but still uses one
  // of the five turns.
  for (int n = 0; n < 5 && line != std::string::npos; ++n) {
    const size_t start = line + 1;
    // Becomes npos on the last line, which is still handled before the loop ends.
    line = text.find(cr, start);
    std::string l = text.substr(start, (line == std::string::npos ? text.size() : line) - start);
    // The first line that is not a comment ends the block, so later comments in the body are not
    // shown.
    if (l.empty() || l[0] != comment) break;
    l.erase(0, 1);
    if (!l.empty() && l[0] == ' ') l.erase(0, 1);
    if (l.empty()) continue;
    if (l.size() > size_t(kMaxText)) l.resize(kMaxText);
    OutputText(("\r\n" + l).c_str(), propcolour::text);
  }
  const DateRecord stamp = stamp_record(time, date);
  if (stamp.year != 0) {
    const std::string day = get_local_date_string(stamp);
    std::string saved = "\r\nLast saved " + day;
    // The time is added only after a date text; a time alone would say little.
    if (!day.empty()) {
      const std::string clock = get_local_time_string(stamp);
      if (!clock.empty()) saved += " " + clock;
    }
    OutputText(font_of_ascii(saved).c_str(), propcolour::grey);
  }
}

// Each early return leaves just the class text already written. The value text ends its rows with
// a line break, so the size line starts on a line of its own.
void TAPLPropertiesWindow::AppendVariableDetails(const char*, uint32_t entry) {
  if (!Task || !entry) return;
  const std::vector<uint8_t> value = Task->GetSymbolWSEntry(entry);
  if (value.empty()) return;
  const auto details = GetVariableDetailsText(value, false);
  if (!details) return;
  OutputText(": ", propcolour::kind);
  OutputText(details->type_line.c_str(), propcolour::kind);
  OutputText("\r\n", propcolour::kind);
  OutputText(details->value_text.c_str(), propcolour::text);
  OutputText(details->size_line.c_str(), propcolour::grey);
}

// Scrolls to the origin, measures the text and makes the client area that size, then places the
// window.
void TAPLPropertiesWindow::SetupWindowSize(int x, int y) {
  Contents->SetMargins(5, 5, 5, 5);
  Contents->ScrollImageTo(0, 0, false);
  SDimension32 image;
  Contents->GetImageSize(image);
  const int width = int(image.width), height = int(image.height);
  ClientWidth = width;
  ClientHeight = height;
  Rect screen = MakeRect(0, 0, 1024, 768);
  if (Host* host = CurrentHost()) screen = host->ScreenBounds();
  // A window that would reach the right or bottom edge is moved to end 20 short of it. With the
  // screen's right edge at 1024, x 800 and width 300, the sum 1100 is too far and Left becomes
  // 704.
  Left = screen.right <= x + width ? screen.right - width - 20 : x;
  Top = screen.bottom <= y + height ? screen.bottom - height - 20 : y;
}

void TAPLPropertiesWindow::FormShow(TObject*) {
  // Keys go to DummyFocus, whose key handler closes the window.
  DummyFocus->SetFocus();
  Contents->Color = uint32_t(Color);
}

}  // namespace zolt
