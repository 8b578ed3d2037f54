// The Image object's transforms in the decoding process kept running:
// random images and transforms make there exactly the image the library
// makes in the session (the images crossing in memory shared with it, which
// grows when an image made is larger than the one handed over); and a
// request whose header announces more than its bound (1 GiB, 4 GiB, the
// most the field holds) is refused by the process before it makes room for
// it, the process ending cleanly after serving what came before, and the
// session's transforms served by another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/address_sanitizer.h"
#include "host/helper_process.h"
#include "host/helper_service.h"
#include "host/image_magick.h"
#include "host/magick_decoding.h"
#include "support/bounded_child.h"
#include "support/helper_requests.h"
#include "support/scaled_deadline.h"
#include "support/tempdir.h"

namespace zolt::magick {
namespace {

namespace fs = std::filesystem;

// An image made from 16-bit samples, RGB or RGBA, rows top first.
struct Samples {
  size_t width = 0, height = 0;
  bool alpha = false;
  std::vector<uint16_t> values;
};

// A new image of the samples added to the wand; false when the library
// refuses it.
bool make_image(const Routines& m, MagickWand* w, const Samples& s) {
  return NewBlankImage(m, w, s.height, s.width, 0) &&
         m.MagickImportImagePixels(w, 0, 0, s.width, s.height, s.alpha ? "RGBA" : "RGB", kShortPixel,
                                   s.values.data());
}

// The current image's size and its samples, RGBA.
std::vector<uint16_t> samples_of(const Routines& m, MagickWand* w) {
  const size_t width = m.MagickGetImageWidth(w), height = m.MagickGetImageHeight(w);
  std::vector<uint16_t> out(width * height * 4 + 2);
  out[0] = uint16_t(width);
  out[1] = uint16_t(height);
  if (!m.MagickExportImagePixels(w, 0, 0, width, height, "RGBA", kShortPixel, out.data() + 2)) out.clear();
  return out;
}

// The transforms that give the same image every time (Spread draws at
// random), with numbers drawn for an image of the size given.
TransformSpec random_transform(std::mt19937& random, size_t width, size_t height) {
  const auto real = [&](double low, double high) {
    return low + (high - low) * double(random() % 10001) / 10000.0;
  };
  const auto whole = [&](size_t most) { return double(random() % (most + 1)); };
  struct Choice {
    const char* name;
    std::vector<double> numbers;
  };
  const std::vector<Choice> choices = {
      {"Rotate", {double(90 * int(random() % 4))}},
      {"Rotate", {real(-180, 180)}},
      {"Shear", {real(-30, 30), real(-30, 30)}},
      {"Flip", {}},
      {"Flop", {}},
      {"Magnify", {}},
      {"Minify", {}},
      {"Crop", {1 + whole(width - 1), 1 + whole(height - 1), whole(width - 1), whole(height - 1)}},
      {"Scale", {1 + whole(2 * width), 1 + whole(2 * height)}},
      {"Roll", {whole(2 * width) - double(width), whole(2 * height) - double(height)}},
      {"Blur", {0, real(0.5, 2)}},
      {"GaussianBlur", {0, real(0.5, 2)}},
      {"Sharpen", {0, real(0.5, 2)}},
      {"UnsharpMask", {0, real(0.5, 2), real(0.5, 2), real(0, 0.1)}},
      {"MotionBlur", {0, real(0.5, 2), real(0, 360)}},
      {"Swirl", {real(-180, 180)}},
      {"Implode", {real(-1, 1)}},
      {"Wave", {real(0, 5), real(5, 40)}},
      {"Gamma", {real(0.5, 2)}},
      {"Level", {real(0, 10000), real(0.5, 2), real(50000, 65535)}},
      {"Threshold", {real(0, 65535)}},
      {"Solarize", {real(0, 65535)}},
      {"BlackThreshold", {double(random() & 0xFFFFFF)}},
      {"WhiteThreshold", {double(random() & 0xFFFFFF)}},
      {"Edge", {real(0, 2)}},
      {"Emboss", {0, real(0.5, 2)}},
      {"Charcoal", {0, real(0.5, 2)}},
      {"OilPaint", {real(0, 2)}},
      {"MedianFilter", {real(0, 2)}},
      {"ReduceNoise", {real(0, 2)}},
      {"RadialBlur", {real(0, 20)}},
      {"Despeckle", {}},
      {"Enhance", {}},
      {"Equalize", {}},
      {"Normalize", {}},
  };
  const Choice& c = choices[random() % choices.size()];
  TransformSpec spec{FindTransform(c.name, int(c.numbers.size())), c.numbers, uint32_t(random() & 0xFFFFFF)};
  EXPECT_NE(spec.row, nullptr) << c.name;
  return spec;
}

class TransformProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHelperTimeLimitForTests(10 * 60 * 1000);
    std::string message;
    m = Load(message);
    ASSERT_NE(m, nullptr) << "ImageMagick's library is not installed (package libmagickwand-6.q16-6): " << message;
  }
  void TearDown() override { SetHelperTimeLimitForTests(-1); }
  const Routines* m = nullptr;
};

