// TDrawGrid drawing: the background, the scrolling normal cells, the
// selection's highlight, the fixed rows and columns pinned to the top and
// left of the frame, the top-left corner, the grid lines with their 3-D
// edge, the default cell contents (the cell's text), the border, and the
// pixels moved when the grid scrolls.
//
// Only the rows and columns that meet both the frame and the area being
// drawn (the port's clip) are visited; the first of them is found by the
// table's lookup, so a redraw costs the same however many rows lie before.
#include <algorithm>

#include "forms/colour.h"
#include "forms/draw_grid.h"
#include "forms/font_style.h"
#include "platform/appearance.h"
#include "platform/drawing.h"

namespace zolt {

namespace {

constexpr RGBColor kGridGrey{0x8000, 0x8000, 0x8000};

// The first line of a text and what follows its line end (CR, LF or CR LF
// end one line).
std::string_view line_of(std::string_view text, std::string_view& rest) {
  std::size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    rest = {};
    return text;
  }
  std::size_t next = end + 1;
  if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
  rest = text.substr(next);
  return text.substr(0, end);
}

// Keeps the port's clip and puts it back when it goes.
class StClipSaver {
 public:
  StClipSaver() { GetClip(&saved_); }
  StClipSaver(const StClipSaver&) = delete;
  StClipSaver& operator=(const StClipSaver&) = delete;
  ~StClipSaver() { SetClip(&saved_); }
  const Region& saved() const { return saved_; }

 private:
  Region saved_;
};

}  // namespace

void TDrawGrid::ApplyForeAndBackColors() {
  RGBBackColor(mColour);
  RGBForeColor(kBlackColor);
}

void TDrawGrid::GetLocalCanvasRect(Rect& r) {
  r = GridArea(true);
  Rect revealed;
  if (!CalcRevealedRect(revealed)) {
    r = Rect{};
    return;
  }
  Point tl = MakePoint(revealed.left, revealed.top), br = MakePoint(revealed.right, revealed.bottom);
  PortToLocalPoint(tl);
  PortToLocalPoint(br);
  if (!SectRect(r, MakeRect(tl.h, tl.v, br.h, br.v), &r)) r = Rect{};
}

void TDrawGrid::Draw(RgnHandle region) {
  LTableView::Draw(region);
  EvtPaint();
}

void TDrawGrid::DrawBackground() {
  PenNormal();
  RGBColor saved;
  GetForeColor(&saved);
  RGBForeColor(mColour);
  PaintRect(GridArea(false));
  RGBForeColor(saved);
}

void TDrawGrid::DrawSelf() {
  ApplyForeAndBackColors();
  DrawBackground();
  Rect frame;
  CalcLocalFrameRect(frame);
  // What is drawn: the frame where the clip lets drawing through.
  Rect box = frame;
  if (GrafPtr port = CurrentPort()) {
    IRect b = port->clipRgn.intersected(port->visRgn).bounds();
    Rect cb = MakeRect(std::clamp(b.left, -32768, 32767), std::clamp(b.top, -32768, 32767),
                       std::clamp(b.right, -32768, 32767), std::clamp(b.bottom, -32768, 32767));
    if (!SectRect(frame, cb, &box)) box = Rect{};
  }
  if (!EmptyRect(box) && mRows > 0 && mCols > 0) {
    SPoint32 tl, br;
    LocalToImagePoint(MakePoint(box.left, box.top), tl);
    LocalToImagePoint(MakePoint(box.right, box.bottom), br);
    SRect32 image{tl.h, tl.v, br.h, br.v};
    draw_normal_cells(image);
    draw_fixed_bands(image);
  }
  if (mFixedRows > 0 && mFixedCols > 0) {
    Rect corner = MakeRect(frame.left, frame.top, frame.left + WidthOfFixedCols(), frame.top + HeightOfFixedRows());
    RGBColor fixed;
    ConvertToMacColour(mFixedColor, fixed);
    PenNormal();
    RGBForeColor(fixed);
    PaintRect(corner);
    DrawCellBorders(STableCell(1, 1), corner);
    ApplyForeAndBackColors();
  }
  if (mBorderStyle == 1) {
    PenNormal();
    RGBForeColor(kGridGrey);
    FrameRect(frame);
    ApplyForeAndBackColors();
  }
}

