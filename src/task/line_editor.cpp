// Line input from a terminal, edited with libedit, which is loaded when a
// terminal asks for it: a session whose input is a file or a pipe starts
// without it.
#include "task/line_editor.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/replacement_file.h"
#include "host/settings_file.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

namespace {

constexpr wchar_t kEscape = 0x1B;
// How long the rest of a key's sequence may take to follow its Escape: the
// bytes a terminal sends for one key arrive together, so this only delays
// an Escape typed alone.
constexpr int kSequenceWaitMs = 50;

// The terminal changed its size (SIGWINCH); the editor takes the new width
// at the next key.
std::atomic<bool> g_resized{false};
void on_resize(int) { g_resized.store(true); }

// libedit reads UTF-8 only under a UTF-8 character type; the terminal
// session speaks nothing else.
void use_utf8_ctype() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

std::string utf8_of(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) append_utf8(s, uint32_t(c));
  return s;
}

std::wstring wide_of(std::string_view s) {
  std::wstring w;
  for (char32_t c : decode_utf8(s)) w.push_back(wchar_t(c));
  return w;
}

// The routines of libedit used here, found once in the library.
struct Libedit {
  EditLine* (*el_init)(const char*, FILE*, FILE*, FILE*);
  void (*el_end)(EditLine*);
  void (*el_resize)(EditLine*);
  int (*el_wget)(EditLine*, int, ...);
  int (*el_wset)(EditLine*, int, ...);
  const wchar_t* (*el_wgets)(EditLine*, int*);
  HistoryW* (*history_winit)();
  void (*history_wend)(HistoryW*);
  int (*history_w)(HistoryW*, HistEventW*, int, ...);
};

const Libedit* libedit() {
  static const Libedit* const loaded = []() -> const Libedit* {
    void* lib = ::dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    static Libedit e;
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      return fn != nullptr;
    };
    if (find(e.el_init, "el_init") && find(e.el_end, "el_end") && find(e.el_resize, "el_resize") &&
        find(e.el_wget, "el_wget") && find(e.el_wset, "el_wset") && find(e.el_wgets, "el_wgets") &&
        find(e.history_winit, "history_winit") && find(e.history_wend, "history_wend") &&
        find(e.history_w, "history_w"))
      return &e;
    ::dlclose(lib);
    return nullptr;
  }();
  return loaded;
}

}  // namespace

bool LineEditor::available() { return libedit() != nullptr; }

struct LineEditor::Impl {
  int in_fd, out_fd;
  const KeyboardTable& keyboard;
  std::string history_file;
  bool history_skipped = false;  // something else than a regular file is in its place
  // Why the lines typed could not be written last (named once on the
  // standard error); empty while they are kept.
  std::string history_unsaved;
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  EditLine* el = nullptr;
  HistoryW* history = nullptr;
  std::wstring prompt;
  std::deque<wchar_t> pending;  // characters read ahead, to be given in order
  std::vector<std::string> ring;  // the lines kept, oldest first
  std::string bytes;              // bytes read ahead of the characters
  const ReadInterrupt* interrupt = nullptr;  // what this read watches: an interrupt ends it

  Impl(int i, int o, const KeyboardTable& k, std::string h)
      : in_fd(i), out_fd(o), keyboard(k), history_file(std::move(h)) {}

  // The next byte: 1 and the byte; 0 at the end of the input; -1 when the
  // read failed (errno EINTR: an interrupt ended it). With `wait_ms` at or
  // above 0, a byte that does not come within it gives 0 as well. Bytes
  // read once an interrupt has come are kept for the next read (the
  // interrupt came before them).
  int next_byte(uint8_t& b, int wait_ms) {
    if (bytes.empty()) {
      if (interrupt != nullptr) {
        switch (wait_for_input(in_fd, *interrupt, wait_ms)) {
          case InputWait::Interrupted: errno = EINTR; return -1;
          case InputWait::TimedOut: return 0;
          case InputWait::Ready: break;
        }
      } else if (wait_ms >= 0) {
        pollfd p{in_fd, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0) return 0;
      }
      char buf[256];
      const ssize_t n = ::read(in_fd, buf, sizeof buf);
      if (n < 0) return -1;
      if (n == 0) return 0;
      bytes.assign(buf, size_t(n));
      if (interrupt != nullptr && interrupt->came()) {
        errno = EINTR;
        return -1;
      }
    }
    b = uint8_t(bytes.front());
    bytes.erase(0, 1);
    return 1;
  }

