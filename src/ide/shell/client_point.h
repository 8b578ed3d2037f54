// The character of a rich-edit pane at a point of its client coordinates:
// those its mouse events and TControl::ScreenToClient give, which are its
// image's and scroll with the text.
#pragma once

namespace zolt {

class MRichEdit;

// -1 when the point lies outside the part of the pane shown.
int CharAtClientPoint(MRichEdit& pane, int x, int y);

}  // namespace zolt