// The normal area: every column from the first one showing right of the
// fixed columns, each down from the first row showing below the fixed
// rows, then the highlight of the selected cells among them.
void TDrawGrid::draw_normal_cells(const SRect32& box) {
  SRect32 frame;
  CalcFrameRect32(frame);
  int64_t left = std::max<int64_t>(int64_t(frame.left) + WidthOfFixedCols(), box.left);
  int64_t top = std::max<int64_t>(int64_t(frame.top) + HeightOfFixedRows(), box.top);
  int64_t right = std::min(frame.right, box.right), bottom = std::min(frame.bottom, box.bottom);
  if (left >= right || top >= bottom || left > INT32_MAX || top > INT32_MAX) return;
  TableIndexT c0 = mTableGeometry->ColAt(int32_t(left)), r0 = mTableGeometry->RowAt(int32_t(top));
  if (c0 == 0 || r0 == 0) return;
  TableIndexT c1 = c0, r1 = r0;
  for (TableIndexT c = c0; c <= mCols; ++c) {
    int32_t l, t, r, b;
    GetImageCellBounds(STableCell(r0, c), l, t, r, b);
    if (l >= right) break;
    c1 = c;
    for (TableIndexT row = r0; row <= mRows; ++row) {
      STableCell cell(row, c);
      GetImageCellBounds(cell, l, t, r, b);
      if (t >= bottom) break;
      r1 = std::max(r1, row);
      Rect local;
      ImageToLocalRect(SRect32{l, t, r, b}, local);
      DrawCell(cell, local);
    }
  }
  if (CountSelectedCells() == 0) return;
  bool active = IsActive();
  bool editing = EditingCell();
  for (TableIndexT row = r0; row <= r1; ++row)
    for (TableIndexT c = c0; c <= c1; ++c) {
      STableCell cell(row, c);
      if (!CellIsSelected(cell) || (editing && cell == mEditCell)) continue;
      if (active) {
        HiliteCellActively(cell, true);
      } else {
        HiliteCellInactively(cell, true);
      }
    }
}

// The fixed rows across the top and the fixed columns down the left, at
// the scrolled places of the columns (rows) they head.
void TDrawGrid::draw_fixed_bands(const SRect32& box) {
  SRect32 frame;
  CalcFrameRect32(frame);
  Rect local;
  CalcLocalFrameRect(local);
  int64_t right = std::min(frame.right, box.right), bottom = std::min(frame.bottom, box.bottom);
  int64_t left = std::max<int64_t>(int64_t(frame.left) + WidthOfFixedCols(), box.left);
  int64_t top = std::max<int64_t>(int64_t(frame.top) + HeightOfFixedRows(), box.top);
  TableIndexT c0 = left < right && left <= INT32_MAX ? mTableGeometry->ColAt(int32_t(left)) : 0;
  TableIndexT r0 = top < bottom && top <= INT32_MAX ? mTableGeometry->RowAt(int32_t(top)) : 0;
  // Fixed rows: bands from the frame's top, each as high as its row.
  int32_t bandTop = local.top;
  for (TableIndexT fr = 1; fr <= TableIndexT(mFixedRows) && fr <= mRows; ++fr) {
    int32_t h = GetRowHeight(fr);
    if (c0 != 0 && int64_t(frame.top) + (bandTop - local.top) < box.bottom) {
      for (TableIndexT c = c0; c <= mCols; ++c) {
        int32_t l, t, r, b;
        GetImageCellBounds(STableCell(fr, c), l, t, r, b);
        if (l >= right) break;
        Rect cell;
        ImageToLocalRect(SRect32{l, t, r, b}, cell);
        cell.top = int16_t(bandTop);
        cell.bottom = int16_t(std::min(bandTop + h, 32767));
        DrawCell(STableCell(fr, c), cell);
      }
    }
    bandTop += h;
  }
  // Fixed columns: bands from the frame's left.
  int32_t bandLeft = local.left;
  for (TableIndexT fc = 1; fc <= TableIndexT(mFixedCols) && fc <= mCols; ++fc) {
    int32_t w = GetColWidth(fc);
    if (r0 != 0 && int64_t(frame.left) + (bandLeft - local.left) < box.right) {
      for (TableIndexT row = r0; row <= mRows; ++row) {
        int32_t l, t, r, b;
        GetImageCellBounds(STableCell(row, fc), l, t, r, b);
        if (t >= bottom) break;
        Rect cell;
        ImageToLocalRect(SRect32{l, t, r, b}, cell);
        cell.left = int16_t(bandLeft);
        cell.right = int16_t(std::min(bandLeft + w, 32767));
        DrawCell(STableCell(row, fc), cell);
      }
    }
    bandLeft += w;
  }
}

