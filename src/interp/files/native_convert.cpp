// The conversion codes of the native files: the code table, and the typed
// loops that turn file bytes into APL items after a read and APL items into
// file bytes before a write. Items of more than one byte are kept high byte
// first under a positive code and low byte first under a negative one,
// whatever the host's own order.
#include <bit>
#include <cstring>

#include "interp/files/native_fns.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

// clang-format off
const std::array<NativeCode, kNativeCodes + 1> _sfnread_codes = {{
    {0, T_CHR, 8},     {1, T_BOOL, 1},    {2, T_INT, 32},    {3, T_FLT, 64},
    {4, T_CHR, 8},     {5, T_CHR, 16},    {-2, T_INT, 32},   {-3, T_FLT, 64},
    {-5, T_CHR, 16},   {11, T_BOOL, 1},   {82, T_CHR, 8},    {162, T_CHR, 16},
    {163, T_INT, 16},  {323, T_INT, 32},  {645, T_FLT, 64},  {-162, T_CHR, 16},
    {-163, T_INT, 16}, {-323, T_INT, 32}, {-645, T_FLT, 64}, {6, T_FLT, 32},
    {325, T_FLT, 32},  {-6, T_FLT, 32},   {-325, T_FLT, 32}, {0, 0, 0},
}};
// clang-format on

const NativeCode* find_native_code(int32_t code) {
  for (int i = 0; i < kNativeCodes; i++)
    if (_sfnread_codes[i].code == code) return &_sfnread_codes[i];
  return nullptr;
}

