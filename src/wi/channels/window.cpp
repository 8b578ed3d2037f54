// The window channel's platform halves: creating and destroying numbered
// windows from a fifteen-number record, ordering, highlighting and choosing
// them, their text panes' text, font and wrapping, their drawing ports, and
// the window map.
#include "wi/channels/window.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "forms/application.h"
#include "forms/form.h"
#include "host/host_text.h"
#include "host/translate.h"
#include "platform/text.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "task/apl_task.h"
#include "task/host_channels.h"
#include "task/task_entry.h"
#include "textengine/rich_edit.h"
#include "wi/channels/values.h"
#include "wi/channels/host_channels.h"
#include "wi/core/qwi_system.h"

namespace zolt {

namespace {

// Carries out window reads and writes by subcode for one task. Windows are objects in the task's
// tree, found by tie number, and work on their forms is handed to the main thread through on_main
// while the caller keeps the result code in a local. A write of 0 to 99 creates or destroys by the
// length of its value, and higher codes act on a window that exists. The current window number is
// kept per task, and ports get numbers that map both ways.
constexpr int32_t kSession = 1, kPrinter = 2, kFirstNumbered = 10, kLastNumbered = 99;
// Writes: a window's number 0 to 99 (create or destroy), and the others.
constexpr int32_t kFontSizeAlias = 20;
enum WindowWrite : int32_t {
  kSetCurrent = 100, kToFront = 105, kToBack = 106, kInsertText = 112, kFontSize = 117,
  kFontFamily = 118, kWordWrap = 119, kHilite = 120, kNothing = 122,
};
// Codes 100 and 112 also occur among the writes, where they set what is read here.
enum WindowRead : int32_t { kCurrent = 100, kReadText = 112, kWindowMap = 113 };
// The creation record.
enum Element : size_t {
  kTop = 0, kLeft = 1, kBottom = 2, kRight = 3, kVisible = 4, kKind = 5, kPlacement = 6,
  kMinHeight = 9, kMinWidth = 10, kMaxHeight = 11, kMaxWidth = 12, kClass = 13, kBoxes = 14,
  kRecordLength = 15,
};
constexpr size_t kTextChunk = 1000;

QwiSystem* system_of(APLTask* t) { return t ? dynamic_cast<QwiSystem*>(t->system_object) : nullptr; }

TForm* session_form(APLTask* t) {
  auto* shell = t ? dynamic_cast<APLShellRegistry*>(t->shell.get()) : nullptr;
  return shell ? shell->SessionWin : nullptr;
}

// The window object with tie number n (class 0, a form as its control).
QwiObj* numbered_object(APLTask* t, int32_t n) {
  QwiSystem* sys = system_of(t);
  if (!sys) return nullptr;
  for (QwiObj* o = FindNextObject(sys); o; o = FindNextObject(o))
    if (o->class_number == 0 && o->tie_number == n && o->control && dynamic_cast<TForm*>(o->control)) return o;
  return nullptr;
}

int32_t& current_window(APLTask* t) { return t ? t->client_vars.current_window : gui_globals.current_window; }

int destroy_window(APLTask* t, int32_t n) {
  if (n < kFirstNumbered || n > kLastNumbered) return kChNonce;
  QwiSystem* sys = system_of(t);
  if (sys) {
    // Visits the whole tree through FindNextObject, not just the top level, and ends at the first
    // match, so it does not step on from an object just deleted.
    for (QwiObj* o = FindNextObject(sys); o; o = FindNextObject(o))
      if (o->class_number == 0 && o->tie_number == n) {
        on_main(t, [o] { o->DeleteYourself(); });
        break;
      }
  }
  // Runs even when no object had the number, so the current window falls back to the session;
  // destroying an absent window still succeeds.
  if (current_window(t) == n) current_window(t) = kSession;
  return kChOk;
}

Text internal_text(std::string_view ascii) {
  Text out;
  for (char c : ascii) out.push_back(fontin(uint8_t(c)));
  return out;
}

// A character vector image of an ASCII word, in the internal code.
std::vector<uint8_t> word_image(std::string_view word) {
  // Rounds the characters up to whole words exactly as put_char_vector does, so its space check
  // passes: "window" gives 16 + 8 = 24 bytes.
  std::vector<uint8_t> image(16 + ((word.size() + 3) & ~size_t(3)), 0);
  put_char_vector(image.data(), int32_t(image.size()), internal_text(word));
  return image;
}

void set_attributes(TForm* form, int32_t kind, int32_t boxes) {
  // Kind 0 can be resized, 12 zoomed, 8 both, and other kinds neither. The close box depends on
  // the lowest bit of boxes alone.
  const bool resizable = kind == 0 || kind == 8;
  const bool zoomable = kind == 8 || kind == 12;
  const bool closable = (boxes & 1) != 0;
  form->SetAttribute(windAttr_Resizable, resizable);
  form->SetAttribute(windAttr_SizeBox, resizable);
  form->SetAttribute(windAttr_Zoomable, zoomable);
  form->SetAttribute(windAttr_CloseBox, closable);
  form->SetCloseBox(closable);
  form->SetZoomBox(zoomable);
  if (HostWindow* hw = form->GetMacWindow()) hw->SetDecorations(closable, resizable);
}

int create_window(APLTask* t, int32_t n, const uint8_t* text, int32_t textlength, const std::vector<int32_t>& e) {
  if (n < kFirstNumbered || n > kLastNumbered) return kChNonce;
  // A number names one window, so an earlier one goes first. It stays gone if a later step fails.
  destroy_window(t, n);
  if (!system_of(t)) return kChDomain;
  const std::string name = "{wn" + std::to_string(n);
  const std::vector<uint8_t> cls = word_image(e[kClass] == 0 ? "window" : "document");
  if (qwi_new(internal_text(name), Text(), cls.data()) != 0) return kChDomain;
  QwiSystem* sys = system_of(t);
  QwiObj* obj = nullptr;
  const Text wanted = internal_text(name);
  // qwi_new gives back only a status, so the new object is looked up by its name among the
  // system's direct children.
  for (QwiObj* o = sys->first_child; o; o = o->next_sibling)
    if (o->class_number == 0 && o->name == wanted) obj = o;
  if (!obj) return kChDomain;
  // From here on, lookups by tie number, FindWindowFromTieNum among them, find this window.
  obj->tie_number = obj->event_handle = n;
  current_window(t) = n;
  auto* form = obj->control ? dynamic_cast<TForm*>(obj->control) : nullptr;
  if (!form) return kChDomain;
  // The window is complete at once: it opens now rather than when the
  // line ends.
  t->OpenPendingWindow();
  // The title, a length-prefixed text of the internal code, in UTF-8.
  std::string title;
  if (textlength >= 2) {
    // Takes the smallest of the count byte, the bytes that follow it and 255: with textlength 6
    // and a count of 10, 5 characters are used.
    const int32_t len = std::min<int32_t>({text[0], textlength - 1, 255});
    title = utf8_from_internal(ITextView(text + 1, size_t(len)));
  }
  // All the form's settings go over in one hand-off. The lambda borrows locals by reference, so it
  // relies on on_main returning only after the work is over.
  const bool done = on_main(t, [&] {
    form->TieNumber = n;
    if (TRichEdit* pane = WindowTextPane(form); pane && e[kClass] == 1) pane->ReadOnly = true;
    // Keeps the low 16 bits as a signed coordinate, so 65535 becomes -1.
    const auto lo16 = [](int32_t v) { return int16_t(v & 0xFFFF); };
    form->MoveWindowTo(lo16(e[kLeft]), lo16(e[kTop]));
    // The record holds edges, not sizes: left 40 and right 440 give a width of 400.
    form->ResizeWindowTo(int16_t(lo16(e[kRight]) - lo16(e[kLeft])), int16_t(lo16(e[kBottom]) - lo16(e[kTop])));
    if (textlength >= 2) form->SetTextBuf(title.c_str());
    // Limits the user's sizing keeps to: a maximum below its minimum is
    // taken as the minimum, so that the range is never empty.
    const int16_t min_w = std::max<int16_t>(0, lo16(e[kMinWidth])), min_h = std::max<int16_t>(0, lo16(e[kMinHeight]));
    form->SetMinMaxSize(MakeRect(min_w, min_h, std::max(min_w, lo16(e[kMaxWidth])),
                                 std::max(min_h, lo16(e[kMaxHeight]))));
    set_attributes(form, e[kKind], e[kBoxes]);
    obj->visible = e[kVisible] != 0;
    if (e[kVisible] != 0)
      form->Show();
    else
      form->Hide();
    if (HostWindow* hw = form->GetMacWindow()) {
      // Placement matters only after showing or hiding: nonzero selects the window if it is
      // visible, zero sends it behind the others.
      if (e[kPlacement] != 0) {
        if (form->IsVisible()) form->Select();
      } else {
        hw->SendBehind();
      }
    }
    // A visible window is drawn at once.
    if (form->IsVisible() && Application)
      for (int i = 0; i < 1000 && Application->EventAvail(); ++i) Application->ProcessMessages();
  });
  return done ? kChOk : kChFileIO;
}

// The one integer a write needs.
bool one_integer(const uint8_t* value, int32_t& out) { return image_one_integer(value, out); }

int insert_text(TRichEdit* pane, const uint8_t* value) {
  const ImageView v(value);
  if (!v.character()) return kChDomain;
  std::string chunk;
  // Converts and inserts at most 1000 characters at a time: 2500 go in as 1000, 1000 and 500. An
  // empty character value inserts nothing and succeeds.
  for (uint64_t at = 0; at < v.count; at += kTextChunk) {
    const uint64_t n = std::min<uint64_t>(kTextChunk, v.count - at);
    chunk.resize(size_t(n));
    for (uint64_t i = 0; i < n; ++i) chunk[size_t(i)] = char(fontout(v.data[at + i]));
    pane->InsertText(chunk.data(), int(n), -1);
  }
  return kChOk;
}

}  // namespace

TForm* FindWindowFromTieNum(APLTask* t, int32_t n) {
  // Everything below 2, negative numbers included, means the session window, so the tree is
  // searched only for 3 and up.
  if (n < kPrinter) return session_form(t);
  if (n == kPrinter) return nullptr;
  QwiObj* o = numbered_object(t, n);
  return o ? dynamic_cast<TForm*>(o->control) : nullptr;
}

TRichEdit* WindowTextPane(TForm* form) {
  // The session window is ruled out by its class before its panes are looked at, so text, font and
  // wrap writes are refused for it.
  if (!form || dynamic_cast<TAPLSessionWin*>(form)) return nullptr;
  for (LPane* p : form->GetSubPanes())
    if (auto* edit = dynamic_cast<TRichEdit*>(p)) return edit;
  return nullptr;
}

namespace {

// This map and the one below are the two directions of one numbering and must be filled together,
// as PortNumber does.
std::unordered_map<GrafPort*, int32_t>& port_numbers() {
  static std::unordered_map<GrafPort*, int32_t> numbers;
  return numbers;
}
std::unordered_map<int32_t, GrafPort*>& ports() {
  static std::unordered_map<int32_t, GrafPort*> by_number;
  return by_number;
}

}  // namespace

int32_t PortNumber(GrafPort* port) {
  if (!port) return 0;
  auto it = port_numbers().find(port);
  if (it != port_numbers().end()) return it->second;
  // Entries are never removed, so the size plus one is always an unused number: after three ports
  // the next gets 4. Removing entries would let numbers repeat. Zero stays free to mean no port.
  const int32_t n = int32_t(port_numbers().size()) + 1;
  port_numbers()[port] = n;
  ports()[n] = port;
  return n;
}

GrafPort* PortFromNumber(int32_t number) {
  auto it = ports().find(number);
  return it == ports().end() ? nullptr : it->second;
}

int window_channel_write(APLTask* t, int32_t subcode, int32_t a, const uint8_t* text, int32_t textlength,
                         const uint8_t* value) {
  std::vector<int32_t> record;
  // Code 20 is also a window number, so the value decides. A vector of any length but one goes on
  // to create or destroy window 20; a scalar, a single element or a non-integer value is taken as
  // a font size for window a.
  if (subcode == kFontSizeAlias) {
    const ImageView v(value);
    if (!is_integer_vector(value) || v.count == 1) subcode = kFontSize;
  }
  if (subcode >= 0 && subcode <= kLastNumbered) {
    if (!is_integer_vector(value)) return kChNonce;
    image_integers(value, record);
    // Fifteen numbers create and an empty vector destroys. Both calls refuse numbers outside 10 to
    // 99 themselves, so 0 to 9 pass this range test but make no window.
    if (record.size() == kRecordLength) return create_window(t, subcode, text, textlength, record);
    if (record.empty()) return destroy_window(t, subcode);
    return kChNonce;
  }
  int32_t n = 0;
  switch (subcode) {
    case kSetCurrent:
      // A creation record names a window outside 10 to 99.
      if (is_integer_vector(value) && ImageView(value).count == kRecordLength) return kChNonce;
      if (!one_integer(value, n)) return kChDomain;
      current_window(t) = n;
      return kChOk;
    case kToFront:
    case kToBack: {
      if (!one_integer(value, n)) return kChDomain;
      // Stays in force unless the work below finds the form. For these two codes the window is
      // named by the value, not by a.
      int rc = kChNotFound;
      on_main(t, [&] {
        TForm* form = FindWindowFromTieNum(t, n);
        if (!form) return;
        rc = kChOk;
        if (subcode == kToFront)
          form->Select();
        else if (HostWindow* hw = form->GetMacWindow())
          hw->SendBehind();
      });
      return rc;
    }
    case kInsertText:
    case kFontSize:
    case kFontFamily:
    case kWordWrap:
    case kHilite: {
      // Inserted text is characters, so only the other codes need an integer; insert_text checks
      // the type of its own value.
      if (subcode != kInsertText && !one_integer(value, n)) return kChDomain;
      int rc = kChNotFound;
      on_main(t, [&] {
        TForm* form = FindWindowFromTieNum(t, a);
        if (!form) return;
        // Highlighting acts on the host window and needs no text pane, so it comes before the pane
        // test and works for plain windows and the session too.
        if (subcode == kHilite) {
          if (HostWindow* hw = form->GetMacWindow()) hw->Hilite(n != 0);
          rc = kChOk;
          return;
        }
        TRichEdit* pane = WindowTextPane(form);
        // A window without a text pane answers kChDomain, which tells it apart from a missing
        // window's kChNotFound.
        if (!pane) {
          rc = kChDomain;
          return;
        }
        rc = kChOk;
        switch (subcode) {
          case kInsertText: rc = insert_text(pane, value); break;
          case kFontSize: pane->Font->Size = n; break;
          case kFontFamily: {
            std::string family;
            GetFontName(int16_t(n), &family);
            // When no name comes back for the number, the pane keeps the font name it had.
            if (!family.empty()) pane->Font->Name = AnsiString(family);
            pane->FontChanged();
            break;
          }
          // Only kWordWrap gets here. Zero and above turn wrapping on, and a negative number turns
          // it off.
          default: pane->WordWrap = n >= 0; break;
        }
      });
      return rc;
    }
    case kNothing: return kChOk;
    default: return kChNonce;
  }
}

int window_channel_read(APLTask* t, int32_t subcode, int32_t a, uint8_t* result, int32_t space) {
  if (subcode == kCurrent) return put_integer_scalar(result, space, current_window(t));
  if (subcode == kWindowMap) {
    // The map's full size is 16 bytes of header and 100 words of 4, checked before the windows are
    // walked.
    if (space < 416) return kChWsFull;
    std::vector<int32_t> map(100, 0);
    on_main(t, [&] {
      // Each element is 0 for no window, 1 for a plain one and 2 for one with text. The session
      // counts as text, though WindowTextPane gives null for it; elements 0 and 2 stay 0.
      if (session_form(t)) map[1] = 2;
      for (int32_t n = kFirstNumbered; n <= kLastNumbered; ++n)
        if (TForm* f = FindWindowFromTieNum(t, n)) map[size_t(n)] = WindowTextPane(f) ? 2 : 1;
    });
    return put_integer_vector(result, space, map);
  }
  if (subcode == kReadText) {
    int rc = kChNotFound;
    Text chars;
    on_main(t, [&] {
      TRichEdit* pane = WindowTextPane(FindWindowFromTieNum(t, a));
      // Covers a missing window, a plain one and the session alike, since WindowTextPane accepts a
      // null form; all three answer kChNotFound.
      if (!pane) return;
      const char* p = pane->GetPointerToText();
      const int len = pane->GetTextLen();
      chars.reserve(size_t(len));
      for (int i = 0; i < len; ++i) chars.push_back(fontin(uint8_t(p[i])));
      rc = kChOk;
    });
    if (rc != kChOk) return rc;
    // Allows for 16 bytes of header and up to 3 of padding, so the put below cannot run short: 5
    // characters need 24 bytes and 25 are asked for.
    if (int64_t(chars.size()) + 20 > space) return kChWsFull;
    return put_char_vector(result, space, chars);
  }
  if (subcode >= 1 && subcode <= kLastNumbered) {
    // The printer's port exists only while a page is open, which this
    // channel never sees here.
    if (subcode == kPrinter) return kChDomain;
    int32_t number = 0;
    on_main(t, [&] {
      if (TForm* f = FindWindowFromTieNum(t, subcode)) number = PortNumber(f->GetMacPort());
    });
    // PortNumber counts from 1, so 0 means either no such window or a window without a port.
    if (number == 0) return kChNotFound;
    return put_integer_scalar(result, space, number);
  }
  return kChNonce;
}

ZOLT_CHANNEL_READ(mac_r1000_window) { return window_channel_read(entry::find_my_task(), subcode, a, result, space); }

ZOLT_CHANNEL_WRITE(mac_w1000_window) {
  return window_channel_write(entry::find_my_task(), subcode, a, text, textlength, value);
}

}  // namespace zolt