void TDrawGrid::DrawCell(const STableCell& cell, const Rect& rect) {
  StClipSaver saved;
  // Inside the border; headings also right of the fixed columns (below
  // the fixed rows), where they end, so that they meet without a gap.
  Rect clip = GridArea(true), frame;
  CalcLocalFrameRect(frame);
  bool fixedRow = FixedRow(cell.row), fixedCol = FixedCol(cell.col);
  if (fixedRow) clip.left = int16_t(std::clamp<int64_t>(int64_t(frame.left) + WidthOfFixedCols(), clip.left, 32767));
  if (fixedCol) clip.top = int16_t(std::clamp<int64_t>(int64_t(frame.top) + HeightOfFixedRows(), clip.top, 32767));
  Rect revealed;
  if (!CalcRevealedRect(revealed)) return;
  Point tl = MakePoint(revealed.left, revealed.top), br = MakePoint(revealed.right, revealed.bottom);
  PortToLocalPoint(tl);
  PortToLocalPoint(br);
  if (!SectRect(clip, MakeRect(tl.h, tl.v, br.h, br.v), &clip)) return;
  ClipRect(clip);
  if (fixedRow || fixedCol) {
    RGBColor fixed;
    ConvertToMacColour(mFixedColor, fixed);
    PenNormal();
    RGBForeColor(fixed);
    PaintRect(rect);
  }
  TRect relative{rect.top - frame.top, rect.left - frame.left, rect.bottom - frame.top, rect.right - frame.left};
  DrawCellContents(int(cell.col) - 1, int(cell.row) - 1, relative, CellIsSelected(cell) ? 1 : 0);
  DrawCellBorders(cell, rect);
  ApplyForeAndBackColors();
}

const TDrawGrid::CellFont& TDrawGrid::cell_font() {
  const ControlFontStyleRec& record = *mFont.GetFontStyle();
  if (!mCellFont.valid || !(mCellFont.record == record) || !(mCellFont.name == mFont.GetProperty_FontName())) {
    mCellFont.record = record;
    mCellFont.name = mFont.GetProperty_FontName();
    TextTraitsRecord rec;
    mFont.MakeTextTraitsRecord(rec);
    mCellFont.style = TextStyleOf(mFont);
    mCellFont.metrics = MeasureFont(mCellFont.style);
    mCellFont.colour = rec.color;
    mCellFont.valid = true;
  }
  return mCellFont;
}

void TDrawGrid::DrawCellContents(int col, int row, const TRect& rect, TGridDrawState) {
  STableCell cell(TableIndexT(row) + 1, TableIndexT(col) + 1);
  TDGCellData data;
  if (row < 0 || col < 0 || !GetDGCellData(cell, data) || !data.text || data.text->IsEmpty()) return;
  // The port's text settings from the font (as UseFontInPort sets them).
  const CellFont& font = cell_font();
  TextFont(font.style.font);
  TextSize(font.style.size);
  TextFace(font.style.face);
  TextMode(srcOr);
  RGBForeColor(font.colour);
  if (!IsEnabled()) {
    RGBColor c;
    GetForeColor(&c);
    DimTextColor(c);
    RGBForeColor(c);
  }
  const FontInfo& fi = font.metrics;
  int lineHeight = fi.ascent + fi.descent + fi.leading;
  Rect frame;
  CalcLocalFrameRect(frame);
  int64_t top = int64_t(frame.top) + rect.top + (int64_t(rect.bottom - rect.top) - lineHeight) / 2;
  Rect text = MakeRect(std::clamp<int64_t>(int64_t(frame.left) + rect.left + 8, -32768, 32767),
                       std::clamp<int64_t>(top, -32768, 32767),
                       std::clamp<int64_t>(int64_t(frame.left) + rect.right - 3, -32768, 32767),
                       std::clamp<int64_t>(int64_t(frame.top) + rect.bottom, -32768, 32767));
  if (EmptyRect(text)) return;
  // The text's lines from the rectangle's top, justified, cut at its edges.
  StClipSaver saved;
  Region clip = saved.saved().intersected(Region::FromRect(text));
  SetClip(&clip);
  int16_t just = mFont.GetFontStyle()->just;
  std::string_view rest = data.text->view();
  for (int y = text.top; y < text.bottom && !rest.empty();) {
    std::string_view line = line_of(rest, rest);
    int x = text.left;
    if (just == 1 || just == -1) {
      int w = TextWidth(line);
      x = just == 1 ? text.left + (RectWidth(text) - w) / 2 : text.right - w;
    }
    MoveTo(x, y + fi.ascent);
    DrawText(line);
    y += lineHeight;
    if (lineHeight <= 0) break;
  }
}