  // The next UTF-8 character, decoded; as next_byte.
  int next_code_point(char32_t& c, int wait_ms) {
    uint8_t b;
    int r = next_byte(b, wait_ms);
    if (r <= 0) return r;
    const int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0) {
      c = 0xFFFD;
      return 1;
    }
    // The rest of the character follows however late it comes (a paste
    // the terminal writes in pieces, a slow remote terminal): only a byte
    // that is no part of it (a Return, the next character) or the end of
    // the input ends it, incomplete. An interrupt meanwhile leaves the
    // bytes read so far to the next read, which goes on with them.
    std::string s(1, char(b));
    for (int i = 0; i < more; i++) {
      r = next_byte(b, -1);
      if (r < 0) {
        bytes.insert(0, s);
        return r;
      }
      if (r == 0) break;
      if ((b & 0xC0) != 0x80) {
        bytes.insert(0, 1, char(b));
        break;
      }
      s.push_back(char(b));
    }
    const std::u32string d = decode_utf8(s);
    c = d.empty() ? 0xFFFD : d.front();
    return 1;
  }

  // Gives a character back, to be read again.
  void unread(char32_t c) {
    std::string s;
    append_utf8(s, uint32_t(c));
    bytes.insert(0, s);
  }

  // After Escape: the Alt character of a printable key, or the sequence as
  // it came (a cursor key's "[A", "OH", ..., or Escape alone).
  int after_escape(wchar_t& c) {
    char32_t next;
    const int r = next_code_point(next, kSequenceWaitMs);
    if (r < 0) return r;
    if (r == 0) {
      c = kEscape;
      return 1;
    }
    if (next == U'[' || next == U'O') {
      // The start of a key's sequence when the rest of it follows at once
      // (after "[" parameters and a final character, after "O" a final
      // character); else Alt with that key, and what follows is typed next.
      char32_t rest;
      if (next_code_point(rest, kSequenceWaitMs) == 1) {
        const bool sequence = next == U'[' ? rest >= 0x20 && rest <= 0x7E : rest >= 0x40 && rest <= 0x7E;
        if (sequence) {
          pending.push_back(wchar_t(next));
          pending.push_back(wchar_t(rest));
          if (next == U'[')
            while (!(rest >= 0x40 && rest <= 0x7E) && next_code_point(rest, kSequenceWaitMs) == 1)
              pending.push_back(wchar_t(rest));
          c = kEscape;
          return 1;
        }
        unread(rest);
      }
    }
    if (next > U' ' && next != 0x7F) {
      const int code = code_from_unicode(uint32_t(next));
      const uint8_t alt = code < 0 ? 0 : option_character(keyboard, uint8_t(code));
      if (alt != 0) {
        c = wchar_t(convert_to_unicode(alt));
        return 1;
      }
    }
    pending.push_front(wchar_t(next));
    c = kEscape;
    return 1;
  }

  // The terminal's next character: Escape followed by a printable character
  // that the keyboard gives with Alt becomes the Alt character; any other
  // sequence passes as it came. 1, 0 at the end, -1 when the read failed.
  int next_character(wchar_t& c) {
    if (g_resized.exchange(false)) libedit()->el_resize(el);
    if (!pending.empty()) {
      c = pending.front();
      pending.pop_front();
      return 1;
    }
    char32_t cp;
    const int r = next_code_point(cp, -1);
    if (r <= 0) return r;
    if (wchar_t(cp) == kEscape) return after_escape(c);
    c = wchar_t(cp);
    return 1;
  }

  // The lines kept last time, read as the system's settings files are: a
  // FIFO, a device or a folder in the file's place holds nothing up (it is
  // named and skipped, and not written over either).
  void load_history() {
    std::string text;
    if (!read_settings_file(history_file, text, &history_skipped, "the lines typed are not kept")) return;
    for_each_settings_line(text, [&](std::string_view line) {
      if (!line.empty()) keep(std::string(line));
    });
  }

  // Keeps a line in the ring and in libedit's history.
  void keep(const std::string& line) {
    ring.push_back(line);
    if (ring.size() > size_t(kRingSize)) ring.erase(ring.begin());
    HistEventW ev;
    const std::wstring w = wide_of(line);
    libedit()->history_w(history, &ev, H_ENTER, w.c_str());
  }

  // Writes the ring to the history file: a private file, through a
  // temporary name, so that a failure leaves the old one. The newest lines
  // that the next start reads whole go in (long lines may make the ring
  // larger than a settings file may be).
  void save_history() {
    if (history_file.empty() || history_skipped) return;
    const size_t slash = history_file.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      const std::string folder = history_file.substr(0, slash);
      for (size_t i = 1; i <= folder.size(); i++)
        if (i == folder.size() || folder[i] == '/') ::mkdir(folder.substr(0, i).c_str(), 0700);
    }
    size_t first = ring.size(), size = 0;
    while (first > 0 && size + ring[first - 1].size() + 1 <= kMaxSettingsFile) size += ring[--first].size() + 1;
    std::string text;
    text.reserve(size);
    for (size_t i = first; i < ring.size(); i++) text += ring[i] + "\n";
    if (replace_file(
            history_file, [&](std::FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); },
            kPrivateFileMode)) {
      history_unsaved.clear();
      return;
    }
    // Said as the preference file's failure is, once for as long as the
    // reason stays the same; the session goes on, its lines recalled from
    // the ring.
    const std::string why = host_error_text(errno);
    if (why == history_unsaved) return;
    history_unsaved = why;
    std::fprintf(stderr, "The lines typed were not kept: %s: %s\n", history_file.c_str(), why.c_str());
    std::fflush(stderr);
  }
};

