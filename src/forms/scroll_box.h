// TScrollBox: a scrolling container (the window interface's Picture object
// puts an image in one): a view whose image may be larger than its frame,
// with its own scroll bars inside the frame (hidden while there is nothing
// to scroll), an optional one-pixel grey border drawn over its contents,
// and the aligner and tab group of containers. The bars take clicks even
// where a larger sub-pane lies under them.
//
// TPaintBox: an empty pane drawn wholly by its paint event.
#pragma once

#include <cstdint>

#include "forms/aligner.h"
#include "forms/scroll_bars.h"
#include "forms/tab_group.h"
#include "forms/win_control.h"
#include "platform/pane.h"

namespace zolt {

class TScrollBox : public LView,
                   public TWinControl,
                   public CScrollBars,
                   public CAligner,
                   public CTabGroup,
                   public BorderStyleOwner {
 public:
  // Frame and image 100 by 100, bound to the left and top; a border; both
  // bars made and hidden; a tab stop.
  explicit TScrollBox(TComponent* owner);

  int GetProperty_BorderStyle() override { return mBorderStyle; }
  // 1 for any nonzero value; a change moves the bars in or out by a pixel.
  int SetProperty_BorderStyle(int style) override;

  void Draw(RgnHandle region) override;
  void DrawSelf() override;
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void ResizeImageTo(int32_t width, int32_t height, bool refresh) override;
  void ResizeImageBy(int32_t dw, int32_t dh, bool refresh);
  // Pinned to the image over the frame less the shown bars; false when
  // nothing can move.
  bool ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) override;
  // Moves the pixels inside the border and off the bars.
  void ScrollBits(int32_t dh, int32_t dv) override;
  // A shown bar under the point first, then the view's own search.
  LPane* FindDeepSubPaneContaining(int32_t h, int32_t v) const override;
  void Click(SMouseDownEvent& e) override;

  PropertyBorderStyle BorderStyle{this};
  // The mixin's bars, kept for users.
  LScrollBar* VertScrollBar = nullptr;
  LScrollBar* HorzScrollBar = nullptr;

 private:
  // The bar under a port point that takes clicks, or null.
  LPane* bar_at(int32_t h, int32_t v) const;
  int32_t mBorderStyle = 1;
};

class TPaintBox : public LPane, public TControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TPBX");
  explicit TPaintBox(TComponent* owner);
  // The pane's data only: no owner, no Name.
  explicit TPaintBox(LStream* stream);

  void DrawSelf() override {}
  void Draw(RgnHandle region) override;

 protected:
  // Each makes it paint again.
  void ActivateSelf() override { Refresh(); }
  void DeactivateSelf() override { Refresh(); }
  void EnableSelf() override { Refresh(); }
  void DisableSelf() override { Refresh(); }
};

}  // namespace zolt
