// CAligner: places the sub-panes of a container whose Align is not 0 along
// its edges (top, bottom, left, right, in sub-pane order) and in the rest of
// it (client), hidden ones taking no room; then lets nested aligners align
// theirs and panes with scroll bars fit them to the container. Alignment
// keeps no state: it is worked out afresh from the sub-panes each time.
#pragma once

#include "platform/geometry.h"

namespace zolt {

class LView;

// Values of a control's Align.
enum TAlign : int { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

class CAligner {
 public:
  explicit CAligner(LView* view) : mView(view) {}
  CAligner(const CAligner&) = delete;
  CAligner& operator=(const CAligner&) = delete;
  virtual ~CAligner() = default;

  virtual void AlignControls();
  // The rectangle the aligned panes share: the view's local frame.
  virtual void CalcAlignRect(Rect& r);

 private:
  LView* mView;
};

}  // namespace zolt
