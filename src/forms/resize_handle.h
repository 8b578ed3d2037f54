// CResizeHandle: a thin bar between panes of a window that the user drags
// to share the room between them. A bar taller than wide drags left and
// right, any other up and down. The window attaches the panes the bar moves
// or resizes (at most 10), each with a minimum size along the drag; when a
// drag ends the bar moves itself and them, and broadcasts 'RSzH' so that
// the window can lay out the rest.
#pragma once

#include <array>
#include <cstdint>

#include "platform/broadcaster.h"
#include "platform/cursor_resource.h"
#include "platform/exception.h"
#include "platform/pane.h"

namespace zolt {

inline constexpr MessageT msg_ResizeHandleMoved = FourCharCode("RSzH");

class CResizeHandle : public LPane, public LBroadcaster {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("RSzH");
  static constexpr int kMaxPanes = 10;
  // The cursor resources of the two orientations.
  static constexpr int16_t kVerticalCursorID = 128, kHorizontalCursorID = 129;

  struct AttachedPane {
    LPane* pane = nullptr;  // not owned
    uint8_t move = 0;
    uint8_t resize = 0;
    int32_t minimum = 0;  // along the drag; 0 none
  };

  // The pane's data; the bar has none of its own.
  explicit CResizeHandle(LStream* stream);

  // Takes the orientation from the frame, drops attached panes and loads
  // the cursor of the orientation.
  void FinishCreateSelf() override;
  // Ignored once 10 panes are attached.
  void AddPane(LPane* pane, bool move, bool resize, int32_t minimum);
  bool IsVertical() const { return mVertical != 0; }
  int16_t GetPaneCount() const { return mPaneCount; }
  const AttachedPane& GetAttachedPane(int i) const { return mPanes[std::size_t(i)]; }
  // The lowest and highest drag coordinate allowed for a drag starting at
  // a local point (see ClickSelf).
  void CalcDragLimits(Point start, int32_t& low, int32_t& high) const;

  void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;
  void DrawSelf() override;
  // A double click beeps. Otherwise the bar's outline follows the mouse
  // along the drag, within the limits, until the button goes up; then the
  // bar and its panes move by the distance dragged and 'RSzH' is broadcast
  // (also when nothing moved).
  void ClickSelf(const SMouseDownEvent& e) override;
  // Moves the bar; then each attached pane that moves is moved (and, when it
  // also resizes, shrunk by the same amount so that its far edge stays),
  // each other one resized by the amount; no size goes below 0.
  void MoveAllPanesBy(int32_t dh, int32_t dv);

 private:
  uint8_t mVertical = 0;
  int16_t mPaneCount = 0;
  std::array<AttachedPane, kMaxPanes> mPanes{};
};

}  // namespace zolt
