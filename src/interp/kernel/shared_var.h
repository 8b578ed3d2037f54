// A shared variable's value: a heap object of 16 bytes owned by its symbol
// entry (kind 7), holding the processor number and the host's handle for
// the coupling in the two words after its header.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt::svrec {
inline constexpr wsoff processor = 8;
inline constexpr wsoff handle = 12;
inline constexpr uint32_t DATA = 8;  // bytes after the header
}  // namespace zolt::svrec
