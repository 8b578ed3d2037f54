// TSplitter: a thin bar beside an aligned control; dragging it changes that
// control's width (a bar aligned left or right) or height (top or bottom),
// and the parent's aligner then lays the siblings out again. The dragged
// outline is kept MinSize pixels inside the resized control's far edge and
// the parent's far side, and the whole bar inside the parent.
#pragma once

#include <cstdint>

#include "forms/control.h"
#include "platform/cursor_resource.h"
#include "platform/pane.h"

namespace zolt {

class TSplitter : public LPane, public TControl {
 public:
  // The cursors: over a bar taller than wide, over any other one.
  static constexpr int16_t kHorizontalCursorID = 128, kVerticalCursorID = 129;

  // 4 by 100 at left 50, top 0, bound to the top and bottom; aligned left.
  explicit TSplitter(TComponent* owner);
  // The pane's data, then the Name.
  explicit TSplitter(LStream* stream);

  // The visible form-layer control next to the bar on the side of its
  // alignment (a control squeezed to nothing is still found); null when
  // none or when the bar is not aligned to a side.
  virtual TControl* GetControlToResize();

  void Draw(RgnHandle region) override;
  void DrawSelf() override;
  // A double click beeps; a press drags the outline and resizes.
  void ClickSelf(const SMouseDownEvent& e) override;
  void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;

  // The lowest and highest mouse coordinate along the drag for a control
  // to resize, from its alignment, place and size, MinSize and the parent's
  // local frame; false when the control is not aligned to a side.
  bool CalcDragLimits(TControl* control, const Rect& parent, int32_t& lo, int32_t& hi) const;

  // Kept MinSize pixels inside the resized control and the parent's far
  // side; a negative value becomes 0 when a drag starts.
  int32_t MinSize = 30;
  // Kept for users; the splitter does not read them.
  int32_t SplitterStyle = 1;
  int32_t SplitterOption = 1;
  NotifyEventHandler OnChange;

 private:
  void InitSplitter();
  bool taller_than_wide() const;
};

}  // namespace zolt
