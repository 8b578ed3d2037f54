// 68000-style support routines: traps, 64-bit arithmetic, bit fields.
#include "interp/scalar/qnd68k.h"

#include <cstdio>
#include <cstdlib>

#include "interp/kernel/ws.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

namespace {

// Reports the failed assertion as the runtime's reporter writes it, then ends
// the task's workspace through its system-error path, or the process when
// the thread runs no task.
[[noreturn]] void fail(int line, const char* text) {
  std::fprintf(stderr, "%s:%d: failed assertion `\"%s\" == NULL'\n", __FILE__, line, text);
  // abort() is not required to flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  if (Ws* ws = current_ws()) sup_syser(*ws);
  std::abort();
}

// A field: the byte holding its first bit, the bit's place there, its width.
struct BitField {
  const uint8_t* byte;
  uint32_t bit;    // 0..7, from the most significant bit
  uint32_t width;  // 1..32
};

// The byte index rounds toward minus infinity so that the bit place stays in 0..7 for negative
// offsets: offset -1 gives byte -1, bit 7, and offset -8 gives byte -1, bit 0. Only the low five
// bits of the width count, and 0 stands for 32.
BitField locate(const uint8_t* base, int32_t offset, int32_t width) {
  int64_t o = offset;
  int64_t byte = o >= 0 ? o / 8 : -((-o + 7) / 8);
  uint32_t bit = uint32_t(o - byte * 8);
  uint32_t w = uint32_t(width) & 31;
  return {base + byte, bit, w == 0 ? 32u : w};
}

// At most 5 bytes, when 32 bits start at bit 7. That is why load() gathers them in 64 bits, and no
// byte outside the field is touched.
uint32_t nbytes(const BitField& f) { return (f.bit + f.width + 7) / 8; }

uint64_t load(const BitField& f) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < nbytes(f); i++) v = v << 8 | f.byte[i];
  return v;
}

// Shifts off the bits to the right of the field, then masks those to its left. With bit 6 and
// width 4, two bytes are loaded and shifted by 16 - 6 - 4 = 6. The 64-bit 1 keeps the mask valid
// at width 32.
uint32_t extract(const BitField& f) {
  uint32_t n = nbytes(f);
  uint64_t v = load(f) >> (8 * n - f.bit - f.width);
  return uint32_t(v & ((uint64_t(1) << f.width) - 1));
}

// Neighbouring bits in the shared bytes are written back as read, and bits of value above the
// width are dropped. The bytes must be writable, since the const is cast away.
void insert(const BitField& f, uint32_t value) {
  uint32_t n = nbytes(f);
  uint32_t shift = 8 * n - f.bit - f.width;
  uint64_t mask = ((uint64_t(1) << f.width) - 1) << shift;
  uint64_t v = (load(f) & ~mask) | ((uint64_t(value) << shift) & mask);
  uint8_t* p = const_cast<uint8_t*>(f.byte);
  for (uint32_t i = n; i-- > 0;) {
    p[i] = uint8_t(v);
    v >>= 8;
  }
}

// Result is 0 for an empty field, -1 when its top bit is set, otherwise 1: at width 3, 5 gives -1
// and 2 gives 1.
int test(uint32_t v, uint32_t width) {
  if (v == 0) return 0;
  return (v >> (width - 1)) & 1 ? -1 : 1;
}

// The report describes the field before the change, so it is taken from old and not from what op
// returns.
template <class Op>
int modify(uint8_t* base, int32_t offset, int32_t width, uint8_t report, Op op) {
  BitField f = locate(base, offset, width);
  uint32_t old = extract(f);
  // Width 32 is set apart because shifting a 32-bit 1 by 32 is undefined.
  uint32_t mask = f.width == 32 ? 0xffffffffu : (1u << f.width) - 1;
  insert(f, op(old, mask));
  return report ? test(old, f.width) : 0;
}

// A bit offset advanced by n, wrapping as the 32-bit register does.
int32_t offset_plus(int32_t offset, uint32_t n) { return int32_t(uint32_t(offset) + n); }

}  // namespace

// The number is printed after __FILE__ as a fixed literal, so moving these functions leaves the
// message unchanged.
void _qnd_divide_by_zero_trap() { fail(59, "Quendar exception: Divide by zero"); }
void _qnd_flow_error_trap() {
  fail(74, "Quendar exception: Flow error - this code should not be executed");
}
void _qnd_chk_trap() { fail(88, "Quendar exception: CHK/CHK2 - this code should not be executed"); }
void _qnd_trapcc(int) { fail(102, "Quendar exception: TRAPcc - this code should not be executed"); }
void _qnd_unimplemented_instruction(const char*) {
  fail(116, "Quendar exception: Unimplemented instruction - this code should not be executed");
}
void _qnd_reset() { fail(129, "Quendar exception: RESET - this code should not be executed"); }
void _qnd_stop(int) { fail(142, "Quendar exception: STOP - this code should not be executed"); }

