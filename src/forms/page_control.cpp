// Page controls, tab sheets and the page stack: adding, removing and moving
// pages, tab captions, switching with its OnHide, OnShow, OnChange order,
// the keyboard following the page shown, and the keyboard on the tabs.
#include "forms/page_control.h"

#include <algorithm>
#include <cstring>

#include "forms/form.h"
#include "forms/key_focus.h"
#include "platform/exception.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "platform/stream.h"
#include "platform/window.h"

namespace zolt {

namespace {

SPaneInfo page_control_pane() {
  SPaneInfo p;
  p.width = 305;
  p.height = 210;
  p.left = 5;
  p.top = 5;
  p.visible = true;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

SControlInfo page_control_info() {
  SControlInfo c;
  c.valueMessage = kTabsMessage;
  return c;
}

SPaneInfo sheet_pane() {
  SPaneInfo p;
  p.width = 300;
  p.height = 170;
  // A new sheet starts hidden, so the first Show that brings it into view counts as a change and
  // raises OnShow.
  p.visible = false;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

LView::SViewInfo view_of(int w, int h) {
  LView::SViewInfo v;
  v.imageSize = SDimension32{w, h};
  v.scrollUnit = SPoint32{1, 1};
  return v;
}

}  // namespace

// The page stack.

CMultiPanelView::CMultiPanelView(const SPaneInfo& pane, const SViewInfo& view)
    : LMultiPanelView(pane, view), CAligner(this), CTabGroup(this) {}

CMultiPanelView::CMultiPanelView(LStream* stream) : LMultiPanelView(stream), CAligner(this), CTabGroup(this) {}

// The base class acts on the message before PageChanged runs, so an OnChange handler that reads
// ActivePage gets the page just chosen. The link to the page control is null before it is set up
// and once the control is being destroyed; page changes then go unreported.
void CMultiPanelView::ListenToMessage(MessageT message, void* param) {
  if (message == msg_BroadcasterDied) return;
  LMultiPanelView::ListenToMessage(message, param);
  if (mPageControl) mPageControl->PageChanged();
}

void CMultiPanelView::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  LMultiPanelView::ResizeFrameBy(dw, dh, refresh);
  AlignControls();
}

void CMultiPanelView::SwitchToPanel(uint16_t index, bool refresh) {
  LMultiPanelView::SwitchToPanel(index, refresh);
  AlignControls();
  LView* panel = GetCurrentPanel();
  auto* commander = dynamic_cast<LCommander*>(panel);
  // Only the active window's keyboard follows its pages, and not while it
  // is on the tabs (the user goes from tab to tab with the arrows).
  if (!commander || !panel->IsActive()) return;
  if (mPageControl && mPageControl->IsTarget()) return;
  // The target is compared before and after the restore, so the active control is set and its
  // enter event raised just when the keyboard really moved to another form component.
  LCommander* before = LCommander::GetTarget();
  commander->RestoreTarget();
  LCommander* now = LCommander::GetTarget();
  if (now && now != before)
    if (auto* component = dynamic_cast<TComponent*>(now)) {
      TComponent::SetActiveControl(component);
      component->EvtEnter();
    }
}

// The page control.

TPageControl::TPageControl(TComponent* owner)
    : LTabsControl(page_control_pane(), page_control_info(), {}),
      LCommander(static_cast<LCommander*>(nullptr)),
      TWinControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
  mImageSize = SDimension32{150, 150};
  SPaneInfo p;
  p.paneID = kStackID;
  // With the 305 by 210 frame the stack becomes 295 by 170. Placed at 2, 30 it leaves the tab row
  // above it, 8 pixels at the right and 10 at the bottom.
  p.width = int16_t(mFrameSize.width - 10);
  p.height = int16_t(mFrameSize.height - 40);
  p.visible = true;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, true, true};
  p.superView = this;
  mStack = new CMultiPanelView(p, view_of(p.width, p.height));
  mStack->PlaceInSuperFrameAt(2, 30, false);
  // This must be the same message as the valueMessage given in page_control_info, or choosing a
  // tab would not switch the stack.
  mStack->SetSwitchMessage(kTabsMessage);
  AddListener(mStack);
  mStack->SetPageControl(this);
}

TPageControl::TPageControl(LStream* stream)
    : LTabsControl(stream), LCommander(LCommander::GetDefaultCommander()), TWinControl(this, nullptr) {
  mMacObject = static_cast<LPane*>(this);
  // A tab stop, as every control of a layout.
  TabStop = 1;
}

