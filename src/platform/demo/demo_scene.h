// The demonstration window's drawing and its answers to events, shared by
// the GTK program and its off-screen rendering.
#pragma once

#include <cstdio>

#include "platform/host.h"

namespace zolt::demo {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;
inline constexpr const char* kTitle = "ZOLT platform demo";

// Draws the whole scene into the current port.
void DrawScene();
// Answers one event for the demo window: draws what it shows and writes a
// line about it. Returns false when the program should end.
bool HandleEvent(HostWindow& window, const EventRecord& e, std::FILE* out);

}  // namespace zolt::demo
