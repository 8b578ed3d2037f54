// The terminal session: the task entry points of one task over a line source
// and a text sink.
#include "task/terminal_session.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <thread>

#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

namespace {

// The coarse monotonic clock: the output flush runs on every poll of the
// task, per character of output, and needs no finer grain than its interval.
int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Output at most this long in the buffer while the task computes.
constexpr int64_t kFlushInterval = 200;

}  // namespace

TerminalSession::TerminalSession(LineSource in, TextSink out, Options options)
    : in_(std::move(in)),
      out_(std::move(out)),
      options_(std::move(options)),
      block_(options_.ws_size),
      output_([this](std::span<const uint8_t> chars) { write(chars); }) {
  install_hooks();
}

void TerminalSession::write(std::span<const uint8_t> chars) {
  const std::string text = sink_.translate(chars);
  if (out_ && !gone_.load()) out_(text);
}

void TerminalSession::csend(uint8_t c) {
  output_.csend(c);
  if (c == 13)
    curline_.clear();
  else if (c != 10)
    curline_.push_back(c);
}

int32_t TerminalSession::linein(const uint8_t*& text) {
  // What the output line shows (the prompt), shown again after a refused line.
  const std::basic_string<uint8_t> prompt = curline_;
  std::basic_string<uint8_t> typed;
  for (;;) {
    output_.flush();
    if (gone_.load()) throw TaskEnd{0};
    if (options_.before_read) options_.before_read(ws());
    std::string line;
    const Read r = in_(line);
    if (r == Read::Interrupted) {
      int p = pending_.load();
      while (p > 0 && !pending_.compare_exchange_weak(p, p - 1)) {
      }
      curline_.clear();
      sink_.line_entered();
      return -1;
    }
    if (r == Read::End) {
      // The session ends on a line of its own.
      if (!curline_.empty()) csend(13);
      output_.flush();
      throw TaskEnd{0};
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::u32string chars = decode_utf8(line);
    typed.clear();
    size_t bad = 0;
    int code = 0;
    for (; bad < chars.size() && (code = code_from_unicode(chars[bad])) >= 0; ++bad)
      typed.push_back(uint8_t(code));
    if (bad == chars.size()) break;
    refuse_line(chars, bad, prompt);
    for (uint8_t c : prompt) csend(c);
  }
  if (options_.echo) {
    for (uint8_t c : typed) output_.csend(c);
    output_.csend(13);
    output_.flush();
  } else {
    sink_.line_entered();
  }
  // The line as a session window gives it: what the output line showed (the
  // prompt), then what was typed.
  input_.assign(curline_.begin(), curline_.end());
  input_.insert(input_.end(), typed.begin(), typed.end());
  curline_.clear();
  text = input_.data();
  return int32_t(input_.size());
}

void TerminalSession::refuse_line(const std::u32string& chars, size_t bad, const std::basic_string<uint8_t>& prompt) {
  // The line cannot be given to the task: a character the set does not
  // have would become another symbol. The report names the character and
  // points at it under the line, as an error report does.
  std::string shown;
  for (char32_t cp : chars) append_utf8(shown, cp);
  const std::string indent = sink_.translate(prompt);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(chars[bad]));
  std::string report = options_.echo ? shown + "\n" : "";
  report += "UNKNOWN CHARACTER " + std::string(code) + "\n" + indent + shown + "\n";
  report += std::string(prompt.size() + bad, ' ') + "^\n";
  if (out_ && !gone_.load()) out_(report);
  curline_.clear();
  sink_.line_entered();
}

std::string TerminalSession::shown_line() const {
  std::string text;
  for (uint8_t c : curline_) append_utf8(text, convert_to_unicode(c));
  return text;
}

int TerminalSession::check_event_attention() {
  if (gone_.load()) throw TaskEnd{0};
  const int64_t t = now_ms();
  if (t - last_flush_ms_ >= kFlushInterval) {
    output_.flush();
    last_flush_ms_ = t;
  }
  int p = pending_.load();
  while (p > 0) {
    if (pending_.compare_exchange_weak(p, p - 1)) return 1;
  }
  return 0;
}

void TerminalSession::install_hooks() {
  TaskHooks& h = block_.task().hooks;
  h.csend = [this](uint8_t c) { csend(c); };
  h.linein = [this](const uint8_t*& text) { return linein(text); };
  h.get_cur_line = [this] { return curline_; };
  h.check_event_attention = [this] { return check_event_attention(); };
  h.off = [this] {
    output_.flush();
    throw TaskEnd{0};
  };
  // The whole time is slept, also when an interrupt arrives meanwhile: the
  // next poll counts it.
  h.sleep_a_while = [](int ms) {
    ms = std::clamp(ms, 0, 100);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now())
      std::this_thread::sleep_for(until - now);
    return ms;
  };
  h.flush_buffer = [this] { output_.flush(); };
  h.change_ws_size = [this](uint32_t size) -> uint32_t {
    return size > kHostAreaSize && block_.resize(size - kHostAreaSize) ? size : 0;
  };
  if (options_.time_of_day) h.time_of_day = options_.time_of_day;
}

int TerminalSession::run() {
  try {
    apl(block_.block(), block_.block_size(), "", block_.ws(), 0);
  } catch (const TaskEnd& e) {
    output_.flush();
    return e.status;
  }
}

}  // namespace zolt
