// Buttons, check boxes and radio buttons: default and cancel buttons, checked
// states, radio-button sizing, drawing, tracking inside a form, fonts and
// the press by key.
#include "forms/button.h"

#include <algorithm>

#include "forms/form.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Joins the platform's push button, check box and radio button to the form layer. A mouse click
// runs through TrackHotSpot, which lets the platform class track and then asks the form for the
// mouse up; a key press runs through ClickByKey, which simulates the click and raises the event
// itself. A button also registers itself with its owning form as default or cancel button, and its
// destructor takes that back. Font and text-traits changes are handed on to the platform pane.
SPaneInfo pane_of(int16_t width, int16_t height) {
  SPaneInfo p;
  p.width = width;
  p.height = height;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

// Tells the form that routed the click to a control that the tracking took
// the mouse up.
void ask_for_mouse_up(TComponent* control, bool inside) {
  if (TForm* form = control->GetClickForm()) form->NeedFakeMouseUpEvent(inside);
}

}  // namespace

// Button.

TButton::TButton(TComponent* owner)
    : LPushButton(pane_of(70, 20), SControlInfo{}), TWinControl(this, owner), CKeyFocus(nullptr) {
  Canvas->SetTextTraits(GetTextTraitsID());
  // The class has several bases, so the cast picks the address of the LPane part, which need not
  // equal this.
  mMacObject = static_cast<LPane*>(this);
}

TButton::TButton(LStream* stream)
    : LPushButton(stream), TWinControl(stream, this), CKeyFocus(LCommander::GetDefaultCommander()) {
  Canvas->SetTextTraits(GetTextTraitsID());
  mMacObject = static_cast<LPane*>(this);
}

TButton::~TButton() {
  // A form does not keep a button that is gone.
  if (TForm* form = GetOwningForm()) {
    // The form holds plain pointers, which would dangle after this. They are cleared only while
    // they still name this button, so another button that has taken over the role keeps it.
    if (form->DefaultButton == this) form->DefaultButton = nullptr;
    if (form->CancelButton == this) form->CancelButton = nullptr;
  }
}

void TButton::FontChanged() { SetFontStyle(*Font->GetFontStyle()); }

bool TButton::SetProperty_Cancel(bool on) {
  if (TForm* form = GetOwningForm()) {
    if (on) {
      form->CancelButton = this;
      form->CloseBoxCancels = 0;
    } else if (form->CancelButton == this) {
      // Turning the property off on a button that is not the form's current cancel button leaves
      // the form alone.
      form->CancelButton = nullptr;
      form->CloseBoxCancels = 0;
    }
  }
  // Kept even without an owning form. Escape goes by the form's CancelButton, not by this flag.
  mCancel = on;
  return on;
}

bool TButton::SetProperty_Default(bool on) {
  if (TForm* form = GetOwningForm()) {
    if (on) {
      form->DefaultButton = this;
    } else if (form->DefaultButton == this) {
      form->DefaultButton = nullptr;
    }
  }
  // The pane keeps the default state, and GetProperty_Default reads it back from there.
  SetDefaultButton(on);
  return on;
}

void TButton::Draw(RgnHandle region) {
  LPushButton::Draw(region);
  // FocusDraw makes the pane's port current again before the ring is drawn; if it fails, the ring
  // is left out, but OnPaint is still raised.
  if (IsTarget() && FocusDraw()) DrawFocusRing(10);
  EvtPaint();
}

void TButton::ClickByKey(const EventRecord& e) {
  if (!IsEnabled()) return;
  SimulateHotSpotClick(1);
  // Comes last because a click handler may close the form and the button with it; nothing here
  // touches the button afterwards.
  EvtClick(e);
}

bool TButton::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LPushButton::TrackHotSpot(hotSpot, local, modifiers);
  // The result of the tracking goes along, so the form knows whether the mouse was released inside
  // the button.
  ask_for_mouse_up(this, inside);
  return inside;
}

void TButton::SetTextTraitsID(int16_t id) {
  LPushButton::SetTextTraitsID(id);
  Canvas->SetTextTraits(id);
}

// Check box.

TCheckBox::TCheckBox(TComponent* owner)
    : LCheckBox(pane_of(100, 18), SControlInfo{}), TWinControl(this, owner), CKeyFocus(nullptr) {
  mMacObject = static_cast<LPane*>(this);
}

