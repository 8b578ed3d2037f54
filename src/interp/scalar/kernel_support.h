// What the typed loops share: loads and stores of elements through unaligned
// data pointers, packed-boolean helpers, the check of every stored double,
// and the per-element attention countdown.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/ws.h"

namespace zolt::kern {

inline int32_t ldi(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t ldw(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline double ldd(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void sti(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void stw(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void std8(uint8_t* p, double v) { std::memcpy(p, &v, 8); }

inline constexpr uint32_t TOP = 0x80000000u;


// Elements per block of the whole-vector loops: a fixed trip count that the
// compiler vectorises, followed by a scalar tail.
inline constexpr size_t kBlock = 16;

// Element b (0 first) of a boolean word: its bit 31 - b.
inline uint32_t bit_of(uint32_t word, uint32_t b) { return (word >> (31 - b)) & 1; }
// A word whose 32 bits all equal the most significant bit of w.
inline uint32_t spread_top(uint32_t w) { return (w & TOP) ? 0xFFFFFFFFu : 0u; }
// Words holding n booleans.
inline uint32_t bool_words(uint32_t n) { return uint32_t((uint64_t(n) + 31) / 32); }

// Eight bytes holding 0 or 1, the first at the lowest address, as eight bits
// with the first in the top bit.
inline uint32_t pack8(const uint8_t* t) {
  uint64_t x;
  std::memcpy(&x, t, 8);
  return uint32_t((x * 0x8040201008040201ull) >> 56);
}
// 32 such bytes as one boolean word, the first in the most significant bit.
inline uint32_t pack32(const uint8_t* t) {
  return pack8(t) << 24 | pack8(t + 8) << 16 | pack8(t + 16) << 8 | pack8(t + 24);
}

// A packed boolean argument read bit by bit: the bit position starts at 31
// and falls by one per element unless the argument is single; below 0 the
// word pointer moves on by 4 and the position returns to 31.
struct BitReader {
  uint8_t* p;
  int pos = 31;
  bool single;
  BitReader(uint8_t* start, bool is_single) : p(start), single(is_single) {}
  uint32_t next() {
    const uint32_t b = (ldw(p) >> pos) & 1;
    if (!single && --pos < 0) {
      pos = 31;
      p += 4;
    }
    return b;
  }
};

// A packed boolean result built bit by bit from bit 31 down: a full word is
// stored and the pointer moves on; finish() stores a partial last word
// without moving the pointer. Unused low bits are 0.
struct BitWriter {
  uint8_t* p;
  uint32_t word = 0;
  int pos = 31;
  explicit BitWriter(uint8_t* start) : p(start) {}
  void put(uint32_t bit) {
    word |= bit << pos;
    if (--pos < 0) {
      stw(p, word);
      p += 4;
      word = 0;
      pos = 31;
    }
  }
  void finish() {
    if (pos != 31) stw(p, word);
  }
};

// Every double a typed loop stores: a negative zero becomes +0.0; an
// infinite or not-a-number value is a DOMAIN ERROR.
inline bool nonfinite(double v) {
  return (std::bit_cast<uint64_t>(v) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}
inline double dblchk(double v, Ws& ws) {
  if (nonfinite(v)) domner(ws);
  return v + 0.0;  // -0.0 + 0.0 is +0.0; every other value is unchanged
}
// +0.0 for a negative zero, every other value unchanged.
inline double poszero(double v) { return v + 0.0; }

// One poll of a kernel that loops element by element: a kernel of more than
// 65536 elements runs the attention check itself, so that it answers an
// interrupt while it runs; a shorter one ticks the poll counter.
inline void kernel_poll(uint64_t count, Ws& ws) {
  if (count > 65536)
    check_attention(ws);
  else
    poll_tick(ws);
}

// The per-element attention countdown: it starts at (count - 1) mod 65536
// and the kernel polls at each element where it is 0, so a loop polls at its
// last element and every 65536 elements before it.
class Countdown {
  uint32_t count_;
  uint16_t cd_;

 public:
  explicit Countdown(uint32_t count) : count_(count), cd_(uint16_t(count - 1)) {}
  void step(Ws& ws) {
    if (cd_ == 0) kernel_poll(count_, ws);
    --cd_;
  }
};

// Polls for the elements [done_before, done) of a loop of `count` elements
// that is run a run of elements at a time: the polls fall on the elements
// whose distance from the last is a multiple of 65536.
inline void poll_run(uint32_t count, uint64_t done_before, uint64_t done, Ws& ws) {
  const uint64_t first = (uint64_t(count) - 1) % 65536;  // the first tick's element
  uint64_t next = done_before <= first ? first : first + ((done_before - first + 65535) / 65536) * 65536;
  for (; next < done; next += 65536) kernel_poll(count, ws);
}

}  // namespace zolt::kern
