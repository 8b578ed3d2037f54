// The test media system: movies that advance by steps.
#include "platform/fake_media.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/image_import.h"

namespace zolt {

namespace {

// Plays without real media: time moves on by the entry's step at each Task call, and only while
// playing. Start sets the playing state that Task reads; at the duration Task clears it and marks
// the movie done, a mark that Start or SetTime takes away again.
class FakeMovie : public MediaMovie {
 public:
  explicit FakeMovie(const FakeMediaSystem::Entry& e) : mEntry(e) {}
  Rect GetBox() const override { return mEntry.box; }
  int32_t GetDuration() const override { return mEntry.duration; }
  int32_t GetTime() override { return mTime; }
  void SetTime(int32_t t) override {
    mTime = std::clamp(t, 0, mEntry.duration);
    mDone = false;
  }
  void Start() override {
    mPlaying = true;
    mDone = false;
  }
  void Stop() override { mPlaying = false; }
  void GoToBeginning() override { SetTime(0); }
  void ShowPoster() override { mTime = 0; }
  void PlayPreview() override {
    mTime = 0;
    Start();
  }
  bool IsDone() override { return mDone; }
  bool IsPlaying() const override { return mPlaying; }
  void Task() override {
    if (!mPlaying) return;
    // The sum is made in 64 bits so that a large step can't overflow, then capped: time 950, step
    // 100 and duration 1000 give 1000, not 1050, and the movie ends in this call.
    mTime = int32_t(std::min<int64_t>(int64_t(mTime) + mEntry.step, mEntry.duration));
    if (mTime >= mEntry.duration) {
      mPlaying = false;
      mDone = true;
    }
  }
  int16_t GetVolume() const override { return mVolume; }
  void SetVolume(int16_t v) override { mVolume = v; }
  void Draw(const Rect& r) override {
    if (EmptyRect(mEntry.box)) return;
    RGBColor fore;
    GetForeColor(&fore);
    RGBForeColor(mEntry.colour);
    PaintRect(r);
    RGBForeColor(fore);
  }

 private:
  FakeMediaSystem::Entry mEntry;
  int32_t mTime = 0;
  bool mPlaying = false;
  bool mDone = false;
  int16_t mVolume = 0x0100;
};

}  // namespace

OSErr FakeMediaSystem::OpenMovie(const std::string& path, std::unique_ptr<MediaMovie>& out) {
  auto it = mMovies.find(path);
  if (it == mMovies.end()) return fnfErr;
  // The movie copies the entry, so a later AddMovie at the same path doesn't change a movie
  // already open.
  out = std::make_unique<FakeMovie>(it->second);
  ++mOpened;
  return noErr;
}

}  // namespace zolt
