// Data representation: ⎕AF, ⎕UCS and both forms of ⎕DR.
#include "interp/sysfn/representation.h"

#include <bit>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t _hextab[16] = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 97, 98, 99, 100, 101, 102};

// The result's dimension words, copied from the object o (whose offset the
// slot of `argr` keeps up to date across the allocation).
wsoff same_shape_result(uint64_t count, uint8_t type, Ws& ws) {
  const uint32_t r4 = obj_r4(ws, arg_object(argr, ws));
  const wsoff dims = oprslt(int64_t(count), r4, type, 0, ws);
  const wsoff o = arg_object(argr, ws);
  std::memcpy(ws.p(dims), ws.p(o + obj::dims), r4);
  return dims;
}

// ⎕AF and ⎕UCS: characters to numbers through `to`, numbers below `limit`
// to characters through `from`.
template <class To, class From>
void char_conversion(To to, From from, int32_t limit, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint64_t n = obj_count(ws, r);
  const bool chars = obj_type(ws, r) == T_CHR;
  const wsoff dims = same_shape_result(n, chars ? T_INT : T_CHR, ws);
  const wsoff z = dims + obj_r4(ws, dims - obj::dims);
  const wsoff o = arg_object(argr, ws);
  const wsoff src = obj_data(ws, o);
  for (uint64_t i = 0; i < n; i++) {
    if (chars) {
      ws.at<int32_t>(z + wsoff(4 * i)) = int32_t(to(ws.u8(src + wsoff(i))));
    } else {
      const int32_t v =
          obj_type(ws, o) == T_PROG ? ws.i32(src) + int32_t(i) : int_element(o, uint32_t(i), ws);
      if (v < 0 || v >= limit) domner(ws);
      ws.w8(z + wsoff(i), from(v));
    }
  }
}

// Bits per item of the four ⎕DR codes (1 boolean, 2 integer, 3 floating,
// 4 character), and the code of each simple storage type.
constexpr uint32_t kCodeBits[5] = {0, 1, 32, 64, 8};
int code_of_type(uint8_t t) {
  switch (t) {
    case T_BOOL: return 1;
    case T_INT:
    case T_PROG: return 2;
    case T_FLT: return 3;
    case T_CHR: return 4;
    default: return 0;
  }
}

// Up to 64 bits from bit position `at` of a byte string; bits past its end
// read as 0.
uint64_t take_bits(const std::vector<uint8_t>& bytes, uint64_t at, uint32_t count) {
  uint64_t v = 0;
  for (uint32_t k = 0; k < count;) {
    const uint64_t bit = at + k;
    const uint64_t byte = bit / 8;
    const uint32_t off = uint32_t(bit % 8);
    const uint32_t n = std::min<uint32_t>(8 - off, count - k);
    const uint32_t b = byte < bytes.size() ? bytes[byte] : 0;
    v = (v << n) | ((b >> (8 - off - n)) & ((1u << n) - 1));
    k += n;
  }
  return v;
}

}  // namespace

bool canonical_bytes(wsoff o, std::vector<uint8_t>& out, const Ws& ws) {
  const uint8_t t = obj_type(ws, o);
  const uint64_t n = obj_count(ws, o);
  const wsoff d = obj_data(ws, o);
  out.clear();
  auto put = [&](uint64_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; k--) out.push_back(uint8_t(v >> (8 * k)));
  };
  switch (t) {
    case T_BOOL:
      for (uint64_t w = 0; w < (n + 31) / 32; w++) put(ws.u32(d + wsoff(4 * w)), 4);
      return true;
    case T_INT:
      for (uint64_t i = 0; i < n; i++) put(ws.u32(d + wsoff(4 * i)), 4);
      return true;
    case T_PROG:
      for (uint64_t i = 0; i < n; i++) put(uint32_t(ws.i32(d) + int32_t(i)), 4);
      return true;
    case T_FLT:
      for (uint64_t i = 0; i < n; i++) put(ws.at<uint64_t>(d + wsoff(8 * i)), 8);
      return true;
    case T_CHR:
      out.assign(ws.p(d), ws.p(d) + n);
      return true;
    default:
      return false;
  }
}

int sfdr_monadic(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, o);
  int32_t code = (int32_t(type) - 3) / 2;
  if (type == T_INT && obj_rank(ws, o) == 1 && obj_dim(ws, o, 0) == 0 && obj_size(ws, o) != 16) code = 5;
  const wsoff dims = oprslt(1, 0, T_INT, 0, ws);
  ws.at<int32_t>(dims) = code;
  return PS_CALLDONE;
}

