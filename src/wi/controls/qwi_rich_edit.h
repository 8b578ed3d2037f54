// The RichEdit object (class 29): a multi-line field of styled text over the
// environment's rich-edit pane (MRichEdit). Besides the text, selection,
// clipboard and undo of every text pane it serves the selection's character
// attributes (colour, font, bold, italic, underline) and paragraph
// attributes (alignment, bullet, indents, tab stops), line arithmetic,
// printing, and saving and loading the text as plain or styled text files.
#pragma once

#include <functional>
#include <memory>

#include "wi/core/qwi_visbase.h"

namespace zolt {

class MRichEdit;
class TFont;

class QwiRichEdit : public QwiVisctrl {
 public:
  QwiRichEdit(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiRichEdit() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  // Bound to the pane's change event.
  void EditChangeHandler(TObject*);

  MRichEdit* edit() const;

 private:
  int get_property(_QwiProperty number, uint8_t* result, int32_t space);
  int set_property(_QwiProperty number, const uint8_t* value);
  // A request that changes the text, its styles or paragraphs, or the
  // pane's settings lays the text out, which takes long for a long text:
  // made under the task's interrupt, and taken back whole when it comes.
  int interruptible(bool laysTextOut, const std::function<int()>& request);

  // "selfont": the common "font" handling run on the selection font.
  int GetSelectionFont(uint8_t* result, int32_t space);
  int SetSelectionFont(const uint8_t* value);
  int SetSelectionStyle(const uint8_t* value);
  int SetSelectionColour(const uint8_t* value);
  int SetAlignment(const uint8_t* value);
  int SetBullet(const uint8_t* value);
  int SetIndents(const uint8_t* value);
  int SetTabs(const uint8_t* value);
  // "chartoline", "linetochar" and "linelength": the answer kept as the
  // request's result.
  int LineArithmetic(_QwiProperty number, const uint8_t* value);
  // The first character of a line, -1 for a line outside the text.
  int LineStart(int32_t line);
  // "print", "save" and "load" (qwi_rich_edit_files.cpp).
  int Print(const uint8_t* title);
  int Save(const uint8_t* value);
  int Load(const uint8_t* value);
  // The horizontal pixels per unit of the object's scale.
  double HorizontalScale() const;

  std::unique_ptr<TFont> selection_font_;
};

}  // namespace zolt
