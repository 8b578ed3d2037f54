// The media player over the test media system: a new player, Open with and
// without the controller, the modes through Play, Pause, Stop and the end
// of the movie (one notification), positions beyond the end, volumes, a
// failed Open, and clicks on the controller's bar; the movie shape.
#include "forms/media_player.h"

#include <cmath>

#include "forms/formkit.h"
#include "platform/fake_media.h"

namespace zolt::test {
namespace {

struct Notes {
  int n = 0;
  void Notify(TObject*) { ++n; }
};

class Media : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    FakeMediaSystem::Entry movie;
    movie.box = MakeRect(0, 0, 64, 48);  // 64 wide, 48 high
    movie.duration = 1000;
    movie.step = 250;
    media.AddMovie("/movies/clip.mov", movie);
    FakeMediaSystem::Entry sound;
    sound.duration = 300;
    media.AddMovie("/movies/beep.aiff", sound);
    SetMediaSystem(&media);
  }
  void TearDown() override {
    SetMediaSystem(nullptr);
    FormFixture::TearDown();
  }
  TMediaPlayer* NewPlayer(TForm* f) {
    auto* p = new TMediaPlayer(f);
    p->Parent = f;
    return p;
  }
  // One pass of the event loop for the periodicals.
  void Pass() { LPeriodical::DevoteTimeToRepeaters(EventRecord{}); }
  FakeMediaSystem media;
};

TEST_F(Media, ANewPlayerHasNoMovieAndIgnoresEverything) {
  TForm* f = NewForm();
  TMediaPlayer* p = NewPlayer(f);
  EXPECT_EQ(p->Width, 100);
  EXPECT_EQ(p->Height, 100);
  EXPECT_EQ(p->Mode, mpNotReady);
  EXPECT_EQ(p->Position, 0);
  EXPECT_EQ(p->GetVolume(), 0.0);
  EXPECT_EQ(p->UseMovieController, 1);
  p->Play();
  p->Stop();
  p->Pause();
  p->Rewind();
  p->SetVolume(0.5);
  EXPECT_EQ(p->Position = 40, 40);
  EXPECT_EQ(p->Mode, mpNotReady);
  EXPECT_EQ(p->GetVolume(), 0.0);
  EXPECT_EQ(p->GetMovieRef(), nullptr);
  EXPECT_EQ(p->GetMacObjectHandle(), nullptr);
}

TEST_F(Media, WithoutAControllerThroughItsModesToOneNotification) {
  TForm* f = NewForm();
  TMediaPlayer* p = NewPlayer(f);
  Notes notes;
  p->OnNotify = NotifyEventHandler(&notes, &Notes::Notify);
  EXPECT_TRUE(p->SetUseMovieController(false));
  p->FileName = AnsiString("/movies/clip.mov");
  p->Open();
  EXPECT_EQ(p->LastError, 0);
  EXPECT_EQ(p->Length, 1000);
  EXPECT_EQ(p->Width, 64);
  EXPECT_EQ(p->Height, 48);
  EXPECT_EQ(p->DisplayBottom - p->DisplayTop, 48);
  EXPECT_EQ(p->DisplayRight - p->DisplayLeft, 64);
  // Moved: the display rectangle follows.
  const int32_t left = p->DisplayLeft;
  p->Left = p->Left + 7;
  EXPECT_EQ(p->DisplayLeft, left + 7);
  const struct Step {
    void (TMediaPlayer::*op)();
    int mode;
  } steps[] = {
      {nullptr, mpOpen},           {&TMediaPlayer::Play, mpPlaying}, {&TMediaPlayer::Pause, mpPaused},
      {&TMediaPlayer::Pause, mpPlaying}, {&TMediaPlayer::PauseOnly, mpPaused}, {&TMediaPlayer::PauseOnly, mpPaused},
      {&TMediaPlayer::Stop, mpStopped}, {&TMediaPlayer::Pause, mpPlaying},
  };
  for (const Step& s : steps) {
    if (s.op) (p->*s.op)();
    EXPECT_EQ(p->Mode, s.mode);
  }
  // Played to its end: stopped, one notification, however long it runs on.
  for (int i = 0; i < 10; ++i) Pass();
  EXPECT_EQ(p->Mode, mpStopped);
  EXPECT_EQ(p->Position, 1000);
  EXPECT_EQ(notes.n, 1);
  // Rewound and played again: one more.
  p->Rewind();
  EXPECT_EQ(p->Position, 0);
  p->Play();
  for (int i = 0; i < 10; ++i) Pass();
  EXPECT_EQ(notes.n, 2);
  // Positions: beyond the end gives the end; a negative one is passed on.
  EXPECT_EQ(p->Position = 5000, 1000);
  EXPECT_EQ(p->Position, 1000);
  EXPECT_EQ(p->Position = 300, 300);
  EXPECT_EQ(p->Position, 300);
  EXPECT_EQ(p->Position = -5, -5);
  p->Poster();
  EXPECT_EQ(p->Position, 0);
  EXPECT_EQ(p->Mode, mpStopped);
  p->Preview();
  EXPECT_EQ(p->Mode, mpPlaying);
}

