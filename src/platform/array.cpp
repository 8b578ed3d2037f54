// The framework's dynamic array of fixed-size items.
#include "platform/array.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/exception.h"

namespace zolt {

// Stores the items back to back in one byte vector, so item n starts at byte (n - 1) * item_size_
// and the vector's length must stay count_ * item_size_. Insertion and removal change the bytes
// and the count together, while searching, copying and swapping work on the raw bytes in place. An
// index is checked or clamped before it becomes an address, because at() does no checking.
LArray::LArray(std::size_t itemSize) : item_size_(itemSize) {}

LArray::~LArray() = default;

void* LArray::GetItemPtr(ArrayIndexT index) { return ValidIndex(index) ? at(index) : nullptr; }

const void* LArray::GetItemPtr(ArrayIndexT index) const { return ValidIndex(index) ? at(index) : nullptr; }

bool LArray::FetchItemAt(ArrayIndexT index, void* item) const {
  if (!ValidIndex(index)) return false;
  std::memcpy(item, at(index), item_size_);
  return true;
}

ArrayIndexT LArray::FetchIndexOf(const void* item) const {
  for (ArrayIndexT i = 1; i <= count_; ++i)
    if (std::memcmp(at(i), item, item_size_) == 0) return i;
  return index_Bad;
}

ArrayIndexT LArray::InsertItemsAt(uint32_t count, ArrayIndexT index, const void* item) {
  // The unsigned comparison catches negative indexes along with those too far out: with 3 items,
  // -1 becomes 4294967295, which is above 4, so the new items start at 4.
  if (uint32_t(index) > uint32_t(count_) + 1) index = count_ + 1;
  if (index == 0) index = 1;
  if (count == 0) return index;
  if (uint64_t(count_) + count > uint64_t(INT32_MAX)) throw LException(err_NilPointer);
  const std::size_t offset = std::size_t(index - 1) * item_size_;
  const std::size_t size = std::size_t(count) * item_size_;
  try {
    bytes_.insert(bytes_.begin() + std::ptrdiff_t(offset), size, std::byte{0});
  } catch (const std::bad_alloc&) {
    throw LException(err_NilPointer);
  } catch (const std::length_error&) {
    throw LException(err_NilPointer);
  }
  if (item != nullptr)
    for (uint32_t k = 0; k < count; ++k) std::memcpy(bytes_.data() + offset + k * item_size_, item, item_size_);
  // Raised only once the bytes are in, so a failed allocation leaves the count matching the
  // storage.
  count_ += ArrayIndexT(count);
  return index;
}

void LArray::RemoveItemsAt(uint32_t count, ArrayIndexT index) {
  if (!ValidIndex(index) || count == 0) return;
  // With 5 items, asking for 10 from index 4 removes min(10, 5 - 4 + 1) = 2.
  const ArrayIndexT n = ArrayIndexT(std::min<uint64_t>(count, uint64_t(count_ - index + 1)));
  auto first = bytes_.begin() + std::ptrdiff_t(std::size_t(index - 1) * item_size_);
  bytes_.erase(first, first + std::ptrdiff_t(std::size_t(n) * item_size_));
  count_ -= n;
}

void LArray::RemoveAllItemsAfter(ArrayIndexT index) {
  if (index < count_) RemoveItemsAt(uint32_t(count_ - std::max(index, 0)), std::max(index, 0) + 1);
}

void LArray::SetItemAt(ArrayIndexT index, const void* item) {
  if (ValidIndex(index)) std::memcpy(at(index), item, item_size_);
}

void LArray::SwapItems(ArrayIndexT a, ArrayIndexT b) {
  if (!ValidIndex(a) || !ValidIndex(b) || a == b) return;
  std::swap_ranges(at(a), at(a) + item_size_, at(b));
}

void LArray::MoveItem(ArrayIndexT from, ArrayIndexT to) {
  if (!ValidIndex(from) || !ValidIndex(to) || from == to) return;
  std::byte* f = at(from);
  std::byte* t = at(to);
  // The items in between shift by one place: moving 1 to 3 in A B C D gives B C A D, moving 3 to 1
  // gives C A B D.
  if (from < to)
    std::rotate(f, f + item_size_, t + item_size_);
  else
    std::rotate(t, f, f + item_size_);
}

}  // namespace zolt
