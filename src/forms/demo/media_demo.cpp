// media-demo: a form with a media player (without the controller) that
// opens a movie or sound file, plays it to its end and quits, saying on
// standard output what happened, one line each:
//   media-demo FILE [--seconds N]
//     "opened WIDTH HEIGHT LENGTH" (the box and the length in ms) or
//     "error CODE" (exit 1); "ended POSITION" when the player reports the
//     end, then "pixel RRGGBB" (the colour at the middle of the movie as
//     drawn, for a movie with pictures) and exit 0; "timeout" (exit 3)
//     after N seconds (60 by default).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/form_classes.h"
#include "forms/media_player.h"
#include "platform/gtk_host.h"

using namespace zolt;

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class DemoApp : public TApplication {
 public:
  void SpendTime(const EventRecord&) override {}
};

class MediaForm : public TForm {
 public:
  explicit MediaForm(TComponent* owner, const char* path) : TForm(owner) {
    Width = 360;
    Height = 300;
    Caption = AnsiString("ZOLT media demo");
    player = new TMediaPlayer(this);
    player->Parent = this;
    player->Left = 10;
    player->Top = 10;
    player->SetUseMovieController(false);
    player->OnNotify = NotifyEventHandler(this, &MediaForm::Ended);
    player->FileName = AnsiString(path);
  }
  void Ended(TObject*) {
    say("ended " + std::to_string(int(player->Position)));
    ended = true;
  }
  TMediaPlayer* player = nullptr;
  bool ended = false;
};

// Ends the run: after the end of the movie (once its last frame is drawn)
// or after the time allowed.
class Watcher : public LPeriodical {
 public:
  Watcher(MediaForm* form, uint32_t limitTicks) : form_(form), limit_(limitTicks) { StartRepeating(); }
  void SpendTime(const EventRecord&) override {
    if (TickCount() > limit_) {
      say("timeout");
      std::_Exit(3);
    }
    if (!form_->ended) return;
    MediaMovie* movie = form_->player->GetMovieRef();
    if (movie && !EmptyRect(movie->GetBox())) {
      form_->Draw(nullptr);
      Rect r;
      form_->player->CalcPortFrameRect(r);
      const uint32_t px = form_->GetMacPort()->pixmap.at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      char text[16];
      std::snprintf(text, sizeof text, "%06X", px & 0xFFFFFF);
      say(std::string("pixel ") + text);
    }
    std::fflush(stdout);
    std::_Exit(0);
  }

 private:
  MediaForm* form_;
  uint32_t limit_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  double seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      path = argv[i];
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: media-demo FILE [--seconds N]\n");
    return 2;
  }
  auto host = MakeGtkHost();
  if (!host) {
    std::fprintf(stderr, "media-demo: cannot open the display\n");
    return 2;
  }
  SetCurrentHost(host.get());
  RegisterFormClasses();
  AddSystemResourceFolder();
  DemoApp app;
  auto* form = new MediaForm(&app, path);
  form->Show();
  form->player->Open();
  if (form->player->LastError != 0) {
    say("error " + std::to_string(form->player->LastError));
    return 1;
  }
  say("opened " + std::to_string(int(form->player->Width)) + " " + std::to_string(int(form->player->Height)) + " " +
      std::to_string(form->player->Length));
  form->player->Play();
  Watcher watcher(form, TickCount() + uint32_t(seconds * 60));
  app.Run();
  return 0;
}
