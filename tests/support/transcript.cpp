// Running session transcripts.
#include "support/transcript.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "interp/workspace/convert_ws.h"
#include "support/tempdir.h"
#include "support/testkit.h"
#include "task/terminal_session.h"

namespace zolt::test {

namespace {

constexpr std::string_view kPrompt = "      ";
constexpr char kOutputMark = '|';
constexpr std::string_view kCharInputMark = "⍞";

// The session drops the blanks that end a line.
std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The definition-mode prompt that begins a line: [, a line number, ], padded
// with blanks to five characters, and one blank. 0 when there is none.
size_t definition_prompt(const std::string& line) {
  if (line.empty() || line[0] != '[') return 0;
  size_t i = 1;
  while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '.')) ++i;
  if (i == 1 || i >= line.size() || line[i] != ']') return 0;
  return std::max<size_t>(i + 1, 5) + 1;
}

// The fresh folder a transcript runs in, removed with what it holds when
// the run ends: it is the working folder, the home folder ($HOME) and,
// unless the run starts from a fresh home, the documents folder, so that
// file names without a folder (library 0) and relative paths name files in
// it. From a fresh home the documents folder is found as on a new machine:
// no XDG settings, so ~/Documents, which does not exist yet. The previous
// working folder and settings come back afterwards.
class TranscriptFolder {
 public:
  explicit TranscriptFolder(bool fresh_home) {
    for (Saved& v : saved_) {
      if (const char* d = std::getenv(v.name)) v.value = d;
    }
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd != nullptr) old_cwd_ = cwd;
    std::free(cwd);
    if (dir_.path().empty()) return;
    std::error_code ec;
    path_ = std::filesystem::canonical(dir_.path(), ec).string();
    if (ec) return;
    ::setenv("HOME", path_.c_str(), 1);
    if (fresh_home) {
      ::unsetenv("XDG_DOCUMENTS_DIR");
      ::unsetenv("XDG_CONFIG_HOME");
    } else {
      ::setenv("XDG_DOCUMENTS_DIR", path_.c_str(), 1);
    }
    ok_ = ::chdir(path_.c_str()) == 0;
  }
  TranscriptFolder(const TranscriptFolder&) = delete;
  TranscriptFolder& operator=(const TranscriptFolder&) = delete;
  ~TranscriptFolder() {
    if (!old_cwd_.empty() && ::chdir(old_cwd_.c_str()) != 0) return;
    for (const Saved& v : saved_) {
      if (v.value)
        ::setenv(v.name, v.value->c_str(), 1);
      else
        ::unsetenv(v.name);
    }
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  Saved saved_[3] = {{"HOME", {}}, {"XDG_DOCUMENTS_DIR", {}}, {"XDG_CONFIG_HOME", {}}};
  TempDir dir_;
  std::string path_;
  std::string old_cwd_;
  bool ok_ = false;
};

// The folder's path in a line of output, shown as "~": it differs on every
// run, and it is the session's home folder.
std::string home_as_tilde(std::string line, const std::string& home) {
  if (home.empty()) return line;
  for (size_t at = line.find(home); at != std::string::npos; at = line.find(home, at + 1)) line.replace(at, home.size(), "~");
  return line;
}

}  // namespace

std::vector<TranscriptLine> parse_transcript(const std::string& content, std::string& error) {
  std::vector<TranscriptLine> out;
  int lineno = 0;
  for (std::string line : split_lines(content)) {
    ++lineno;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, kPrompt.size(), kPrompt) == 0) {
      out.push_back({true, line.substr(kPrompt.size()), lineno, ""});
    } else if (const size_t p = definition_prompt(line); p != 0) {
      std::string prompt = line.substr(0, std::min(p, line.size()));
      prompt.resize(p, ' ');
      out.push_back({true, line.size() > p ? line.substr(p) : "", lineno, prompt});
    } else if (line.compare(0, kCharInputMark.size(), kCharInputMark) == 0) {
      out.push_back({true, line.substr(kCharInputMark.size()), lineno, "", true});
    } else if (!line.empty() && line[0] == kOutputMark) {
      out.push_back({false, line.substr(1), lineno, ""});
    } else if (!line.empty() && line[0] == ' ') {
      error = std::to_string(lineno) + ": a line that begins with fewer than six blanks must be marked with |";
      return {};
    } else {
      out.push_back({false, line, lineno, ""});
    }
  }
  return out;
}

