// Alignment of a container's sub-panes along its edges and in its middle.
#include "forms/aligner.h"

#include <vector>

#include "forms/control.h"
#include "forms/scroll_bars.h"
#include "platform/pane.h"

namespace zolt {

// Docks the visible sub-panes of a container inside one shrinking rectangle. The rectangle starts
// as the container's local frame; each edge-aligned pane takes a strip off it, and what is left
// goes to the client panes in a second loop. Sub-pane order therefore decides which pane gets a
// corner. Nested aligners run only after their own pane has its final size, so the layout works
// from the outside in.
void CAligner::CalcAlignRect(Rect& r) { mView->CalcLocalFrameRect(r); }

void CAligner::AlignControls() {
  if (!mView) return;
  Rect r;
  CalcAlignRect(r);
  std::vector<std::pair<LPane*, TControl*>> panes;
  for (LPane* p : mView->GetSubPanes()) {
    if (p->GetVisibleState() == triState_Off) continue;
    if (auto* c = dynamic_cast<TControl*>(p)) panes.emplace_back(p, c);
  }
  for (auto [p, c] : panes) {
    SDimension16 size;
    p->GetFrameSize(size);
    switch (c->GetProperty_Align()) {
      case alTop:
        p->SetFrameBinding(SBooleanRect{true, true, true, false});
        p->ResizeFrameTo(int16_t(r.right - r.left), size.height, true);
        p->PlaceInSuperImageAt(r.left, r.top, true);
        // With r from 0 to 200 and a height of 30, r.top becomes 30, so a left pane later in the
        // order starts at 30 and is 170 high.
        r.top = int16_t(r.top + size.height);
        break;
      case alBottom:
        p->SetFrameBinding(SBooleanRect{true, false, true, true});
        p->ResizeFrameTo(int16_t(r.right - r.left), size.height, true);
        // The edge moves before the pane is placed, because placing needs the pane's top: bottom
        // 200 less height 20 puts it at 180.
        r.bottom = int16_t(r.bottom - size.height);
        p->PlaceInSuperImageAt(r.left, r.bottom, true);
        break;
      case alLeft:
        p->SetFrameBinding(SBooleanRect{true, true, false, true});
        p->ResizeFrameTo(size.width, int16_t(r.bottom - r.top), true);
        p->PlaceInSuperImageAt(r.left, r.top, true);
        r.left = int16_t(r.left + size.width);
        break;
      case alRight:
        p->SetFrameBinding(SBooleanRect{false, true, true, true});
        p->ResizeFrameTo(size.width, int16_t(r.bottom - r.top), true);
        r.right = int16_t(r.right - size.width);
        p->PlaceInSuperImageAt(r.right, r.top, true);
        break;
      default: break;
    }
  }
  // Client panes wait for this loop because an edge pane later in the order still shrinks r. They
  // take nothing off r themselves, so several client panes cover the same area.
  for (auto [p, c] : panes) {
    if (c->GetProperty_Align() == alClient) {
      p->SetFrameBinding(SBooleanRect{true, true, true, true});
      p->ResizeFrameTo(int16_t(r.right - r.left), int16_t(r.bottom - r.top), true);
      p->PlaceInSuperImageAt(r.left, r.top, true);
    }
    if (auto* nested = dynamic_cast<CAligner*>(p)) nested->AlignControls();
    if (auto* bars = dynamic_cast<CScrollBars*>(p)) {
      auto* border = dynamic_cast<BorderStyleOwner*>(p);
      bars->FitScrollBarsToWindow(border && border->GetProperty_BorderStyle() != 0, mView);
    }
  }
}

}  // namespace zolt
