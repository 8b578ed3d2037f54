// TEdit: text, selection start, focus, cursor and the user's changes.
#include "forms/edit.h"

#include "forms/application.h"
#include "forms/cursors.h"
#include "forms/form.h"
#include "platform/host.h"

namespace zolt {

namespace {

// The largest int16_t value, so a position in a full field still fits the 16-bit casts in the
// SelStart accessors.
constexpr int16_t kMostCharacters = 32767;

SPaneInfo edit_pane() {
  SPaneInfo p;
  p.width = 100;
  p.height = 15;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

}  // namespace

TEdit::TEdit(TForm* form)
    : LEditText(edit_pane(), form, "", kMostCharacters, msg_Nothing), TWinControl(this, form) {
  init_edit();
}

TEdit::TEdit(LCommander* superCommander, TComponent* owner)
    : LEditText(edit_pane(), superCommander, "", kMostCharacters, msg_Nothing), TWinControl(this, owner) {
  init_edit();
}

// Bases are built in the order the class declares them, so the edit text reads its part of the
// stream before TWinControl does. Swapping the bases would change the order of reading.
TEdit::TEdit(LStream* stream) : LEditText(stream), TWinControl(stream, this) { init_edit(); }

// Runs from each constructor's body, when both bases exist: Font is taken from the traits the edit
// text already has, and the cast selects the LPane part of an object with two bases.
void TEdit::init_edit() {
  Font->SetFontRecord(GetTextTraitsID(), false);
  mMacObject = static_cast<LPane*>(this);
}

void TEdit::FontChanged() {
  SetFontStyle(*Font->GetFontStyle());
  Refresh();
}

const AnsiString& TEdit::GetProperty_Text() {
  // The cached text is refreshed on every read. The reference returned is to that member, so a
  // later read changes what an earlier caller still holds.
  TControl::mText = AnsiString(std::string_view(GetDescriptor()));
  return TControl::mText;
}

int TEdit::GetProperty_SelStart() {
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  return int16_t(start);
}

int TEdit::SetProperty_SelStart(int n) {
  SetSelection(int16_t(n), int16_t(n));
  return n;
}

void TEdit::SetFocus() {
  LCommander* super = GetSuperCommander();
  if (!super) return;
  if (!super->IsOnDuty()) {
    super->SetLatentSub(this);
    return;
  }
  TComponent::SetActiveControl(this);
  LCommander::SwitchTarget(this);
}

void TEdit::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {
  if (Screen && Screen->Cursor != 0) return;
  if (Host* host = CurrentHost()) host->SetCursor(IsEnabled() && IsActive() ? kCursorIBeam : kCursorArrow);
}

void TEdit::Draw(RgnHandle region) {
  // The field's own drawing comes first, so anything EvtPaint paints lands on top of it.
  LEditText::Draw(region);
  EvtPaint();
}

bool TEdit::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LEditText::TrackHotSpot(hotSpot, local, modifiers);
  if (TForm* form = GetClickForm()) form->NeedFakeMouseUpEvent(inside);
  return inside;
}

void TEdit::SetTextTraitsID(int16_t id) {
  LEditText::SetTextTraitsID(id);
  Canvas->SetTextTraits(id);
}

void TEdit::UserChangedText() {
  // Set before the base call, so code reached from there or from OnChange already finds the flag
  // set.
  UserChanged = 1;
  LEditText::UserChangedText();
  if (OnChange) OnChange(static_cast<TComponent*>(this));
}

}  // namespace zolt