uint32_t _qnd_mulu_64(uint32_t a, uint32_t b, uint32_t* high) {
  // Widening one operand first keeps the carry: 0xffffffff times 2 gives high 1 and low
  // 0xfffffffe.
  uint64_t p = uint64_t(a) * b;
  *high = uint32_t(p >> 32);
  return uint32_t(p);
}

uint32_t _qnd_muls_64(int32_t a, int32_t b, int32_t* high) {
  int64_t p = int64_t(a) * b;
  *high = int32_t(uint64_t(p) >> 32);
  return uint32_t(uint64_t(p));
}

uint32_t _qnd_divu_64(uint32_t divisor, uint32_t high, uint32_t low, uint32_t* rem,
                      uint32_t* quot_high) {
  if (divisor == 0) _qnd_divide_by_zero_trap();
  uint64_t n = uint64_t(high) << 32 | low;
  uint64_t q = n / divisor;
  *rem = uint32_t(n % divisor);
  // Without quot_high the upper half of the quotient is dropped: high 1, low 0 divided by 1
  // returns 0.
  if (quot_high) *quot_high = uint32_t(q >> 32);
  return uint32_t(q);
}

uint32_t _qnd_divs_64(int32_t divisor, int32_t high, uint32_t low, int32_t* rem,
                      int32_t* quot_high) {
  if (divisor == 0) _qnd_divide_by_zero_trap();
  // 128 bits hold the one quotient that overflows 64, the smallest dividend divided by -1.
  __int128 n = __int128(int64_t(uint64_t(uint32_t(high)) << 32 | low));
  __int128 q = n / divisor;  // truncates toward zero; the remainder takes the dividend's sign
  *rem = int32_t(n % divisor);
  if (quot_high) *quot_high = int32_t(uint32_t(uint64_t(q) >> 32));
  return uint32_t(uint64_t(q));
}

void _qnd_tas(uint8_t* p, int* zero, int* sign_clear) {
  uint8_t b = *p;
  *zero = b == 0;
  *sign_clear = (b & 0x80) == 0;
  *p = uint8_t(b | 0x80);
}

uint32_t _qnd_bfextu(const uint8_t* base, int32_t offset, int32_t width) {
  return extract(locate(base, offset, width));
}

int32_t _qnd_bfexts(const uint8_t* base, int32_t offset, int32_t width) {
  BitField f = locate(base, offset, width);
  uint32_t v = extract(f);
  // Copies the field's top bit into all higher bits: 101 at width 3 becomes -3. A full 32-bit
  // field needs no extension.
  if (f.width < 32 && (v >> (f.width - 1)) & 1) v |= ~((1u << f.width) - 1);
  return int32_t(v);
}

int _qnd_bftst(const uint8_t* base, int32_t offset, int32_t width) {
  BitField f = locate(base, offset, width);
  return test(extract(f), f.width);
}

// The result is a bit offset counted from base, not a place within the field. At offset 10, width
// 4, the bits 0010 give 12, and an empty field gives 14.
int32_t _qnd_bfffo(const uint8_t* base, int32_t offset, int32_t width) {
  BitField f = locate(base, offset, width);
  uint32_t v = extract(f);
  for (uint32_t i = 0; i < f.width; i++)
    if ((v >> (f.width - 1 - i)) & 1) return offset_plus(offset, i);
  return offset_plus(offset, f.width);
}

// The field wraps round within the register, while the result counts on from the full offset. With
// offset 30, width 4 and value 0x40000000, bits 30, 31, 0 and 1 are tried and the answer is 33.
int32_t _qnd_bfffo_reg(uint32_t value, int32_t offset, int32_t width) {
  uint32_t w = uint32_t(width) & 31;
  if (w == 0) w = 32;
  uint32_t start = uint32_t(offset) & 31;
  for (uint32_t i = 0; i < w; i++) {
    uint32_t bit = (start + i) & 31;  // bit 0 is the most significant
    if ((value >> (31 - bit)) & 1) return offset_plus(offset, i);
  }
  return offset_plus(offset, w);
}

// Unlike modify(), the report here describes the value being inserted, cut to the width.
int _qnd_bfins(uint8_t* base, int32_t offset, int32_t width, uint8_t report, uint32_t value) {
  BitField f = locate(base, offset, width);
  uint32_t mask = f.width == 32 ? 0xffffffffu : (1u << f.width) - 1;
  insert(f, value & mask);
  return report ? test(value & mask, f.width) : 0;
}

int _qnd_bfset(uint8_t* base, int32_t offset, int32_t width, uint8_t report) {
  return modify(base, offset, width, report, [](uint32_t, uint32_t m) { return m; });
}
int _qnd_bfclr(uint8_t* base, int32_t offset, int32_t width, uint8_t report) {
  return modify(base, offset, width, report, [](uint32_t, uint32_t) { return 0u; });
}
int _qnd_bfchg(uint8_t* base, int32_t offset, int32_t width, uint8_t report) {
  return modify(base, offset, width, report, [](uint32_t v, uint32_t m) { return ~v & m; });
}

}  // namespace zolt
