// TDrawGrid: construction, the cells' records, the properties, the
// coordinate model (viewing area, top row and left column, visible counts,
// MouseToCell) and scrolling with the editor kept over its cell.
#include "forms/draw_grid.h"

#include <algorithm>

#include "forms/font_style.h"
#include "platform/host.h"
#include "platform/window.h"

namespace zolt {

namespace {

// A grid made from code has no layout stream to read its pane from, so it starts with this fixed
// 320 by 120 frame, visible and enabled.
SPaneInfo grid_pane() {
  SPaneInfo p;
  p.width = 320;
  p.height = 120;
  p.visible = true;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

// The image starts as large as the frame of grid_pane, so nothing can scroll until rows and
// columns are added. The scroll unit of 1 by 1 keeps scrolling in single pixels.
LView::SViewInfo grid_view() {
  LView::SViewInfo v;
  v.imageSize = SDimension32{320, 120};
  v.scrollUnit = SPoint32{1, 1};
  return v;
}

bool fits_size(int v) { return TDrawGrid::IsCellSize(v); }

// Made once and never deleted, so a reference handed out by GetDGCellText stays valid for the rest
// of the program.
const AnsiString& empty_text() {
  static const AnsiString* empty = new AnsiString();
  return *empty;
}

}  // namespace

// The selector.

TDrawGrid* TDGMultiSelector::grid() const { return dynamic_cast<TDrawGrid*>(mTableView); }

// Fixed cells and cells outside the table are ignored. With row selection the whole row right of
// the fixed columns is taken: with 1 fixed column of 5, that is columns 2 to 5. Changed() runs at
// most once, however many cells were set.
void TDGMultiSelector::SelectCell(const STableCell& cell) {
  TDrawGrid* g = grid();
  if (!g) return LTableMultiSelector::SelectCell(cell);
  if (!g->IsValidCell(cell) || g->FixedRow(cell.row) || g->FixedCol(cell.col)) return;
  bool changed = false;
  if (g->RowSelectMode()) {
    // The |= matters: it calls set() for each cell, where || would stop at the first one that
    // changed.
    for (TableIndexT c = TableIndexT(g->mFixedCols) + 1; c <= g->mCols; ++c) changed |= set(STableCell(cell.row, c), true);
  } else {
    changed = set(cell, true);
  }
  // The anchor moves even if the cell was selected already.
  SetAnchorCell(cell);
  if (changed) Changed();
}

// Both corners are pushed out of the fixed bands before the base class selects the block: with one
// fixed row and column, a corner at (1,1) becomes (2,2). Row selection then widens the block to
// all the unfixed columns.
void TDGMultiSelector::SelectCellBlock(const STableCell& a, const STableCell& b) {
  TDrawGrid* g = grid();
  if (!g) return LTableMultiSelector::SelectCellBlock(a, b);
  STableCell from = a, to = b;
  auto first_row = TableIndexT(g->mFixedRows) + 1, first_col = TableIndexT(g->mFixedCols) + 1;
  for (STableCell* c : {&from, &to}) {
    if (c->row < first_row) c->row = first_row;
    if (c->col < first_col) c->col = first_col;
  }
  if (g->RowSelectMode()) {
    from.col = first_col;
    to.col = g->mCols;
  }
  LTableMultiSelector::SelectCellBlock(from, to);
}

void TDGMultiSelector::UnselectAllCells(bool reportChange) {
  TDrawGrid* g = grid();
  if (reportChange || !g) return LTableMultiSelector::UnselectAllCells();
  // A count rather than a flag, so that a quiet call inside another one does not end the outer
  // one's silence.
  ++g->mQuietSelection;
  LTableMultiSelector::UnselectAllCells();
  --g->mQuietSelection;
}

// Construction.

TDrawGrid::TDrawGrid(TComponent* owner)
    : LTableView(grid_pane(), grid_view()),
      LCommander(static_cast<LCommander*>(nullptr)),
      TWinControl(this, owner),
      CScrollBars(this) {
  mMacObject = static_cast<LPane*>(this);
  init_draw_grid();
  MakeScrollBars(0, -1, true, 0, -1, true, true);
  // The setter returns early when the style is unchanged, so the field must be 0 for the call
  // below to take effect. It must also follow MakeScrollBars, as it shifts the bars to make room
  // for the border.
  mBorderStyle = 0;
  SetProperty_BorderStyle(1);
}

void TDrawGrid::init_draw_grid() {
  mOptions = 0x1F;
  mDefaultRowHeight = 24;
  mDefaultColWidth = 64;
  mBorderStyle = 0;
  mFixedColor = 0xBBBBBB;
  mCtl3D = 1;
  // Set directly, not through the properties: those setters scroll and measure cells, which needs
  // the geometry created below.
  mFixedRows = mFixedCols = 1;
  mGridLineWidth = 1;
  mSuppressSelectEvent = 0;
  // The storage's cell size must stay the size of TDGCellData, because GetDGCellData takes any
  // other size as "no record". Storage, geometry and selector all have to be in place before the
  // first columns and rows are added.
  SetTableStorage(new LTableArrayStorage(this, sizeof(TDGCellData)));
  SetTableGeometry(new LTableMultiGeometry(this, uint16_t(mDefaultColWidth), uint16_t(mDefaultRowHeight)));
  SetTableSelector(new TDGMultiSelector(this));
  SetUseDragSelect(true);
  mEditor = new TDGEditField(this);
  mEditor->Hide();
  mEditor->Font->Assign(&mFont);
  Font->Name = AnsiString(kMonoFontName);
  Font->Size = 9;
  AddCols(5, 0);
  AddRows(5, 0);
  AdjustScrollBars();
  Refresh();
}

TDrawGrid::~TDrawGrid() {
  // The handlers are dropped first, so nothing done during the teardown can call back into the
  // form.
  OnSelectCell = {};
  OnGetEditText = {};
  OnSetEditText = {};
  OnTopLeftChanged = {};
  // The storage holds plain records and knows nothing of the strings they point to, so these are
  // deleted here, cell by cell, while the table still exists. The objects attached to cells are
  // left alone.
  STableCell cell;
  while (GetNextCell(cell)) FreeDGCellData(cell);
}

// Cells' data.

bool TDrawGrid::GetDGCellData(const STableCell& cell, TDGCellData& data) const {
  data = TDGCellData{};
  // Goes in as the room available and comes back as the size found. On a mismatch the record is
  // cleared again, so the caller gets null pointers rather than a partly filled record.
  uint32_t size = sizeof data;
  GetCellData(cell, &data, size);
  if (size != sizeof data) {
    data = TDGCellData{};
    return false;
  }
  return true;
}

// Yields the cell's own string, not a copy, so the reference lasts only until that text is freed.
// A cell without a record or text gives the shared empty string.
const AnsiString& TDrawGrid::GetDGCellText(const STableCell& cell) const {
  TDGCellData d;
  return GetDGCellData(cell, d) && d.text ? *d.text : empty_text();
}

// Strings are created on first need: writing an empty text to a cell without one allocates
// nothing. An existing string is changed in place, and since the record's pointer stays the same
// it need not be stored again.
bool TDrawGrid::SetDGCellText(const STableCell& cell, const AnsiString& text) {
  TDGCellData d;
  if (!GetDGCellData(cell, d)) return false;
  if (d.text) {
    *d.text = text;
  } else if (!text.IsEmpty()) {
    d.text = new AnsiString(text);
    SetCellData(cell, &d, sizeof d);
  }
  return true;
}

// The record is read, changed and written back whole so that the cell's text survives. The pointer
// is only stored: the object that was there before is not deleted.
bool TDrawGrid::SetDGCellObject(const STableCell& cell, TObject* object) {
  TDGCellData d;
  if (!GetDGCellData(cell, d)) return false;
  d.object = object;
  SetCellData(cell, &d, sizeof d);
  return true;
}

void TDrawGrid::FreeDGCellData(const STableCell& cell) {
  TDGCellData d;
  if (!GetDGCellData(cell, d) || !d.text) return;
  delete d.text;
  // The null has to be written back, or the stored record would keep pointing to the deleted
  // string and a second call would delete it twice.
  d.text = nullptr;
  SetCellData(cell, &d, sizeof d);
}

// Geometry.

void TDrawGrid::CalcFrameRect32(SRect32& rect) {
  // The scroll position is the image point at the frame's top left corner. Scrolled to h 100, v
  // 48, a 320 by 120 frame covers 100 to 420 across and 48 to 168 down.
  SPoint32 pos;
  GetScrollPosition(pos);
  rect = SRect32{pos.h, pos.v, pos.h + mFrameSize.width, pos.v + mFrameSize.height};
}

// The part of the frame left for scrolling cells, in image coordinates: the fixed bands are taken
// off at the left and top, the bars shown off at the right and bottom. Unscrolled, with the
// default sizes, it begins at 64, 24.
void TDrawGrid::CalcViewingImageRect(SRect32& rect) {
  CalcFrameRect32(rect);
  rect.left += WidthOfFixedCols();
  rect.top += HeightOfFixedRows();
  if (VerticalBarShowing()) rect.right -= mBarWidth;
  if (HorizontalBarShowing()) rect.bottom -= mBarWidth;
}

void TDrawGrid::ImageToLocalRect(const SRect32& image, Rect& local) {
  Point tl, br;
  ImageToLocalPoint(SPoint32{image.left, image.top}, tl);
  ImageToLocalPoint(SPoint32{image.right, image.bottom}, br);
  local = MakeRect(tl.h, tl.v, br.h, br.v);
}

// The fixed count may exceed the number of columns, so the loop stops at whichever is smaller. The
// sum is kept in 64 bits and capped to fit an int.
int TDrawGrid::WidthOfFixedCols() {
  int64_t w = 0;
  for (TableIndexT c = 1; c <= TableIndexT(mFixedCols) && c <= mCols; ++c) w += GetColWidth(c);
  return int(std::min<int64_t>(w, INT32_MAX));
}

int TDrawGrid::HeightOfFixedRows() {
  int64_t h = 0;
  for (TableIndexT r = 1; r <= TableIndexT(mFixedRows) && r <= mRows; ++r) h += GetRowHeight(r);
  return int(std::min<int64_t>(h, INT32_MAX));
}

// Unlike CalcViewingImageRect this works in local coordinates and keeps the fixed bands. The inset
// applies only when there is a border to leave out.
Rect TDrawGrid::GridArea(bool inset) const {
  Rect r;
  CalcLocalFrameRect(r);
  if (HorizontalBarShowing()) r.bottom = int16_t(r.bottom - mBarWidth);
  if (VerticalBarShowing()) r.right = int16_t(r.right - mBarWidth);
  if (inset && mBorderStyle) InsetRect(&r, 1, 1);
  return r;
}

void TDrawGrid::MouseToCell(int x, int y, int& col, int& row) {
  // Each direction on its own: -1 where no row (column) lies.
  TableIndexT r = mTableGeometry->RowAt(y), c = mTableGeometry->ColAt(x);
  row = int(r) - 1;
  col = int(c) - 1;
  // The fixed bands show at the frame's top and left whatever the scroll.
  SPoint32 pos;
  GetScrollPosition(pos);
  // Distances from the frame's corner decide whether a fixed band covers the point, overriding the
  // geometry's answer. With 24-pixel rows, one of them fixed, and a scroll of 48, y = 58 lies in
  // image row index 2, but it is 10 pixels below the frame's top, so the answer is row 0.
  int64_t dy = int64_t(y) - pos.v, dx = int64_t(x) - pos.h;
  int64_t edge = 0;
  for (TableIndexT r = 1; r <= TableIndexT(mFixedRows) && r <= mRows; ++r) {
    int64_t next = edge + GetRowHeight(r);
    if (dy >= edge && dy < next) row = int(r) - 1;
    edge = next;
  }
  edge = 0;
  for (TableIndexT c = 1; c <= TableIndexT(mFixedCols) && c <= mCols; ++c) {
    int64_t next = edge + GetColWidth(c);
    if (dx >= edge && dx < next) col = int(c) - 1;
    edge = next;
  }
}

// Scrolling.

bool TDrawGrid::EnsureRowVisible(int row) {
  // The row counts from 1 here, unlike in the properties. Fixed rows are always in place and need
  // no scrolling; the column test is there because the bounds are taken from the cell in column 1.
  if (row <= mFixedRows || int64_t(row) > int64_t(mRows) || mCols == 0) return false;
  int32_t l, t, r, b;
  GetImageCellBounds(STableCell(TableIndexT(row), 1), l, t, r, b);
  SRect32 area;
  CalcViewingImageRect(area);
  int32_t by = 0;
  if (t >= area.top && b <= area.bottom) return false;
  // A row above the area is brought to its top, one below it to its bottom, and one that does not
  // fit is shown from its top. With an area from 24 to 120, a row from 120 to 144 scrolls by 24.
  if (t < area.top) {
    by = t - area.top;
  } else if (b - t < area.bottom - area.top) {
    by = b - area.bottom;
  } else {
    by = t - area.top;
  }
  ScrollImageBy(0, by, true);
  TopLeftChanged();
  return true;
}

bool TDrawGrid::EnsureColumnVisible(int col) {
  // The same steps as EnsureRowVisible, sideways: the column counts from 1 and its bounds come
  // from row 1.
  if (col <= mFixedCols || int64_t(col) > int64_t(mCols) || mRows == 0) return false;
  int32_t l, t, r, b;
  GetImageCellBounds(STableCell(1, TableIndexT(col)), l, t, r, b);
  SRect32 area;
  CalcViewingImageRect(area);
  int32_t by = 0;
  if (l >= area.left && r <= area.right) return false;
  if (l < area.left) {
    by = l - area.left;
  } else if (r - l < area.right - area.left) {
    by = r - area.right;
  } else {
    by = l - area.left;
  }
  ScrollImageBy(by, 0, true);
  TopLeftChanged();
  return true;
}

void TDrawGrid::ScrollCellIntoFrame(const STableCell& cell) {
  bool horizontal = HorizontalBarShowing(), vertical = VerticalBarShowing();
  EnsureRowVisible(int(cell.row));
  EnsureColumnVisible(int(cell.col));
  // Scrolling can show or hide a bar, which changes the viewing area. The horizontal bar takes
  // height, so the row is checked again; the vertical one takes width, so the column is.
  if (HorizontalBarShowing() != horizontal) EnsureRowVisible(int(cell.row));
  if (VerticalBarShowing() != vertical) EnsureColumnVisible(int(cell.col));
}

void TDrawGrid::ScrollImageBy(int32_t dh, int32_t dv, bool refresh) {
  bool editing = EditingCell();
  // Read before the editor is hidden, since hiding it may cost it the target; it is given back at
  // the end.
  bool wasTarget = editing && mEditor->IsTarget();
  if (editing) mEditor->Hide();
  LTableView::ScrollImageBy(dh, dv, refresh);
  if (editing) {
    SRect32 r, area, frame;
    bool meets = GetEditCellImageRect(mEditCell, r);
    CalcViewingImageRect(area);
    CalcFrameRect32(frame);
    // An edited cell that has slid under a fixed band, or out of view, must not have its editor
    // drawn over the fixed cells. The editor is parked far outside instead of staying hidden, so
    // editing goes on and it can be the target again.
    if (!meets || r.left < area.left || r.top < area.top) {
      mEditor->PlaceInSuperImageAt(-10000, -10000, false);
    } else {
      mEditor->PlaceInSuperImageAt(r.left, r.top, false);
    }
    mEditor->Show();
    if (wasTarget) {
      SwitchTarget(mEditor);
      TComponent::SetActiveControl(mEditor);
    }
  }
  AdjustScrollBars();
}

bool TDrawGrid::ScrollPinned(int32_t dh, int32_t dv, bool refresh) {
  SDimension32 image;
  GetImageSize(image);
  SPoint32 pos;
  GetScrollPosition(pos);
  // The size of the image part shown, less the bars but with the fixed bands, as the scroll range
  // is that of the whole frame.
  int64_t width = mFrameSize.width - (VerticalBarShowing() ? mBarWidth : 0);
  int64_t height = mFrameSize.height - (HorizontalBarShowing() ? mBarWidth : 0);
  // Neither before the image's start nor past its end, and never back.
  auto pin = [](int64_t delta, int64_t at, int64_t extent, int64_t shown) -> int32_t {
    // With an image of 640 and 320 shown, a move of 50 from 300 is cut to 20. From 400, already
    // past the end, the inner result is -80 and the outer bound makes it 0, so a move forward
    // never turns into one backward.
    if (delta < 0) return int32_t(std::min<int64_t>(0, std::max(delta, -at)));
    if (delta > 0) return int32_t(std::max<int64_t>(0, std::min(delta, extent - shown - at)));
    return 0;
  };
  int32_t h = pin(dh, pos.h, image.width, width), v = pin(dv, pos.v, image.height, height);
  if (h == 0 && v == 0) return false;
  ScrollImageBy(h, v, refresh);
  return true;
}

bool TDrawGrid::ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) { return ScrollPinned(dh, dv, refresh); }

void TDrawGrid::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  // The base class is told not to redraw; the bars are first fitted to the new frame, then the
  // grid is redrawn once if asked.
  LTableView::ResizeFrameBy(dw, dh, false);
  FitScrollBarsToWindow(mBorderStyle != 0, GetSuperView());
  AdjustScrollBars();
  if (refresh) Refresh();
}

