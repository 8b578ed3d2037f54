// Free space of a component file: the queue of at most 62 free extents in
// the descriptor's copy, best-fit allocation cut from the front of the
// chosen extent, release merged with free neighbours, and the copying of
// block runs between two tied files.
#include <algorithm>

#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"

namespace zolt {

using namespace cf;

namespace {

struct Extent {
  uint32_t first, len;
};

uint8_t* slot(Supdsct& d, uint32_t k) { return d.fque.data() + fq::first + 8 * k; }
Extent get(Supdsct& d, uint32_t k) { return {be32(slot(d, k)), be32(slot(d, k) + 4)}; }
void put(Supdsct& d, uint32_t k, Extent e) {
  put_be32(slot(d, k), e.first);
  put_be32(slot(d, k) + 4, e.len);
}
void set_count(Supdsct& d, uint32_t n) { SW(d.fque.data(), fq::count, n); }

// Removes extent k, keeping the order of those after it (`fgtspd`).
void fgtspd(Supdsct& d, uint32_t k) {
  const uint32_t n = fq_count(d);
  for (uint32_t i = k; i + 1 < n; i++) put(d, i, get(d, i + 1));
  put(d, n - 1, {0, 0});
  set_count(d, n - 1);
}

}  // namespace

uint32_t fq_count(const Supdsct& d) { return W(d.fque.data(), fq::count); }

uint32_t fgtspc(uint32_t n, Supdsct& d) {
  const uint32_t count = fq_count(d);
  if (count == 0) fercm(CF_DISK_FULL, d);
  int64_t chosen = -1;
  uint32_t chosen_len = 0;
  const uint8_t* lens = d.fque.data() + fq::first + 4;
  for (uint32_t k = 0; k < count && k < fq::kMax; k++) {
    const uint32_t len = be32(lens + 8 * k);
    if (len >= n && (chosen < 0 || len <= chosen_len)) {
      chosen = k;
      chosen_len = len;
    }
  }
  if (chosen < 0) fercm(CF_DISK_FULL, d);
  Extent e = get(d, uint32_t(chosen));
  const uint32_t first = e.first;
  e.len -= n;
  if (e.len != 0) {
    e.first += n;
    put(d, uint32_t(chosen), e);
  } else {
    fgtspd(d, uint32_t(chosen));
  }
  return first;
}

uint32_t ffrspc(uint32_t first, uint32_t n, Supdsct& d) {
  if (fq_count(d) == 0) {
    put(d, 0, {first, n});
    set_count(d, 1);
    return first;
  }
  // Merge with neighbours until none is left.
  for (bool merged = true; merged;) {
    merged = false;
    for (uint32_t k = 0; k < fq_count(d); k++) {
      const Extent e = get(d, k);
      if (uint64_t(first) + n == e.first) {
        n += e.len;
      } else if (uint64_t(e.first) + e.len == first) {
        first = e.first;
        n += e.len;
      } else {
        continue;
      }
      fgtspd(d, k);
      merged = true;
      break;
    }
  }
  const uint32_t count = fq_count(d);
  if (count < fq::kMax) {
    put(d, count, {first, n});
    set_count(d, count + 1);
    return first;
  }
  // A full queue keeps its 62 largest extents: the smallest of the 63 is
  // carried out and lost to the file.
  Extent carried{first, n};
  for (uint32_t k = count; k-- > 0;) {
    const Extent e = get(d, k);
    if (carried.len > e.len) {
      put(d, k, carried);
      carried = e;
    }
  }
  return carried.first;
}

void copy_file_blocks(uint32_t source, uint32_t n, uint32_t destination, Supdsct& d) {
  if (uint64_t(source) + n > kEndBlock || uint64_t(destination) + n > kEndBlock || d.copy_buf_size < kBlock)
    fercm(CF_IO, d);
  int64_t from = int64_t(source) * kBlock, to = int64_t(destination) * kBlock;
  uint64_t left = uint64_t(n) * kBlock;
  while (left > 0) {
    const uint32_t chunk = uint32_t(std::min<uint64_t>(left, d.copy_buf_size));
    if (file_services().comp_read(d.source_tie, chunk, from, d.copy_buf, false) != 0 ||
        file_services().comp_write(d.dest_tie, chunk, to, d.copy_buf, false) != 0)
      fercm(CF_IO, d);
    from += chunk;
    to += chunk;
    left -= chunk;
  }
}

}  // namespace zolt
