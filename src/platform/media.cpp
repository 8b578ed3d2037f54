// The current media system and the standard movie controller.
#include "platform/media.h"

#include <algorithm>

#include "platform/drawing.h"

namespace zolt {

namespace {
// Keeps the current media system as a borrowed pointer, null until one is set, and runs the movie
// controller. The controller works out its bar from its bounds each time, so clicks and drawing
// agree on where it is.
MediaSystem* gMediaSystem = nullptr;
}  // namespace

MediaSystem* CurrentMediaSystem() { return gMediaSystem; }
void SetMediaSystem(MediaSystem* system) { gMediaSystem = system; }

Rect MovieController::BarRect() const {
  // Bounds lower than 16 pixels make the bar fill them instead of starting above their top.
  const int16_t top = int16_t(std::max<int>(mBounds.top, mBounds.bottom - kBarHeight));
  return MakeRect(mBounds.left, top, mBounds.right, mBounds.bottom);
}

bool MovieController::IsPlayerEvent(const EventRecord& e, Point local) {
  if (!mMovie) return false;
  // Runs for every event, even those reported as not the controller's, so playback keeps getting
  // time.
  mMovie->Task();
  if (e.what != mouseDown || !PtInRect(local, BarRect())) return false;
  if (mMovie->IsPlaying()) {
    mMovie->Stop();
  } else {
    // A finished movie is rewound first, so a click replays it.
    if (mMovie->IsDone()) mMovie->GoToBeginning();
    mMovie->Start();
  }
  return true;
}

void MovieController::Draw() {
  if (!mMovie) return;
  const Rect bar = BarRect();
  Rect picture = mBounds;
  picture.bottom = bar.top;
  if (!EmptyRect(picture)) mMovie->Draw(picture);
  RGBColor fore;
  GetForeColor(&fore);
  RGBForeColor(RGBColor{0xD000, 0xD000, 0xD000});
  PaintRect(bar);
  RGBForeColor(kBlackColor);
  FrameRect(bar);
  // The play mark (a triangle, or two bars while playing) and the time.
  const int mid = (bar.top + bar.bottom) / 2;
  if (mMovie->IsPlaying()) {
    PaintRect(MakeRect(bar.left + 5, bar.top + 4, bar.left + 7, bar.bottom - 4));
    PaintRect(MakeRect(bar.left + 9, bar.top + 4, bar.left + 11, bar.bottom - 4));
  } else {
    // Columns shrink from 11 pixels high to 1, forming a triangle that points right.
    for (int x = 0; x < 6; ++x) {
      MoveTo(bar.left + 5 + x, mid - (5 - x));
      LineTo(bar.left + 5 + x, mid + (5 - x));
    }
  }
  const int32_t duration = mMovie->GetDuration();
  const int track0 = bar.left + 16, track1 = bar.right - 4;
  if (track1 > track0) {
    MoveTo(track0, mid);
    LineTo(track1, mid);
    if (duration > 0) {
      // Time is clamped to the duration and multiplied in 64 bits: 2500 of 10000 on a 100-pixel
      // track gives 25.
      const int at = track0 + int(int64_t(track1 - track0) * std::clamp(mMovie->GetTime(), 0, duration) / duration);
      PaintRect(MakeRect(at - 2, mid - 4, at + 2, mid + 4));
    }
  }
  RGBForeColor(fore);
}

}  // namespace zolt
