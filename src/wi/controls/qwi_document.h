// The Document object (class "Document", number 2, which keeps the class
// number 0 of every window): a window filled by one rich-edit text pane, so
// that the window itself is a text editor. The pane takes the window's keys
// and mouse, which are reported as the window's own; "caption" stays the
// window's title.
#pragma once

#include "wi/core/qwi_window.h"

namespace zolt {

class TRichEdit;

class QwiDocument : public QwiWindow {
 public:
  QwiDocument(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;
  // The text pane goes first.
  void DeleteYourself() override;

  // Bound to the pane's change event.
  void EditChangeHandler(TObject*);

  TRichEdit* text_pane() const { return pane_; }

 private:
  TRichEdit* pane_ = nullptr;  // owned by the form
};

}  // namespace zolt
