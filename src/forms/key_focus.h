// The keyboard focus of the push-style controls (buttons, check boxes,
// radio buttons, combo boxes, colour buttons): a commander, so that Tab can
// bring the keyboard to one (CTabGroup::HandleTab). While it has the
// keyboard, in an active window, a ring in the selection colour shows it,
// and Space presses it as a click does (a button: Return and Enter too,
// TApplication::KeyPressed). A click with the mouse leaves the keyboard
// where it is.
#pragma once

#include "platform/commander.h"
#include "platform/events.h"

namespace zolt {

class LPane;
struct Rect;

// The ring that shows which control has the keyboard: drawn in the
// selection colour, two pixels wide, inside `r` (local coordinates of the
// pane drawing is focused on), with round corners when `corner` > 0.
void DrawKeyFocusRing(const Rect& r, int16_t corner);

class CKeyFocus : public LCommander {
 public:
  // `super`: the commander of the control's window (null for a control made
  // in code: it takes its window's when placed there).
  explicit CKeyFocus(LCommander* super) : LCommander(super) {}

  // As a click on the control: pressed, its click event raised.
  virtual void ClickByKey(const EventRecord& e) = 0;
  bool HandleKeyPress(const EventRecord& e) override;

 protected:
  virtual LPane& FocusPane() = 0;
  // The ring drawn inside the control's frame while it has the keyboard
  // and is enabled (drawing focused on the control).
  void DrawFocusRing(int16_t corner);
  void BeTarget() override;
  void DontBeTarget() override;
};

}  // namespace zolt
