// The Selector object (class 27), a row of tabs over a stack of pages, and
// the Page object (class 26), one tab and its page. A Selector holds only
// Pages, and a Page is made only under a Selector, whose page control it
// joins as the last page.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TPageControl;
class TTabSheet;

class QwiSelector : public QwiVisctrl {
 public:
  QwiSelector(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  TPageControl* pages() const;
};

class QwiPage : public QwiVisctrl {
 public:
  // Throws 12 (DOMAIN ERROR) under any parent but a Selector: only a
  // Selector has the page control a page must join.
  QwiPage(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  virtual void OnShowHandler(TObject*);
  virtual void OnHideHandler(TObject*);

  TTabSheet* sheet() const;

 private:
  // Sets the shown flag and, when the object is open, the tab's visibility.
  void ShowTab(bool show);
};

}  // namespace zolt