void TDrawGrid::AdjustImageSize(bool refresh) {
  LTableView::AdjustImageSize(refresh);
  AdjustScrollBars();
}

void TDrawGrid::FontChanged() {
  // The cached cell font no longer matches. The port, the canvas and the editor each hold a font
  // of their own, so each is brought up to date.
  mCellFont.valid = false;
  if (FocusDraw()) UseFontInPort(mFont);
  Canvas->Font->Assign(&mFont);
  if (mEditor) mEditor->Font->Assign(&mFont);
  Refresh();
}

void TDrawGrid::AdjustMouseSelf(Point portMouse, const EventRecord&, RgnHandle) {
  Point local = portMouse;
  PortToLocalPoint(local);
  int shape = kCursorArrow;
  // Where a column edge and a row edge are both in reach, the column wins. A result of -1 means no
  // edge was hit.
  if (GetColumnToResizeHitBy(local) != -1) {
    shape = kCursorSplitH;
  } else if (GetRowToResizeHitBy(local) != -1) {
    shape = kCursorSplitV;
  }
  if (Host* host = CurrentHost()) host->SetCursor(shape);
}

// Callers raise this after they have scrolled, and only if they moved the image; ScrollImageBy
// does not raise it itself.
void TDrawGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(static_cast<TComponent*>(this));
}

