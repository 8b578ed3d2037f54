// A media system for tests: movies known by path with a box and a
// duration; a playing movie moves on by a fixed step at each Task and is
// done when it reaches its duration. Its frames are one solid colour.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/media.h"

namespace zolt {

class FakeMediaSystem : public MediaSystem {
 public:
  struct Entry {
    Rect box{};
    int32_t duration = 1000;
    int32_t step = 100;  // per Task while playing
    RGBColor colour{0, 0, 0xFFFF};
  };
  // A movie the system opens at that path.
  void AddMovie(const std::string& path, const Entry& entry) { mMovies[path] = entry; }
  OSErr OpenMovie(const std::string& path, std::unique_ptr<MediaMovie>& out) override;
  int opened() const { return mOpened; }

 private:
  std::map<std::string, Entry> mMovies;
  int mOpened = 0;
};

}  // namespace zolt
