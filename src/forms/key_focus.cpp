// The keyboard focus of the push-style controls: the ring and Space.
#include "forms/key_focus.h"

#include "platform/controls.h"
#include "platform/pane.h"
#include "platform/quickdraw.h"

namespace zolt {

bool CKeyFocus::HandleKeyPress(const EventRecord& e) {
  const char c = char(e.message & charCodeMask);
  if (c == ' ' && !(e.modifiers & (cmdKey | controlKey | optionKey))) {
    ClickByKey(e);
    return true;
  }
  return LCommander::HandleKeyPress(e);
}

void DrawKeyFocusRing(const Rect& r, int16_t corner) {
  RGBForeColor(look::kSelection);
  PenSize(2, 2);
  if (corner > 0)
    FrameRoundRect(r, corner, corner);
  else
    FrameRect(r);
  PenNormal();
}

void CKeyFocus::DrawFocusRing(int16_t corner) {
  LPane& pane = FocusPane();
  // A control disabled while it has the keyboard shows no ring: Return
  // goes to the default button then.
  if (!IsTarget() || !pane.IsActive() || !pane.IsEnabled()) return;
  Rect r;
  pane.CalcLocalFrameRect(r);
  DrawKeyFocusRing(r, corner);
}

void CKeyFocus::BeTarget() { FocusPane().Refresh(); }

void CKeyFocus::DontBeTarget() { FocusPane().Refresh(); }

}  // namespace zolt