void TDrawGrid::EnableSelf() {
  LTableView::EnableSelf();
  Refresh();
}

void TDrawGrid::DisableSelf() {
  LTableView::DisableSelf();
  Refresh();
}

// Properties.

int TDrawGrid::SetProperty_BorderStyle(int style) {
  int32_t flag = style != 0 ? 1 : 0;
  if (flag == mBorderStyle) return flag;
  // Either 1 or -1. When the border appears, each bar moves one pixel inward and one along its
  // length, and becomes 2 shorter to clear the border at both ends; when it goes, the same steps
  // run backward.
  int d = flag - mBorderStyle;
  if (mVertBar) {
    mVertBar->MoveBy(-d, d, true);
    mVertBar->ResizeFrameBy(0, int16_t(-2 * d), true);
  }
  if (mHorizBar) {
    mHorizBar->MoveBy(d, -d, true);
    mHorizBar->ResizeFrameBy(int16_t(-2 * d), 0, true);
  }
  mBorderStyle = flag;
  Refresh();
  return flag;
}

int TDrawGrid::SetProperty_Options(int options) {
  int32_t old = mOptions;
  mOptions = options;
  // The exclusive or leaves just the bits that changed, and a redraw follows only if one of them
  // is in the mask.
  if ((old ^ options) & 0x2F) Refresh();
  SetUseDragSelect((options & goRangeSelect) != 0);
  WantReturns = (options & goEditing) ? 1 : 0;
  return options;
}

