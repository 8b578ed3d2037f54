// The windows of the miscellaneous channel: the installed environment's,
// or a stand-in that knows no window but still names ports' windows, sets
// their titles and shows alerts through the form layer's message box.
#include "wi/channel_windows.h"

#include <span>
#include <string>

#include "forms/application.h"
#include "host/translate.h"
#include "platform/host.h"
#include "platform/scrap.h"
#include "platform/text.h"

namespace zolt {

namespace {

class NoWindows : public ChannelWindows {
 public:
  int PortOf(int32_t, GrafPtr&) override { return 88; }
  int ContentSize(int32_t, int32_t&, int32_t&) override { return 88; }
  bool GetTitle(GrafPtr port, std::string& font_title) override {
    if (port == nullptr || port->window == nullptr) return false;
    const std::vector<uint8_t> f = UTF8ToFontText(port->window->title());
    font_title.assign(f.begin(), f.end());
    return true;
  }
  bool SetTitle(GrafPtr port, std::string_view font_title) override {
    if (port == nullptr || port->window == nullptr) return false;
    std::string utf8;
    for (char c : font_title) utf8 += UTF8Of(char32_t(font_to_unicode(uint8_t(c))));
    port->window->SetTitle(utf8);
    return true;
  }
  void Alert(std::string_view font_text, int flags) override {
    if (Application == nullptr) return;
    const std::string text(font_text);
    Application->MessageBox(text.c_str(), "", flags);
  }
};

ChannelWindows*& installed() {
  static ChannelWindows* windows = nullptr;
  return windows;
}

}  // namespace

ChannelWindows& channel_windows() {
  static NoWindows none;
  return installed() ? *installed() : none;
}

void set_channel_windows(ChannelWindows* windows) { installed() = windows; }

}  // namespace zolt
