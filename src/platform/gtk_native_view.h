// Native widgets over a GTK host window's content (HostWindow::AddNativeView):
// each lies in the window's overlay above the drawing area at a frame of its
// own, in content coordinates. Only the GTK host's own code includes this.
#pragma once

#include "platform/geometry.h"

namespace zolt {

// Moves and sizes a native view added to a window.
void PlaceNativeView(void* widget, const Rect& frame);
// Shows or hides it (a window shown later leaves a hidden one hidden).
void ShowNativeView(void* widget, bool visible);
// Takes it out of its window, if it is still in one.
void RemoveNativeView(void* widget);

}  // namespace zolt