TEST_F(Media, AControllerTakesOverTheModeAndTheBarStartsAndStops) {
  TForm* f = NewForm();
  TMediaPlayer* p = NewPlayer(f);
  Notes notes;
  p->OnNotify = NotifyEventHandler(&notes, &Notes::Notify);
  p->Left = 10;
  p->Top = 10;
  p->FileName = AnsiString("/movies/clip.mov");
  p->Open();
  ASSERT_NE(p->GetMacObjectHandle(), nullptr);
  EXPECT_EQ(p->Mode, mpController);
  p->Play();
  EXPECT_EQ(p->Mode, mpController);
  ShowAndRun(f);
  // A click on the bar stops the movie, another starts it.
  auto* movie = p->GetMovieRef();
  ASSERT_TRUE(movie->IsPlaying());
  Rect frame;
  p->CalcPortFrameRect(frame);
  const Point bar = MakePoint(int16_t(frame.left + 20), int16_t(frame.bottom - 4));
  host.AdvanceTicks(100);
  host.Click(f->GetMacWindow(), bar);
  Run();
  EXPECT_FALSE(movie->IsPlaying());
  host.AdvanceTicks(100);
  host.Click(f->GetMacWindow(), bar);
  Run();
  EXPECT_TRUE(movie->IsPlaying());
  // The controller plays it to the end itself; no notification.
  for (int i = 0; i < 10; ++i) Pass();
  EXPECT_TRUE(movie->IsDone());
  EXPECT_EQ(notes.n, 0);
  // The bar is drawn along the bottom.
  f->Draw(nullptr);
  EXPECT_EQ(f->GetMacPort()->pixmap.at(frame.left + 30, frame.bottom - 1), 0x000000u);
  EXPECT_EQ(f->GetMacPort()->pixmap.at(frame.left + 30, frame.top + 10), 0x0000FFu);
}

TEST_F(Media, Volumes) {
  TForm* f = NewForm();
  TMediaPlayer* p = NewPlayer(f);
  p->FileName = AnsiString("/movies/beep.aiff");
  p->Open();
  ASSERT_EQ(p->LastError, 0);
  EXPECT_EQ(p->Width, 0);  // sound has no box
  const struct {
    double set;
    int16_t stored;
    double read;
  } cases[] = {{0.5, 0x0080, 0.5},   {1.0, 0x0100, 1.0},   {0.0, 0, 0.0},          {2.75, 0x02C0, 2.75},
               {-1.0, -256, -1.0},   {-0.5, -128, -0.5},   {1e12, 0x0000, 0.0},    {std::nan(""), 0, 0.0}};
  for (const auto& c : cases) {
    p->SetVolume(c.set);
    EXPECT_EQ(p->GetMovieRef()->GetVolume(), c.stored) << c.set;
    EXPECT_EQ(p->GetVolume(), c.read) << c.set;
  }
}

TEST_F(Media, AFailedOpenLeavesNoMovie) {
  TForm* f = NewForm();
  TMediaPlayer* p = NewPlayer(f);
  p->FileName = AnsiString("/movies/clip.mov");
  p->Open();
  ASSERT_NE(p->GetMovieRef(), nullptr);
  p->FileName = AnsiString("/movies/missing.mov");
  p->Open();
  EXPECT_NE(p->LastError, 0);
  EXPECT_EQ(p->GetMovieRef(), nullptr);
  EXPECT_EQ(p->Mode, mpNotReady);
  // The periodical stops at the next pass and outlines the frame.
  Pass();
  Pass();
  // Without a media system nothing opens.
  SetMediaSystem(nullptr);
  p->FileName = AnsiString("/movies/clip.mov");
  p->Open();
  EXPECT_EQ(p->LastError, noMovieFound);
  auto* shape = new TMovieShape(f);
  shape->Parent = f;
  shape->UserObject = p;
  EXPECT_EQ(shape->UserObject, p);
}

}  // namespace
}  // namespace zolt::test