void TPageControl::FinishCreateSelf() {
  LTabsControl::FinishCreateSelf();
  // A layout must number the stack right after its page control: for a page control with id 10 the
  // stack is pane 11. A missing pane, or one of another class, ends in the exception below.
  mStack = dynamic_cast<CMultiPanelView*>(FindPaneByID(GetPaneID() + 1));
  if (!mStack) throw LException(err_NilPointer);
  mStack->CreateAllPanels();
  AddListener(mStack);
  mStack->SetPageControl(this);
  // The panels made from the layout are this control's pages, in Tab's
  // order as their layouts give their controls.
  for (uint16_t k = 1; k <= mStack->GetPanelCount(); ++k)
    if (auto* sheet = dynamic_cast<TTabSheet*>(mStack->GetPanel(k))) {
      // The link is set directly because the panel is already in the stack; going through
      // SetProperty_PageControl would call AddPage and add it again.
      sheet->mPageControl = this;
      // A sheet read from a stream starts under the default commander; from here on, keys it does
      // not handle go up to the page control.
      sheet->SetSuperCommander(this);
    }
  mStack->SetInitialTabOrder();
}

TPageControl::~TPageControl() {
  // The handler is dropped first so that nothing in the teardown can call it with a half-destroyed
  // Sender. Clearing the links below keeps sheets destroyed later from calling RemovePage on this
  // object.
  OnChange = NotifyEventHandler();
  if (mStack) {
    mStack->SetPageControl(nullptr);
    for (uint16_t k = 1; k <= mStack->GetPanelCount(); ++k)
      if (auto* sheet = dynamic_cast<TTabSheet*>(mStack->GetPanel(k))) sheet->mPageControl = nullptr;
  }
}

// Does not set the sheet's own link to the page control; SetProperty_PageControl does that once
// this returns. With two pages already there, k is 2: the sheet becomes panel 3, the tabs' maximum
// becomes 3, and the caption goes to index 2, which is tab 3.
void TPageControl::AddPage(TTabSheet* sheet) {
  if (!sheet || !mStack) return;
  // Inside the stack as a control moved there (the page control becomes its
  // super-commander), at the stack's top-left and of its size.
  SDimension16 size;
  mStack->GetFrameSize(size);
  // The qualified call runs TWinControl's own version, whatever overrides exist.
  if (sheet->GetSuperView() != mStack) sheet->TWinControl::SetProperty_Parent(mStack);
  sheet->PlaceInSuperFrameAt(0, 0, false);
  sheet->ResizeFrameTo(size.width, size.height, false);
  int k = mStack->GetPanelCount();
  mStack->AddPanel(0, sheet, uint16_t(k + 1));
  SetMaxValue(k + 1);
  SetTabCaption(k, sheet->Caption);
  if (k == 0) mStack->SwitchToPanel(1, false);
}

void TPageControl::RemovePage(TTabSheet* sheet) {
  if (!sheet || !mStack || mStack->GetPanelCount() == 0) return;
  uint16_t k = mStack->FindPanel(sheet);
  if (k == 0) return;
  mStack->RemovePanel(k);
  sheet->mPageControl = nullptr;
  // The value steps back while the old maximum still holds: with tab 3 of 3 current and removed,
  // it becomes 2, then the maximum becomes 2. When tab 1 is the one removed, the value stays 1 and
  // sync_after_removal brings up the page that is now first.
  if (GetValue() > 1 && GetValue() == k) SetValue(k - 1);
  SetMaxValue(mStack->GetPanelCount());
  AdjustTabCaptions();
  sync_after_removal();
  Refresh();
}

void TPageControl::sync_after_removal() {
  // The tab chosen and the page shown must agree: a page left shown stays
  // current under its new number; when the shown page was the one taken
  // out, the page of the tab chosen comes up.
  uint16_t shown = mStack->GetCurrentIndex();
  if (shown != 0) {
    // For example, with page 3 shown and page 1 removed, the shown page is now number 2 and the
    // tabs' value has to follow it.
    if (shown != GetValue()) SetValue(shown);
  } else if (GetValue() >= 1 && GetValue() <= mStack->GetPanelCount()) {
    // The value does not change here, so no tab message will switch the stack or raise OnChange;
    // both are done by hand. With A, B and C, and A shown and removed, the value stays 1 and panel
    // 1 is now B.
    mStack->SwitchToPanel(uint16_t(GetValue()));
    PageChanged();
  } else if (mStack->GetCurrentPanel()) {
    mStack->SwitchToPanel(0);  // no page left: the removed one goes from view
  }
}

