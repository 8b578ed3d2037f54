// The poll counter's attention check.
#include "interp/kernel/attention_check.h"

#include "interp/workspace/attention.h"

namespace zolt {

void check_attention(Ws& ws) {
  atntrp(ws);
  ws[wsf::atncnt] = ws[wsf::atnint].get();
}

}  // namespace zolt