TCheckBox::TCheckBox(LStream* stream)
    : LCheckBox(stream), TWinControl(stream, this), CKeyFocus(LCommander::GetDefaultCommander()) {
  mMacObject = static_cast<LPane*>(this);
}

void TCheckBox::FontChanged() { SetFontStyle(*Font->GetFontStyle()); }

bool TCheckBox::SetProperty_Checked(bool checked) {
  SetValue(checked ? 1 : 0);
  return checked;
}

void TCheckBox::Draw(RgnHandle region) {
  LCheckBox::Draw(region);
  if (IsTarget() && FocusDraw()) DrawFocusRing(0);
  EvtPaint();
}

void TCheckBox::ClickByKey(const EventRecord& e) {
  if (!IsEnabled()) return;
  SimulateHotSpotClick(1);
  EvtClick(e);
}

bool TCheckBox::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LCheckBox::TrackHotSpot(hotSpot, local, modifiers);
  ask_for_mouse_up(this, inside);
  return inside;
}

void TCheckBox::SetTextTraitsID(int16_t id) {
  LCheckBox::SetTextTraitsID(id);
  Canvas->SetTextTraits(id);
}

// Radio button.

TRadioButton::TRadioButton(TComponent* owner)
    : LRadioButton(pane_of(115, 18), SControlInfo{}), TWinControl(this, owner), CKeyFocus(nullptr) {
  Canvas->SetTextTraits(GetTextTraitsID());
  mMacObject = static_cast<LPane*>(this);
}

TRadioButton::TRadioButton(LStream* stream)
    : LRadioButton(stream), TWinControl(stream, this), CKeyFocus(LCommander::GetDefaultCommander()) {
  Canvas->SetTextTraits(GetTextTraitsID());
  mMacObject = static_cast<LPane*>(this);
}

void TRadioButton::FontChanged() { SetFontStyle(*Font->GetFontStyle()); }

void TRadioButton::SetProperty_Caption(const AnsiString& caption) {
  // The caption has to be stored first, since ResizeControl measures mCaption.
  TControl::SetProperty_Caption(caption);
  ResizeControl();
}

bool TRadioButton::SetProperty_Checked(bool checked) {
  SetValue(checked ? 1 : 0);
  return checked;
}

void TRadioButton::ResizeControl() {
  TextTraitsRecord rec;
  Font->MakeTextTraitsRecord(rec);
  TextStyle style{rec.fontNumber, rec.size, rec.style};
  if (rec.fontName[0] != 0) {
    int16_t number = 0;
    GetFNum(PStringView(rec.fontName.data()), &number);
    // A font name, when the record has one, takes precedence over its number. GetFNum gives 0 for
    // a name it does not know, and then the record's own number stays.
    if (number != 0) style.font = number;
  }
  FontInfo fi = MeasureFont(style);
  std::string_view text = mCaption.view();
  int widest = 0, lines = 0;
  std::size_t start = 0;
  // Runs one step past the last character so that the text's end closes the last line. "Yes\rNo"
  // gives two lines, and an empty caption still counts as one.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      widest = std::max(widest, int(MeasureText(style, text.substr(start, i - start))));
      ++lines;
      start = i + 1;
    }
  }
  SetProperty_Width(widest + 30);
  // With ascent 12, descent 3 and leading 1 a line is 16 high: one line is raised to 18, two lines
  // give 32.
  SetProperty_Height(std::max((fi.ascent + fi.descent + fi.leading) * lines, 18));
}

void TRadioButton::Draw(RgnHandle region) {
  LRadioButton::Draw(region);
  if (IsTarget() && FocusDraw()) DrawFocusRing(0);
  EvtPaint();
}

void TRadioButton::ClickByKey(const EventRecord& e) {
  if (!IsEnabled()) return;
  SimulateHotSpotClick(1);
  EvtClick(e);
}

bool TRadioButton::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LRadioButton::TrackHotSpot(hotSpot, local, modifiers);
  ask_for_mouse_up(this, inside);
  return inside;
}

void TRadioButton::SetTextTraitsID(int16_t id) {
  LRadioButton::SetTextTraitsID(id);
  Canvas->SetTextTraits(id);
}

}  // namespace zolt
