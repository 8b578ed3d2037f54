// MTextEdit: construction from a layout or in code, the tables as they start,
// the small state operations, the view's coordinates and its scroll bars.
#include "textengine/text_edit.h"

#include <algorithm>
#include <new>

#include "platform/exception.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "platform/window.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// The words a layout holds between the view's data and the Name, read
// before the control part reads the Name.
struct StreamWords {
  uint16_t attributes = 0;
  int16_t textTraitsID = 0;
};
// The base classes are built before this class's fields, and the fields' own initialisers would
// wipe anything stored in them that early. The words wait here until the constructor's body copies
// them, so no other MTextEdit may be read from a layout in between.
StreamWords gStreamWords;

// Returns the stream it was given, so that the call can stand as the argument of the TWinControl
// base and run just before that base reads on. The third word is read only to move the stream past
// it.
LStream* read_stream_words(LStream* stream) {
  gStreamWords.attributes = uint16_t(stream->ReadInt16());
  gStreamWords.textTraitsID = stream->ReadInt16();
  stream->ReadInt16();
  return stream;
}

template <class T>
std::unique_ptr<T[]> allocate(int32_t n) {
  // The trailing parentheses zero the entries or give them their default values. At least one
  // entry is made, so a count of 0 or less still yields a usable array.
  std::unique_ptr<T[]> p(new (std::nothrow) T[std::size_t(std::max(n, 1))]());
  if (!p) throw LException(err_NilPointer);
  return p;
}

}  // namespace

MTextEdit::MTextEdit(LStream* stream)
    : LView(stream),
      LCommander(LCommander::GetDefaultCommander()),
      TWinControl(read_stream_words(stream), this),
      CScrollBars(this) {
  // Both fields are set before InitTextEdit, which leaves them alone but picks the starting font
  // by the traits id.
  mAttributes = gStreamWords.attributes;
  mTextTraitsID = gStreamWords.textTraitsID;
  InitTextEdit();
}

MTextEdit::MTextEdit(TComponent* owner)
    : LView(), LCommander(LCommander::GetDefaultCommander()), TWinControl(this, owner), CScrollBars(this) {
  mAttributes = kTextEditable | kTextSelectable | kTextWordWrap;
  mTextTraitsID = 0;
  InitTextEdit();
  // These two replace the 4 and 10 that InitTextEdit has just set, so they must follow it.
  mHangingIndent = 0;
  mTopMargin = 3;
  ResizeImageTo(185, 89, false);
  LView::ResizeFrameBy(int16_t(185 - mFrameSize.width), int16_t(89 - mFrameSize.height), false);
  MakeScrollBars(0, -1, false, 0, -1, false, true);
}

MTextEdit::~MTextEdit() { StopIdling(); }

// Called from the constructors, where virtual calls such as SetAllTextToFont reach this class's
// versions and not those of a derived class.
void MTextEdit::InitTextEdit() {
  UseFontCodeOnClipboard();
  mLeftMargin = 10;
  mRightMargin = 3;
  mTopMargin = 10;
  mBottomMargin = 3;
  mTabStop = 4;
  mHangingIndent = 4;
  mStyleCapacity = 50;

  mModified = mRedrawSuppressed = mRecalcSuppressed = mPrinting = 0;
  mInsertionPoint = mCaretVisible = mIdealColumn = mLastBlinkTicks = 0;
  mSelStart = mSelEnd = mKeepSelection = mMarginsSet = mMaxLength = 0;
  mCurrentStyle = mStyledCopy = mStyledPaste = mLastParagraph = mBorder = 0;
  mUndoStart = mUndoDeletedLength = mUndoTextOffset = mUndoTypedLength = 0;
  mUndoDeletedText.clear();
  mUndoDeletedStyles.clear();
  mMonoSpaced = 1;
  mUndoEnabled = 1;

  mStyles = allocate<StyleInfo>(mStyleCapacity);
  mStyleCount = 0;
  mTextCapacity = 1000;
  mTextLength = 0;
  mText = allocate<char>(mTextCapacity);
  mCharStyles = allocate<uint16_t>(mTextCapacity);
  mLineCapacity = 10;
  // The four line arrays run in parallel under the one mLineCapacity, so they must grow together.
  mLineStarts = allocate<int32_t>(mLineCapacity);
  mLineOffsets = allocate<int32_t>(mLineCapacity);
  mLineWidths = allocate<int32_t>(mLineCapacity);
  mLineReach = allocate<int32_t>(mLineCapacity);
  mLineCount = 0;
  mParaFormatCapacity = 10;
  mParaFormats = allocate<ParagraphInfo>(mParaFormatCapacity);
  // Format 0 exists from the start because the zeroed mParaIndex already points the first
  // paragraph at it.
  mParaFormats[0] = ParagraphInfo{};
  mParaFormatCount = 1;
  mParaIndexCapacity = 10;
  mParaIndex = allocate<uint16_t>(mParaIndexCapacity);

  TextTraitsRecord traits;
  UTextTraits::LoadTextTraits(traits, mTextTraitsID);
  if (mTextTraitsID == 0) {
    traits.size = kDefaultTextSize;
    traits.fontNumber = systemFont;
  }
  // With drawing off, a call of AdjustBars only sets mBarsPending, and the bars are adjusted at
  // most once, after the font is in place.
  mRedrawSuppressed = 1;
  SetAllTextToFont(traits);
  mRedrawSuppressed = 0;
  if (mBarsPending) AdjustBars();
}

