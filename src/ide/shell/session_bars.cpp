// Moving a tool window or dialog that opens off the session windows' bars.
#include "ide/shell/session_bars.h"

#include <vector>

#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/window.h"

namespace zolt {

int TopOffSessionBars(const Rect& frame, bool dialog, const TForm* self) {
  std::vector<TForm*> sessions;
  for (APLShellRegistry* s = APLShellRegistry::First(); s; s = s->NextShell)
    if (TForm* session = s->SessionWin; session && session != self && session->Visible && !session->IsCollapsed())
      sessions.push_back(session);
  // A window may go down as long as its top stays 50 pixels above the
  // screen area's bottom; a dialog (modal, or none of the environment's
  // windows) only as long as it stays whole on the screen, its buttons in
  // reach.
  const int bottom = TAPLShellWindow::ScreenArea().bottom;
  const int left = frame.left, width = RectWidth(frame), height = RectHeight(frame);
  auto room_below = [&](int top) { return dialog ? top + height <= bottom : top < bottom - 50; };
  // The frame only moves down: each pass over the sessions either moves it
  // below another's bars or ends the moving.
  int top = frame.top;
  for (size_t pass = 0; pass <= sessions.size(); ++pass) {
    bool moved = false;
    for (TForm* session : sessions) {
      Rect content;
      session->GetGlobalBounds(content);
      const int barTop = session->Top, barBottom = content.top;
      const int barLeft = session->Left, barRight = barLeft + session->Width;
      const bool across = left < barRight && left + width > barLeft;
      const bool over = top < barBottom && top + height > barTop;
      if (across && over && room_below(barBottom)) {
        top = barBottom;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return top;
}

void KeepOffSessionBars(TForm& form) {
  const bool dialog = form.HasAttribute(windAttr_Modal) || !dynamic_cast<TAPLShellWindow*>(&form);
  const int left = form.Left, top = form.Top;
  const Rect frame = MakeRect(left, top, left + int(form.Width), top + int(form.Height));
  const int moved = TopOffSessionBars(frame, dialog, &form);
  if (moved != top) form.Top = moved;
}

}  // namespace zolt
