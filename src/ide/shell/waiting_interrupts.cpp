// The user's interrupt while long work (a file laid out, an image decoded)
// holds the event loop for a task: the desktop's waiting events are looked
// at between the work's steps, and a session's interrupt among them (a key
// or Debug › Interrupt) is done at once; every other event waits for the
// loop, in order.
#include "ide/session/window.h"
#include "ide/shell/zolt_app.h"
#include "platform/host.h"
#include "platform/window.h"

namespace zolt {

void CZOLT::TakeWaitingInterrupts() {
  Host* host = CurrentHost();
  if (!host) return;
  host->TakeWaitingEvents([host](const EventRecord& e) {
    // The window a key was typed into or a menu chosen from (as the loop
    // routes them).
    HostWindow* window = e.window;
    if (!window && e.what != menuSelectEvt) window = host->ActiveWindow() ? host->ActiveWindow() : host->FrontWindow();
    auto* session = dynamic_cast<TAPLSessionWin*>(LWindow::FetchWindowObject(window));
    if (!session || !session->IsInterruptGesture(e)) return false;
    session->DebugInterruptItemClick(nullptr);
    return true;
  });
}

}  // namespace zolt
