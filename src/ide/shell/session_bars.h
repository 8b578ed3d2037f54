// The environment's tool windows and dialogs open off the title and menu
// bars of the session windows, where the menus are within reach: every form
// that carries the mark below (and every message box) is moved, as it opens
// (CZOLT::FormOpening), below the bars it would cover, and so is every
// dialog of the host's own (file choosers, page setup and print dialogs,
// Host::dialog_opening).
#pragma once

#include "platform/geometry.h"

namespace zolt {

class TForm;

class OpensOffSessionBars {
 public:
  virtual ~OpensOffSessionBars() = default;
  // Whether the form moves off the bars as it opens now: a session window,
  // a preview and a window put back where the user left it do not.
  virtual bool KeepsOffSessionBars() const { return true; }
};

// Moves the form down below the title and menu bar of each session window
// on the screen whose bars it would cover, where there is room: a window's
// top stays more than 50 pixels above the bottom of the screen's area, a
// dialog (a modal form, or a form that is none of the environment's
// windows) stays whole on the screen.
void KeepOffSessionBars(TForm& form);
// The same rule for a frame (global, its decorations included) that opens
// there: the top it takes. `dialog` keeps it whole on the screen; `self`,
// a session window, is not moved off its own bars.
int TopOffSessionBars(const Rect& frame, bool dialog, const TForm* self = nullptr);

}  // namespace zolt