int TDrawGrid::SetProperty_DefaultRowHeight(int height) {
  // A size that is not allowed is ignored, yet still returned to the caller. A valid one replaces
  // the height of every row, including those set one by one.
  if (!fits_size(height)) return height;
  mDefaultRowHeight = height;
  if (mRows) SetRowHeight(uint16_t(height), 1, mRows);
  AdjustScrollBars();
  return height;
}

int TDrawGrid::SetProperty_DefaultColWidth(int width) {
  if (!fits_size(width)) return width;
  mDefaultColWidth = width;
  if (mCols) SetColWidth(uint16_t(width), 1, mCols);
  AdjustScrollBars();
  return width;
}

int TDrawGrid::GetProperty_RowCount() { return int(mRows); }
int TDrawGrid::GetProperty_ColCount() { return int(mCols); }

int TDrawGrid::SetProperty_FixedRows(int n) {
  if (n < 0 || n == mFixedRows) return n;
  // Must come before the scroll, which measures the fixed band with the new count. Index n,
  // counted from 0, is the first row after n fixed ones, so making it the top row returns the grid
  // to its start.
  mFixedRows = n;
  SetProperty_TopRow(n);
  AdjustScrollBars();
  Refresh();
  return n;
}

int TDrawGrid::SetProperty_FixedCols(int n) {
  if (n < 0 || n == mFixedCols) return n;
  mFixedCols = n;
  SetProperty_LeftCol(n);
  AdjustScrollBars();
  Refresh();
  return n;
}

