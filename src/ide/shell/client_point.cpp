// The character of a rich-edit pane at a point of its client coordinates.
#include "ide/shell/client_point.h"

#include "textengine/apl_rich_edit.h"

namespace zolt {

int CharAtClientPoint(MRichEdit& pane, int x, int y) {
  // The pane finds characters by its local coordinates, which stay put
  // while the image scrolls under them.
  Point local;
  pane.ImageToLocalPoint(SPoint32{x, y}, local);
  Rect frame;
  pane.CalcLocalFrameRect(frame);
  if (local.h < frame.left || local.h >= frame.right || local.v < frame.top || local.v >= frame.bottom) return -1;
  return pane.CharFromPoint(local.h, local.v);
}

}  // namespace zolt
