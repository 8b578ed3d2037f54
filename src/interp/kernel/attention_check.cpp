// The poll counter's attention check.
#include "interp/kernel/attention_check.h"

#include "interp/workspace/attention.h"

namespace zolt {

int check_attention(Ws& ws) {
  const int r = atntrp(ws);
  ws[wsf::atncnt] = ws[wsf::atnint].get();
  return r;
}

}  // namespace zolt
