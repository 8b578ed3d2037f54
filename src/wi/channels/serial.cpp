// The serial channel over termios: each request opens the device, sets it
// raw (reads return after at most a tenth of a second without data), does
// its work and puts the device's own settings back before closing it.
#include "wi/channels/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/translate.h"
#include "task/task_entry.h"
#include "wi/channels/host_channels.h"

namespace zolt {

namespace {

using namespace img;
using Clock = std::chrono::steady_clock;

constexpr int kOk = 0, kNoRoom = 4, kDomain = 12, kRank = 16, kLength = 20, kNonce = 24, kIOError = 68;
constexpr size_t kPathMax = 99;
constexpr size_t kWorkArea = 1792;  // the task's text area, the translated read's work buffer

// An open device in raw mode; its own settings come back and it closes when
// this goes.
class Terminal {
 public:
  // The path reaches the open call as it is (font code).
  explicit Terminal(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios raw{};
    if (::tcgetattr(fd_, &old_) != 0) {
      close();
      return;
    }
    raw = old_;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    // Pending input is discarded; output still queued is left to go (a
    // drain could wait for ever on a stopped line).
    ::tcflush(fd_, TCIFLUSH);
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0) {
      close();
      return;
    }
    ok_ = true;
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (ok_) {
      drain();
      ::tcflush(fd_, TCIFLUSH);
      ::tcsetattr(fd_, TCSANOW, &old_);
    }
    close();
  }
  bool ok() const { return ok_; }

  // Writes every byte, waiting at most the write time-out for the device to
  // take more; false on failure or time-out.
  bool write_all(const uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t k = ::write(fd_, p, n);
      if (k > 0) {
        p += k;
        n -= size_t(k);
        continue;
      }
      if (k < 0 && errno == EINTR) continue;
      if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      pollfd pf{fd_, POLLOUT, 0};
      const int r = ::poll(&pf, 1, kSerialWriteTimeoutMs);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || (pf.revents & (POLLERR | POLLNVAL))) return false;
    }
    return true;
  }

  // Reads at most n bytes, waiting at most a tenth of a second for the
  // first: the count (0 when none came), -1 on failure.
  ssize_t read_some(uint8_t* p, size_t n) {
    if (n == 0) return 0;
    pollfd pf{fd_, POLLIN, 0};
    const int r = ::poll(&pf, 1, 100);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    const ssize_t k = ::read(fd_, p, n);
    if (k >= 0) return k;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    // A pseudo-terminal whose other side is closed answers EIO: no data.
    return errno == EIO ? 0 : -1;
  }

 private:
  // Waits (within the write time-out) until queued output has gone.
  void drain() {
    const auto until = Clock::now() + std::chrono::milliseconds(kSerialWriteTimeoutMs);
    int queued = 0;
    while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < until) {
      pollfd pf{fd_, POLLOUT, 0};
      ::poll(&pf, 1, 10);
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ok_ = false;
  }
  int fd_ = -1;
  bool ok_ = false;
  termios old_{};
};

// The characters of a character scalar or vector: 16 for rank 2 or more,
// 12 for another type.
int text_of(const uint8_t* value, const uint8_t*& chars, uint32_t& n) {
  const uint32_t rank = rd16(value + 10) / 4;
  if (rank >= 2) return kRank;
  if (value[8] != kChar) return kDomain;
  n = rank == 0 ? 1 : rd32(value + 12);
  chars = value + 12 + 4 * rank;
  return kOk;
}

void put_char_vector(uint8_t* result, const uint8_t* bytes, uint32_t n) {
  const uint32_t size = round4(16 + uint64_t(n));
  wr32(result, 0);
  wr32(result + 4, size);
  result[8] = kChar;
  result[9] = 0;
  wr16(result + 10, 4);
  wr32(result + 12, n);
  if (n) std::memcpy(result + 16, bytes, n);
  std::memset(result + 16 + n, 0, size - 16 - n);
}

}  // namespace

SerialState& serial_state() {
  static SerialState state;
  return state;
}