unsigned long TDrawGrid::SetProperty_FixedColor(unsigned long colour) {
  if (colour != mFixedColor) {
    mFixedColor = uint32_t(colour);
    Refresh();
  }
  return colour;
}

int TDrawGrid::SetProperty_GridLineWidth(int width) {
  if (width < 0 || width == mGridLineWidth) return width;
  mGridLineWidth = width;
  Refresh();
  return width;
}

bool TDrawGrid::SetProperty_Ctl3D(bool on) {
  if (on != (mCtl3D != 0)) {
    mCtl3D = on;
    Refresh();
  }
  return on;
}

int TDrawGrid::GetProperty_TopRow() {
  SRect32 area;
  CalcViewingImageRect(area);
  STableCell cell;
  // The cell at the viewing area's corner gives the answer, turned into an index from 0;
  // unscrolled with one fixed row it is 1. If no cell lies there, a scrolled grid reports its last
  // row and an unscrolled one 0.
  if (GetCellHitBy(SPoint32{area.left, area.top}, cell)) return int(cell.row) - 1;
  SPoint32 pos;
  GetScrollPosition(pos);
  return pos.v > 0 ? int(mRows) - 1 : 0;
}

int TDrawGrid::GetProperty_LeftCol() {
  SRect32 area;
  CalcViewingImageRect(area);
  STableCell cell;
  if (GetCellHitBy(SPoint32{area.left, area.top}, cell)) return int(cell.col) - 1;
  SPoint32 pos;
  GetScrollPosition(pos);
  return pos.h > 0 ? int(mCols) - 1 : 0;
}