int sfdr_dyadic(Ws& ws) {
  // The checks, in their order.
  if (obj_type(ws, arg_object(argr, ws)) == T_NEST) domner(ws);
  const wsoff l = arg_object(argl, ws);
  if (obj_type(ws, l) == T_CHR) domner(ws);
  if (obj_count(ws, l) != 1) {
    if (obj_rank(ws, l) >= 2) ranker(ws);
    lener(ws);
  }
  const int32_t target = obj_type(ws, l) == T_PROG ? ws.i32(obj_data(ws, l)) : int_element(l, 0, ws);
  if (target < 1 || target > 4) domner(ws);
  const wsoff r = arg_object(argr, ws);
  const int source = code_of_type(obj_type(ws, r));
  if (source == 0) domner(ws);

  // The shape: leading axes kept, the last one recounted; a scalar counts as
  // a one-item vector.
  const uint32_t rank = obj_rank(ws, r);
  std::vector<uint32_t> shape(rank == 0 ? 1 : rank);
  for (uint32_t i = 0; i < rank; i++) shape[i] = obj_dim(ws, r, i);
  if (rank == 0) shape[0] = 1;
  const uint64_t n = shape.back();
  uint64_t rows = 1;
  for (size_t i = 0; i + 1 < shape.size(); i++) rows *= shape[i];
  const uint32_t sbits = kCodeBits[source], tbits = kCodeBits[target];
  const uint64_t rowbits = n * sbits;
  const uint64_t m = (rowbits + tbits - 1) / tbits;
  if (m > kMaxCount || (m != 0 && rows > kMaxCount / m)) xwsfll(ws);
  shape.back() = uint32_t(m);

  std::vector<uint8_t> bytes;
  canonical_bytes(r, bytes, ws);
  const uint64_t count = rows * m;
  const wsoff dims = oprslt(int64_t(count), uint32_t(4 * shape.size()), uint8_t(2 * target + 3), 0, ws);
  for (size_t i = 0; i < shape.size(); i++) ws.w32(dims + wsoff(4 * i), shape[i]);
  const wsoff z = dims + wsoff(4 * shape.size());
  if (target == 1) std::memset(ws.p(z), 0, 4 * ((count + 31) / 32));
  // Booleans are one stream over the whole ravel; every other type starts
  // each row on a whole byte, and so does its view.
  const uint64_t srow = source == 1 ? rowbits : 8 * ((rowbits + 7) / 8);
  for (uint64_t row = 0; row < rows; row++) {
    for (uint64_t i = 0; i < m; i++) {
      const uint64_t k = row * m + i;
      const uint64_t at = i * tbits;
      // The row's own bits, then zero bits up to a whole item.
      uint64_t v;
      if (at + tbits <= rowbits) {
        v = take_bits(bytes, row * srow + at, tbits);
      } else {
        const uint32_t have = uint32_t(rowbits - at);
        v = have == 0 ? 0 : take_bits(bytes, row * srow + at, have) << (tbits - have);
      }
      switch (target) {
        case 1:
          if (v) set_bit(uint32_t(k), z, ws);
          break;
        case 2: ws.w32(z + wsoff(4 * k), uint32_t(v)); break;
        case 3: ws.at<uint64_t>(z + wsoff(8 * k)) = v; break;
        default: ws.w8(z + wsoff(k), uint8_t(v)); break;
      }
    }
  }
  return PS_CALLDONE;
}

int sfaf_monadic(Ws& ws) {
  char_conversion([](uint8_t c) { return uint32_t(c); }, [](int32_t v) { return uint8_t(v); }, 256,
                  ws);
  return PS_CALLDONE;
}

int sfucs_monadic(Ws& ws) {
  char_conversion(convert_to_unicode, [](int32_t v) { return convert_from_unicode(uint32_t(v)); },
                  65536, ws);
  return PS_CALLDONE;
}

uint8_t* puthex_n(uint32_t v, uint8_t* out) {
  *out = _hextab[v & 15];
  return out + 1;
}

uint8_t* puthex_b(uint8_t b, uint8_t* out) { return puthex_n(b, puthex_n(uint32_t(b) >> 4, out)); }

}  // namespace zolt
