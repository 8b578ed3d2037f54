// The clipboard, resource and memory channels, and the serial channel over
// a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <random>
#include <span>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "platform/scrap.h"
#include "support/tempdir.h"
#include "wi/channels/clipboard.h"
#include "wi/channels/memory.h"
#include "wi/channels/resource.h"
#include "wi/channels/serial.h"
#include "wi/qwi_support.h"
#include "wi/channels/resource_file.h"

namespace zolt::test {
namespace {

Image chars_matrix(uint32_t rows, uint32_t cols, const std::string& s) {
  Image out(20 + ((rows * cols + 3) & ~3u), 0);
  img::wr32(out.data() + 4, uint32_t(out.size()));
  out[8] = img::kChar;
  img::wr16(out.data() + 10, 8);
  img::wr32(out.data() + 12, rows);
  img::wr32(out.data() + 16, cols);
  std::memcpy(out.data() + 20, s.data(), std::min<size_t>(s.size(), rows * cols));
  return out;
}

std::string bytes_of(const uint8_t* image) {
  return std::string(reinterpret_cast<const char*>(image + 16), img::rd32(image + 12));
}

class Channels : public ::testing::Test {
 protected:
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096, 0);
  uint8_t* out = buffer.data();
  int32_t room = int32_t(buffer.size());
};

TEST_F(Channels, ClipboardTextAndPictures) {
  // An empty text goes and comes back empty.
  ASSERT_EQ(clipboard_write(1, text("").data()), 0);
  EXPECT_TRUE(UScrap::HasData(kScrapFlavorTypeText));
  ASSERT_EQ(clipboard_read(1, out, room), 0);
  EXPECT_EQ(image_type_word(out), kCharVector);
  EXPECT_EQ(img::rd32(out + 12), 0u);
  // A text, in the font code on the clipboard.
  ASSERT_EQ(clipboard_write(1, text("Ab").data()), 0);
  ASSERT_EQ(clipboard_read(1, out, room), 0);
  EXPECT_EQ(chars(out), "ab");
  // A matrix of three rows is no text; one row is.
  EXPECT_EQ(clipboard_write(1, chars_matrix(3, 2, "abcdef").data()), 16);
  EXPECT_EQ(clipboard_write(1, chars_matrix(1, 2, "ab").data()), 0);
  EXPECT_EQ(clipboard_write(1, integer_image({1}).data()), 12);
  // 1 2 as a picture: 8 bytes, each number's most significant byte first.
  ASSERT_EQ(clipboard_write(2, integer_image({1, 2}).data()), 0);
  std::vector<uint8_t> pict;
  ASSERT_EQ(UScrap::GetData(kScrapFlavorTypePicture, &pict), 8);
  EXPECT_EQ(pict, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2}));
  ASSERT_EQ(clipboard_read(2, out, room), 0);
  EXPECT_EQ(ints(out), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(clipboard_read(2, out, 20), 4);
  EXPECT_EQ(clipboard_write(2, float_image({1.5}).data()), 12);
  EXPECT_EQ(clipboard_read(3, out, room), 24);
  EXPECT_EQ(clipboard_write(0, text("x").data()), 24);
}

// Whatever another program left on the clipboard reads as a value that
// fits its space, or WS FULL.
TEST_F(Channels, ClipboardDataOfAnyBytesAndSizeReadsSafely) {
  std::mt19937 rng(1213);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(rng() % 300);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    const FlavorType flavour = round % 2 ? kScrapFlavorTypeText : kScrapFlavorTypePicture;
    UScrap::SetData(flavour, std::span<const uint8_t>(bytes.data(), bytes.size()), true);
    const int32_t space = int32_t(rng() % 400);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    const int rc = clipboard_read(round % 2 ? 1 : 2, out, space);
    ASSERT_TRUE(rc == 0 || rc == 4) << rc;
    if (rc == 0) {
      const uint32_t size = img::rd32(out + 4);
      EXPECT_LE(int64_t(size), int64_t(space));
      EXPECT_EQ(out[size], 0xEE);  // nothing written past the value
      if (round % 2) EXPECT_EQ(img::rd32(out + 12), bytes.size());
      else EXPECT_EQ(img::rd32(out + 12), (bytes.size() + 3) / 4);
    }
  }
  UScrap::ClearData();
}