void MTextEdit::SetAttribute(uint16_t mask, bool on) {
  if (on) {
    mAttributes = uint16_t(mAttributes | mask);
  } else {
    mAttributes = uint16_t(mAttributes & ~mask);
    // Tests the attributes that are left, not the mask: clearing any bit of a text that is not
    // editable hides the caret too.
    if (!HasAttribute(kTextEditable)) HideInsertionPoint();
  }
  // Asks whether the mask names word wrap, not whether the bit changed, so setting it again also
  // lays the text out again.
  if (mask & kTextWordWrap) {
    relayout(false, 0);
    Refresh();
  }
}

void MTextEdit::GetMargins(int& top, int& left, int& bottom, int& right) {
  top = mTopMargin;
  left = mLeftMargin;
  bottom = mBottomMargin;
  right = mRightMargin;
}

void MTextEdit::SetMargins(int top, int left, int bottom, int right) {
  mTopMargin = top;
  mLeftMargin = left;
  mBottomMargin = bottom;
  mRightMargin = right;
  mMarginsSet = 1;
  relayout(false, 0);
  Refresh();
}

void MTextEdit::SetTabStop(int columns) {
  mTabStop = std::max(columns, 1);
  relayout(false, 0);
  Refresh();
}

void MTextEdit::SetHangingIndent(int columns) {
  mHangingIndent = columns;
  relayout(false, 0);
  Refresh();
}

// The switch is a flag, not a count. Nested callers keep the answer and pass it back: an inner one
// gets false and leaves drawing off, and only the outermost turns it on.
bool MTextEdit::SetRedraw(bool on) {
  const bool wasOn = mRedrawSuppressed == 0;
  mRedrawSuppressed = on ? 0 : 1;
  if (on && !wasOn) {
    // The bars come first, since showing or hiding one changes how much of the frame the text has.
    if (mBarsPending) AdjustBars();
    ShowCharPosition(mInsertionPoint);
  }
  return wasOn;
}

bool MTextEdit::SetRecalculate(bool on) {
  const bool wasOn = mRecalcSuppressed == 0;
  mRecalcSuppressed = on ? 0 : 1;
  if (on && !wasOn) {
    // The lines may be stale after edits made meanwhile, so the whole text is laid out before the
    // caret's column is taken from it.
    RecalculateText(false, 0);
    CalculateIdealInsertionColumn();
  }
  return wasOn;
}


// Local coordinates are port coordinates.

bool MTextEdit::FocusDraw(LPane*) {
  if (mPrinting && mPrintPort) {
    // The page: the frame's top-left at the page's.
    SetPort(mPrintPort);
    Rect frame;
    CalcPortFrameRect(frame);
    SetOrigin(frame.left, frame.top);
    ClipRect(frame);
    OutOfFocus(nullptr);
    return true;
  }
  GrafPtr port = GetMacPort();
  if (!port) return false;
  // Port, origin and clip are set again only when another view or port has come between.
  if (sInFocusView == this && CurrentPort() == port) return true;
  SetPort(port);
  SetOrigin(0, 0);
  Rect r;
  // With nothing revealed the clip is empty, so drawing leaves no mark.
  if (!CalcRevealedRect(r)) r = Rect{};
  ClipRect(r);
  sInFocusView = this;
  return true;
}

