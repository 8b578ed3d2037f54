// The media system of the GTK host: GStreamer's playbin plays the file,
// its pictures come through an application sink as 32-bit frames the movie
// draws into ports, its sound goes to the first audio sink that opens (a
// silent clock-driven sink when no sound device is there). Every message of
// the pipeline is taken on the main thread in Task; no GLib main loop runs
// for it.
#pragma once

#include "platform/media.h"

namespace zolt {

// The process's GStreamer media system; GStreamer starts when it opens its
// first movie (noMovieFound when it cannot).
MediaSystem* GStreamerMediaSystem();

}  // namespace zolt
