// TEdit: the form layer's single-line text field, the platform's edit text
// joined with TWinControl. It adds OnChange and a flag for changes the user
// makes (typing, cutting, pasting, clearing, undoing; never the program's
// own changes of Text), SelStart, focus that respects the window's command
// chain, and the cursor over it.
#pragma once

#include "forms/win_control.h"
#include "platform/edit_text.h"

namespace zolt {

class TForm;

class TEdit : public LEditText, public TWinControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TEDT");
  // A field for a form: 100 by 15 at 0, 0, bound to the left and top,
  // empty, at most 32767 characters, under the form's commander and owned
  // by it.
  explicit TEdit(TForm* form);
  // A field under another commander (a grid's cell editor), owned by a
  // component; either may be null.
  TEdit(LCommander* superCommander, TComponent* owner);
  // The edit text's data, then the Name.
  explicit TEdit(LStream* stream);

  // The Font becomes the field's font style.
  void FontChanged() override;
  // The field's whole text, kept as the control's text value.
  const AnsiString& GetProperty_Text() override;
  virtual int GetProperty_SelStart();
  // An empty selection at n (16 bits); returns n.
  virtual int SetProperty_SelStart(int n);
  // Without a super commander nothing; while the super commander is off
  // duty the field becomes its latent sub-commander (the target once the
  // window is active); else it becomes the active control and the target.
  void SetFocus() override;

  // The screen's cursor, when set, stays; else the arrow over a disabled or
  // inactive field and the I-beam over an active one.
  void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;
  void Draw(RgnHandle region) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  void SetTextTraitsID(int16_t id) override;
  // Sets UserChanged, broadcasts, then raises OnChange.
  void UserChangedText() override;

  using PropertyTEditSelStart =
      Property<TEdit, int, &TEdit::GetProperty_SelStart, &TEdit::SetProperty_SelStart>;

  // Set by every change the user makes; only the code that reads it clears
  // it.
  uint8_t UserChanged = 0;
  PropertyTEditSelStart SelStart{this};
  NotifyEventHandler OnChange;

 private:
  void init_edit();
};

using PropertyTEditSelStart = TEdit::PropertyTEditSelStart;

}  // namespace zolt