int serial_write(int32_t subcode, const uint8_t* value) {
  SerialState& s = serial_state();
  const uint32_t type = image_type_word(value);
  if (subcode == 6) {
    if (type == kIntVector) {
      if (rd32(value + 12) != 6) return kLength;
      for (int i = 0; i < 6; ++i) s.parameters[size_t(i)] = int32_t(rd32(value + 16 + 4 * i));
      return kOk;
    }
    if (type == kCharVector) {
      const uint32_t n = rd32(value + 12);
      if (n > kPathMax) return kDomain;
      s.terminal.clear();
      for (uint32_t i = 0; i < n; ++i) s.terminal.push_back(char(fontout(value[16 + i])));
      return kOk;
    }
    return kDomain;
  }
  if (subcode != 5 && subcode != 7) return kNonce;
  const uint8_t* chars = nullptr;
  uint32_t n = 0;
  if (int rc = text_of(value, chars, n)) return rc;
  if (n == 0) return kOk;
  std::vector<uint8_t> bytes;
  if (subcode == 5) {
    bytes.assign(chars, chars + n);
  } else {
    // Each character as the characters it is typed with, overstruck with a
    // backspace.
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t first = 0, second = 0;
      ovstot(chars[i], first, second);
      bytes.push_back(ttrout(first));
      if (second != 0) {
        bytes.push_back(8);
        bytes.push_back(ttrout(second));
      }
    }
  }
  Terminal t(s.terminal);
  if (!t.ok()) return kIOError;
  return t.write_all(bytes.data(), bytes.size()) ? kOk : kIOError;
}

int serial_read(int32_t subcode, uint8_t* result, int32_t space, const SerialTask& task) {
  const SerialState& s = serial_state();
  if (int64_t(space) - 32 < 0) return kNoRoom;
  Terminal t(s.terminal);
  if (!t.ok()) return kIOError;
  if (subcode != 6 && subcode != 7) return kNonce;
  const int32_t terminator = s.parameters[0];
  const int32_t timeout = s.parameters[2];
  const bool echo = s.parameters[3] != 0, stop_on_interrupt = s.parameters[4] != 0, strip = s.parameters[5] != 0;
  const int64_t limit = std::max<int64_t>(0, std::min<int64_t>(s.parameters[1], int64_t(space) - 32));
  const bool by_byte = terminator >= 0 && terminator < 256;
  const auto start = Clock::now();

  std::vector<uint8_t> got;  // the result's characters
  size_t position = 0;       // the edit position of a translated read
  std::vector<uint8_t> piece(kWorkArea);
  int32_t last = -1;
  for (;;) {
    size_t want = by_byte ? 1 : size_t(std::max<int64_t>(0, limit - int64_t(got.size())));
    if (subcode == 7) want = std::min(want, kWorkArea - 1);
    if (piece.size() < want) piece.resize(want);
    const ssize_t k = t.read_some(piece.data(), want);
    if (k < 0) return kIOError;
    if (k > 0) {
      if (strip)
        for (ssize_t i = 0; i < k; ++i) piece[size_t(i)] &= 0x7F;
      if (echo && task.echo) task.echo(piece.data(), size_t(k));
      if (subcode == 6) {
        got.insert(got.end(), piece.data(), piece.data() + k);
        last = piece[size_t(k - 1)] & 0x7F;
      } else {
        for (ssize_t i = 0; i < k; ++i) {
          const uint8_t raw = piece[size_t(i)];
          if (raw == 8) {
            if (position > 0) --position;
            last = ttrin(raw);
            continue;
          }
          const uint8_t c = ttrin(raw);
          if (position >= got.size()) {
            got.push_back(c);
            position = got.size();
          } else {
            const uint8_t both = ovstin(got[position], c);
            got[position] = both != 0 ? both : c;
            ++position;
          }
          last = c;
        }
      }
    }
    if ((k > 0 && last == terminator) || int64_t(got.size()) >= limit) break;
    if (stop_on_interrupt && task.interrupted && task.interrupted()) break;
    if (timeout != -1 &&
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() >= timeout)
      break;
  }
  if (int64_t(got.size()) > limit) got.resize(size_t(limit));
  put_char_vector(result, got.data(), uint32_t(got.size()));
  return kOk;
}

// The calling task's session window and interrupt poll.
ZOLT_CHANNEL_READ(mac_r1000_arbio) {
  SerialTask task;
  task.echo = [](const uint8_t* text, size_t n) {
    std::vector<uint8_t> line(text, text + n);
    line.push_back(0);
    entry::line_send(line.data());
  };
  task.interrupted = [] { return entry::check_event_attention() != 0; };
  return serial_read(subcode, result, space, task);
}
ZOLT_CHANNEL_WRITE(mac_w1000_arbio) { return serial_write(subcode, value); }

}  // namespace zolt
