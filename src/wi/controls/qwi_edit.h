// The Edit object (class 7): a text field on the system's text engine (a
// rich-edit pane without word wrap or scroll bars when made), not captioned.
// Its text, selection, style bits, limit, clipboard and undo, and the
// "onChange" event queued once per run of changes.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TRichEdit;

class QwiEdit : public QwiVisctrl {
 public:
  QwiEdit(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  // Bound to the pane's change event.
  void EditChangeHandler(TObject*);

  TRichEdit* edit() const;
};

}  // namespace zolt
