// The registry of host objects held by number: one map from id to kind and
// object for the whole process. Channels run on task threads, which are
// cooperative, but objects may go on any thread: a mutex keeps the map
// sound whoever calls.
#include "wi/channels/host_blocks.h"

#include <map>
#include <mutex>
#include <new>

namespace zolt {

namespace {

struct Entry {
  HostKind kind;
  std::shared_ptr<void> object;
};

struct Registry {
  std::mutex lock;
  std::map<uint32_t, Entry> entries;
  // Ids start well above small numbers, so that a count or a coordinate
  // taken for an id is refused rather than found.
  uint32_t next = 0x00100001;
  int64_t in_use = 0;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives to the end of the process
  return *r;
}

bool is_block(HostKind kind) { return kind == HostKind::kHandle || kind == HostKind::kPointer; }

uint32_t add(Registry& r, HostKind kind, std::shared_ptr<void> object) {
  if (r.next >= 0x7FFFFFF0u) return 0;  // ids stay positive 32-bit numbers
  const uint32_t id = r.next++;
  r.entries.emplace(id, Entry{kind, std::move(object)});
  return id;
}

// Takes `size` more bytes of the process's allowance for blocks; false when
// they would pass it.
bool reserve(int64_t size) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (size > 0 && r.in_use + size > HostBlocks::kMaxTotal) return false;
  r.in_use += size;
  return true;
}

}  // namespace

uint32_t HostBlocks::NewBlock(HostKind kind, int64_t size) {
  if (!is_block(kind) || size < 0 || size > kMaxBlock || !reserve(size)) return 0;
  std::shared_ptr<HostBlock> block;
  try {
    block = std::make_shared<HostBlock>();
    block->bytes.assign(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    reserve(-size);
    return 0;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  const uint32_t id = add(r, kind, block);
  if (!id) r.in_use -= size;
  return id;
}

uint32_t HostBlocks::NewBlock(HostKind kind, std::vector<uint8_t> bytes) {
  const int64_t size = int64_t(bytes.size());
  if (!is_block(kind) || size > kMaxBlock || !reserve(size)) return 0;
  auto block = std::make_shared<HostBlock>();
  block->bytes = std::move(bytes);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  const uint32_t id = add(r, kind, block);
  if (!id) r.in_use -= size;
  return id;
}

void* HostBlocks::Find(uint32_t id, HostKind kind) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.entries.find(id);
  if (it == r.entries.end() || it->second.kind != kind) return nullptr;
  return it->second.object.get();
}

HostBlock* HostBlocks::Block(uint32_t id, HostKind kind) {
  return is_block(kind) ? static_cast<HostBlock*>(Find(id, kind)) : nullptr;
}

HostBlock* HostBlocks::AnyBlock(uint32_t id) {
  if (HostBlock* b = Block(id, HostKind::kPointer)) return b;
  return Block(id, HostKind::kHandle);
}

bool HostBlocks::Resize(HostBlock& block, int64_t size) {
  if (size < 0 || size > kMaxBlock) return false;
  const int64_t before = int64_t(block.bytes.size());
  if (!reserve(size - before)) return false;
  try {
    block.bytes.resize(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    reserve(before - size);
    return false;
  }
  return true;
}

uint32_t HostBlocks::Add(HostKind kind, std::shared_ptr<void> object) {
  if (is_block(kind) || !object) return 0;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return add(r, kind, std::move(object));
}

bool HostBlocks::Dispose(uint32_t id, HostKind kind) {
  std::shared_ptr<void> going;  // released after the lock
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.entries.find(id);
  if (it == r.entries.end() || it->second.kind != kind) return false;
  going = std::move(it->second.object);
  if (is_block(kind)) r.in_use -= int64_t(static_cast<HostBlock*>(going.get())->bytes.size());
  r.entries.erase(it);
  return true;
}

int64_t HostBlocks::BytesInUse() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.in_use;
}

}  // namespace zolt
