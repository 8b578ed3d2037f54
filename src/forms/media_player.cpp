// The media player's operations over the current media system, its modes,
// the periodical that gives the movie time and raises OnNotify at its end,
// and the movie shape.
#include "forms/media_player.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing.h"

namespace zolt {

namespace {

SPaneInfo player_pane() {
  SPaneInfo p;
  p.width = 100;
  p.height = 100;
  p.visible = true;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

}  // namespace

TMovieShape::TMovieShape(TComponent* owner) : LPane(SPaneInfo{}), TWinControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
}

TMediaPlayer::TMediaPlayer(TComponent* owner) : LPane(player_pane()), TWinControl(this, owner) {}

// The periodical stops before the objects it uses go away. The explicit resets matter: members are
// destroyed in reverse order of declaration, which would delete the movie while the controller
// still points at it.
TMediaPlayer::~TMediaPlayer() {
  StopRepeating();
  mController.reset();
  mMovie.reset();
}

bool TMediaPlayer::SetUseMovieController(bool use) {
  const bool before = UseMovieController != 0;
  UseMovieController = use;
  return before;
}

// A controller hides mMode, which Play, Stop and the others still keep up to date underneath.
int TMediaPlayer::GetProperty_Mode() {
  if (!mMovie) return mpNotReady;
  if (mController) return mpController;
  return mMode;
}

int TMediaPlayer::GetProperty_Position() { return mMovie ? mMovie->GetTime() : 0; }

int TMediaPlayer::SetProperty_Position(int t) {
  if (!mMovie) return t;
  if (t > mMovie->GetDuration()) t = mMovie->GetDuration();
  mMovie->SetTime(t);
  return t;
}

void TMediaPlayer::Open() {
  // The old movie is dropped before the new one is tried, so a failed Open leaves no movie, mode
  // mpNotReady and an empty display rectangle.
  mMode = mpNotReady;
  mController.reset();
  mMovie.reset();
  DisplayTop = DisplayLeft = DisplayBottom = DisplayRight = 0;
  MediaSystem* system = CurrentMediaSystem();
  std::unique_ptr<MediaMovie> movie;
  const char* path = FileName.c_str();
  LastError = system ? system->OpenMovie(path ? path : "", movie) : noMovieFound;
  if (LastError != noErr || !movie) {
    // A media system that reports success but delivers no movie counts as a failure too, so
    // LastError is 0 only when a movie was opened.
    if (LastError == noErr) LastError = noMovieFound;
    return;
  }
  mMovie = std::move(movie);
  mMode = mpOpen;
  const Rect box = mMovie->GetBox();
  // The pane takes the size of the movie's own box, replacing whatever size it had.
  ResizeFrameTo(int16_t(RectWidth(box)), int16_t(RectHeight(box)), true);
  place_movie();
  Length = mMovie->GetDuration();
  if (UseMovieController) {
    mController = std::make_unique<MovieController>(mMovie.get(), box);
    mController->SetBounds(box);
    mController->MovieChanged();
    // The first call ran before there was a controller to place. This one replaces the box as the
    // controller's bounds with the pane's local frame.
    place_movie();
  }
  // Reached only with a movie loaded. If a later Open fails, the periodical still runs once more
  // and SpendTime stops it.
  StartRepeating();
}

void TMediaPlayer::Play() {
  if (!mMovie) return;
  mMovie->Start();
  mMode = mpPlaying;
}

void TMediaPlayer::Stop() {
  if (!mMovie) return;
  mMovie->Stop();
  mMode = mpStopped;
}

void TMediaPlayer::Pause() {
  if (!mMovie) return;
  const int mode = GetProperty_Mode();
  if (mode == mpPaused || mode == mpStopped) {
    Play();
    return;
  }
  Stop();
  // This must follow Stop, which has just set mpStopped.
  mMode = mpPaused;
}

void TMediaPlayer::PauseOnly() {
  // Unlike Pause, this never starts the movie: a second call finds the mode no longer mpPlaying
  // and does nothing.
  if (!mMovie || GetProperty_Mode() != mpPlaying) return;
  Stop();
  mMode = mpPaused;
}

void TMediaPlayer::Rewind() {
  if (!mMovie) return;
  Stop();
  mMovie->GoToBeginning();
}

void TMediaPlayer::Poster() {
  if (!mMovie) return;
  Stop();
  Rewind();
  mMovie->ShowPoster();
}

void TMediaPlayer::Preview() {
  if (!mMovie) return;
  Stop();
  mMovie->PlayPreview();
  // A preview counts as playing, so without a controller its end raises OnNotify just as a full
  // run does.
  mMode = mpPlaying;
}

double TMediaPlayer::GetVolume() {
  if (!mMovie) return 0.0;
  const int16_t v = mMovie->GetVolume();
  // The high byte is the signed whole part and the low byte adds 256ths: 0x0180 is 1 + 128/256 =
  // 1.5, and 0xFF80 is -1 + 0.5 = -0.5.
  return int8_t(uint16_t(v) >> 8) + (uint16_t(v) & 0xFF) / 256.0;
}

void TMediaPlayer::SetVolume(double v) {
  if (!mMovie) return;
  // The whole part kept to 16 bits (a value out of 64-bit range or not a
  // number is first brought inside it), the fraction in 256ths.
  const double safe = std::isfinite(v) ? std::clamp(v, -9.2e18, 9.2e18) : 0.0;
  const int64_t whole = int64_t(std::trunc(safe));
  const int16_t i = int16_t(uint16_t(uint64_t(whole)));
  const int32_t f = int32_t(std::trunc((safe - double(whole)) * 256));
  // The fraction carries the sign of v, so adding it borrows from the whole part: -0.5 gives i = 0
  // and f = -128, stored as 0xFF80, which GetVolume reads back as -0.5. Only the low 8 bits of the
  // whole part survive, so 300 is stored as 44.
  mMovie->SetVolume(int16_t(uint16_t(i * 256 + f)));
}

void TMediaPlayer::place_movie() {
  if (!mMovie) return;
  Rect r;
  CalcLocalFrameRect(r);
  if (mController) mController->SetBounds(r);
  DisplayTop = r.top;
  DisplayLeft = r.left;
  DisplayBottom = r.bottom;
  DisplayRight = r.right;
}

void TMediaPlayer::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  // The pane changes first, because place_movie reads the new frame from it.
  LPane::ResizeFrameBy(dw, dh, refresh);
  place_movie();
}