// The index counts from 0 and k from 1, so k equal to index + 1 means the page is already in
// place. The range is checked against the count before the removal: moving panel 1 of 3 to index 2
// leaves two panels, and the sheet goes back in as panel 3.
void TPageControl::SetPageIndex(TTabSheet* sheet, int index) {
  if (!sheet || !mStack || index < 0 || index >= mStack->GetPanelCount()) return;
  uint16_t k = mStack->FindPanel(sheet);
  if (k == 0 || k == index + 1) return;
  mStack->RemovePanel(k);
  mStack->AddPanel(0, sheet, uint16_t(index + 1));
  // Tabs are known by position alone, so after a move the value is taken from the stack's current
  // page and the captions are written again from the sheets.
  SetValue(mStack->GetCurrentIndex());
  AdjustTabCaptions();
  Refresh();
}

void TPageControl::SetTabCaption(int index, const AnsiString& text) {
  ControlTabInfoRec info;
  // The tag holds at most 255 bytes, cut before a character that does not fit.
  const std::string name = MenuText(text.view());
  const std::size_t n = name.size();
  // The name is a Pascal string, a length byte followed by the characters with no terminator:
  // "Page" is stored as 4, P, a, g, e.
  info.name[0] = uint8_t(n);
  std::memcpy(info.name + 1, name.data(), n);
  SetDataTag(int16_t(index + 1), kControlTabInfoTag, sizeof info, &info);
}

void TPageControl::AdjustTabCaptions() {
  if (!mStack) return;
  for (uint16_t k = 1; k <= mStack->GetPanelCount(); ++k)
    if (auto* sheet = dynamic_cast<TTabSheet*>(mStack->GetPanel(k))) SetTabCaption(k - 1, sheet->Caption);
}

void TPageControl::PageChanged() {
  if (OnChange) OnChange(this);
}

TTabSheet* TPageControl::GetProperty_ActivePage() {
  auto* sheet = mStack ? dynamic_cast<TTabSheet*>(mStack->GetCurrentPanel()) : nullptr;
  if (!sheet) throw LException(err_NilPointer);
  return sheet;
}

TTabSheet* TPageControl::SetProperty_ActivePage(TTabSheet* sheet) {
  if (!sheet) throw LException(err_NilPointer);
  if (uint16_t k = mStack ? mStack->FindPanel(sheet) : 0) SetValue(k);
  return sheet;
}

int TPageControl::GetProperty_PageCount() { return mStack ? mStack->GetPanelCount() : 0; }

TTabSheet* TPageControl::GetProperty_PageFromIndex(int index) {
  if (!mStack || index < 0 || index >= mStack->GetPanelCount()) throw LException(-1);
  return dynamic_cast<TTabSheet*>(mStack->GetPanel(uint16_t(index + 1)));
}

void TPageControl::Draw(RgnHandle region) {
  LTabsControl::Draw(region);
  // Drawn after the tabs so that the ring lies on top of them; a value below 1 means there is no
  // current tab to ring.
  if (IsTarget() && IsActive() && GetValue() >= 1 && FocusDraw()) DrawKeyFocusRing(TabRect(int16_t(GetValue())), 0);
  EvtPaint();
}

bool TPageControl::HandleKeyPress(const EventRecord& e) {
  const uint8_t c = uint8_t(e.message & charCodeMask);
  // Shift is not among the modifiers tested, so Shift with an arrow also changes the page. The
  // arrows count as handled even at the first or last tab, where the value cannot move further.
  if (!(e.modifiers & (cmdKey | optionKey | controlKey)) && (c == kLeftArrowCharCode || c == kRightArrowCharCode)) {
    // SetValue keeps the value in range and shows the page when it changed.
    SetValue(GetValue() + (c == kLeftArrowCharCode ? -1 : 1));
    return true;
  }
  return LCommander::HandleKeyPress(e);
}

// Gaining or losing the keyboard redraws the control, since Draw decides whether the focus ring
// appears.
void TPageControl::BeTarget() { Refresh(); }