int TDrawGrid::SetProperty_TopRow(int row) {
  if (row < 0 || int64_t(row) >= int64_t(mRows) || mCols == 0) return row;
  int32_t l, t, r, b;
  GetImageCellBounds(STableCell(TableIndexT(row) + 1, 1), l, t, r, b);
  SRect32 area;
  CalcViewingImageRect(area);
  // With 24-pixel rows and one fixed, index 3 starts at 72 and the unscrolled area at 24, so the
  // image moves by 48. A row already in place causes neither a scroll nor an event.
  if (int32_t by = t - area.top) {
    ScrollImageBy(0, by, true);
    TopLeftChanged();
  }
  return row;
}

int TDrawGrid::SetProperty_LeftCol(int col) {
  if (col < 0 || int64_t(col) >= int64_t(mCols) || mRows == 0) return col;
  int32_t l, t, r, b;
  GetImageCellBounds(STableCell(1, TableIndexT(col) + 1), l, t, r, b);
  SRect32 area;
  CalcViewingImageRect(area);
  if (int32_t by = l - area.left) {
    ScrollImageBy(by, 0, true);
    TopLeftChanged();
  }
  return col;
}

int TDrawGrid::GetProperty_VisibleRowCount() {
  SRect32 area;
  CalcViewingImageRect(area);
  int n = 0;
  // Only rows wholly inside the area count: a top row cut off by the fixed band is passed over,
  // and the first one crossing the bottom ends the loop. An area from 24 to 120 with 24-pixel rows
  // holds 4.
  for (STableCell cell(TableIndexT(GetProperty_TopRow()) + 1, 1); IsValidCell(cell); ++cell.row) {
    int32_t l, t, r, b;
    GetImageCellBounds(cell, l, t, r, b);
    if (b > area.bottom) break;
    if (t >= area.top) ++n;
  }
  return n;
}

