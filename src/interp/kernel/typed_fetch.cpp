// Fetching argument elements as doubles or packed boolean words.
#include "interp/kernel/typed_fetch.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80_provisional.h"

namespace zolt {

namespace {

// Reads one element without testing its value. A step of 0 leaves both bitpos and cur alone, so a
// repeated element is read again on the next call; for booleans the step counts bits, for the
// other types bytes.
double fetch_double(uint8_t type, int& bitpos, uint32_t step, uint8_t*& cur, Ws& ws) {
  switch (type) {
    case T_BOOL: {
      uint32_t w;
      std::memcpy(&w, cur, 4);
      const double v = (w >> bitpos) & 1 ? 1.0 : 0.0;
      bitpos -= int(step);
      if (bitpos < 0) {
        bitpos = 31;
        cur += 4;
      }
      return v;
    }
    case T_INT: {
      int32_t v;
      std::memcpy(&v, cur, 4);
      cur += step;
      return double(v);
    }
    case T_FLT: {
      double v;
      std::memcpy(&v, cur, 8);
      cur += step;
      return v;
    }
    default:
      syserr(ws);
  }
}

}  // namespace

double fetchl(int& bitpos, uint32_t step, uint8_t*& cur, Ws& ws) {
  return fetch_double(ws.u8(wsf::argl + ac::atype), bitpos, step, cur, ws);
}

double fetchr(int& bitpos, uint32_t step, uint8_t*& cur, Ws& ws) {
  return fetch_double(ws.u8(wsf::argr + ac::atype), bitpos, step, cur, ws);
}

uint32_t fetchbc(uint32_t stride, int32_t n, uint8_t type, uint8_t*& cur, Ws& ws) {
  switch (type) {
    case T_BOOL: {
      uint32_t w;
      std::memcpy(&w, cur, 4);
      cur += stride;
      // With stride 0 the cursor has not moved. The lone element sits in the top bit, so
      // 0x80000000 becomes all ones.
      if (stride == 0) return (w & 0x80000000u) ? 0xFFFFFFFFu : 0u;
      return w;
    }
    case T_INT:
    case T_FLT: {
      // Returning here keeps k at 1 or more; with k at 0 the final shift would be by 32, which is
      // undefined for a 32-bit word.
      if (n < 1) return 0;
      const int k = n < 32 ? int(n) : 32;
      uint32_t w = 0;
      for (int i = 0; i < k; ++i) {
        int32_t v;
        if (type == T_INT) {
          std::memcpy(&v, cur, 4);
        } else {
          double d;
          std::memcpy(&d, cur, 8);
          if (!dblint(d, v)) domner(ws);
        }
        if (v != 0 && v != 1) domner(ws);
        w = w << 1 | uint32_t(v);
        cur += stride;
      }
      // Moves the bits read up to the top: elements 1, 0, 1 give w = 5 and k = 3, and 5 << 29 is
      // 0xA0000000.
      return k == 32 ? w : w << (32 - k);
    }
    default:
      syserr(ws);
  }
}

uint32_t fetchbl(uint32_t stride, int32_t n, uint8_t*& cur, Ws& ws) {
  return fetchbc(stride, n, ws.u8(wsf::argl + ac::atype), cur, ws);
}

uint32_t fetchbr(uint32_t stride, int32_t n, uint8_t*& cur, Ws& ws) {
  return fetchbc(stride, n, ws.u8(wsf::argr + ac::atype), cur, ws);
}

}  // namespace zolt
