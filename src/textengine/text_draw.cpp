// MTextEdit's drawing: the text line by line in runs of one style with the
// background painted around and under it, tabs and bullets, redrawing a
// range after an edit, the selection highlight, the caret, scrolling pixels
// and the border.
#include <algorithm>
#include <string>

#include "platform/appearance.h"
#include "platform/copybits.h"
#include "platform/drawing.h"
#include "platform/window.h"
#include "textengine/font_text.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

constexpr char kCR = '\r';
constexpr char kTab = '\t';

int clamp16(int64_t v) { return int(std::clamp<int64_t>(v, -32767, 32767)); }
// Text is placed in 32 bits: a piece of a long line scrolled far along
// starts far left of the port.
int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Keeps the current port's clip region and puts it back.
class StClipSaver {
 public:
  StClipSaver() { GetClip(&saved_); }
  ~StClipSaver() { SetClip(&saved_); }
  StClipSaver(const StClipSaver&) = delete;
  StClipSaver& operator=(const StClipSaver&) = delete;

 private:
  Region saved_;
};

// Keeps the current port's pen, colours and text settings.
class StDrawingState {
 public:
  StDrawingState() : port_(CurrentPort()) {
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
    font_ = port_->txFont, face_ = port_->txFace, mode_ = port_->txMode, size_ = port_->txSize;
  }
  ~StDrawingState() {
    SetPenState(pen_);
    RGBForeColor(fore_);
    RGBBackColor(back_);
    TextFont(font_);
    TextFace(face_);
    TextMode(mode_);
    TextSize(size_);
  }
  StDrawingState(const StDrawingState&) = delete;
  StDrawingState& operator=(const StDrawingState&) = delete;

 private:
  GrafPtr port_;
  PenState pen_;
  RGBColor fore_, back_;
  int16_t font_, face_, mode_, size_;
};

}  // namespace

int BulletPointSize(int16_t fontNumber, int16_t face, int32_t size) {
  int32_t chosen = 0;
  for (int32_t s = size; s > 0; s -= 10) {
    chosen = s;
    if (MeasureText(TextStyle{fontNumber, int16_t(s), face}, kBulletUTF8) < MTextEdit::kBulletWidth) break;
  }
  return chosen > 0 ? chosen : size;
}

void MTextEdit::SetDrawingAttributes(int offset) {
  int index = offset >= 0 && offset < mTextLength ? mCharStyles[offset] : offset == mInsertionPoint ? mCurrentStyle : 0;
  if (index >= mStyleCount) index = 0;
  const StyleInfo& s = mStyles[index];
  TextFont(int16_t(s.fontNumber));
  TextSize(int16_t(s.pointSize));
  TextFace(int16_t(s.face));
  TextMode(srcCopy);
  RGBBackColor(mColour);
  RGBColor fore = s.colour;
  if (!IsEnabled()) DimTextColor(fore);
  RGBForeColor(fore);
}

int32_t MTextEdit::line_ascent(int line) {
  if (mUniformStyle || line >= mLineCount) return mStyles[StyleIndexAt(-1)].fontInfo.ascent;
  int32_t ascent = 0;
  int last = -1;
  for (int32_t i = mLineStarts[line]; i < mLineStarts[line + 1]; ++i) {
    if (mCharStyles[i] == last) continue;
    last = mCharStyles[i];
    ascent = std::max<int32_t>(ascent, mStyles[last < mStyleCount ? last : 0].fontInfo.ascent);
  }
  return ascent;
}

void MTextEdit::draw_bullet(int32_t left, int32_t baseline, int styleOffset, int pointSize) {
  SetDrawingAttributes(styleOffset);
  const GrafPort& port = *CurrentPort();
  TextSize(int16_t(BulletPointSize(port.txFont, port.txFace, pointSize)));
  DrawTextFrom(kBulletUTF8, clamp32(int64_t(left) + mImageLocation.h), clamp32(int64_t(baseline) + mImageLocation.v));
}