// Random images (sizes, alpha, every sample of 16 bits) and random
// transforms: the image made in the decoding process is the one the
// library makes here, sample for sample, one transform after another
// (the memory shared grows for a larger image handed over, and the process
// hands back one of its own for an image made larger than it).
TEST_F(TransformProcess, RandomTransformsMakeTheLibrarysOwnImages) {
  std::mt19937 random(151);
  for (int round = 0; round < 60; ++round) {
    Samples s;
    s.width = 1 + random() % (round % 10 == 9 ? 400 : 90);
    s.height = 1 + random() % (round % 10 == 9 ? 400 : 90);
    s.alpha = random() % 2 == 0;
    s.values.resize(s.width * s.height * (s.alpha ? 4 : 3));
    for (uint16_t& v : s.values) v = uint16_t(random());
    const TransformSpec spec = random_transform(random, s.width, s.height);
    ASSERT_NE(spec.row, nullptr);
    SCOPED_TRACE(std::string(spec.row->name) + " of " + std::to_string(s.width) + " by " + std::to_string(s.height) +
                 " in round " + std::to_string(round));
    OwnedWand image(*m), made(*m), here(*m);
    ASSERT_TRUE(make_image(*m, image.wand, s));
    // Here, on an image made afresh from the same samples: a copy of the
    // wand's would share its pixel cache, whose settings the library's
    // transforms change. One the library refuses here (a Minify of an
    // image one pixel wide) it refuses there.
    ASSERT_TRUE(make_image(*m, here.wand, s));
    const bool done_here = ApplyTransform(*m, here.wand, spec);
    std::string why;
    const TransformEnded ended = RunTransform(*m, image.wand, spec, made.wand, {}, &why);
    if (!done_here) {
      EXPECT_EQ(ended, TransformEnded::kRefused) << why;
      EXPECT_EQ(m->MagickGetNumberImages(made.wand), 0u);
      continue;
    }
    ASSERT_EQ(ended, TransformEnded::kDone) << why;
    EXPECT_EQ(samples_of(*m, made.wand), samples_of(*m, here.wand));
    // The image handed over is left as it was.
    OwnedWand again(*m);
    ASSERT_TRUE(make_image(*m, again.wand, s));
    EXPECT_EQ(samples_of(*m, image.wand), samples_of(*m, again.wand));
  }
}

// --- A request's header past its bound -------------------------------------------

// The sockets this process has open, by their inode.
std::set<ino_t> open_sockets() {
  std::set<ino_t> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    struct stat st {};
    if (::stat(e.path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) found.insert(st.st_ino);
  }
  return found;
}

// The descriptor of an open socket of that inode; -1 when there is none.
int socket_of(ino_t inode) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    struct stat st {};
    if (::stat(e.path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode)
      return std::stoi(e.path().filename().string());
  }
  return -1;
}

// The children of this process.
std::set<pid_t> children() {
  std::set<pid_t> pids;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t pid; in >> pid;) pids.insert(pid);
  }
  return pids;
}

constexpr uint32_t kAnnounced[] = {kMostHelperRequest + 1, uint32_t(1) << 30, uint32_t(0xFFFFFFFF)};

