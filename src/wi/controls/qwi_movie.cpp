// The Movie object: opening a file, playing, stopping, rewinding, the
// playing state, position, range and volume, and the end of the movie.
#include "wi/controls/qwi_movie.h"

#include <memory>
#include <string>

#include "forms/file_dialogs.h"
#include "forms/media_player.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

constexpr char kMovieFilter[] = "Movies|MooV|All files|****";

}  // namespace

// The shape is the object's control and the player is a second control beside it under the same
// parent. Changes go to the shape first, through QwiVisctrl, and are then copied to the player by
// FitPlayer, ApplyVisibility or the cases of SetProperty. A new property that moves or hides the
// shape needs the same second step, or the two drift apart.
QwiMovie::QwiMovie(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 10;
  // Tested before the shape or the player is made, so a refusal here has neither of them to undo.
  if (!CurrentMediaSystem()) throw int(kQwiDomain);
  TMovieShape* s = MakeQwiControl<TMovieShape>(this, p, false);
  TControl* parent_control = p ? p->control : nullptr;
  player_ = new TMediaPlayer(static_cast<TComponent*>(parent_control));
  player_->Parent = GetSuitableParent(parent_control);
  s->UserObject = this;
  s->Width = 320;
  s->Height = 240;
  // The player starts at the bottom edge of the shape, centred across it: a player 100 wide in the
  // shape's 320 begins (320 - 100) / 2 = 110 to the right of the shape's left edge. The first
  // FitPlayer replaces this with the shape's whole frame.
  player_->Top = int(s->Top) + int(s->Height) - int(player_->Height);
  player_->Left = int(s->Left) + (int(s->Width) - int(player_->Width)) / 2;
  player_->OnNotify = NotifyEventHandler(this, &QwiMovie::OnNotifyHandler);
}

void QwiMovie::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Movie, props, events); }

void QwiMovie::DeleteYourself() {
  // The player goes first, while the shape and this object, which its OnNotify calls, still exist.
  delete player_;
  player_ = nullptr;
  QwiVisctrl::DeleteYourself();
}

TMovieShape* QwiMovie::shape() const { return static_cast<TMovieShape*>(control); }

// A mode above 0 counts as open. The calls that need a movie ask this first, and OpenFile uses it
// to learn whether Open succeeded.
bool QwiMovie::MovieOpen() const { return player_->Mode > 0; }

void QwiMovie::FitPlayer() {
  player_->Left = int(shape()->Left);
  player_->Top = int(shape()->Top);
  player_->Width = int(shape()->Width);
  player_->Height = int(shape()->Height);
}

// Both low style bits must be clear for the player to show: with style 1, 2 or 3 it stays hidden
// even when the shape is visible, while style 4 leaves it shown.
void QwiMovie::ApplyVisibility() { player_->Visible = bool(shape()->Visible) && (style_ & 3) == 0; }

void QwiMovie::OnNotifyHandler(TObject*) {
  // Style bit 2 repeats the movie unless it was stopped by property 279. That sets stopped_, which
  // stays set until property 274 plays again. The restart comes before the event, so a handler for
  // event 21 finds the movie already started again.
  if ((style_ & 2) && !stopped_) {
    player_->Rewind();
    player_->Play();
  }
  CheckUserEvent(21, 0, 0, 0, 0);
}

int QwiMovie::OpenFile(const uint8_t* value) {
  const uint32_t rank = img::rd16(value + 10) / 4;
  // An empty vector (rank 1, length 0) asks the user for the file. Any other value is read as the
  // file's name.
  const bool empty = rank == 1 && img::rd32(value + 12) == 0;
  if (empty) {
    std::unique_ptr<TOpenDialog> dialog;
    try {
      dialog = std::make_unique<TOpenDialog>(player_->GetProperty_Owner());
    } catch (...) {
      return kQwiNoMemory;
    }
    dialog->Filter = AnsiString(kMovieFilter);
    dialog->FileName = AnsiString("");
    // A cancelled dialog is no error, and the movie opened before stays as it is.
    if (!dialog->Execute()) return kQwiOk;
    player_->FileName = dialog->FileName;
  } else {
    std::string name;
    if (int rc = read_long_utf8_text(value, name)) return rc;
    player_->FileName = AnsiString(name.c_str());
  }
  player_->Open();
  // Open gives no answer here, so the player's mode tells whether it worked. The number, the size
  // and the position below change only for a movie that did open.
  if (!MovieOpen()) return kQwiNoMemory;
  ++movie_number_;
  const Rect box = player_->GetMovieRef()->GetBox();
  // The shape takes the movie's own size, replacing any size set earlier, and FitPlayer then lays
  // the player over it.
  shape()->Width = RectWidth(box);
  shape()->Height = RectHeight(box);
  FitPlayer();
  player_->Position = 0;
  return kQwiOk;
}

