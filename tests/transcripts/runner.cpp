// The transcript runner: runs each session transcript named on the command
// line and reports the first difference of each, with file and line.
#include <cstdio>
#include <cstring>

#include "support/transcript.h"
#include "ide/printing/hard_copy.h"
#include "wi/core/window_interface.h"

int main(int argc, char** argv) {
  // --fresh-home: each session starts from an empty home folder with no
  // XDG settings, as on a new machine.
  const bool fresh_home = argc > 1 && std::strcmp(argv[1], "--fresh-home") == 0;
  const int first = fresh_home ? 2 : 1;
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--fresh-home] transcript...\n", argv[0]);
    return 2;
  }
  zolt::InstallWindowInterface();
  zolt::InstallPrinting();
  int failed = 0;
  for (int i = first; i < argc; i++) {
    const zolt::test::TranscriptResult r = zolt::test::run_transcript(argv[i], fresh_home);
    if (!r.ok) {
      std::fprintf(stderr, "%s\n", r.message.c_str());
      failed++;
    }
  }
  return failed == 0 ? 0 : 1;
}