int TDrawGrid::GetProperty_VisibleColCount() {
  SRect32 area;
  CalcViewingImageRect(area);
  int n = 0;
  for (STableCell cell(1, TableIndexT(GetProperty_LeftCol()) + 1); IsValidCell(cell); ++cell.col) {
    int32_t l, t, r, b;
    GetImageCellBounds(cell, l, t, r, b);
    if (r > area.right) break;
    if (l >= area.left) ++n;
  }
  return n;
}

int TDrawGrid::GetProperty_GridHeight() {
  SDimension32 image;
  GetImageSize(image);
  return image.height;
}

int TDrawGrid::GetProperty_GridWidth() {
  SDimension32 image;
  GetImageSize(image);
  return image.width;
}

int TDrawGrid::GetProperty_RowHeight(int row) {
  if (row < 0 || int64_t(row) >= int64_t(mRows)) return 0;
  return GetRowHeight(TableIndexT(row) + 1);
}

int TDrawGrid::SetProperty_RowHeight(int row, int height) {
  // An index outside the table gives 0, while a refused or unchanged height is returned as it
  // came.
  if (row < 0 || int64_t(row) >= int64_t(mRows)) return 0;
  if (!fits_size(height) || height == GetRowHeight(TableIndexT(row) + 1)) return height;
  // The table redraws the grid from the row on; the image follows.
  SetRowHeight(uint16_t(height), TableIndexT(row) + 1, TableIndexT(row) + 1);
  AdjustScrollBars();
  return height;
}

int TDrawGrid::GetProperty_ColWidth(int col) {
  if (col < 0 || int64_t(col) >= int64_t(mCols)) return 0;
  return GetColWidth(TableIndexT(col) + 1);
}

int TDrawGrid::SetProperty_ColWidth(int col, int width) {
  if (col < 0 || int64_t(col) >= int64_t(mCols)) return 0;
  if (!fits_size(width) || width == GetColWidth(TableIndexT(col) + 1)) return width;
  // The geometry counts from 1 and takes a range, so a single column is given as both its ends.
  SetColWidth(uint16_t(width), TableIndexT(col) + 1, TableIndexT(col) + 1);
  AdjustScrollBars();
  return width;
}

}  // namespace zolt
