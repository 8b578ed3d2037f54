// The Browser object (class 53): a web page view in a form. The program
// loads a URL, reads the page's text, source, title and address, asks
// whether it is loading and can go back or forward, and drives it (stop,
// refresh, back, forward, print, copy). "onReady" reports a frame that
// finished loading and "onError" a load that failed, each on the Browser
// whose view it was.
#pragma once

#include <string_view>

#include "wi/core/qwi_visbase.h"

namespace zolt {

class MWebBrowser;

class QwiBrowser : public QwiVisctrl {
 public:
  QwiBrowser(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  // Every request comes with its name; names outside the property table
  // (number -1) end as the base answers them.
  bool TakesAnyName() const override { return true; }
  int GetNamedProperty(_QwiProperty number, uint8_t* result, int32_t space, std::string_view name) override;
  int SetNamedProperty(_QwiProperty number, const uint8_t* value, std::string_view name) override;

  MWebBrowser* browser() const;

 private:
  // A text of the page for the key, as APL reads it.
  int ReadText(std::string_view key, uint8_t* result, int32_t space);
  int Action(std::string_view key, uint8_t* result);
  int CopyToClipboard(uint8_t* result);
};

}  // namespace zolt
