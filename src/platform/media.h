// Movies and sound (the movie toolbox's stand-in): a media system opens a
// movie file and answers a movie that plays, stops, positions itself in its
// time units (milliseconds), reports its natural box (empty for sound), its
// duration and whether it has played to its end, keeps an 8.8 fixed-point
// volume (0x0100 full, a negative value muted), takes time from its user
// once per pass of the event loop (Task) and draws its latest frame.
//
// The movie controller is the system's own small standard controller: the
// movie over its bounds with a play bar along the bottom; a click on the
// bar starts or stops the movie, and the controller gives the movie its
// time itself.
//
// Which system is current: the one set (the GTK host sets the GStreamer
// one; tests set a fake); without one, nothing opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/events.h"
#include "platform/port.h"

namespace zolt {

inline constexpr OSErr noMovieFound = -2048;      // not a movie any back end plays
inline constexpr OSErr badMovieFileErr = -2010;  // the file could not be read as a movie

class MediaMovie {
 public:
  virtual ~MediaMovie() = default;
  // {0, 0, height, width}; empty for sound alone.
  virtual Rect GetBox() const = 0;
  virtual int32_t GetDuration() const = 0;
  virtual int32_t GetTime() = 0;
  virtual void SetTime(int32_t t) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void GoToBeginning() = 0;
  virtual void ShowPoster() = 0;
  virtual void PlayPreview() = 0;
  // Played to its end since it was last started.
  virtual bool IsDone() = 0;
  virtual bool IsPlaying() const = 0;
  // Time for the movie: the back end's news taken, the latest frame kept.
  virtual void Task() = 0;
  virtual int16_t GetVolume() const = 0;
  virtual void SetVolume(int16_t volume) = 0;
  // The latest frame into the current port over r (nothing for sound).
  virtual void Draw(const Rect& r) = 0;
};

class MediaSystem {
 public:
  virtual ~MediaSystem() = default;
  // noErr and the movie; else fnfErr for a missing file, or the back end's
  // error (badMovieFileErr, noMovieFound).
  virtual OSErr OpenMovie(const std::string& path, std::unique_ptr<MediaMovie>& out) = 0;
};

MediaSystem* CurrentMediaSystem();
void SetMediaSystem(MediaSystem* system);

// The standard controller over a movie.
class MovieController {
 public:
  static constexpr int16_t kBarHeight = 16;
  MovieController(MediaMovie* movie, const Rect& bounds) : mMovie(movie), mBounds(bounds) {}
  void SetBounds(const Rect& r) { mBounds = r; }
  const Rect& GetBounds() const { return mBounds; }
  // The bar along the bottom of the bounds.
  Rect BarRect() const;
  // The movie changed (after a new box or time): nothing kept to drop.
  void MovieChanged() {}
  // Gives the movie its time; a mouse down on the bar (local point)
  // starts or stops it. True when the event was the controller's.
  bool IsPlayerEvent(const EventRecord& e, Point local);
  void Draw();

 private:
  MediaMovie* mMovie;
  Rect mBounds;
};

}  // namespace zolt
