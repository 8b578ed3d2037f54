// The event loop's work for the windows of a program that has no loop of its
// own (the terminal session), done between its task's turns: the off-screen
// host's events and the web engine's reports, and the idle and repeating
// tasks (timers, movies), with the host's clock following the monotonic
// clock while it is served.
#pragma once

namespace zolt {

class OffscreenHost;

// One pass over the host's work. True when windows, timers or web views
// are there, so that the caller comes back soon.
bool ServeOffscreenWindows(OffscreenHost& host);

}  // namespace zolt
