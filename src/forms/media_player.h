// TMediaPlayer: plays a movie file in a pane, with or without the standard
// movie controller: opens it, plays, stops, pauses, rewinds, shows the
// poster or the preview, reports and sets the position and the volume, and
// raises OnNotify when a movie played without a controller reaches its end.
// A periodical gives the movie its time once per pass of the event loop
// from a successful Open until the movie is gone. The movies come from the
// current media system (platform/media.h).
//
// TMovieShape: a plain pane marking out the area of a movie; its user keeps
// itself in UserObject.
#pragma once

#include <cstdint>
#include <memory>

#include "forms/win_control.h"
#include "platform/media.h"
#include "platform/periodical.h"

namespace zolt {

// The player's modes.
enum TMPModes : int {
  mpNotReady = 0,
  mpStopped = 1,
  mpPlaying = 2,
  mpPaused = 5,
  mpOpen = 6,
  mpController = 7,  // reported while a controller exists
};

class TMovieShape : public LPane, public TWinControl {
 public:
  explicit TMovieShape(TComponent* owner);
  void* UserObject = nullptr;
};

class TMediaPlayer : public LPane, public LPeriodical, public TWinControl {
 public:
  // 100 by 100 at 0, 0, bound to the left and top; no movie.
  explicit TMediaPlayer(TComponent* owner);
  ~TMediaPlayer() override;

  void SpendTime(const EventRecord& e) override;
  // Takes effect at the next Open; the previous setting.
  virtual bool SetUseMovieController(bool use);
  virtual MediaMovie* GetMovieRef() { return mMovie.get(); }
  // The controller, or null.
  void* GetMacObjectHandle() override { return mController.get(); }
  virtual int GetProperty_Mode();
  virtual int GetProperty_Position();
  // Lowered to the duration; without a movie nothing happens.
  virtual int SetProperty_Position(int t);
  // Opens FileName; the result of the step that failed, or 0, in LastError.
  virtual void Open();
  virtual void Play();
  virtual void Stop();
  // Toggles between paused and playing.
  virtual void Pause();
  virtual void PauseOnly();
  virtual void Rewind();
  virtual void Poster();
  virtual void Preview();
  // 8.8 fixed point as a number: 1.0 full volume.
  virtual double GetVolume();
  virtual void SetVolume(double v);

  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void MoveBy(int32_t dh, int32_t dv, bool refresh) override;
  void Draw(RgnHandle region) override;
  void DrawSelf() override;
  // A click on the controller's bar starts or stops the movie.
  void ClickSelf(const SMouseDownEvent& e) override;

  // The movie's rectangle in local coordinates, kept on every move and
  // resize while a movie is loaded.
  int32_t DisplayTop = 0, DisplayLeft = 0, DisplayBottom = 0, DisplayRight = 0;
  int16_t LastError = 0;
  AnsiString FileName;
  int32_t Length = 0;

  using PropertyMPMode = Property<TMediaPlayer, int, &TMediaPlayer::GetProperty_Mode>;
  using PropertyMPPosition =
      Property<TMediaPlayer, int, &TMediaPlayer::GetProperty_Position, &TMediaPlayer::SetProperty_Position>;
  PropertyMPMode Mode{this};
  PropertyMPPosition Position{this};
  NotifyEventHandler OnNotify;
  int32_t UseMovieController = 1;

 private:
  // The local frame made the movie's area and the display rectangle.
  void place_movie();
  int32_t mMode = mpNotReady;
  std::unique_ptr<MovieController> mController;  // before the movie: it points at it
  std::unique_ptr<MediaMovie> mMovie;
};

using PropertyMPMode = TMediaPlayer::PropertyMPMode;
using PropertyMPPosition = TMediaPlayer::PropertyMPPosition;

}  // namespace zolt