TEST_F(Channels, ResourcesAreReadReplacedAndExtended) {
  TempDir dir;
  ResourceFile::SetFolder(dir.path());
  const int32_t type = int32_t(FourCharCode("DATA"));
  EXPECT_EQ(resource_read(1, type, 128, out, room), 88);
  EXPECT_EQ(resource_write(2, type, 128, raw_text_image("xy").data()), 68);
  ASSERT_EQ(resource_write(1, type, 128, raw_text_image("abc").data()), 0);
  ASSERT_EQ(resource_write(2, type, 128, raw_text_image("de").data()), 0);
  ASSERT_EQ(resource_read(1, type, 128, out, room), 0);
  EXPECT_EQ(bytes_of(out), "abcde");
  EXPECT_EQ(resource_read(1, type, 128, out, 20), 4);
  // Another id, and a replacement of the whole.
  EXPECT_EQ(resource_read(1, type, -128, out, room), 88);
  ASSERT_EQ(resource_write(1, type, 128, raw_text_image("z").data()), 0);
  ASSERT_EQ(resource_read(1, type, 128, out, room), 0);
  EXPECT_EQ(bytes_of(out), "z");
  EXPECT_EQ(resource_write(1, type, 128, integer_image({1}).data()), 12);
  EXPECT_EQ(resource_write(3, type, 128, raw_text_image("z").data()), 24);
  EXPECT_EQ(resource_read(2, type, 128, out, room), 24);
  // A replacement that cannot be written (files may grow to 2 bytes only)
  // leaves the old resource.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int rc = resource_write(1, type, 128, raw_text_image("new").data());
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(rc, 68);
  ASSERT_EQ(resource_read(1, type, 128, out, room), 0);
  EXPECT_EQ(bytes_of(out), "z");
  ResourceFile::SetFolder("");
}

TEST_F(Channels, MemoryBlocksByTheirIds) {
  // Allocate 100 bytes, write 10 characters at 5, read 15 from the start.
  ASSERT_EQ(memory_read(1, 100, 0, out, room), 0);
  EXPECT_EQ(image_type_word(out), kIntScalar);
  const int32_t h = int32_t(img::rd32(out + 12));
  ASSERT_NE(h, 0);
  ASSERT_EQ(memory_write(10, h, 5, raw_text_image("0123456789").data()), 0);
  ASSERT_EQ(memory_read(10, h, 15, out, room), 0);
  EXPECT_EQ(bytes_of(out), std::string(5, '\0') + "0123456789");
  EXPECT_EQ(memory_read(10, h, 0, out, room), 0);
  EXPECT_EQ(img::rd32(out + 12), 0u);
  // Reads and writes stay within the block.
  EXPECT_EQ(memory_read(10, h, 101, out, room), 12);
  EXPECT_EQ(memory_read(10, h, -1, out, room), 12);
  EXPECT_EQ(memory_write(10, h, 95, raw_text_image("0123456789").data()), 12);
  EXPECT_EQ(memory_write(10, h, -1, raw_text_image("0").data()), 12);
  EXPECT_EQ(memory_read(10, h, 100, out, 100), 4);
  // A number written, a handle taken for a pointer, an unknown id.
  EXPECT_EQ(memory_write(10, h, 0, integer_image({1, 2}).data()), 12);
  EXPECT_EQ(memory_read(9, h, 4, out, room), 12);
  EXPECT_EQ(memory_write(9, h, 0, raw_text_image("a").data()), 12);
  for (int sub : {2, 3, 4, 5, 10}) EXPECT_EQ(memory_read(sub, 12345, 1, out, room), 12) << sub;
  EXPECT_EQ(memory_read(7, h, 0, out, room), 12);
  EXPECT_EQ(memory_write(10, 12345, 0, raw_text_image("a").data()), 12);
  // Resizing keeps the bytes that still fit.
  ASSERT_EQ(memory_read(5, h, 8, out, room), 0);
  ASSERT_EQ(memory_read(10, h, 8, out, room), 0);
  EXPECT_EQ(bytes_of(out), std::string(5, '\0') + "012");
  EXPECT_EQ(memory_read(10, h, 9, out, room), 12);
  // Fixed blocks.
  ASSERT_EQ(memory_read(6, 4, 0, out, room), 0);
  const int32_t p = int32_t(img::rd32(out + 12));
  ASSERT_EQ(memory_write(9, p, 0, raw_text_image("wxyz").data()), 0);
  ASSERT_EQ(memory_read(9, p, 4, out, room), 0);
  EXPECT_EQ(bytes_of(out), "wxyz");
  // Freed: the id is unknown from then on.
  ASSERT_EQ(memory_read(7, p, 0, out, room), 0);
  EXPECT_EQ(memory_read(9, p, 1, out, room), 12);
  ASSERT_EQ(memory_read(2, h, 0, out, room), 0);
  EXPECT_EQ(memory_read(2, h, 0, out, room), 12);
  // No block of a negative size; the largest there is; unknown subcodes.
  ASSERT_EQ(memory_read(1, -1, 0, out, room), 0);
  EXPECT_EQ(img::rd32(out + 12), 0u);
  ASSERT_EQ(memory_read(8, 0, 0, out, room), 0);
  EXPECT_GT(int32_t(img::rd32(out + 12)), 0);
  EXPECT_EQ(memory_read(11, 0, 0, out, room), 24);
  EXPECT_EQ(memory_read(0, 0, 0, out, room), 24);
  EXPECT_EQ(memory_write(11, 0, 0, raw_text_image("a").data()), 24);
  EXPECT_EQ(memory_read(1, 10, 0, out, 12), 4);
}