bool MTextEdit::empty_bulleted_last_paragraph_shown() const {
  if (mInsertionPoint != mTextLength) return false;
  if (mTextLength > 0 && mText[mTextLength - 1] != kCR) return false;
  const ParagraphInfo* format = ParagraphFormat(mLastParagraph);
  return format && format->numbering == nsBullet;
}

void MTextEdit::draw_empty_paragraph_bullet() {
  const StyleInfo& typing = mStyles[StyleIndexAt(-1)];
  int32_t baseline = mTopMargin + typing.fontInfo.ascent;
  if (mTextLength > 0) {
    SRect32 before;
    GetCharRectangle(mTextLength - 1, before);
    baseline = before.bottom + typing.fontInfo.ascent;
  }
  draw_bullet(mLeftMargin + mLineOffsets[mLineCount] - kBulletWidth, baseline, mInsertionPoint, typing.pointSize);
}

// One line, its top at image coordinate top: the background left of it,
// its bullet, its segments (runs of one style without a tab, or one tab)
// with the background under and above them, and the background to the
// frame's right edge.
void MTextEdit::draw_line(int line, int32_t top, const SRect32& visible, const Rect& frame) {
  const int32_t start = mLineStarts[line], next = mLineStarts[line + 1];
  const int32_t end = next > start && mText[next - 1] == kCR ? next - 1 : next;
  const int32_t height = GetLineHeight(line);
  const int32_t left = line_left(line);
  const int32_t baseline = top + line_ascent(line);
  const int32_t dx = mImageLocation.h, dy = mImageLocation.v;
  auto paint = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
    if (r <= l || b <= t) return;
    RGBBackColor(mColour);
    EraseRect(MakeRect(clamp16(l + dx), clamp16(t + dy), clamp16(r + dx), clamp16(b + dy)));
  };
  const int32_t lineTop = top, lineBottom = top + height;
  paint(0, lineTop, left, lineBottom);

  if (IsFirstLineOfParagraph(line)) {
    const ParagraphInfo* format = ParagraphFormat(CharToParagraphNum(start));
    if (format && format->numbering == nsBullet && start < mTextLength)
      draw_bullet(left - kBulletWidth, baseline, start, mStyles[StyleIndexAt(start)].pointSize);
  }

  int32_t x = left;
  int32_t column = IsFirstLineOfParagraph(line) ? 0 : mHangingIndent;
  const int32_t tabStop = std::max(mTabStop, 1);
  int32_t i = start;
  // A long line scrolled to the left starts at the last piece measured
  // well left of the view: nothing before it shows (a glyph reaches no
  // further than a few line heights past its place).
  {
    int32_t skipped = 0, markColumn = 0;
    int64_t w = 0;
    const int64_t limit = int64_t(visible.left) - left - 4 * int64_t(height);
    if (mark_below(start, end - start, column, limit, skipped, markColumn, w)) {
      i = start + skipped;
      x = int32_t(left + w);
      column = markColumn;
    }
  }
  std::string utf8;
  while (i < end) {
    const int style = StyleIndexAt(i);
    const StyleInfo& s = mStyles[style];
    SetDrawingAttributes(i);
    int32_t width = 0;
    int32_t segmentEnd = i + 1;
    if (mText[i] == kTab) {
      const int32_t nextColumn = ((column + tabStop) / tabStop) * tabStop;
      const int32_t space = MeasureText(StyleOf(style), " ");
      for (int32_t c = column; c < nextColumn; ++c) {
        DrawTextFrom(" ", clamp32(int64_t(x) + width + dx), clamp32(int64_t(baseline) + dy));
        width += space;
      }
      column = nextColumn;
    } else {
      // (A piece of a long run at most, as it is measured; one wholly left
      // of the view only measured.)
      while (segmentEnd < end && mText[segmentEnd] != kTab && StyleIndexAt(segmentEnd) == style &&
             (segmentEnd - start) % sMeasurePiece != 0)
        ++segmentEnd;
      width = measure_width(i, segmentEnd - i, column, nullptr, false);
      if (int64_t(x) + width >= visible.left) {
        utf8.clear();
        AppendFontCodeUTF8(std::string_view(&mText[i], std::size_t(segmentEnd - i)), utf8);
        DrawTextFrom(utf8, clamp32(int64_t(x) + dx), clamp32(int64_t(baseline) + dy));
      }
      column += segmentEnd - i;
    }
    paint(x, baseline + s.fontInfo.descent, int64_t(x) + width, lineBottom);
    if (s.fontInfo.ascent < baseline - lineTop) paint(x, lineTop, int64_t(x) + width, baseline - s.fontInfo.ascent);
    // The glyph before the segment may overhang into it: drawn again over
    // the background the segment painted, and only there. Its own pixels
    // stand already; drawn over them again its edges would darken, so
    // that text would show heavier where a style changes.
    if (i > start) {
      const char before = mText[i - 1];
      if (before != ' ' && before != kTab && before != kCR) {
        StClipSaver keep;
        Region clip;
        GetClip(&clip);
        const Rect segment = MakeRect(clamp16(int64_t(x) + dx), clamp16(int64_t(lineTop) + dy), 32767,
                                      clamp16(int64_t(lineBottom) + dy));
        Region within = clip.intersected(Region::FromRect(segment));
        SetClip(&within);
        SetDrawingAttributes(i - 1);
        TextMode(srcOr);
        const std::string_view glyph = FontCharUTF8(uint8_t(before));
        DrawTextFrom(glyph, clamp32(int64_t(x) - MeasureText(StyleOf(StyleIndexAt(i - 1)), glyph) + dx),
                     clamp32(int64_t(baseline) + dy));
        TextMode(srcCopy);
      }
    }
    x += width;
    i = segmentEnd;
    if (x >= visible.right) break;
  }
  paint(x, lineTop, int64_t(frame.right) - dx, lineBottom);
}

