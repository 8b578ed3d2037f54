// The Movie object (class 10, also made as "Media"): a movie or sound file
// played in a form. Its control is a shape that gives it place, size and
// visibility; a media player laid over the shape opens the file and shows
// the movie, with the standard controller unless "style" leaves it out.
// "onStop" follows each end of the movie; style 2 plays it again from the
// start each time it ends.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TMediaPlayer;
class TMovieShape;

class QwiMovie : public QwiVisctrl {
 public:
  // Throws 12 when the system has no media system to play movies.
  QwiMovie(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void DeleteYourself() override;

  // The player reached the end of a playing movie.
  virtual void OnNotifyHandler(TObject*);

  TMovieShape* shape() const;
  TMediaPlayer* player() const { return player_; }

 private:
  int OpenFile(const uint8_t* value);
  bool MovieOpen() const;
  // The player's frame made the shape's.
  void FitPlayer();
  // The player shown when the shape is and the controller is in use.
  void ApplyVisibility();

  TMediaPlayer* player_ = nullptr;  // owned: deleted before the shape
  int32_t style_ = 0;
  bool stopped_ = false;
  int32_t movie_number_ = 0;  // counts the movies opened ("movieref")
};

}  // namespace zolt
