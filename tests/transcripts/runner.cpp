// The transcript runner: runs each session transcript named on the command
// line and reports the first difference of each, with file and line.
#include <cstdio>

#include "support/transcript.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s transcript...\n", argv[0]);
    return 2;
  }
  int failed = 0;
  for (int i = 1; i < argc; i++) {
    const zolt::test::TranscriptResult r = zolt::test::run_transcript(argv[i]);
    if (!r.ok) {
      std::fprintf(stderr, "%s\n", r.message.c_str());
      failed++;
    }
  }
  return failed == 0 ? 0 : 1;
}
