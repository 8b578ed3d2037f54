// Helpers of the text engine tests: an engine that lets a test put text in
// as an edit would leave it, a window on the off-screen host to show it in,
// and the test font (DejaVu Sans Mono 12, 7 pixels a character).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/offscreen_host.h"
#include "platform/window.h"
#include "textengine/text_edit.h"

namespace zolt::test {

inline int16_t MonoFont() {
  int16_t n = 0;
  GetFNum(kMonoFontName, &n);
  return n;
}

inline TextTraitsRecord TestTraits(int16_t size = 12) {
  TextTraitsRecord t;
  t.size = size;
  t.fontNumber = MonoFont();
  t.color = kBlackColor;
  return t;
}

// The engine with its fields open to the tests.
class TestTextEdit : public MTextEdit {
 public:
  using MTextEdit::MTextEdit;
  using MTextEdit::mAttributes;
  using MTextEdit::mBorder;
  using MTextEdit::mBottomMargin;
  using MTextEdit::mCaretVisible;
  using MTextEdit::mCharStyles;
  using MTextEdit::mCurrentStyle;
  using MTextEdit::mHangingIndent;
  using MTextEdit::mInsertionPoint;
  using MTextEdit::mKeepSelection;
  using MTextEdit::mLastParagraph;
  using MTextEdit::mLeftMargin;
  using MTextEdit::mLineCapacity;
  using MTextEdit::mLineOffsets;
  using MTextEdit::mLineStarts;
  using MTextEdit::mMarginsSet;
  using MTextEdit::mMonoSpaced;
  using MTextEdit::mParaIndex;
  using MTextEdit::mPrinting;
  using MTextEdit::mRedrawSuppressed;
  using MTextEdit::mRightMargin;
  using MTextEdit::mSelEnd;
  using MTextEdit::mSelStart;
  using MTextEdit::mStyleCapacity;
  using MTextEdit::mTabStop;
  using MTextEdit::mText;
  using MTextEdit::mTopMargin;
  using MTextEdit::mUniformStyle;
  using MTextEdit::sGeneralWrapScan;
  using MTextEdit::sGeneralLayout;
  using MTextEdit::sGeneralMeasure;
  using MTextEdit::sMeasurePiece;
  using MTextEdit::mLineReach;
  using MTextEdit::mLineWidths;
  using MTextEdit::mMeasuredCharacters;
  using MTextEdit::WrapWidth;

  // Replaces the text as an edit would leave it: every character in the
  // typing style, one paragraph per CR in the first format, laid out.
  void Load(std::string_view text) {
    mTextLength = 0;
    mLastParagraph = 0;
    Append(text, false);
    RecalculateText(false, 0);
  }
  // Appends text at the end as typing would: laid out incrementally when
  // asked (the last line again), else not at all.
  void Append(std::string_view text, bool layout = true) {
    const int32_t old = mTextLength;
    Reserve(old + int32_t(text.size()) + 1);
    std::copy(text.begin(), text.end(), mText.get() + old);
    std::fill_n(mCharStyles.get() + old, text.size(), uint16_t(mCurrentStyle));
    mTextLength = old + int32_t(text.size());
    const int crs = int(std::count(text.begin(), text.end(), '\r'));
    ReserveParagraphs(mLastParagraph + crs + 1);
    const uint16_t format = mParaIndex[mLastParagraph];
    for (int i = 1; i <= crs; ++i) mParaIndex[mLastParagraph + i] = format;
    mLastParagraph += crs;
    if (layout) RecalculateText(old == mTextLength - int32_t(text.size()), old);
  }
  // Gives characters style indexes (one per character from start).
  void SetStyles(int start, const std::vector<uint16_t>& styles) {
    std::copy(styles.begin(), styles.end(), mCharStyles.get() + start);
  }
  void Relayout() { RecalculateText(false, 0); }
  // Appends a copy of style i (a table holds equal entries only this way);
  // its index.
  int AppendStyleCopy(int i) {
    auto styles = std::make_unique<StyleInfo[]>(std::size_t(mStyleCount) + 1);
    std::copy_n(mStyles.get(), mStyleCount, styles.get());
    styles[mStyleCount] = mStyles[i];
    mStyles = std::move(styles);
    mStyleCapacity = mStyleCount + 1;
    return mStyleCount++;
  }
  // Fills both tables to n entries of distinct values, as n lookups would.
  void FillTables(int32_t n) {
    auto styles = std::make_unique<StyleInfo[]>(std::size_t(n));
    auto formats = std::make_unique<ParagraphInfo[]>(std::size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      styles[i] = mStyles[0];
      styles[i].windowsColour = uint32_t(i) + 0x01000000;
      formats[i].leftIndent = i;
    }
    mStyles = std::move(styles);
    mParaFormats = std::move(formats);
    mStyleCount = mStyleCapacity = mParaFormatCount = mParaFormatCapacity = n;
  }
  int LineTop(int line) {
    SRect32 r;
    GetCharRectangle(LineToChar(line), r);
    return r.top;
  }

