// zolt-term: the terminal session program. Runs one task with UTF-8 lines on
// standard input and the session's output on standard output.
#include <cstdio>

#include "app/banner.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"

int main(int argc, char** argv) {
  std::printf("%s\n", zolt::kBanner);
  if (argc > 1) std::printf("(input file %s)\n", argv[1]);
  zolt::WsBlock block(20480u * 1024u);
  zolt::clear_ws_image(block.ws());
  std::printf("clear ws\n");
  std::printf("This build holds the workspace, heap and symbol table; it cannot execute APL lines yet.\n");
  return 0;
}
