// TListBox: construction, the item list's rows, properties, selection,
// drawing with partial rows, scrolling, the border and the keyboard's ring.
#include "forms/list_box.h"

#include <algorithm>

#include "forms/font_style.h"
#include "forms/key_focus.h"
#include "platform/appearance.h"
#include "platform/drawing.h"
#include "platform/stream.h"

namespace zolt {

namespace {

SPaneInfo list_pane() {
  SPaneInfo p;
  p.width = 100;
  p.height = 100;
  p.visible = true;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

LView::SViewInfo list_view() {
  LView::SViewInfo v;
  v.imageSize = SDimension32{100, 100};
  v.scrollUnit = SPoint32{1, 1};
  return v;
}

constexpr RGBColor kBorderGrey{32768, 32768, 32768};

// The first line of an item's text.
std::string_view first_line(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

// The item list.

int TListBoxStrings::InsertItem(int i, const AnsiString& s, TObject* obj) {
  // The string goes in first, so a redraw set off by the new row finds its text. Items count from
  // 0 and rows from 1, so inserting after row 2 gives item 2 its row 3.
  int at = TStrings::InsertItem(i, s, obj);
  mListBox->InsertRows(1, TableIndexT(at), nullptr, 0, true);
  return at;
}

// Positions here count from 1 as rows do, so the same number serves both lists. Position 0 removes
// no rows.
void TListBoxStrings::RemoveItemsAt(uint32_t count, ArrayIndexT position) {
  if (count == 0) return;
  TStrings::RemoveItemsAt(count, position);
  if (position >= 1) mListBox->RemoveRows(count, TableIndexT(position), true);
}

void TListBoxStrings::ListChanged() { mListBox->Refresh(); }

// Construction.

TListBox::TListBox(TComponent* owner)
    : LTableView(list_pane(), list_view()),
      LCommander(static_cast<LCommander*>(nullptr)),
      TWinControl(this, owner),
      CScrollBars(this) {
  mMacObject = static_cast<LPane*>(this);
  // The list box owns its item list and deletes it in the destructor.
  mItems = new TListBoxStrings(this);
  mExtendedSelect = 1;
  mMultiSelect = 0;
  mItemHeight = 18;
  // init_table reads mItemHeight and mMultiSelect, so both constructors set them first.
  init_table();
  MakeScrollBars(-1, -1, true, 0, -1, true, true);
}

TListBox::TListBox(LStream* stream)
    : LTableView(stream), LCommander(LCommander::GetDefaultCommander()), TWinControl(stream, this), CScrollBars(this) {
  mMacObject = static_cast<LPane*>(this);
  mItems = new TListBoxStrings(this);
  // The order of these reads is the data format: after the table's and control's own data come two
  // 16-bit values, then one byte for each flag.
  mStreamWord = stream->ReadInt16();
  mItemHeight = stream->ReadInt16();
  mExtendedSelect = stream->ReadUInt8() != 0;
  mMultiSelect = stream->ReadUInt8() != 0;
  init_table();
}

void TListBox::init_table() {
  // Negative sizes are raised to 0 before the cast; -1 would otherwise become a width of 65535.
  SetTableGeometry(new LTableMonoGeometry(this, uint16_t(std::max<int16_t>(mFrameSize.width, 0)),
                                          uint16_t(std::max<int16_t>(mItemHeight, 0))));
  if (mMultiSelect) {
    SetTableSelector(new LTableMultiSelector(this));
  } else {
    SetTableSelector(new LTableSingleSelector(this));
  }
  SetUseDragSelect(true);
  // One column and no rows: the rows arrive one by one as items are inserted.
  InsertCols(1, 0, nullptr, 0, false);
  std::fill(std::begin(mTypeAhead), std::end(mTypeAhead), '\0');
  mLastTypeAhead = 0;
  mBorder = 0;
  HidePartialRows = 0;
}

TListBox::~TListBox() {
  // Dropped first, so a selection change during the teardown calls no handler.
  OnChange = NotifyEventHandler();
  // The items go first; the table and its rows go with the view.
  delete mItems;
  mItems = nullptr;
}

// Conversions.

STableCell TListBox::GetCellFromIndex(int index) const {
  // Indexes run down the first column, then the next: with 5 rows, index 7 is row 3 of column 2.
  // The row test prevents a division by zero. An index past the end is not caught here, so callers
  // check it.
  if (mRows == 0 || index < 0) return STableCell();
  return STableCell(TableIndexT(index) % mRows + 1, TableIndexT(index) / mRows + 1);
}

int TListBox::GetIndexFromCell(const STableCell& cell) const {
  if (cell.IsNullCell()) return -1;
  // The inverse of GetCellFromIndex: row 3 of column 2 with 5 rows gives 5 + 3 - 1 = 7.
  return int((cell.col - 1) * mRows + cell.row - 1);
}

bool TListBox::GetFirstCellSelected(STableCell& cell) const {
  cell = GetFirstSelectedCell();
  if (cell.IsNullCell()) {
    cell = STableCell();
    return false;
  }
  return true;
}

bool TListBox::GetLastCellSelected(STableCell& cell) const {
  // The walk goes backwards from a null cell, so the first hit is the last selected cell. The
  // count spares the walk when nothing is selected.
  if (CountSelectedCells() > 0) {
    STableCell c;
    while (GetPreviousCell(c)) {
      if (CellIsSelected(c)) {
        cell = c;
        return true;
      }
    }
  }
  cell = STableCell();
  return false;
}

// Properties.

bool TListBox::SetProperty_ExtendedSelect(bool on) {
  mExtendedSelect = on;
  return on;
}

bool TListBox::SetProperty_MultiSelect(bool on) {
  // An unchanged value leaves the present selector, and the selection it holds, in place.
  if (on == (mMultiSelect != 0)) return on;
  mMultiSelect = on;
  if (on) {
    SetTableSelector(new LTableMultiSelector(this));
  } else {
    SetTableSelector(new LTableSingleSelector(this));
  }
  return on;
}

int TListBox::GetProperty_ItemHeight() { return GetRowHeight(1); }

int TListBox::SetProperty_ItemHeight(int height) {
  // The stored height is limited to 16 bits but the caller gets its own number back: 40000 is kept
  // as 32767 and returned as 40000.
  mItemHeight = int16_t(std::clamp(height, 0, int(INT16_MAX)));
  SetRowHeight(uint16_t(mItemHeight), 1, std::max<TableIndexT>(mRows, 1));
  AdjustScrollBars();
  return height;
}

int TListBox::GetProperty_ItemIndex() {
  STableCell cell;
  // With several items selected this is the lowest one in the list: items 1 and 4 give 4.
  return GetLastCellSelected(cell) ? GetIndexFromCell(cell) : -1;
}

int TListBox::SetProperty_ItemIndex(int index) {
  // The product is taken in 64 bits so that it cannot wrap. An index out of range, -1 included,
  // leaves the selection as it is.
  if (index < 0 || int64_t(index) >= int64_t(mRows) * mCols) return index;
  UnselectAllCells();
  SelectCell(GetCellFromIndex(index));
  return index;
}

int TListBox::GetProperty_SelCount() { return int(CountSelectedCells()); }

int TListBox::GetProperty_TopIndex() {
  Rect frame;
  CalcLocalFrameRect(frame);
  SPoint32 corner;
  LocalToImagePoint(MakePoint(frame.left, frame.top), corner);
  STableCell cell;
  // The item under the frame's top left corner, even if it is partly scrolled off; -1 when no cell
  // lies there.
  return GetCellHitBy(corner, cell) ? GetIndexFromCell(cell) : -1;
}

int TListBox::SetProperty_TopIndex(int index) {
  if (index < 0 || int64_t(index) >= int64_t(mRows) * mCols) return index;
  int32_t l, t, r, b;
  GetImageCellBounds(GetCellFromIndex(index), l, t, r, b);
  SPoint32 pos;
  GetScrollPosition(pos);
  // Scrolls by the distance still to go: a cell whose top is at 180 in an image scrolled to 54
  // needs 126. Pinning may stop an item near the end short of the top.
  ScrollPinnedImageBy(l - pos.h, t - pos.v, true);
  return index;
}

bool TListBox::GetProperty_Selected(int index) {
  if (index < 0 || int64_t(index) >= int64_t(mRows) * mCols) return false;
  return CellIsSelected(GetCellFromIndex(index));
}

bool TListBox::SetProperty_Selected(int index, bool on) {
  if (index < 0 || int64_t(index) >= int64_t(mRows) * mCols) return on;
  if (on) {
    SelectCell(GetCellFromIndex(index));
  } else {
    UnselectCell(GetCellFromIndex(index));
  }
  return on;
}

int TListBox::SetProperty_BorderStyle(int style) {
  int32_t flag = style != 0 ? 1 : 0;
  if (flag == mBorder) return flag;
  // d is 1 when the border appears and -1 when it goes. The bars move one pixel inward and lose
  // two of length to clear the line, and the opposite sign undoes exactly that. The early return
  // keeps a repeated call from insetting them twice.
  int d = flag - mBorder;
  if (mHorizBar) {
    mHorizBar->MoveBy(d, -d, true);
    mHorizBar->ResizeFrameBy(int16_t(-2 * d), 0, true);
  }
  if (mVertBar) {
    mVertBar->MoveBy(-d, d, true);
    mVertBar->ResizeFrameBy(0, int16_t(-2 * d), true);
  }
  mBorder = flag;
  Refresh();
  return flag;
}

// Operations.

void TListBox::Clear() {
  mItems->Clear();
  ScrollImageTo(0, 0, true);
  AdjustScrollBars();
}

void TListBox::SelectionChanged() {
  if (OnChange) OnChange(this);
}

void TListBox::SetFocus() {
  LCommander* super = GetSuperCommander();
  if (!super) return;
  // While the super commander is off duty the list cannot become the target at once; as latent sub
  // it takes over when the super comes on duty.
  if (super->IsOnDuty()) {
    TComponent::SetActiveControl(this);
    SwitchTarget(this);
  } else {
    super->SetLatentSub(this);
  }
}

void TListBox::ClickSelf(const SMouseDownEvent& e) {
  if (!IsEnabled()) return;
  SwitchTarget(this);
  LTableView::ClickSelf(e);
}

void TListBox::EnableSelf() {
  LTableView::EnableSelf();
  Refresh();
}

void TListBox::DisableSelf() {
  LTableView::DisableSelf();
  Refresh();
}

void TListBox::FontChanged() {
  FontInfo fi = FontMetricsOf(mFont);
  // A quarter more than the font's line: ascent 12, descent 3 and leading 1 make 16, so the rows
  // become 20 high.
  int height = (fi.ascent + fi.descent + fi.leading) * 5 / 4;
  SetRowHeight(uint16_t(std::clamp(height, 0, int(UINT16_MAX))), 1, std::max<TableIndexT>(mRows, 1));
  Refresh();
}

void TListBox::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  LTableView::ResizeFrameBy(dw, dh, refresh);
  // The column follows the frame's width but stops at 0. The table may have no column yet, hence
  // the test of mCols.
  if (dw != 0 && mCols > 0) SetColWidth(uint16_t(std::max(0, GetColWidth(1) + dw)), 1, mCols);
  FitScrollBarsToWindow(mBorder != 0, GetSuperView());
  if (mBorder) Refresh();
}

void TListBox::AdjustImageSize(bool refresh) {
  LTableView::AdjustImageSize(refresh);
  AdjustScrollBars();
}

void TListBox::ScrollImageBy(int32_t dh, int32_t dv, bool refresh) {
  LTableView::ScrollImageBy(dh, dv, refresh);
  AdjustScrollBars();
}

// Drawing.

Rect TListBox::VisibleFrame() const {
  Rect r;
  CalcLocalFrameRect(r);
  // The area left for cells. In a 100 by 100 frame with a vertical bar 16 wide, a border and the
  // focus ring, it runs from 3 to 81 across and from 3 to 97 down.
  if (mHorizBar && mHorizBar->IsVisible()) r.bottom = int16_t(r.bottom - mBarWidth);
  if (mVertBar && mVertBar->IsVisible()) r.right = int16_t(r.right - mBarWidth);
  if (mBorder) InsetRect(&r, 1, 1);
  // The cells leave the ring's pixels alone.
  if (shows_key_focus()) InsetRect(&r, 2, 2);
  return r;
}

bool TListBox::shows_key_focus() const { return IsTarget() && IsActive(); }

// Gaining or losing the ring changes VisibleFrame by two pixels a side, so the cells are redrawn
// as well.
void TListBox::BeTarget() { Refresh(); }

void TListBox::DontBeTarget() { Refresh(); }

void TListBox::Draw(RgnHandle region) {
  LTableView::Draw(region);
  EvtPaint();
}

void TListBox::DrawSelf() {
  RGBBackColor(mColour);
  RGBForeColor(kBlackColor);
  DrawBackground();
  // The cells come before the border and the ring, which are drawn over them at the edges.
  LTableView::DrawSelf();
  Rect r;
  CalcLocalFrameRect(r);
  if (mBorder) {
    PenNormal();
    RGBForeColor(kBorderGrey);
    FrameRect(r);
    RGBForeColor(kBlackColor);
    InsetRect(&r, 1, 1);
  }
  if (shows_key_focus()) {
    // The border encloses the scroll bars, whereas the ring goes around the cells alone.
    if (mHorizBar && mHorizBar->IsVisible()) r.bottom = int16_t(r.bottom - mBarWidth);
    if (mVertBar && mVertBar->IsVisible()) r.right = int16_t(r.right - mBarWidth);
    DrawKeyFocusRing(r, 0);
    RGBForeColor(kBlackColor);
  }
}

void TListBox::DrawBackground() {
  PenNormal();
  RGBColor saved;
  GetForeColor(&saved);
  RGBForeColor(mColour);
  PaintRect(VisibleFrame());
  RGBForeColor(saved);
}

void TListBox::DrawCell(const STableCell& cell, const Rect& cellRect) {
  Rect frame;
  CalcLocalFrameRect(frame);
  int bottom = frame.bottom;
  if (mHorizBar && mHorizBar->IsVisible()) bottom -= mBarWidth;
  // Measured against the frame and the horizontal bar, not VisibleFrame, so a row merely touched
  // by the border or the ring still counts as whole.
  bool whole = cellRect.top >= frame.top && cellRect.bottom <= bottom;
  Rect visible = VisibleFrame();
  RgnHandle saved = NewRgn();
  GetClip(saved);
  RgnHandle clip = NewRgn();
  RectRgn(clip, visible);
  // Joined with the clip in force, so drawing stays inside the area being updated.
  SectRgn(clip, saved, clip);
  SetClip(clip);
  int index = GetIndexFromCell(cell);
  if (!HidePartialRows || whole || CellIsSelected(cell)) {
    UseFontInPort(mFont);
    RGBBackColor(mColour);
    if (!IsEnabled()) {
      RGBColor c;
      GetForeColor(&c);
      DimTextColor(c);
      RGBForeColor(c);
    }
    FontInfo fi;
    GetFontInfo(&fi);
    int lineHeight = fi.ascent + fi.descent + fi.leading;
    // The line is centred in the row: a 16 pixel line in a 20 pixel row starts 2 down.
    Rect text = MakeRect(cellRect.left + 8, cellRect.top + (RectHeight(cellRect) - lineHeight) / 2, cellRect.right - 3,
                         cellRect.bottom);
    // A row with no string behind it stays blank.
    if (index >= 0 && index < mItems->GetCount()) {
      std::string_view line = first_line(mItems->GetProperty_StringByIndex(index).view());
      RgnHandle inner = NewRgn();
      RectRgn(inner, text);
      SectRgn(inner, clip, inner);
      SetClip(inner);
      int width = TextWidth(line);
      int x = text.left;
      int16_t just = mFont.GetFontStyle()->just;
      // 1 centres the line and -1 sets it right; other values leave it at the left.
      if (just == 1) x = text.left + (RectWidth(text) - width) / 2;
      if (just == -1) x = text.right - width;
      MoveTo(x, text.top + fi.ascent);
      DrawText(line);
      DisposeRgn(inner);
    }
    RGBForeColor(kBlackColor);
  } else {
    RGBColor fore;
    GetForeColor(&fore);
    RGBForeColor(mColour);
    // With HidePartialRows on, a cut row is covered with the background unless it is selected.
    PaintRect(cellRect);
    RGBForeColor(fore);
  }
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
}

void TListBox::HiliteCellActively(const STableCell& cell, bool) {
  Rect r, visible = VisibleFrame();
  if (!GetLocalCellRect(cell, r) || !FocusDraw()) return;
  // The highlight is cut to the cells' area, so it does not invert the bars, the border or the
  // ring.
  if (!SectRect(r, visible, &r)) return;
  RGBBackColor(mColour);
  // Highlight mode lasts for one drawing call, so it is set right before the invert. It swaps the
  // background colour with the highlight colour, which is why mColour goes in first.
  SetHiliteModeOn();
  InvertRect(r);
}

void TListBox::HiliteCellInactively(const STableCell& cell, bool) {
  Rect r, visible = VisibleFrame();
  if (!GetLocalCellRect(cell, r) || !FocusDraw()) return;
  if (!SectRect(r, visible, &r)) return;
  RGBBackColor(mColour);
  PenMode(patXor);
  SetHiliteModeOn();
  InvertRect(r);
  PenNormal();
}

// Scrolling.

void TListBox::ScrollBits(int32_t dh, int32_t dv) {
  if (!FocusDraw()) return;
  Rect area = VisibleFrame();
  if (mHorizBar && mHorizBar->IsVisible()) area.bottom = int16_t(area.bottom - 1);
  if (mVertBar && mVertBar->IsVisible()) area.right = int16_t(area.right - 1);
  RGBColor back;
  GetBackColor(&back);
  // The strip laid bare by the scroll is filled with the background colour, so the list's own is
  // set for the move and the old one restored after.
  RGBBackColor(mColour);
  ScrollFrameBits(area, dh, dv);
  RGBBackColor(back);
}

bool TListBox::ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) {
  if (HidePartialRows && dv != 0) {
    // The edge row about to come into view is drawn in full first, so that
    // the pixels scrolled in show its text.
    Rect frame;
    CalcLocalFrameRect(frame);
    // One pixel inside the frame: at the top when dv is negative, at the bottom otherwise.
    Point corner = dv < 0 ? MakePoint(frame.left + 1, frame.top + 1) : MakePoint(frame.right - 1, frame.bottom - 1);
    SPoint32 image;
    LocalToImagePoint(corner, image);
    STableCell cell;
    Rect r;
    if (GetCellHitBy(image, cell) && GetLocalCellRect(cell, r) && (r.top < frame.top || r.bottom > frame.bottom)) {
      // Switched off for this one DrawCell, which would otherwise paint the cut row over, then on
      // again.
      HidePartialRows = 0;
      if (FocusDraw()) DrawCell(cell, r);
      HidePartialRows = 1;
    }
  }
  return LTableView::ScrollPinnedImageBy(dh, dv, refresh);
}

}  // namespace zolt