 private:
  void Reserve(int32_t n) {
    if (n <= mTextCapacity) return;
    auto text = std::make_unique<char[]>(std::size_t(n));
    auto styles = std::make_unique<uint16_t[]>(std::size_t(n));
    std::copy_n(mText.get(), mTextLength, text.get());
    std::copy_n(mCharStyles.get(), mTextLength, styles.get());
    mText = std::move(text);
    mCharStyles = std::move(styles);
    mTextCapacity = n;
  }
  void ReserveParagraphs(int32_t n) {
    if (n <= mParaIndexCapacity) return;
    auto index = std::make_unique<uint16_t[]>(std::size_t(n + 100));
    std::copy_n(mParaIndex.get(), mLastParagraph + 1, index.get());
    mParaIndex = std::move(index);
    mParaIndexCapacity = n + 100;
  }
};

// The off-screen host that calls `paused`, when set, at each pause of a loop
// that follows the mouse: the window's pixels are then what the user sees
// while the button is held.
struct TrackingHost : OffscreenHost {
  std::function<void()> paused;
  void TrackingPause() override {
    if (paused) paused();
  }
};

// A window of the off-screen host with an engine inside, its text area (the
// frame less the scroll bars) of the given size, in the test font, visible
// and active.
class TextFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentHost(&host); }
  void TearDown() override {
    delete window;
    SetCurrentHost(nullptr);
  }
  TestTextEdit* MakeEdit(int width = 200, int height = 120, uint16_t attributes = kTextEditable | kTextSelectable) {
    delete window;  // a test may make a second engine
    SWindowInfo info;
    info.bounds = MakeRect(50, 50, 50 + width + 40, 50 + height + 40);
    window = new LWindow(info, nullptr);
    window->Show();
    edit = new TestTextEdit(static_cast<TComponent*>(nullptr));
    edit->PutInside(window, false);
    edit->PlaceInSuperImageAt(10, 10, false);
    // The text area is width x height; the view's scroll bars lie outside.
    edit->ResizeFrameTo(int16_t(width + edit->GetBarWidth()), int16_t(height + edit->GetBarWidth()), false);
    edit->Show();
    window->Activate();
    edit->SetAttribute(0xFFFF, false);
    edit->SetAttribute(attributes, true);
    edit->SetAllTextToFont(TestTraits());
    return edit;
  }
  const PixMap& Pixels() { return window->GetMacPort()->pixmap; }
  // Draws the whole window now.
  void DrawAll() {
    window->Refresh();
    window->UpdatePort();
  }

  TrackingHost host;
  LWindow* window = nullptr;
  TestTextEdit* edit = nullptr;
};

// The pane's horizontal bar's thumb stands as far along its track as the
// view along the image (within a hundredth of it): the thumb tells where
// the view is.
inline void ExpectThumbWhereTheViewIs(MTextEdit& pane) {
  LScrollBar* bar = pane.GetHorizontalBar();
  ASSERT_NE(bar, nullptr);
  SPoint32 at;
  pane.GetScrollPosition(at);
  SDimension32 image;
  pane.GetImageSize(image);
  SDimension16 frame;
  pane.GetFrameSize(frame);
  const Rect thumb = bar->PartRect(LScrollBar::kThumb), up = bar->PartRect(LScrollBar::kUpArrow),
             down = bar->PartRect(LScrollBar::kDownArrow);
  ASSERT_FALSE(EmptyRect(thumb));
  const int visible = frame.width - (pane.VerticalBarShowing() ? pane.GetBarWidth() : 0);
  EXPECT_NEAR(double(thumb.left - up.right) / double(down.left - up.right - RectWidth(thumb)),
              double(at.h) / double(image.width - visible), 0.01);
}

// A mouse down at a point of the pane's frame (the image's point while it
// is not scrolled), the button going up at once after the moves given; the
// host's events then taken.
inline void ClickPane(OffscreenHost& host, LWindow* window, MTextEdit* pane, int h, int v, uint16_t modifiers = 0,
                      const std::vector<Point>& moves = {}) {
  const Point origin = window->GetContentOrigin();
  SMouseDownEvent e;
  Rect frame;
  pane->CalcPortFrameRect(frame);
  e.wherePort = MakePoint(frame.left + h, frame.top + v);
  e.macEvent.what = mouseDown;
  e.macEvent.when = host.TickCount();
  e.macEvent.where = MakePoint(origin.h + e.wherePort.h, origin.v + e.wherePort.v);
  e.macEvent.modifiers = modifiers;
  for (Point m : moves) host.MouseMoved(window->GetMacWindow(), MakePoint(frame.left + m.h, frame.top + m.v));
  host.MouseUp(window->GetMacWindow(), e.wherePort);
  pane->Click(e);
  while (host.pending()) {
    EventRecord ignored;
    host.WaitNextEvent(ignored, 0);
  }
}

}  // namespace zolt::test
