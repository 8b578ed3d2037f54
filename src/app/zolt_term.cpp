// zolt-term: the terminal session program. Runs one task with UTF-8 lines on
// standard input and the session's output on standard output.
#include <cstdio>

#include "app/banner.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "task/task_output.h"
#include "task/terminal_sink.h"

int main(int argc, char** argv) {
  std::printf("%s\n", zolt::kBanner);
  if (argc > 1) std::printf("(input file %s)\n", argv[1]);
  std::fflush(stdout);
  zolt::WsBlock block(20480u * 1024u);
  zolt::TaskOutput output{zolt::TerminalSink(stdout)};
  output.attach(block.task());
  zolt::clear_ws_image(block.ws());
  zolt::msgout("clear ws\r", block.ws());
  output.flush();
  std::printf("This build holds the workspace, heap and symbol table; it cannot execute APL lines yet.\n");
  return 0;
}