namespace {

LineEditor::Impl& editor_of(EditLine* el) {
  void* data = nullptr;
  libedit()->el_wget(el, EL_CLIENTDATA, &data);
  return *static_cast<LineEditor::Impl*>(data);
}

int read_character(EditLine* el, wchar_t* c) { return editor_of(el).next_character(*c); }

wchar_t* the_prompt(EditLine* el) { return editor_of(el).prompt.data(); }

}  // namespace

LineEditor::LineEditor(int in_fd, int out_fd, const KeyboardTable& keyboard, std::string history_file)
    : impl_(std::make_unique<Impl>(in_fd, out_fd, keyboard, std::move(history_file))) {
  Impl& m = *impl_;
  const Libedit& e = *libedit();
  use_utf8_ctype();
  m.in = ::fdopen(::fcntl(in_fd, F_DUPFD_CLOEXEC, 0), "r");
  m.out = ::fdopen(::fcntl(out_fd, F_DUPFD_CLOEXEC, 0), "w");
  // A resize does not interrupt a read: the width is taken at the next key.
  struct sigaction sa {};
  sa.sa_handler = on_resize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  m.el = e.el_init("zolt-term", m.in, m.out, stderr);
  m.history = e.history_winit();
  HistEventW ev;
  e.history_w(m.history, &ev, H_SETSIZE, kRingSize);
  e.el_wset(m.el, EL_CLIENTDATA, &m);
  e.el_wset(m.el, EL_EDITOR, L"emacs");
  e.el_wset(m.el, EL_SIGNAL, 0);
  e.el_wset(m.el, EL_HIST, e.history_w, m.history);
  e.el_wset(m.el, EL_PROMPT, the_prompt);
  e.el_wset(m.el, EL_GETCFN, read_character);
  // Home, End and Delete as terminals send them; Ctrl-U cuts to the line's
  // start, Ctrl-K to its end.
  for (const wchar_t* home : {L"\033[H", L"\033OH", L"\033[1~", L"\033[7~"})
    e.el_wset(m.el, EL_BIND, home, L"ed-move-to-beg", nullptr);
  for (const wchar_t* end : {L"\033[F", L"\033OF", L"\033[4~", L"\033[8~"})
    e.el_wset(m.el, EL_BIND, end, L"ed-move-to-end", nullptr);
  e.el_wset(m.el, EL_BIND, L"\033[3~", L"ed-delete-next-char", nullptr);
  e.el_wset(m.el, EL_BIND, L"^U", L"vi-kill-line-prev", nullptr);
  e.el_wset(m.el, EL_BIND, L"^K", L"ed-kill-line", nullptr);
  e.el_wset(m.el, EL_BIND, L"^I", L"ed-insert", nullptr);
  if (!m.history_file.empty()) m.load_history();
}

LineEditor::~LineEditor() {
  Impl& m = *impl_;
  libedit()->el_end(m.el);
  libedit()->history_wend(m.history);
  if (m.in) std::fclose(m.in);
  if (m.out) std::fclose(m.out);
}

LineEditor::Read LineEditor::read(std::string_view prompt, std::string& line, const ReadInterrupt* interrupt) {
  Impl& m = *impl_;
  m.interrupt = interrupt;
  m.prompt = wide_of(prompt);
  // The prompt is on the output line already: back to its start, where the
  // editor draws it again.
  (void)!::write(m.out_fd, "\r", 1);
  int count = 0;
  const wchar_t* got = libedit()->el_wgets(m.el, &count);
  const int read_errno = errno;
  m.interrupt = nullptr;
  // Nothing: Ctrl-D at the editor, or the end of the terminal's input (a
  // terminal that hangs up ends the program with its signal).
  if (got == nullptr) {
    if (count < 0) return read_errno == EINTR ? Read::Interrupted : Read::Ended;
    return Read::EndKey;
  }
  std::wstring w(got, size_t(count));
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r')) w.pop_back();
  line = utf8_of(w);
  const size_t text = line.find_first_not_of(' ');
  if (text != std::string::npos) {
    m.keep(line.substr(text));
    m.save_history();
  }
  return Read::Line;
}

std::string LineEditor::default_history_file() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base = state != nullptr && state[0] == '/' ? std::string(state) : std::string();
  if (base.empty()) {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.local/state";
  }
  return base + "/zolt/history";
}

}  // namespace zolt