void TPageControl::DontBeTarget() { Refresh(); }

bool TPageControl::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LTabsControl::TrackHotSpot(hotSpot, local, modifiers);
  if (TForm* form = GetClickForm()) form->NeedFakeMouseUpEvent(inside);
  return inside;
}

// Tab sheets.

TTabSheet::TTabSheet(TComponent* owner)
    : LView(sheet_pane(), view_of(300, 170)),
      LCommander(static_cast<LCommander*>(nullptr)),
      TWinControl(this, owner),
      CAligner(this),
      CTabGroup(this) {
  mMacObject = static_cast<LPane*>(this);
  mAlign = alClient;
  TabStop = 1;
}

TTabSheet::TTabSheet(LStream* stream)
    : LView(stream),
      LCommander(LCommander::GetDefaultCommander()),
      TWinControl(this, nullptr),
      CAligner(this),
      CTabGroup(this) {
  mMacObject = static_cast<LPane*>(this);
  TabStop = 1;
}

TTabSheet::~TTabSheet() {
  // The handlers go first because RemovePage may switch pages and hide this sheet, which would
  // otherwise call OnHide on an object being destroyed.
  OnShow = NotifyEventHandler();
  OnHide = NotifyEventHandler();
  if (mPageControl) mPageControl->RemovePage(this);
}

void TTabSheet::ListenToMessage(MessageT message, void* param) {
  if (message == msg_ControlClicked || message == msg_BroadcasterDied) LRadioGroup::ListenToMessage(message, param);
}

void TTabSheet::SetProperty_Caption(const AnsiString& caption) {
  TWinControl::SetProperty_Caption(caption);
  if (mPageControl) mPageControl->SetTabCaption(GetProperty_PageIndex(), caption);
}

TPageControl* TTabSheet::SetProperty_PageControl(TPageControl* pc) {
  // A sheet joins a page control once: when it has one, neither null nor another control changes
  // it. The link is set after AddPage, so an OnShow handler run while the first page comes up
  // still reads PageIndex as -1.
  if (!pc || pc == mPageControl || mPageControl) return pc;
  pc->AddPage(this);
  mPageControl = pc;
  return pc;
}

int TTabSheet::GetProperty_PageIndex() {
  if (!mPageControl) return -1;
  int n = mPageControl->GetProperty_PageCount();
  // A panel that is not a TTabSheet comes back as null and so never matches, yet it still counts
  // in the numbering.
  for (int i = 0; i < n; ++i)
    if (mPageControl->GetProperty_PageFromIndex(i) == this) return i;
  return -1;
}

int TTabSheet::SetProperty_PageIndex(int index) {
  if (mPageControl) mPageControl->SetPageIndex(this, index);
  return index;
}

bool TTabSheet::GetProperty_TabVisible() { return IsVisible(); }

void TTabSheet::AddSubPane(LPane* sub) {
  LView::AddSubPane(sub);
  // The cast works on the pane's type at this moment: a button that adds itself from its base
  // constructor is not yet an LRadioButton here. FinishCreateSelf picks up such buttons.
  if (auto* radio = dynamic_cast<LRadioButton*>(sub)) AddRadio(radio);
}

void TTabSheet::RemoveSubPane(LPane* sub) {
  LView::RemoveSubPane(sub);
  if (auto* radio = dynamic_cast<LRadioButton*>(sub)) RemoveRadio(radio);
}

void TTabSheet::FinishCreateSelf() {
  LView::FinishCreateSelf();
  // Radio buttons a layout made inside the sheet.
  for (LPane* p : GetSubPanes())
    if (auto* radio = dynamic_cast<LRadioButton*>(p)) {
      // Removing first keeps a button that AddSubPane already registered from being in the group
      // twice.
      RemoveRadio(radio);
      AddRadio(radio);
    }
}

void TTabSheet::Show() {
  bool before = IsVisible();
  LView::Show();
  // Visibility is compared before and after, so showing a sheet already in view raises nothing;
  // Hide mirrors this for OnHide.
  if (!before && IsVisible() && OnShow) OnShow(this);
}

void TTabSheet::Hide() {
  bool before = IsVisible();
  LView::Hide();
  if (before && !IsVisible() && OnHide) OnHide(this);
}

void TTabSheet::Draw(RgnHandle region) {
  if (!IsVisible()) return;
  LView::Draw(region);
  EvtPaint();
}

}  // namespace zolt
