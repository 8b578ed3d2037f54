// The interpreter's input and output beside plain C++ doing the same work:
// ⎕FAPPEND and ⎕FREAD of 10*4 components of 1 KB beside pwrite and pread of
// the same bytes at the same places, a ⎕NA call of the C library's abs beside
// a call through a pointer found with dlsym, )LOAD of a 40 MB workspace
// beside reading its file into a new buffer, a whole )COPY of a 200 MB
// workspace beside reading its file, writing its bytes to a scratch file
// and reading them back, and )SAVE and )LOAD of a
// workspace of 800000 nested items (whose image is checked item by
// item) beside writing and reading its file. A case runs its set-up lines in
// a fresh terminal session in a folder of its own (library 0), then its
// timed line; the time of a line is the processor time of the task's thread
// (system time included) from the moment the session takes the line to the
// moment it asks for the next one. Each case runs in several fresh sessions
// and the best time counts. Prints one line per case:
//   name <TAB> best seconds of the line <TAB> best seconds of the plain work
// bench/io.py runs it, of one build or two side by side, with the session
// line and the Python ctypes call, and prints the ratios.
// Usage: bench_io [--list] [case...]
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "task/terminal_session.h"

namespace {

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

template <class T>
void keep(const T& v) {
  asm volatile("" : : "g"(&v) : "memory");
}

// A folder of its own that is also library 0, removed afterwards.
class Folder {
 public:
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "zolt-bench-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    path_ = t;
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    ::setenv("XDG_DOCUMENTS_DIR", path_.c_str(), 1);
  }
  ~Folder() {
    std::filesystem::current_path(before_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path before_;
};

struct Case {
  const char* name;
  std::vector<std::string> setup;  // lines run once, untimed
  std::string line;                // the timed line
  int reps;                        // times the timed line runs in one session
  // The plain work in the case's folder; answers its time.
  std::function<double(const std::string& folder)> plain;
  uint32_t ws_mb = 128;  // the session's workspace
};

constexpr int kSessions = 5;

// One session over the case's lines: the best time of the timed line, or a
// negative value when the output shows an error.
double session_once(const Case& c, std::string& shown) {
  std::vector<std::string> lines = c.setup;
  const size_t first = lines.size();
  for (int i = 0; i < c.reps; ++i) lines.push_back(c.line);
  size_t next = 0;
  double best = 1e30, t0 = 0;
  bool timing = false;
  zolt::TerminalSession::Options o;
  o.ws_size = c.ws_mb * 1024u * 1024u;
  zolt::TerminalSession s(
      [&](std::string& line) {
        if (timing) best = std::min(best, thread_seconds() - t0);
        if (next == lines.size()) return zolt::TerminalSession::Read::End;
        line = lines[next];
        timing = next >= first;
        ++next;
        t0 = thread_seconds();
        return zolt::TerminalSession::Read::Line;
      },
      [&](std::string_view text) {
        if (shown.size() < 4096) shown.append(text.substr(0, 4096));
      },
      o);
  s.run();
  const bool failed = shown.find("ERROR") != std::string::npos || shown.find("FILE") != std::string::npos ||
                      shown.find("NOT FOUND") != std::string::npos || shown.find("FULL") != std::string::npos;
  return failed ? -1 : best;
}

constexpr int kComponents = 10'000;
constexpr int kBlocks = 5;  // a component's header block and 1040 bytes of value

// Component i's blocks after the file's five blocks of directories and
// tables.
off_t place(int i) { return off_t(5 + kBlocks * i) * 256; }

double plain_append(const std::string& folder) {
  const std::vector<uint8_t> b(kBlocks * 256, 'a');
  const double t0 = thread_seconds();
  const int fd = ::open((folder + "/plain").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  for (int i = 0; i < kComponents; i++)
    if (::pwrite(fd, b.data(), b.size(), place(i)) != ssize_t(b.size())) std::abort();
  ::close(fd);
  return thread_seconds() - t0;
}

double plain_read(const std::string& folder) {
  const std::string path = folder + "/plain";
  const std::vector<uint8_t> b(kBlocks * 256, 'a');
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  for (int i = 0; i < kComponents; i++)
    if (::pwrite(fd, b.data(), b.size(), place(i)) != ssize_t(b.size())) std::abort();
  ::close(fd);
  const double t0 = thread_seconds();
  fd = ::open(path.c_str(), O_RDONLY);
  std::vector<std::vector<uint8_t>> values(kComponents);
  for (int i = 0; i < kComponents; i++) {
    values[i].resize(b.size());
    if (::pread(fd, values[i].data(), b.size(), place(i)) != ssize_t(b.size())) std::abort();
  }
  ::close(fd);
  keep(values);
  return thread_seconds() - t0;
}

constexpr int kCalls = 100'000;

double plain_abs(const std::string&) {
  void* libc = ::dlopen("libc.so.6", RTLD_NOW | RTLD_LOCAL);
  auto* f = reinterpret_cast<int (*)(int)>(::dlsym(libc, "abs"));
  const double t0 = thread_seconds();
  int s = 0;
  for (int i = 1; i <= kCalls; i++) {
    int x = -i;
    keep(x);
    s += f(x);
  }
  keep(s);
  const double t = thread_seconds() - t0;
  ::dlclose(libc);
  return t;
}

// The workspace file of the load case, read whole into a new buffer.
double plain_load(const std::string& folder) {
  const std::string path = folder + "/BENCHWS";
  const double t0 = thread_seconds();
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
  std::unique_ptr<uint8_t[]> buf(new uint8_t[size_t(st.st_size)]);
  for (off_t done = 0; done < st.st_size;) {
    const ssize_t n = ::read(fd, buf.get() + done, size_t(st.st_size - done));
    if (n <= 0) std::abort();
    done += n;
  }
  ::close(fd);
  keep(buf);
  return thread_seconds() - t0;
}

// A buffer of n bytes in huge pages where the system gives them, as a
// workspace's block is (its pages cost as a workspace's do).
struct Mapped {
  explicit Mapped(size_t n) : n_(n) {
    p_ = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p_ == MAP_FAILED) std::abort();
    ::madvise(p_, n, MADV_HUGEPAGE);
  }
  ~Mapped() { ::munmap(p_, n_); }
  uint8_t* get() const { return static_cast<uint8_t*>(p_); }

 private:
  void* p_;
  size_t n_;
};

// What a whole )COPY moves, done plainly: the file read into a new buffer,
// its bytes written to a scratch file and read back into another (the
// copy's records, which hold the objects' bytes).
double plain_copy(const std::string& folder) {
  const std::string path = folder + "/BENCHWS", scratch = folder + "/BENCHWS.records";
  const double t0 = thread_seconds();
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
  const size_t n = size_t(st.st_size);
  Mapped buf(n);
  for (size_t done = 0; done < n;) {
    const ssize_t k = ::read(fd, buf.get() + done, n - done);
    if (k <= 0) std::abort();
    done += size_t(k);
  }
  ::close(fd);
  const int out = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (out < 0) std::abort();
  for (size_t done = 0; done < n;) {
    const ssize_t k = ::write(out, buf.get() + done, n - done);
    if (k <= 0) std::abort();
    done += size_t(k);
  }
  Mapped back(n);
  for (size_t done = 0; done < n;) {
    const ssize_t k = ::pread(out, back.get() + done, n - done, off_t(done));
    if (k <= 0) std::abort();
    done += size_t(k);
  }
  ::close(out);
  ::unlink(scratch.c_str());
  keep(back);
  return thread_seconds() - t0;
}

// What a save writes, done plainly: a file of the saved workspace's size
// written from a buffer and renamed over the old one, as the save replaces
// its file.
double plain_save(const std::string& folder) {
  const std::string path = folder + "/BENCHWS", tmp = folder + "/BENCHWS.plain";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) std::abort();
  std::unique_ptr<uint8_t[]> buf(new uint8_t[size_t(st.st_size)]());
  const double t0 = thread_seconds();
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  for (off_t done = 0; done < st.st_size;) {
    const ssize_t n = ::write(fd, buf.get() + done, size_t(st.st_size - done));
    if (n <= 0) std::abort();
    done += n;
  }
  if (::close(fd) != 0 || ::rename(tmp.c_str(), (folder + "/BENCHWS.copy").c_str()) != 0) std::abort();
  return thread_seconds() - t0;
}

std::vector<Case> cases() {
  const std::string n = std::to_string(kComponents);
  std::vector<Case> cs;
  cs.push_back({"fappend_1k",
                {"X←1024⍴'abcdefgh'", "'BENCH' ⎕FCREATE 1"},
                "Z←(⊂X)⎕FAPPEND¨" + n + "⍴1",
                1,
                plain_append});
  cs.push_back({"fread_1k",
                {"X←1024⍴'abcdefgh'", "'BENCH' ⎕FCREATE 1", "Z←(⊂X)⎕FAPPEND¨" + n + "⍴1"},
                "Z←⎕FREAD¨(⊂1),¨⍳" + n,
                3,
                plain_read});
  cs.push_back({"na_abs",
                {"'ABS' ⎕NA 'I4 libc.so.6|abs I4'", "⎕FX 'R←CALLS N;I' ':For I :In -⍳N' 'R←ABS I' ':EndFor'"},
                "R←CALLS " + std::to_string(kCalls),
                3,
                plain_abs});
  cs.push_back({"na_abs_loop",
                {"⎕FX 'R←CALLS N;I' ':For I :In -⍳N' 'R←|I' ':EndFor'"},
                "R←CALLS " + std::to_string(kCalls),
                3,
                [](const std::string&) { return 0.0; }});
  cs.push_back({"load_40mb",
                {"V←?10000000⍴1000000", ")WSID BENCHWS", ")SAVE", ")CLEAR"},
                ")LOAD BENCHWS",
                3,
                plain_load});
  // A whole )COPY of a 200 MB workspace into a small one.
  cs.push_back({"copy_200mb",
                {"V←50000000⍴⍳1000", ")WSID BENCHWS", ")SAVE", ")CLEAR", "X←1"},
                ")COPY BENCHWS",
                2,
                plain_copy,
                512});
  // A workspace of 800000 nested items: the image's check walks each.
  cs.push_back({"save_nested",
                {"V←800000⍴⊂'abc' 1 2.5", ")WSID BENCHWS", ")SAVE"},
                ")SAVE",
                3,
                plain_save});
  cs.push_back({"load_nested",
                {"V←800000⍴⊂'abc' 1 2.5", ")WSID BENCHWS", ")SAVE", ")CLEAR"},
                ")LOAD BENCHWS",
                3,
                plain_load});
  return cs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Case> cs = cases();
  const std::vector<std::string> want(argv + 1, argv + argc);
  if (!want.empty() && want[0] == "--list") {
    for (const Case& c : cs) std::printf("%s\n", c.name);
    return 0;
  }
  int bad = 0;
  for (const Case& c : cs) {
    if (!want.empty() && std::find(want.begin(), want.end(), c.name) == want.end()) continue;
    double apl = 1e30, plain = 1e30;
    for (int k = 0; k < kSessions; k++) {
      Folder f;
      std::string shown;
      const double t = session_once(c, shown);
      if (t < 0) {
        std::fprintf(stderr, "%s: %s\n", c.name, shown.c_str());
        ++bad;
        break;
      }
      apl = std::min(apl, t);
      plain = std::min(plain, c.plain(f.path()));
    }
    std::printf("%s\t%.6g\t%.6g\n", c.name, apl, plain);
    std::fflush(stdout);
  }
  return bad ? 1 : 0;
}