void TDrawGrid::DrawCellBorders(const STableCell& cell, const Rect& rect) {
  if (mGridLineWidth <= 0) return;
  PenState saved;
  GetPenState(&saved);
  RGBColor fore;
  GetForeColor(&fore);
  PenNormal();
  PenSize(mGridLineWidth, mGridLineWidth);
  int L = rect.left, T = rect.top, R = rect.right - 1, B = rect.bottom - 1;
  auto line = [](int h0, int v0, int h1, int v1) {
    MoveTo(h0, v0);
    LineTo(h1, v1);
  };
  if (!FixedRow(cell.row) && !FixedCol(cell.col)) {
    RGBForeColor(kGridGrey);
    if (mOptions & goHorzLine) line(L, B, R, B);
    if (mOptions & goVertLine) line(R, T, R, B);
  } else {
    RGBForeColor(kBlackColor);
    if (mOptions & goFixedHorzLine) line(L, B, R, B);
    if (mOptions & goFixedVertLine) line(R, T, R, B);
    if (mCtl3D) {
      RGBForeColor(kWhiteColor);
      if (mOptions & goFixedHorzLine) line(L, T, R - 1, T);
      if (mOptions & goFixedVertLine) line(L, T, L, B - 1);
      RGBForeColor(kGridGrey);
      if (mOptions & goFixedHorzLine) line(L, B - 1, R - 1, B - 1);
      if (mOptions & goFixedVertLine) line(R - 1, T, R - 1, B - 1);
    }
  }
  RGBForeColor(fore);
  SetPenState(saved);
}

void TDrawGrid::hilite_cell(const STableCell& cell, bool active) {
  if (!IsValidCell(cell) || !FocusDraw()) return;
  int32_t l, t, r, b;
  GetImageCellBounds(cell, l, t, r, b);
  SRect32 frame;
  CalcFrameRect32(frame);
  if (r <= frame.left || l >= frame.right || b <= frame.top || t >= frame.bottom) return;
  Rect rect;
  ImageToLocalRect(SRect32{l, t, r, b}, rect);
  if (!active) {
    rect.right = int16_t(rect.right - 1);
    rect.bottom = int16_t(rect.bottom - 1);
  }
  if (!SectRect(rect, GridArea(true), &rect)) return;
  PenState pen;
  GetPenState(&pen);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  ApplyForeAndBackColors();
  Region area = Region::FromRect(rect);
  if (!active) area = area.subtracted(Region::FromRect(IRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}));
  SetHiliteModeOn();
  InvertRgn(&area);
  RGBForeColor(fore);
  RGBBackColor(back);
  SetPenState(pen);
}

void TDrawGrid::HiliteCellActively(const STableCell& cell, bool) { hilite_cell(cell, true); }
void TDrawGrid::HiliteCellInactively(const STableCell& cell, bool) { hilite_cell(cell, false); }

// Scrolling moves the pixels of the grid area: a scroll in one direction
// leaves the headings of that direction in place and moves the others with
// the cells; a scroll in both directions draws the grid again.
void TDrawGrid::ScrollBits(int32_t dh, int32_t dv) {
  if (!FocusDraw()) return;
  RGBColor back;
  GetBackColor(&back);
  RGBBackColor(mColour);
  // The headings end where the fixed rows (columns) end, inside the
  // border or not.
  Rect area = GridArea(true), frame;
  CalcLocalFrameRect(frame);
  if (dh == 0) area.top = int16_t(std::clamp<int64_t>(int64_t(frame.top) + HeightOfFixedRows(), area.top, 32767));
  if (dv == 0) area.left = int16_t(std::clamp<int64_t>(int64_t(frame.left) + WidthOfFixedCols(), area.left, 32767));
  if (EmptyRect(area) || (dh != 0 && dv != 0)) {
    Refresh();
  } else {
    ScrollFrameBits(area, dh, dv);
  }
  RGBBackColor(back);
}

}  // namespace zolt
