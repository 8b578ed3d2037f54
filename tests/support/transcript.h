// Session transcripts: a file of input lines, each as typed after the
// six-blank prompt, followed by the exact output expected (the format is in
// tests/transcripts/README.md). A transcript is run through a terminal
// session in this process and compared line by line; the heap is verified
// before every input line is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolt::test {

struct TranscriptLine {
  bool input;          // typed after the prompt
  std::string text;    // the typed text, or the output line
  int lineno;          // line of the file
  std::string prompt;  // a definition-mode prompt ([n] and blanks); empty: six blanks
  // A line read by ⍞: `text` is the whole session line, the prompt that the
  // session shows when it reads followed by what is typed.
  bool char_input = false;
};

// The time of day every transcript session sees (time stamps): 12.34.56 on
// 3 February 2001.
inline constexpr uint32_t kTranscriptTime = (12 * 3600 + 34 * 60 + 56) * 1000;
inline constexpr uint32_t kTranscriptDate = 2 * 10000 + 3 * 100 + 1;

// Reads a transcript; a line that cannot be told apart sets `error`.
std::vector<TranscriptLine> parse_transcript(const std::string& content, std::string& error);

struct TranscriptResult {
  bool ok = true;
  std::string message;  // file:line of the first difference, expected and actual text
};

// Runs the transcript and compares what the session shows with it. With
// `fresh_home` the session starts as on a new machine: a home folder with
// nothing in it and no XDG settings.
TranscriptResult run_transcript(const std::string& path, bool fresh_home = false);

// The session a transcript runs in, fed the given input lines (`input` set,
// line numbers for the caller's own use): echoed, in a workspace of 1 MB, at
// the transcripts' time of day, with the heap verified before every line is
// read.
struct SessionRun {
  int status = 0;          // what the session returned
  std::string output;      // everything it wrote, from its CLEAR WS on
  std::string heap_error;  // empty, or how the heap was found damaged
  size_t lines_read = 0;   // then: the lines read before it was (0: none)
};
SessionRun run_session(const std::vector<TranscriptLine>& lines);
// Input lines for run_session, each typed after the six-blank prompt.
std::vector<TranscriptLine> typed_lines(const std::vector<std::string>& texts);

}  // namespace zolt::test
