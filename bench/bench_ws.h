// A cleared workspace shared by the benchmarks of one program.
#pragma once

#include "host/host_services.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"

namespace zolt::bench {

template <uint32_t Size>
struct BenchWs {
  WsBlock block{Size};
  BenchWs() {
    install_host_services();
    set_current_ws(&block.ws());
    clear_ws_image(block.ws());
  }
  Ws& ws() { return block.ws(); }
};

}  // namespace zolt::bench
