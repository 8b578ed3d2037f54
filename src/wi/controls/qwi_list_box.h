// The List object (class 6): a list of text items from which the user
// selects one or, with style bit 1, several. Its items come from a
// character vector split at carriage returns, from the rows of a matrix or
// from the items of a nested vector; item numbers start at 1 whatever the
// index origin. Not captioned; "onChange" when the selection changes.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TListBox;

class QwiListBox : public QwiVisctrl {
 public:
  QwiListBox(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  // A handler of the class's own, bound to nothing.
  virtual void OnClickOrChangeHandler(TObject*) {}

  TListBox* list() const;

 private:
  int GetValue(uint8_t* result, int32_t space);
  int SetValue(const uint8_t* value);
  int GetList(uint8_t* result, int32_t space);
  int SetList(const uint8_t* value);
  int32_t Style();
  void SetStyle(int32_t style);
};

}  // namespace zolt