bool MTextEdit::CalcLocalFrameRect(Rect& out) const { return CalcPortFrameRect(out); }
void MTextEdit::PortToLocalPoint(Point&) const {}
void MTextEdit::LocalToPortPoint(Point&) const {}

// The frame in image coordinates: with the frame at 20 and the image scrolled to -80, left is 100,
// and a width of 185 puts right at 285.
void MTextEdit::CalcFrameRect32(SRect32& rect) {
  rect.left = mFrameLocation.h - mImageLocation.h;
  rect.top = mFrameLocation.v - mImageLocation.v;
  rect.right = rect.left + mFrameSize.width;
  rect.bottom = rect.top + mFrameSize.height;
}

void MTextEdit::ImageToLocalRect(const SRect32& image, Rect& local) {
  // The sums are made in 64 bits and then pinned. With the image at -99900, a top of 100000
  // becomes 100, while a bottom of 200000 gives 100100 and is held at 32767.
  auto clamp16 = [](int64_t v) { return int(std::clamp<int64_t>(v, -32767, 32767)); };
  local = MakeRect(clamp16(int64_t(image.left) + mImageLocation.h), clamp16(int64_t(image.top) + mImageLocation.v),
                   clamp16(int64_t(image.right) + mImageLocation.h),
                   clamp16(int64_t(image.bottom) + mImageLocation.v));
}

// Rectangles that do not meet come out inverted: 50 to 60 against a bound of 0 to 40 gives top 50
// and bottom 40.
void MTextEdit::ClipRectangleToBoundary(Rect& rect, const Rect& bound) {
  rect.top = std::max(rect.top, bound.top);
  rect.left = std::max(rect.left, bound.left);
  rect.bottom = std::min(rect.bottom, bound.bottom);
  rect.right = std::min(rect.right, bound.right);
}

// The scroll bars, as the mixin keeps them.

bool MTextEdit::HasVerticalBar() const { return mVertBar != nullptr; }
bool MTextEdit::VerticalBarShown() const { return VerticalBarShowing(); }
bool MTextEdit::HorizontalBarShown() const { return HorizontalBarShowing(); }
int32_t MTextEdit::BarWidth() const { return mBarWidth; }
bool MTextEdit::WheelScroll(int32_t h, int32_t v) {
  // The caret goes before the scroll, which would otherwise carry its drawn image along with the
  // text.
  if (mCaretVisible) HideInsertionPoint();
  const bool taken = LView::WheelScroll(h, v);
  if (taken) AdjustBars();
  return taken;
}

bool MTextEdit::ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) {
  SPoint32 pos;
  GetScrollPosition(pos);
  const int32_t shownW = mFrameSize.width - (VerticalBarShown() ? BarWidth() : 0);
  const int32_t shownH = mFrameSize.height - (HorizontalBarShown() ? BarWidth() : 0);
  // An image smaller than the shown part gives a limit of 0, which also keeps the clamp's bounds
  // in order.
  const int32_t maxh = std::max(0, mImageSize.width - shownW), maxv = std::max(0, mImageSize.height - shownH);
  const int32_t nh = int32_t(std::clamp<int64_t>(int64_t(pos.h) + dh, 0, maxh));
  // For an image 500 high in a frame of 89 with a 16-pixel bar, 73 pixels show and the limit is
  // 427; from 400, a dv of 100 scrolls by 27.
  const int32_t nv = int32_t(std::clamp<int64_t>(int64_t(pos.v) + dv, 0, maxv));
  if (nh == pos.h && nv == pos.v) return false;
  ScrollImageBy(nh - pos.h, nv - pos.v, refresh);
  return true;
}

void MTextEdit::AdjustBars() {
  // While drawing is off the bars wait (each change would draw them); they
  // follow the text when drawing comes back on.
  if (mRedrawSuppressed) {
    // However many calls come while drawing is off, one adjustment follows, made by SetRedraw or
    // InitTextEdit.
    mBarsPending = 1;
    return;
  }
  mBarsPending = 0;
  AdjustScrollBars();
}
void MTextEdit::FitBars() { FitScrollBarsToWindow(mBorder != 0, GetSuperView()); }

}  // namespace zolt