void TMediaPlayer::MoveBy(int32_t dh, int32_t dv, bool refresh) {
  LPane::MoveBy(dh, dv, refresh);
  place_movie();
}

void TMediaPlayer::Draw(RgnHandle region) {
  LPane::Draw(region);
  EvtPaint();
}

void TMediaPlayer::DrawSelf() {
  if (mController) {
    mController->Draw();
  } else if (mMovie) {
    mMovie->Draw(MakeRect(int16_t(DisplayLeft), int16_t(DisplayTop), int16_t(DisplayRight), int16_t(DisplayBottom)));
  }
}

void TMediaPlayer::ClickSelf(const SMouseDownEvent& e) {
  // The pane is redrawn only when the controller used the click.
  if (mController && mController->IsPlayerEvent(e.macEvent, e.whereLocal)) Refresh();
}

void TMediaPlayer::SpendTime(const EventRecord& e) {
  if (!mMovie) {
    StopRepeating();
    // This runs from the event loop and not from an update, so the pane must take the drawing
    // focus itself before framing its empty area.
    if (FocusDraw()) {
      Rect r;
      CalcLocalFrameRect(r);
      PenNormal();
      FrameRect(r);
    }
    return;
  }
  if (!mController) {
    mMovie->Task();
    if (mMovie->IsDone() && mMode == mpPlaying) {
      // The mode changes before the handler runs, so the end is reported once, and a Play called
      // from OnNotify keeps its mpPlaying. The handler may also call Open and lose the movie,
      // which is why mMovie is tested again below.
      mMode = mpStopped;
      if (OnNotify) OnNotify(static_cast<TComponent*>(this));
    }
  } else {
    // The controller gets its time through the event itself; the lowest 16-bit coordinates stand
    // for a point outside the pane.
    mController->IsPlayerEvent(e, MakePoint(-32768, -32768));
  }
  // The new frame shows at the next update.
  if (mMovie && mMovie->IsPlaying()) Refresh();
}

}  // namespace zolt