int QwiMovie::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TMediaPlayer* p = player_;
  switch (number) {
    case 13: return put_integer(result, space, style_);
    case 18: return put_utf8_text(result, space, MovieOpen() ? p->FileName.view() : std::string_view());
    case 27: {
      const int mode = p->Mode;
      int32_t playing = -1;
      if (mode == mpPlaying) {
        playing = 1;
      } else if (mode == mpStopped || mode == mpOpen) {
        // At rest, the place decides the answer. In a movie of length 600, place 600 gives 2,
        // place 0 gives 0 and place 250 gives 1. The end is tested first, so a movie of length 0
        // gives 2. Modes not named here leave -1.
        const int32_t at = p->Position;
        playing = at == p->Length ? 2 : at == 0 ? 0 : 1;
      } else if (mode == mpController) {
        playing = -2;
      }
      return put_integer(result, space, playing);
    }
    // The movie as a number that names it, never an address.
    case 30: return put_integer(result, space, MovieOpen() ? movie_number_ : 0);
    case 40: return put_integer(result, space, MovieOpen() ? int32_t(p->Position) : 0);
    case 41: return put_float(result, space, p->GetVolume());
    case 79: return put_integers(result, space, {0, MovieOpen() ? p->Length : 0});
    case 274: {
      if (!MovieOpen()) return put_integer(result, space, -1);
      // A movie standing at its end is not started: the answer is 2, and it has to be rewound
      // (276) or moved (40) before it plays.
      if (p->Position == p->Length) return put_integer(result, space, 2);
      stopped_ = false;
      p->Play();
      return put_integer(result, space, p->Mode == mpPlaying ? 1 : -1);
    }
    case 279:
      // Set before Stop, so that a notification arriving during the call does not start a
      // repeating movie again.
      stopped_ = true;
      if (MovieOpen()) p->Stop();
      return put_empty_matrix(result, space);
    case 276:
      if (MovieOpen()) p->Rewind();
      return put_empty_matrix(result, space);
    case 287:
      p->Preview();
      return put_empty_matrix(result, space);
    case 288:
      p->Poster();
      return put_empty_matrix(result, space);
    case 270:
    case 278: {
      const int rc = QwiVisctrl::GetProperty(number, result, space);
      // These two go through QwiVisctrl, which knows only the shape, so the player's visibility is
      // brought into line afterwards.
      if (rc == kQwiOk) ApplyVisibility();
      return rc;
    }
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiMovie::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 1:
    case 3:
    case 4: {
      const int rc = QwiVisctrl::SetProperty(number, value);
      // The base class has changed the shape alone, and the player must follow its new frame.
      // After a failure nothing is copied.
      if (rc == kQwiOk) FitPlayer();
      return rc;
    }
    case 6: {
      const int rc = QwiVisctrl::SetProperty(number, value);
      if (rc == kQwiOk) ApplyVisibility();
      return rc;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      style_ = style;
      player_->SetUseMovieController((style & 3) == 0);
      return kQwiOk;
    }
    case 14: {
      int32_t fore, back;
      return DecodeColourProperty(value, &fore, &back);
    }
    case 18: return OpenFile(value);
    case 40: {
      int32_t at;
      if (int rc = get_one_integer(value, at)) return rc;
      // With no movie open the value is checked and then dropped, without an error.
      if (MovieOpen()) player_->Position = at;
      return kQwiOk;
    }
    case 41: {
      double v;
      // Written as a negated range so that a NaN, which fails every comparison, is refused too.
      if (get_exact_floats(value, &v, 1) != 0 || !(v >= -1 && v <= 1)) return kQwiDomain;
      player_->SetVolume(v);
      return kQwiOk;
    }
    case 73:
    case 74: {
      const int rc = QwiVisctrl::SetProperty(number, value);
      if (rc == kQwiOk) {
        // The player is a separate control, so it needs the same alignment and frame binding as
        // the shape to move with it when the parent is resized.
        if (number == 74) player_->Align = int(shape()->Align);
        if (number == 73) {
          SBooleanRect binding{};
          shape()->GetFrameBinding(binding);
          player_->SetFrameBinding(binding);
        }
      }
      return rc;
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
