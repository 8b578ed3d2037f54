// The Browser object: its requests over the web view bridge, and the view's
// load reports as its events.
#include "wi/internet/qwi_browser.h"

#include <string>

#include "host/arg_helpers.h"
#include "host/host_text.h"
#include "host/image_words.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"
#include "wi/internet/web_browser.h"

namespace zolt {

using namespace img;

namespace {

enum : _QwiProperty {
  kText = 0, kCaption = 8, kContents = 121, kStatus = 169, kUrl = 256, kOffline = 257, kCopy = 266, kStop = 279,
  kPrint = 283, kLoad = 325, kRefresh = 326, kForward = 350, kBack = 351,
};
constexpr int32_t kEventError = 41, kEventReady = 42;
constexpr int32_t kUrlMax = 999;

// Each CR LF pair made one CR; with `all_lines`, every LF a CR too.
std::string apl_lines(const std::string& text, bool all_lines) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test keeps a CR at the very end from reading past the text. A lone CR falls to
    // the other branch and is copied as it is.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.push_back('\r');
      ++i;
    } else {
      out.push_back(all_lines && text[i] == '\n' ? '\r' : text[i]);
    }
  }
  return out;
}

}  // namespace

QwiBrowser::QwiBrowser(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 53;
  MWebBrowser* b = MakeQwiControl<MWebBrowser>(this, p, false);
  // Only the finished and failed reports become events of the object; other reports from the view
  // are ignored.
  b->onEvent = [this](WebViewEvent e) {
    if (e == WebViewEvent::kFinished) CheckUserEvent(kEventReady, 0, 0, 0, 0);
    if (e == WebViewEvent::kFailed) CheckUserEvent(kEventError, 0, 0, 0, 0);
  };
  b->View();
}

void QwiBrowser::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Browser, props, events); }

MWebBrowser* QwiBrowser::browser() const { return static_cast<MWebBrowser*>(control); }

int QwiBrowser::GetNamedProperty(_QwiProperty number, uint8_t* result, int32_t space, std::string_view) {
  // A negative number is refused before the lookup; the name passed along plays no part.
  return number < 0 ? kQwiDomain : GetProperty(number, result, space);
}

int QwiBrowser::SetNamedProperty(_QwiProperty number, const uint8_t* value, std::string_view) {
  return number < 0 ? kQwiDomain : SetProperty(number, value);
}

// Fetches a text from the view, turns its line ends into APL's and converts it from UTF-8 to
// internal code. Without a view the result is an empty text.
int QwiBrowser::ReadText(std::string_view key, uint8_t* result, int32_t space) {
  std::string text;
  if (WebView* v = browser()->View()) {
    // The room of the result: its space less the vector's header.
    const size_t room = space > 16 ? size_t(space - 16) : 0;
    if (v->GetText(key, text, room) == kWebTextTooLong) return kQwiTooSmall;
  }
  // With key letter T, "a", CR LF, "b", LF, "c" comes out with a CR in both places. With any other
  // letter the lone LF stays, and only the pair is shortened.
  const IText internal = internal_from_utf8(apl_lines(text, WebKeyLetter(key) == 'T'));
  return put_image(raw_text_image(Text(internal.begin(), internal.end())), result, space);
}

int QwiBrowser::Action(std::string_view key, uint8_t* result) {
  // Without a view the action is skipped, and the request still succeeds with an empty matrix.
  if (WebView* v = browser()->View()) v->DoAction(key);
  return return_empty_matrix(result);
}

int QwiBrowser::CopyToClipboard(uint8_t* result) {
  browser()->CopyToClipboard();
  return return_empty_matrix(result);
}

// Reading also serves as the way to run the actions: copy, stop, print, refresh, forward and back
// do their work and answer with an empty matrix.
int QwiBrowser::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case kText: return ReadText("Text", result, space);
    case kCaption: return ReadText("Caption", result, space);
    case kContents: return ReadText("HTML", result, space);
    case kUrl: return ReadText("URL", result, space);
    case kStatus: {
      WebView* v = browser()->View();
      // The three flags fill the word from its highest bit down. A view that is loading and can go
      // back but not forward gives 0xC0000000, read as 1 1 0; without a view all three are 0.
      uint32_t word = 0;
      if (v) {
        if (v->GetStatus("Loading")) word |= 1u << 31;
        if (v->GetStatus("Back")) word |= 1u << 30;
        if (v->GetStatus("Forward")) word |= 1u << 29;
      }
      // The image is a 16-byte header followed by one 32-bit word of bits, 20 bytes in all, and
      // nothing is written if they do not fit.
      if (space < 20) return kQwiTooSmall;
      wr32(result, 0);
      wr32(result + 4, 20);
      result[8] = kBool;
      result[9] = 0;
      wr16(result + 10, 4);
      // The shape takes four bytes for each dimension, so 4 marks a vector, and the 3 after it is
      // its length.
      wr32(result + 12, 3);
      wr32(result + 16, word);
      return kQwiOk;
    }
    case kOffline: return put_boolean(result, space, browser()->offline);
    case kCopy: return CopyToClipboard(result);
    case kStop: return Action("Abort", result);
    case kPrint: return Action("Print", result);
    case kRefresh: return Action("Reload", result);
    case kForward: return Action("Forward", result);
    case kBack: return Action("Back", result);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiBrowser::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case kOffline: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      browser()->offline = on > 0;
      return kQwiOk;
    }
    case kLoad: {
      // The address as typed (internal code), to UTF-8.
      const uint32_t rank = rd16(value + 10) / 4;
      // Only a character scalar or vector is taken. A scalar has no length word, so it counts as
      // one character.
      if (value[8] != kChar || rank > 1) return kQwiDomain;
      const uint32_t n = rank == 0 ? 1 : rd32(value + 12);
      // The length is checked before the text is converted or loaded: 999 characters pass and 1000
      // give the length error.
      if (n > uint32_t(kUrlMax)) return kQwiLength;
      // The characters follow the shape, at byte 12 for a scalar and byte 16 for a vector.
      const uint8_t* chars = value + 12 + 4 * rank;
      browser()->LoadURL(utf8_from_internal(ITextView(chars, n)));
      return kQwiOk;
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
