// The poll counter's attention check: long loops lower the 16-bit counter
// `atncnt` and call check_attention when it passes below zero.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Polls for an interrupt (which may raise INTERRUPT) and reloads the poll
// counter from `atnint`; returns the poll's result.
int check_attention(Ws& ws);

// One tick of the poll counter: lowers `atncnt` and runs check_attention when
// the counter reaches -1.
inline void poll_tick(Ws& ws) {
  const uint16_t c = uint16_t(ws[wsf::atncnt] - 1);
  ws[wsf::atncnt] = c;
  if (c == 0xFFFF) check_attention(ws);
}

}  // namespace zolt