void MTextEdit::DrawSelf() {
  if (mRedrawSuppressed) return;
  // A caret shown is gone once the text is drawn over it whole. The drawing
  // reaches only the clip and the update (an update draws what a scroll
  // uncovered, not the rest of the frame): a caret outside them, or partly,
  // stays shown and is drawn again where the text covered it. Taken for
  // gone while it still stood on the screen, it would stay there as a mark
  // when it moves on. A printed page leaves it as it is.
  const bool caretShown = mCaretVisible && !mPrinting;
  Region drawn;
  if (caretShown) {
    GetClip(&drawn);
    if (GrafPtr port = GetMacPort()) drawn = drawn.intersected(port->visRgn);
  }
  StClipSaver clip;
  StDrawingState state;
  SRect32 visible;
  CalcFrameRect32(visible);
  Rect frame;
  CalcLocalFrameRect(frame);
  if (HorizontalBarShown()) {
    visible.bottom -= BarWidth();
    frame.bottom = int16_t(frame.bottom - BarWidth());
  }
  if (VerticalBarShown()) {
    visible.right -= BarWidth();
    frame.right = int16_t(frame.right - BarWidth());
  }
  PenNormal();
  RGBBackColor(mColour);
  auto paint_frame = [&] { EraseRect(frame); };
  auto image_band = [&](int32_t top, int32_t bottom) {
    SRect32 band{visible.left, top, visible.right, bottom};
    if (band.bottom <= band.top) return;
    Rect r;
    ImageToLocalRect(band, r);
    RGBBackColor(mColour);
    EraseRect(r);
  };

  if (mLineCount == 0) {
    paint_frame();
  } else {
    int first = 0, last = 0;
    FindCharContainingPoint(SPoint32{visible.left, visible.top}, first);
    FindCharContainingPoint(SPoint32{visible.right, visible.bottom}, last);
    if (last >= mTextLength) last = mTextLength - 1;
    const int firstLineOfChars = std::max(CharToLineNum(first), 0);
    const int lastLineOfChars = std::max(CharToLineNum(last), 0);
    image_band(visible.top, line_top(firstLineOfChars));
    image_band(line_top(lastLineOfChars) + GetLineHeight(lastLineOfChars), visible.bottom);

    // The first line whose bottom is at or below the visible top.
    int line = -1;
    int32_t top = mTopMargin;
    if (mUniformStyle) {
      const int32_t h = std::max(mStyles[StyleIndexAt(-1)].Height(), 1);
      line = std::max(0, (visible.top - mTopMargin) / h);
      if (line >= mLineCount) line = -1;
      else top = mTopMargin + line * h;
    } else {
      for (int l = 0; l < mLineCount; ++l) {
        const int32_t h = GetLineHeight(l);
        if (top + h >= visible.top) {
          line = l;
          break;
        }
        top += h;
      }
    }
    if (line < 0) {
      paint_frame();
    } else {
      if (mPrinting) frame.top = int16_t(frame.top + mTopMargin);
      Region clipRgn;
      GetClip(&clipRgn);
      Region framed = clipRgn.intersected(Region::FromRect(frame));
      SetClip(&framed);
      while (line < mLineCount && mLineStarts[line] < mTextLength) {
        const int32_t h = GetLineHeight(line);
        if (top + h >= visible.top) draw_line(line, top, visible, frame);
        top += h;
        ++line;
        if (line >= mLineCount || top > visible.bottom) break;
        if (mPrinting && top + GetLineHeight(line) > visible.bottom) break;
      }
    }
  }
  if (empty_bulleted_last_paragraph_shown()) draw_empty_paragraph_bullet();
  // A printed page shows neither the selection nor the border.
  if (mPrinting) return;
  HilightSelection(IsActive());
  DrawBorder();
  if (caretShown) {
    int32_t x = 0, top = 0, bottom = 0;
    CaretPlace(x, top, bottom);
    const int64_t h = int64_t(x) + mImageLocation.h, v = int64_t(top) + mImageLocation.v;
    const Region caret = Region::FromRect(IRect{clamp16(h), clamp16(v), clamp16(h + 1),
                                                clamp16(v + (int64_t(bottom) - top))});
    mCaretVisible = 0;
    if (!caret.subtracted(drawn).empty()) ToggleInsertionPoint();
  }
}