namespace {

constexpr bool kHostBig = std::endian::native == std::endian::big;

inline uint16_t bswap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t bswap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t bswap(uint64_t v) { return __builtin_bswap64(v); }

// An unsigned item of the file, in the file's order (`big`: high byte first).
template <class U>
inline U load(const uint8_t* p, bool big) {
  U v;
  std::memcpy(&v, p, sizeof v);
  return big == kHostBig ? v : bswap(v);
}
template <class U>
inline void store(uint8_t* p, U v, bool big) {
  if (big != kHostBig) v = bswap(v);
  std::memcpy(p, &v, sizeof v);
}
// The order as a constant, so that the typed loops below have no branch
// inside: f(std::true_type) for high byte first.
template <class F>
inline void with_order(bool big, F f) {
  if (big)
    f(std::true_type{});
  else
    f(std::false_type{});
}
// A value of the workspace, in the host's order.
template <class T>
inline T host(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline bool big_order(const NativeCode& row) { return row.code > 0; }

// Item i of simple storage as a number.
inline uint32_t bit_at(const uint8_t* data, uint64_t i) {
  return (host<uint32_t>(data + 4 * (i / 32)) >> (31 - i % 32)) & 1;
}
inline int32_t int_at(const uint8_t* data, uint64_t i) { return host<int32_t>(data + 4 * i); }
inline double flt_at(const uint8_t* data, uint64_t i) { return host<double>(data + 8 * i); }

// A floating item as the 32-bit integer it stands for (the integral test).
inline int32_t whole(double d) {
  int32_t v = 0;
  dblint(d, v);
  return v;
}
inline bool is_whole(double d) {
  int32_t v;
  return dblint(d, v) != 0;
}

// Fills k items of W bytes: put(at, value of item first + i). The width is
// a constant so that the loop can be vectorised.
template <uint32_t W, class Get, class Put>
inline void fill(uint64_t k, uint64_t first, uint8_t* out, Get get, Put put) {
  for (uint64_t i = 0; i < k; i++) put(out + W * i, get(first + i));
}

// Fills k items of the row's width from a numeric source, each value taken
// through `as` (a source item's number in the target's type).
template <uint32_t W, class Put>
void fill_numeric(uint8_t source, const uint8_t* data, uint64_t k, uint64_t first, uint8_t* out, Put put) {
  switch (source) {
    case T_BOOL: return fill<W>(k, first, out, [&](uint64_t i) { return bit_at(data, i); }, put);
    case T_INT: return fill<W>(k, first, out, [&](uint64_t i) { return int_at(data, i); }, put);
    default: return fill<W>(k, first, out, [&](uint64_t i) { return flt_at(data, i); }, put);
  }
}

}  // namespace

void swap_int32(uint64_t n, uint8_t* data) {
  for (uint64_t i = 0; i < n; i++) store<uint32_t>(data + 4 * i, load<uint32_t>(data + 4 * i, !kHostBig), kHostBig);
}

void swap_int64(uint64_t n, uint8_t* data) {
  for (uint64_t i = 0; i < n; i++) store<uint64_t>(data + 8 * i, load<uint64_t>(data + 8 * i, !kHostBig), kHostBig);
}

void convert_read(const NativeCode& row, uint8_t* data, uint64_t n) {
  const bool big = big_order(row);
  switch (row.type) {
    case T_CHR:
      if (row.bits == 16)  // narrowing, front to back
        for (uint64_t i = 0; i < n; i++) data[i] = convert_from_unicode(load<uint16_t>(data + 2 * i, big));
      return;
    case T_BOOL: {
      // The bytes hold the items from the high bit of the first on: whole
      // words of them, first item in the word's top bit.
      const uint64_t bytes = (n + 7) / 8, words = (n + 31) / 32;
      std::memset(data + bytes, 0, size_t(words * 4 - bytes));
      for (uint64_t w = 0; w < words; w++) store<uint32_t>(data + 4 * w, load<uint32_t>(data + 4 * w, true), kHostBig);
      if (n % 32 != 0) {
        const uint32_t last = host<uint32_t>(data + 4 * (words - 1)) & ~(~0u >> (n % 32));
        std::memcpy(data + 4 * (words - 1), &last, 4);
      }
      return;
    }
    case T_INT:
      if (row.bits == 16) {  // widening, back to front
        for (uint64_t i = n; i-- > 0;) {
          const int32_t v = load<uint16_t>(data + 2 * i, big);
          std::memcpy(data + 4 * i, &v, 4);
        }
      } else if (big != kHostBig) {
        swap_int32(n, data);
      }
      return;
    case T_FLT:
      if (row.bits == 32) {  // widening, back to front
        for (uint64_t i = n; i-- > 0;) {
          const double d = std::bit_cast<float>(load<uint32_t>(data + 4 * i, big));
          std::memcpy(data + 8 * i, &d, 8);
        }
      } else if (big != kHostBig) {
        swap_int64(n, data);
      }
      return;
    default: return;
  }
}

bool check_items(const NativeCode& row, uint8_t source, const uint8_t* data, uint64_t n) {
  if (row.type == T_CHR || source == T_CHR) return row.type == T_CHR && source == T_CHR;
  if (source != T_INT && source != T_FLT) return source == T_BOOL;
  auto all = [&](auto ok) {
    for (uint64_t i = 0; i < n; i++)
      if (!ok(i)) return false;
    return true;
  };
  const bool ints = source == T_INT;
  switch (row.type) {
    case T_BOOL:
      if (ints) return all([&](uint64_t i) { return uint32_t(int_at(data, i)) <= 1; });
      return all([&](uint64_t i) { return is_whole(flt_at(data, i)) && uint32_t(whole(flt_at(data, i))) <= 1; });
    case T_INT: {
      const auto in16 = [](int32_t v) { return v >= -32768 && v <= 32767; };
      if (row.bits == 32) return ints || all([&](uint64_t i) { return is_whole(flt_at(data, i)); });
      if (ints) return all([&](uint64_t i) { return in16(int_at(data, i)); });
      return all([&](uint64_t i) { return is_whole(flt_at(data, i)) && in16(whole(flt_at(data, i))); });
    }
    case T_FLT:
      if (row.bits == 64 || ints) return true;
      return all([&](uint64_t i) { return flt_at(data, i) >= -1e38 && flt_at(data, i) <= 1e38; });
    default: return false;
  }
}

uint64_t convert_data(const NativeCode& row, uint8_t source, const uint8_t* data, uint64_t first, uint64_t left,
                      uint8_t* buffer, uint64_t size, uint64_t& bytes) {
  const bool big = big_order(row);
  if (row.type == T_BOOL) {
    // Eight items a byte, the first in the high bit; a piece that does not
    // end the array ends on a byte.
    uint64_t k = std::min(left, size * 8);
    if (k < left) k &= ~uint64_t(7);
    bytes = (k + 7) / 8;
    if (source == T_BOOL && first % 8 == 0) {
      for (uint64_t j = 0; j < bytes; j++) {
        const uint64_t at = first + 8 * j;
        buffer[j] = uint8_t(host<uint32_t>(data + 4 * (at / 32)) >> (24 - at % 32));
      }
    } else {
      std::memset(buffer, 0, size_t(bytes));
      auto set = [&](uint64_t i, bool bit) {
        if (bit) buffer[i / 8] |= uint8_t(0x80 >> (i % 8));
      };
      for (uint64_t i = 0; i < k; i++) {
        const uint64_t s = first + i;
        set(i, source == T_BOOL ? bit_at(data, s) != 0
               : source == T_INT ? int_at(data, s) != 0
                                 : whole(flt_at(data, s)) != 0);
      }
    }
    if (k % 8 != 0) buffer[bytes - 1] &= uint8_t(0xFF00 >> (k % 8));
    return k;
  }
  const uint32_t width = uint32_t(row.bits / 8);
  const uint64_t k = std::min(left, size / width);
  bytes = k * width;
  with_order(big, [&](auto order) {
    constexpr bool kBig = decltype(order)::value;
    switch (row.type) {
      case T_CHR:
        if (width == 1) {
          std::memcpy(buffer, data + first, size_t(k));
        } else {
          fill<2>(k, first, buffer, [&](uint64_t i) { return data[i]; },
               [&](uint8_t* at, uint8_t c) { store<uint16_t>(at, uint16_t(convert_to_unicode(c)), kBig); });
        }
        break;
      case T_INT:
        if (width == 4) {
          fill_numeric<4>(source, data, k, first, buffer, [&](uint8_t* at, auto v) {
            const int32_t x = std::is_same_v<decltype(v), double> ? whole(double(v)) : int32_t(v);
            store<uint32_t>(at, uint32_t(x), kBig);
          });
        } else {
          fill_numeric<2>(source, data, k, first, buffer, [&](uint8_t* at, auto v) {
            const int32_t x = std::is_same_v<decltype(v), double> ? whole(double(v)) : int32_t(v);
            store<uint16_t>(at, uint16_t(x), kBig);
          });
        }
        break;
      case T_FLT:
        if (width == 8) {
          fill_numeric<8>(source, data, k, first, buffer,
                       [&](uint8_t* at, auto v) { store<uint64_t>(at, std::bit_cast<uint64_t>(double(v)), kBig); });
        } else {
          fill_numeric<4>(source, data, k, first, buffer, [&](uint8_t* at, auto v) {
            store<uint32_t>(at, std::bit_cast<uint32_t>(float(double(v))), kBig);
          });
        }
        break;
      default: break;
    }
  });
  return k;
}

}  // namespace zolt
