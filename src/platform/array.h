// The framework's dynamic array: items of one fixed size, copied in and out as
// bytes and counted from 1. Out-of-range indexes are no error: insertion
// clamps them, the other operations ignore them. Owners that must not lose
// items while they walk the array lock it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt {

using ArrayIndexT = int32_t;
inline constexpr ArrayIndexT index_Bad = 0;  // no item: what a failed search gives
inline constexpr ArrayIndexT index_First = 1;
inline constexpr ArrayIndexT index_Last = INT32_MAX;  // inserting here appends

class LArray {
 public:
  explicit LArray(std::size_t itemSize);
  LArray(const LArray&) = delete;
  LArray& operator=(const LArray&) = delete;
  virtual ~LArray();

  std::size_t GetItemSize() const { return item_size_; }
  ArrayIndexT GetCount() const { return count_; }
  bool ValidIndex(ArrayIndexT index) const { return index >= 1 && index <= count_; }

  // The bytes of an item in place, null for an index out of range; valid
  // until the array next grows or shrinks.
  void* GetItemPtr(ArrayIndexT index);
  const void* GetItemPtr(ArrayIndexT index) const;
  // Copies an item out; false (and nothing copied) for an index out of range.
  bool FetchItemAt(ArrayIndexT index, void* item) const;
  // The first item whose bytes equal those at `item`, index_Bad when none.
  ArrayIndexT FetchIndexOf(const void* item) const;

  // Inserts `count` copies of the item (zero bytes when `item` is null) so
  // that the first lands at `index`. An index beyond the end, or one that is
  // negative (huge as an unsigned number), appends; index 0 inserts at the
  // front. Returns the index of the first inserted item. Throws
  // LException(err_NilPointer) when memory is short.
  virtual ArrayIndexT InsertItemsAt(uint32_t count, ArrayIndexT index, const void* item);
  ArrayIndexT AddItem(const void* item) { return InsertItemsAt(1, index_Last, item); }
  // Removes `count` items from `index` on. A starting index outside 1 to the
  // count removes nothing; a range that runs past the end is cut there.
  virtual void RemoveItemsAt(uint32_t count, ArrayIndexT index);
  // Removes every item after `index` (all of them for 0).
  void RemoveAllItemsAfter(ArrayIndexT index);
  // Replaces an item's bytes; nothing for an index out of range.
  virtual void SetItemAt(ArrayIndexT index, const void* item);
  // Swaps two items; nothing when either index is out of range.
  virtual void SwapItems(ArrayIndexT a, ArrayIndexT b);
  // Takes an item out and puts it back so that it lands at `to`; nothing
  // when either index is out of range.
  virtual void MoveItem(ArrayIndexT from, ArrayIndexT to);

  // Locks nest: the array is locked until every Lock has its Unlock.
  void Lock() { ++locks_; }
  void Unlock() {
    if (locks_ > 0) --locks_;
  }
  bool IsLocked() const { return locks_ > 0; }

 private:
  std::byte* at(ArrayIndexT index) { return bytes_.data() + std::size_t(index - 1) * item_size_; }
  const std::byte* at(ArrayIndexT index) const { return bytes_.data() + std::size_t(index - 1) * item_size_; }

  std::size_t item_size_;
  ArrayIndexT count_ = 0;
  int locks_ = 0;
  std::vector<std::byte> bytes_;
};

}  // namespace zolt