// The region (port coordinates) that shows the characters first .. last.
void MTextEdit::range_to_region(int start, int count, bool toBottom, Region& out) {
  SRect32 frame;
  CalcFrameRect32(frame);
  if (HorizontalBarShown()) frame.bottom -= BarWidth();
  if (VerticalBarShown()) frame.right -= BarWidth();
  const int first = std::max(start - 1, 0);
  const int last = std::min(start + count, mTextLength);
  SRect32 r1, r2;
  GetCharRectangle(first, r1);
  GetCharRectangle(last, r2);
  const int firstLine = std::max(CharToLineNum(first), 0);
  if (r1.left == mLeftMargin + mLineOffsets[firstLine]) r1.left = frame.left;
  bool toFrameBottom = toBottom || empty_bulleted_last_paragraph_shown();
  if (toFrameBottom) {
    r2 = SRect32{frame.left, r1.bottom, frame.right, frame.bottom};
  } else if (last == mTextLength || mText[last] == kCR) {
    r2.right = frame.right;
  }
  if (r1.top < frame.top) r1 = SRect32{frame.left, frame.top, std::max(r1.right, frame.left), r1.bottom};
  if (r2.bottom > frame.bottom) r2.bottom = frame.bottom, r2.right = std::min(r2.right, frame.right);
  std::vector<IRect> parts;
  if (!toFrameBottom && CharToLineNum(last) == firstLine) {
    parts.push_back(IRect{r1.left, r1.top, r2.right, r2.bottom});
  } else {
    parts.push_back(IRect{r1.left, r1.top, frame.right, r1.bottom});
    parts.push_back(IRect{frame.left, r1.bottom, frame.right, r2.top});
    parts.push_back(IRect{frame.left, r2.top, r2.right, r2.bottom});
  }
  Region image = Region::FromRects(parts).intersected(
      Region::FromRect(IRect{frame.left, frame.top, frame.right, frame.bottom}));
  image.offset(mImageLocation.h, mImageLocation.v);
  out = image;
}