SessionRun run_session(const std::vector<TranscriptLine>& lines) {
  SessionRun run;
  size_t next = 0;
  TerminalSession::Options options;
  options.echo = true;
  options.ws_size = 1024 * 1024;
  options.time_of_day = [](uint32_t& date) {
    date = kTranscriptDate;
    return kTranscriptTime;
  };
  options.before_read = [&](Ws& ws) {
    if (!run.heap_error.empty()) return;
    run.heap_error = verify_heap(ws);
    // Whatever state a line leaves, a save then writes an image the loader
    // takes: the workspace passes the loader's own check as it lies (but
    // while ⍞ reads, which takes no command).
    if (run.heap_error.empty() && !(ws[wsf::istate] & IS_QQIN))
      if (const int rule = check_integrity(ws); rule != 0)
        run.heap_error = "a save would write an image the loader refuses (rule " + std::to_string(rule) + ": " +
                         integrity_reason(rule) + ")";
    if (!run.heap_error.empty()) run.lines_read = next;
  };
  TerminalSession* running = nullptr;
  TerminalSession session(
      [&](std::string& line) {
        if (next == lines.size()) return TerminalSession::Read::End;
        const TranscriptLine& l = lines[next++];
        line = l.text;
        // A ⍞ line is typed after the prompt the session shows.
        if (l.char_input) {
          const std::string shown = running->shown_line();
          if (line.compare(0, shown.size(), shown) == 0)
            line.erase(0, shown.size());
          else if (rstrip(line) == rstrip(shown))
            line.clear();  // nothing typed; the file dropped the prompt's blanks
        }
        return TerminalSession::Read::Line;
      },
      [&](std::string_view text) { run.output.append(text); }, options);
  running = &session;
  run.status = session.run();
  return run;
}

std::vector<TranscriptLine> typed_lines(const std::vector<std::string>& texts) {
  std::vector<TranscriptLine> lines;
  for (const std::string& t : texts) lines.push_back({true, t, 0, ""});
  return lines;
}

TranscriptResult run_transcript(const std::string& path, bool fresh_home) {
  TranscriptResult res;
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, path + ": cannot be read"};
  std::stringstream ss;
  ss << in.rdbuf();
  std::string err;
  const std::vector<TranscriptLine> lines = parse_transcript(ss.str(), err);
  if (!err.empty()) return {false, path + ":" + err};

  const TranscriptFolder folder(fresh_home);
  if (!folder.ok()) return {false, path + ": no working folder could be made"};
  // The session: the transcript's input lines, output into a string.
  std::vector<TranscriptLine> typed;
  for (const TranscriptLine& l : lines)
    if (l.input) typed.push_back(l);
  const SessionRun run = run_session(typed);
  if (!run.heap_error.empty()) {
    const int at = run.lines_read == 0 ? 0 : typed[run.lines_read - 1].lineno;
    return {false, path + ":" + std::to_string(at) + ": the heap is damaged after this line: " + run.heap_error};
  }
  if (run.status != 0) return {false, path + ": the session ended with status " + std::to_string(run.status)};
  const std::string& output = run.output;

  // What the session showed: after the clear's message, and without the
  // prompt left at the end of the input.
  std::vector<std::string> actual = split_lines(output);
  if (actual.empty() || actual.front() != "CLEAR WS") return {false, path + ": the session did not start with CLEAR WS"};
  actual.erase(actual.begin());
  if (!actual.empty() && rstrip(actual.back()).empty()) actual.pop_back();

  for (size_t i = 0; i < lines.size() || i < actual.size(); i++) {
    const std::string want =
        i < lines.size()
            ? rstrip(lines[i].input && !lines[i].char_input
                         ? (lines[i].prompt.empty() ? std::string(kPrompt) : lines[i].prompt) + lines[i].text
                         : lines[i].text)
            : "";
    const std::string got = i < actual.size() ? rstrip(home_as_tilde(actual[i], folder.path())) : "";
    const bool missing = i >= actual.size();
    const bool extra = i >= lines.size();
    if (missing || extra || want != got) {
      const int at = i < lines.size() ? lines[i].lineno : (lines.empty() ? 1 : lines.back().lineno + 1);
      std::ostringstream m;
      m << path << ":" << at << ": first difference\n"
        << "  expected: " << (extra ? "(end of transcript)" : "\"" + want + "\"") << "\n"
        << "  actual:   " << (missing ? "(end of output)" : "\"" + got + "\"");
      return {false, m.str()};
    }
  }
  return res;
}

}  // namespace zolt::test