// The process itself, started as the session starts it and fed from this
// test: a request it cannot serve (no transform) is answered that it did
// not serve it; a header announcing more than the bound then ends it with
// status 0, before it makes room (its address space held to 768 MiB, where
// a buffer of the size announced cannot be made: a process that tried
// would end on its uncaught bad_alloc).
TEST_F(TransformProcess, AHeaderPastItsBoundEndsTheProcessCleanlyAfterWhatItServed) {
  const std::string program = HelperProgramPath("zolt-image-decoder");
  ASSERT_TRUE(fs::exists(program)) << program;
  test::TempDir folder;
  for (const uint32_t size : kAnnounced) {
    SCOPED_TRACE(size);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(ends[1], 0);
#if !defined(ZOLT_ADDRESS_SANITIZER)
      const rlimit space{rlim_t(3) << 28, rlim_t(3) << 28};
      ::setrlimit(RLIMIT_AS, &space);
#endif
      const rlimit computing{test::kBoundedChildProcessorSeconds, test::kBoundedChildProcessorSeconds + 5};
      ::setrlimit(RLIMIT_CPU, &computing);
      ::alarm(test::kBoundedChildWallSeconds);
      ::execl(program.c_str(), program.c_str(), "transforms", folder.path().c_str(), nullptr);
      ::_exit(127);
    }
    ::close(ends[1]);
    const int socket = ends[0];
    // The reply to the request it cannot serve, then the end of its socket.
    const auto read_all = [&] {
      std::string got;
      test::ScaledDeadline by(60);
      for (;;) {
        pollfd p{socket, POLLIN, 0};
        if (by.passed()) return got + "(no end)";
        if (::poll(&p, 1, std::min(by.left_ms(), 1000)) <= 0) continue;
        char piece[256];
        const ssize_t n = ::read(socket, piece, sizeof piece);
        if (n <= 0) return got;
        got.append(piece, size_t(n));
      }
    };
    // A request without a transform, its input passed with it.
    const int input = ::memfd_create("input", MFD_CLOEXEC);
    const std::string body = test::request_body({"NoSuchTransform", "0"});
    ASSERT_TRUE(test::send_passing(socket, test::request_header(uint32_t(body.size())) + body, input));
    ::close(input);
    // Then the header past the bound.
    ASSERT_TRUE(test::send_passing(socket, test::request_header(size)));
    const uint32_t not_served[2] = {0xFFFFFFFF, 0};
    EXPECT_EQ(read_all(), std::string(reinterpret_cast<const char*>(not_served), sizeof not_served));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(socket);
  }
}

// The session's side: the process kept for its transforms is sent such a
// header on its socket between two transforms (as a process with the
// session's rights could): it ends with status 0 and the next transform is
// served by another, its image the library's; sent just before a
// transform, the process ends without answering it and it goes to
// another. In a child, whose transforms have a process of their own.
TEST_F(TransformProcess, TheSessionGoesOnAfterItsProcessWasSentAHeaderPastItsBound) {
  Samples s;
  s.width = 70;
  s.height = 50;
  s.values.resize(s.width * s.height * 3);
  std::mt19937 random(152);
  for (uint16_t& v : s.values) v = uint16_t(random());
  const TransformSpec spec{FindTransform("Rotate", 1), {90}, 0x336699};
  ASSERT_NE(spec.row, nullptr);
  OwnedWand here(*m);
  ASSERT_TRUE(make_image(*m, here.wand, s));
  ASSERT_TRUE(ApplyTransform(*m, here.wand, spec));
  const std::vector<uint16_t> expected = samples_of(*m, here.wand);
  const int result = test::run_bounded([&] {
    OwnedWand image(*m);
    if (!make_image(*m, image.wand, s)) return 1;
    const auto transformed = [&] {
      OwnedWand made(*m);
      return RunTransform(*m, image.wand, spec, made.wand) == TransformEnded::kDone &&
             samples_of(*m, made.wand) == expected;
    };
    // The socket of the process started for the transform just made, and
    // the process.
    std::set<ino_t> before = open_sockets();
    const auto started = [&](int& socket, pid_t& pid) {
      std::set<ino_t> now = open_sockets();
      for (ino_t inode : before) now.erase(inode);
      const std::set<pid_t> running = children();
      if (now.size() != 1 || running.size() != 1) return false;
      socket = socket_of(*now.begin());
      pid = *running.begin();
      return socket >= 0;
    };
    const auto send_header = [](int socket, uint32_t size) {
      return test::send_passing(socket, test::request_header(size));
    };
    if (!transformed()) return 2;
    int socket = -1;
    pid_t pid = 0;
    for (const uint32_t size : kAnnounced) {
      if (!started(socket, pid)) return 3;
      if (!send_header(socket, size)) return 4;
      // Ended, cleanly (not waited for: the session finds it ended).
      siginfo_t info{};
      if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0) return 5;
      if (info.si_code != CLD_EXITED || info.si_status != 0) return 6;
      before = open_sockets();
      if (!transformed()) return 7;
    }
    // Sent just before a transform: the process ends without answering it,
    // and it goes to another.
    if (!started(socket, pid) || !send_header(socket, uint32_t(1) << 30)) return 8;
    if (!transformed()) return 9;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace zolt::magick