void MTextEdit::RedrawTextRange(int start, int count, bool toBottom) {
  if (start < 0 || count < 0 || mRedrawSuppressed || !IsVisible()) return;
  if (count == 0 && start == mTextLength) count = 1;
  LWindow* window = GetWindow();
  if (!window) return;
  Region update;
  range_to_region(start, count, toBottom, update);
  HideInsertionPoint();
  if (!FocusDraw()) return;
  {
    StClipSaver saved;
    Region clip;
    GetClip(&clip);
    Region limited = clip.intersected(update);
    SetClip(&limited);
    DrawSelf();
  }
  window->GetMacWindow()->Flush();
}

void MTextEdit::HilightSelection(bool filled) { HilightCharRange(filled, mSelStart, mSelEnd); }

void MTextEdit::HilightCharRange(bool filled, int start, int end) {
  if (!HasAttribute(kTextSelectable) || end <= start || !GetWindow() || !FocusDraw()) return;
  if (mKeepSelection) filled = true;
  int firstVisible = 0, lastVisible = 0;
  GetVisibleRange(firstVisible, lastVisible);
  const int s = std::max(start, firstVisible);
  const int e = std::min(end, lastVisible + 1);
  if (e <= s) return;

  SRect32 frame;
  CalcFrameRect32(frame);
  if (HorizontalBarShown()) frame.bottom -= BarWidth();
  if (VerticalBarShown()) frame.right -= BarWidth();
  SRect32 r1, r2;
  GetCharRectangle(s, r1);
  GetCharRectangle(e - 1, r2);
  const int line1 = std::max(CharToLineNum(s), 0), line2 = std::max(CharToLineNum(e - 1), 0);
  const bool startsLine = s == mLineStarts[line1];
  const bool endsLine = mText[e - 1] == kCR || (line2 < mLineCount && e == mLineStarts[line2 + 1]);
  std::vector<IRect> parts;
  if (line1 == line2) {
    parts.push_back(IRect{r1.left, r1.top, mText[e - 1] == kCR ? frame.right : r2.right, r2.bottom});
  } else {
    parts.push_back(IRect{startsLine ? frame.left : r1.left, r1.top, frame.right, r1.bottom});
    if (r2.top > r1.bottom) parts.push_back(IRect{frame.left, r1.bottom, frame.right, r2.top});
    parts.push_back(IRect{frame.left, r2.top, endsLine ? frame.right : r2.right, r2.bottom});
  }
  const Region frameRgn = Region::FromRect(IRect{frame.left, frame.top, frame.right, frame.bottom});
  StDrawingState state;
  RGBBackColor(mColour);
  PenNormal();
  auto local = [&](const Region& image) {
    Region r = image.intersected(frameRgn);
    r.offset(mImageLocation.h, mImageLocation.v);
    return r;
  };
  if (filled) {
    for (const IRect& part : parts) {
      Region r = local(Region::FromRect(part));
      SetHiliteModeOn();
      InvertRgn(&r);
    }
  } else {
    // The outline of the whole area, one pixel wide.
    Region area = local(Region::FromRects(parts));
    Region outline = area.subtracted(area.inset(1, 1));
    SetHiliteModeOn();
    InvertRgn(&outline);
  }
}

void MTextEdit::ScrollBits(int32_t dh, int32_t dv) {
  if (mRedrawSuppressed) return;
  HideInsertionPoint();
  LWindow* window = GetWindow();
  if (!window || !FocusDraw()) return;
  Rect frame;
  CalcLocalFrameRect(frame);
  if (mBorder) InsetRect(&frame, 1, 1);
  if (HorizontalBarShown()) frame.bottom = int16_t(frame.bottom - BarWidth());
  if (VerticalBarShown()) frame.right = int16_t(frame.right - BarWidth());
  Rect revealed;
  if (!CalcRevealedRect(revealed) || !SectRect(frame, revealed, &frame)) return;
  StDrawingState state;
  RGBBackColor(mColour);
  Region uncovered;
  ScrollRect(frame, int(-dh), int(-dv), &uncovered);
  // Local coordinates are port coordinates. Parts waiting to be drawn move
  // with the pixels around them.
  const Region area = Region::FromRect(frame);
  Region pending = window->GetMacWindow()->update_region().intersected(area);
  pending.offset(-dh, -dv);
  window->InvalPortRgn(uncovered.united(pending.intersected(area)));
}

