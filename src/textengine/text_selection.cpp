// MTextEdit's selection and caret: placing the caret and selecting a range
// with the highlight kept in step, clicks (single, shift, double, triple)
// and drags with auto-scroll, the blinking caret while the view is the
// keyboard target, the cursor shape, and activation.
#include <algorithm>

#include "platform/host.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

constexpr char kCR = '\r';
// Ticks between two blinks of the caret: more than this many.
constexpr uint32_t kBlinkTicks = 30;
// A click counts as landing this many pixels further right, so that a
// click on the right half of a character goes behind it.
constexpr int kClickSlack = 3;

}  // namespace

void MTextEdit::GetSelectionRange(int* start, int* end) {
  if (mSelStart == mSelEnd) {
    *start = *end = mInsertionPoint;
  } else {
    *start = mSelStart;
    *end = mSelEnd;
  }
}

void MTextEdit::SetInsertionPoint(int offset, bool takeStyle) {
  HideInsertionPoint();
  offset = std::clamp(offset, 0, mTextLength);
  const int32_t oldStart = mSelStart, oldEnd = mSelEnd;
  mSelStart = mSelEnd = mInsertionPoint = offset;
  if (oldEnd > oldStart) RedrawTextRange(oldStart, oldEnd - oldStart, oldEnd >= mTextLength);
  if (takeStyle && mTextLength > 0) {
    const bool fromAfter = offset == 0 || (mText[offset - 1] == kCR && offset != mTextLength);
    mCurrentStyle = mCharStyles[fromAfter ? offset : offset - 1];
  }
  ShowCharPosition(offset);
  if (!mRecalcSuppressed) CalculateIdealInsertionColumn();
  tell(Notice::kSelectionChanged);
}

void MTextEdit::SetSelectionRange(int start, int end) {
  start = std::clamp(start, 0, mTextLength);
  end = std::clamp(end, start, mTextLength);
  HideInsertionPoint();
  const int32_t oldStart = mSelStart, oldEnd = mSelEnd;
  if (!mRedrawSuppressed) {
    const bool filled = IsActive();
    if (start < oldEnd && oldStart < end) {
      // Overlapping: only the pieces between the old and new ends change.
      HilightCharRange(filled, std::min(start, oldStart), std::max(start, oldStart));
      HilightCharRange(filled, std::min(end, oldEnd), std::max(end, oldEnd));
    } else {
      HilightCharRange(filled, oldStart, oldEnd);
      HilightCharRange(filled, start, end);
    }
  }
  mSelStart = start;
  mSelEnd = end;
  if (start == end) SetInsertionPoint(end, false);
  if (start != oldStart || end != oldEnd) tell(Notice::kSelectionChanged);
}

void MTextEdit::ClickSelf(const SMouseDownEvent& e) {
  if (!IsEnabled() || !HasAttribute(kTextSelectable)) return;
  if (!IsTarget()) SwitchTarget(this);
  auto hit_at = [this](Point local) {
    int offset = 0;
    FindCharContainingPoint(SPoint32{local.h + kClickSlack - mImageLocation.h, local.v - mImageLocation.v}, offset);
    return offset;
  };
  const int hit = hit_at(e.whereLocal);
  const bool shift = (e.macEvent.modifiers & (shiftKey | rightShiftKey)) != 0;
  if (sClickCount <= 1) {
    if (!shift) {
      SetInsertionPoint(hit, true);
    } else if (hit < mSelStart) {
      SetSelectionRange(hit, mSelEnd);
    } else {
      SetSelectionRange(mSelStart, hit);
    }
  } else if (sClickCount == 2) {
    int start = hit, end = hit;
    FindWord(hit, &start, &end);
    SetSelectionRange(std::min(start, int(mSelStart)), std::max(end, int(mSelEnd)));
  } else {
    const int line = std::max(CharToLineNum(hit), 0);
    const int start = LineToChar(line);
    const int end = line + 1 < mLineCount ? mLineStarts[line + 1] : mTextLength;
    SetSelectionRange(start, end);
  }

  // Dragging: the selection runs from the anchor to the mouse, scrolled
  // into view as it goes.
  Host* host = CurrentHost();
  int last = hit;
  while (host && host->StillDown()) {
    Point m = host->GetMouse();
    GlobalToPortPoint(m);
    PortToLocalPoint(m);
    const int now = hit_at(m);
    if (now != last) {
      last = now;
      ShowCharPosition(now);
      SetSelectionRange(std::min(now, int(mInsertionPoint)), std::max(now, int(mInsertionPoint)));
    }
    host->TrackingPause();
  }
}

void MTextEdit::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {
  Host* host = CurrentHost();
  if (!host) return;
  host->SetCursor(HasAttribute(kTextSelectable) && IsEnabled() && IsActive() ? kCursorIBeam : kCursorArrow);
}

void MTextEdit::SpendTime(const EventRecord&) {
  if (mSelStart != mSelEnd) return;
  const uint32_t now = TickCount();
  if (now - uint32_t(mLastBlinkTicks) > kBlinkTicks) {
    mLastBlinkTicks = int32_t(now);
    ToggleInsertionPoint();
  }
}

void MTextEdit::BeTarget() { StartIdling(); }

void MTextEdit::DontBeTarget() {
  StopIdling();
  HideInsertionPoint();
}

void MTextEdit::DeactivateSelf() {
  LView::DeactivateSelf();
  StopIdling();
  HideInsertionPoint();
  if (!mKeepSelection) {
    HilightSelection(true);
    HilightSelection(false);
  }
}

void MTextEdit::EnableSelf() {
  LView::EnableSelf();
  Refresh();
}

void MTextEdit::DisableSelf() {
  LView::DisableSelf();
  Refresh();
}

}  // namespace zolt