// --- The serial channel ---------------------------------------------------------

class Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    saved = serial_state();
    ASSERT_EQ(serial_write(6, text_path(name).data()), 0);
  }
  void TearDown() override {
    serial_state() = saved;
    ::close(master);
    ::close(slave);
  }
  // The path as APL gives it (internal code).
  static Image text_path(const std::string& path) { return text(path); }
  int parameters(std::initializer_list<int32_t> p) { return serial_write(6, integer_image(p).data()); }
  // What arrived on the other side, waiting (boundedly) for n bytes.
  std::string received(size_t n) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < n && std::chrono::steady_clock::now() < until) {
      pollfd pf{master, POLLIN, 0};
      if (::poll(&pf, 1, 100) <= 0) continue;
      char b[256];
      const ssize_t k = ::read(master, b, sizeof b);
      if (k > 0) got.append(b, size_t(k));
    }
    return got;
  }
  int master = -1, slave = -1;
  char name[256] = {};
  SerialState saved;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096, 0);
  SerialTask task;
};

TEST_F(Serial, SettingsAreCheckedAndKept) {
  EXPECT_EQ(parameters({13, 80, 5000, 0, 1}), 20);
  ASSERT_EQ(parameters({13, 80, 5000, 0, 1, 0}), 0);
  EXPECT_EQ(serial_state().parameters[1], 80);
  EXPECT_EQ(serial_write(6, text(std::string(100, 'x')).data()), 12);
  EXPECT_EQ(serial_write(6, float_image({1.5}).data()), 12);
  EXPECT_EQ(serial_write(4, text("x").data()), 24);
  EXPECT_EQ(serial_write(5, integer_image({1}).data()), 12);
  EXPECT_EQ(serial_write(5, integer_matrix_image(1, 1, {1}).data()), 16);
  // The device's own settings come back after a request.
  termios before{}, after{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  ASSERT_EQ(serial_write(5, text("x").data()), 0);
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  // A device that is not there.
  ASSERT_EQ(serial_write(6, text("/nonexistent/tty").data()), 0);
  EXPECT_EQ(serial_write(5, text("x").data()), 68);
  EXPECT_EQ(serial_read(6, buffer.data(), int32_t(buffer.size()), task), 68);
}

TEST_F(Serial, WritesArriveOnTheOtherSide) {
  ASSERT_EQ(serial_write(5, raw_text_image("hello\r").data()), 0);
  EXPECT_EQ(received(6), "hello\r");
  // An empty text opens nothing and sends nothing; translated text goes as
  // ASCII.
  ASSERT_EQ(serial_write(5, raw_text_image("").data()), 0);
  ASSERT_EQ(serial_write(7, text("Ab").data()), 0);
  EXPECT_EQ(received(2), "Ab");
}

TEST_F(Serial, ReadsEndAtTheTerminatorOrTheTimeOut) {
  // Nothing comes: the read ends after its time-out with what it has.
  ASSERT_EQ(parameters({13, 80, 200, 0, 0, 0}), 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(serial_read(6, buffer.data(), int32_t(buffer.size()), task), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(image_type_word(buffer.data()), kCharVector);
  EXPECT_EQ(img::rd32(buffer.data() + 12), 0u);
  // Lines arrive until the read has one: it ends at the carriage return.
  ASSERT_EQ(parameters({13, 80, 10000, 1, 0, 0}), 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) {
      (void)!::write(master, "ok\r", 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::string echoed;
  task.echo = [&](const uint8_t* t, size_t n) { echoed.append(reinterpret_cast<const char*>(t), n); };
  const int rc = serial_read(6, buffer.data(), int32_t(buffer.size()), task);
  done = true;
  writer.join();
  ASSERT_EQ(rc, 0);
  const std::string got = bytes_of(buffer.data());
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got.back(), '\r');
  EXPECT_EQ(got.find('\r'), got.size() - 1);
  EXPECT_EQ(echoed, got);
  // Too little room; an unknown subcode.
  EXPECT_EQ(serial_read(6, buffer.data(), 31, task), 4);
  EXPECT_EQ(serial_read(5, buffer.data(), int32_t(buffer.size()), task), 24);
}

TEST_F(Serial, AnInterruptEndsAReadWhenAsked) {
  ASSERT_EQ(parameters({256, 80, -1, 0, 1, 0}), 0);
  int polls = 0;
  task.interrupted = [&] { return ++polls == 3; };
  ASSERT_EQ(serial_read(6, buffer.data(), int32_t(buffer.size()), task), 0);
  EXPECT_EQ(polls, 3);
  // With all parameters 0 a read takes at most one byte.
  ASSERT_EQ(parameters({0, 0, 0, 0, 0, 0}), 0);
  ASSERT_EQ(serial_read(6, buffer.data(), int32_t(buffer.size()), task), 0);
  EXPECT_LE(img::rd32(buffer.data() + 12), 1u);
}

}  // namespace
}  // namespace zolt::test