void MTextEdit::DrawBorder() {
  if (!mBorder) return;
  StClipSaver clip;
  StDrawingState state;
  Rect frame;
  CalcLocalFrameRect(frame);
  ClipRect(frame);
  PenNormal();
  RGBForeColor(kBlackColor);
  FrameRect(frame);
}

void MTextEdit::Refresh() {
  if (!mRedrawSuppressed) LView::Refresh();
}

void MTextEdit::ActivateSelf() {
  LView::ActivateSelf();
  if (!mKeepSelection) {
    HilightSelection(false);
    HilightSelection(true);
  }
  if (IsTarget()) StartIdling();
}

// The caret: a one-pixel line drawn by inversion.

void MTextEdit::HideInsertionPoint() {
  if (mCaretVisible) ToggleInsertionPoint();
  mCaretVisible = 0;
}

void MTextEdit::CaretPlace(int32_t& x, int32_t& top, int32_t& bottom) {
  if (mInsertionPoint <= 0) {
    SRect32 r;
    GetCharRectangle(0, r);
    x = r.left, top = r.top, bottom = r.bottom;
  } else if (mText[std::min(mInsertionPoint, mTextLength) - 1] == kCR) {
    const int line = CharToLineNum(mInsertionPoint);
    x = mLeftMargin + mLineOffsets[line];
    top = line_top(line);
    bottom = top + GetLineHeight(line);
  } else {
    SRect32 r;
    GetCharRectangle(std::min(mInsertionPoint, mTextLength) - 1, r);
    x = r.right - 1, top = r.top, bottom = r.bottom;
  }
}

void MTextEdit::ToggleInsertionPoint() {
  if (!HasAttribute(kTextEditable)) return;
  if (!mCaretVisible && !(IsTarget() && IsEnabled() && !mRedrawSuppressed)) return;
  if (!GetWindow() || !FocusDraw()) return;
  int32_t x = 0, top = 0, bottom = 0;
  CaretPlace(x, top, bottom);
  SRect32 frame;
  CalcFrameRect32(frame);
  if (mBorder) frame.left += 1, frame.top += 1, frame.right -= 1, frame.bottom -= 1;
  if (VerticalBarShown()) frame.right -= BarWidth();
  if (HorizontalBarShown()) frame.bottom -= BarWidth();
  const bool topIn = top >= frame.top && top < frame.bottom, bottomIn = bottom > frame.top && bottom <= frame.bottom;
  if (!topIn && !bottomIn) {
    mCaretVisible = 0;
    return;
  }
  if (x >= frame.right) return;
  StClipSaver clip;
  StDrawingState state;
  Rect clipRect;
  ImageToLocalRect(frame, clipRect);
  ClipRect(clipRect);
  PenNormal();
  PenMode(patXor);
  MoveTo(clamp16(int64_t(x) + mImageLocation.h), clamp16(int64_t(top) + mImageLocation.v));
  LineTo(clamp16(int64_t(x) + mImageLocation.h), clamp16(int64_t(bottom) - 1 + mImageLocation.v));
  mCaretVisible = mCaretVisible ? 0 : 1;
}

void MTextEdit::CalculateIdealInsertionColumn() {
  const int32_t tabStop = std::max(mTabStop, 1);
  const int start = CharToLineStart(mInsertionPoint);
  const int end = std::min(mInsertionPoint, mTextLength);
  int32_t column = 0;
  // Counted from the column kept at the last piece measured (from column 0,
  // as the measure of a paragraph's first line counts) on a long line.
  int i = start;
  if (int32_t n = 0, markColumn = 0; mark_within(start, end - start, 0, n, markColumn)) {
    i = start + n;
    column = markColumn;
  }
  for (; i < end; ++i) column = mText[i] == kTab ? ((column + tabStop) / tabStop) * tabStop : column + 1;
  mIdealColumn = column;
}

}  // namespace zolt
