// The workspace block of a task and the thread's current workspace.
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <utility>

#include "interp/kernel/task_state.h"
#include "interp/kernel/ws.h"
#include "interp/workspace/task_header.h"

namespace zolt {

namespace {
thread_local Ws* t_current = nullptr;
}

Ws* current_ws() { return t_current; }
void set_current_ws(Ws* ws) { t_current = ws; }

// A large block asks for huge pages where the system gives them on request:
// a load reads tens of megabytes into fresh memory, and taking it in 2 MB
// pages spares a fault per 4 KB page (a 40 MB )LOAD in 0.65 of a plain read
// of the file, against 1.1-1.3 with small pages).
WsBlock::Memory WsBlock::allocate(uint64_t bytes) {
  Memory m(static_cast<uint8_t*>(std::calloc(bytes, 1)));
  if (m && bytes >= (4u << 20)) {
    const uintptr_t a = (reinterpret_cast<uintptr_t>(m.get()) + 0x1fffff) & ~uintptr_t(0x1fffff);
    const uintptr_t e = (reinterpret_cast<uintptr_t>(m.get()) + bytes) & ~uintptr_t(0x1fffff);
    if (e > a) ::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
  }
  return m;
}

WsBlock::WsBlock(uint32_t size) {
  size &= ~3u;
  size_ = uint64_t(kHostAreaSize) + size;
  mem_ = allocate(size_);
  if (!mem_) throw std::bad_alloc();
  ws_.base = mem_.get() + kHostAreaSize;
  ws_.task = &task_;
  task_.block = this;
  ws_.host<uint32_t>(th::wssize) = size;
  ws_.host<int16_t>(th::printwidth) = 80;
  ws_.host<int16_t>(th::promptrepl) = 32;
}

void WsBlock::Free::operator()(uint8_t* p) const { std::free(p); }

bool WsBlock::resize(uint32_t size) {
  size &= ~3u;
  const uint64_t total = uint64_t(kHostAreaSize) + size;
  // Zero pages from the system, like the first block.
  Memory mem = allocate(total);
  if (!mem) return false;
  std::memcpy(mem.get(), mem_.get(), kHostAreaSize);
  mem_ = std::move(mem);
  size_ = total;
  ws_.base = mem_.get() + kHostAreaSize;
  ws_.host<uint32_t>(th::wssize) = size;
  return true;
}

bool WsBlock::exchange(Memory& mem, uint64_t bytes) {
  if (!mem || bytes != size_) return false;
  std::memcpy(mem.get(), mem_.get(), kHostAreaSize);
  std::swap(mem, mem_);
  ws_.base = mem_.get() + kHostAreaSize;
  return true;
}

WsBlock::~WsBlock() {
  if (t_current == &ws_) t_current = nullptr;
}

}  // namespace zolt
