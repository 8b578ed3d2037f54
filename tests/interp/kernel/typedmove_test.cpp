// Typed moves and conversions: the integral test and its margins, the exact
// and truncating conversions between integers, doubles and flt80, movez over
// every kind of type pair, boolean packing, nested items, the packed boolean
// fetch and the byte copies.
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;
using test::SysErrorSeen;

// Tests the number conversions on their own, then the movers that use a workspace. A typical move
// test makes an object, describes it in argl or argr with source(), lets result() build the target
// described by argz, and calls movez one or more times. The blocks keep the cursors and any partly
// used boolean word between calls, so a move may be split anywhere. Faults show up as exceptions:
// ParserResume with errnum set for APL errors, SysErrorSeen for internal ones.
double next_down(double v) { return std::nextafter(v, -INFINITY); }
double next_up(double v) { return std::nextafter(v, INFINITY); }

TEST(Conversions, IntegralTest) {
  struct Case {
    double v;
    bool ok;
    int32_t n;
  };
  // The margin follows the size of the value: 3 + 1e-13 is accepted and 3 + 1e-12 is not, while
  // next to 0 even 1e-13 fails, because there only values below 2^-46, about 1.4e-14, count as an
  // integer.
  const Case cases[] = {
      {3.0, true, 3},
      {-2147483648.0, true, -2147483647 - 1},
      {2147483647.0, true, 2147483647},
      {next_down(3.0), true, 3},  // within the margin of an integer
      {next_up(3.0), true, 3},
      {3.0000000000001, true, 3},
      {3.000000000001, false, 0},
      {0.5, false, 0},
      {2147483648.0, false, 0},
      {-2147483649.0, false, 0},
      {-2147483647.5, false, 0},
      {1e-15, true, 0},  // below 2^-46 counts as 0
      {-1e-15, true, 0},
      {1e-13, false, 0},
      {0.0, true, 0},
      {-0.0, true, 0},
      {next_down(1.0), true, 1},
      {next_up(-1.0), true, -1},
      {next_down(2147483648.0), false, 0},  // would round up to 2^31
      {next_up(-2147483648.0), true, -2147483647 - 1},
      {std::numeric_limits<double>::infinity(), false, 0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0},
      {1e300, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    int32_t n = 12345;
    // dblint reports success as 4 and failure as 0; n is compared only on success.
    EXPECT_EQ(dblint(c.v, n), c.ok ? 4 : 0);
    if (c.ok) {
      EXPECT_EQ(n, c.n);
    }
  }
}

TEST(Conversions, IntegralMarginOnTheLowWord) {
  // 5 = 0xA000000000000000 x 2^-61: the low word may hold up to 0x80000
  // above, or 0x7FFFF below, an integer.
  auto f = [](uint64_t m) { return mk80(kBias80 + 2, m); };
  int32_t n;
  // One unit of the mantissa is 2^-61 here, so the largest accepted excess of 0x80000 units is
  // 2^-42, about 2.3e-13.
  EXPECT_EQ(fltint(f(0xA000000000080000), n), 4);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(fltint(f(0xA000000000080001), n), 0);
  // This mantissa is 0x7FFFF units below that of 5, the last one accepted; one unit further down
  // fails.
  EXPECT_EQ(fltint(f(0x9FFFFFFFFFF80001), n), 4);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(fltint(f(0x9FFFFFFFFFF80000), n), 0);
  EXPECT_EQ(fltint(f(0xA000000100000000), n), 0);  // a fraction bit in the high word
  // A carry out of the high word raises the exponent: just below 8 is 8.
  EXPECT_EQ(fltint(f(0xFFFFFFFFFFFFFFFF), n), 4);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(fltint(mk80(kBias80 - 46, 0x8000000000000000), n), 0);  // 2^-46
  EXPECT_EQ(fltint(mk80(kBias80 - 47, 0xFFFFFFFFFFFFFFFF), n), 4);
  EXPECT_EQ(n, 0);
  // Exponent 0xC01E is the sign bit plus 0x401E, which is 31 above the bias, so the value is
  // -2^31, the smallest int32.
  EXPECT_EQ(fltint(mk80(0xC01E, 0x8000000000000000), n), 4);
  EXPECT_EQ(n, -2147483647 - 1);
  // The mantissa's high word is 0x80000001, which makes the value -2147483649: a whole number, but
  // one below the int32 range. The next line is +2^31, just above it.
  EXPECT_EQ(fltint(mk80(0xC01E, 0x8000000100000000), n), 0);
  EXPECT_EQ(fltint(mk80(0x401E, 0x8000000000000000), n), 0);
}

TEST(Conversions, IntegersExact) {
  EXPECT_EQ(intflt(0), flt80{});
  EXPECT_EQ(intflt(1), _one);
  EXPECT_EQ(intflt(-2147483647 - 1), mk80(0xC01E, 0x8000000000000000));
  // The constant _two31 has to match 2^31 - 1, the largest int32, and not 2^31 itself.
  EXPECT_EQ(intflt(2147483647), _two31);
  // 0xC001 is negative with exponent 2, and the mantissa 0xC000000000000000 is 1.5, giving -1.5 x
  // 4 = -6.
  EXPECT_EQ(intflt(-6), mk80(0xC001, 0xC000000000000000));
  EXPECT_EQ(intdbl(-2147483647 - 1), -2147483648.0);
  for (int32_t v : {0, 1, -1, 3, 1000000007, 2147483647, -2147483647 - 1, -98765})
    EXPECT_EQ(intdbl(v), double(v));
}

TEST(Conversions, DoubleToFlt80) {
  EXPECT_EQ(fltdbl(1.0), _one);
  EXPECT_EQ(fltdbl(-0.5), neg80(_onehlf));
  // _posinf is the flt80 form of the largest finite double. A true infinity is therefore clamped
  // to it below, and dblflt turns it back into a finite double.
  EXPECT_EQ(fltdbl(1.7976931348623157e308), _posinf);
  // The sign of a negative zero is dropped, so zero has a single flt80 form.
  EXPECT_EQ(fltdbl(-0.0), flt80{});
  EXPECT_EQ(fltdbl(std::bit_cast<double>(uint64_t(0x00000000FFFFFFFF))), flt80{});  // high word 0
  EXPECT_EQ(fltdbl(std::numeric_limits<double>::infinity()), _posinf);
  EXPECT_EQ(fltdbl(-std::numeric_limits<double>::infinity()), _neginf);
  // A subnormal with a non-zero high word keeps its value.
  const double sub = std::bit_cast<double>(uint64_t(0x0000000100000000));  // 2^-1042
  EXPECT_EQ(fltdbl(sub), mk80(kBias80 - 1042, 0x8000000000000000));
}

class TypedMoveTest : public test::WsTest {
 protected:
  // Points a source block at the object owned by the top stack entry.
  void source(wsoff block, wsoff o, bool single = false) {
    const uint8_t t = obj_type(ws, o);
    const uint32_t r = obj_rank(ws, o);
    // A scalar has no dimensions, so the product stays 1 and the block counts one element.
    uint64_t n = 1;
    for (uint32_t i = 0; i < r; i++) n *= obj_dim(ws, o, i);
    ws.w8(block + ac::atype, t);
    ws.w8(block + ac::aflags, single ? 0x80 : 0);
    // The block keeps the address of the stack entry's value field, not the object's offset. Call
    // source() while the object's entry is still on top, before making another object.
    ws.w32(block + ac::aslot, ws[stktop] + ent::value);
    // Cursors are offsets from the start of the object: 12 header bytes plus 4 for each dimension,
    // so the data of a vector starts at 16.
    ws.w32(block + ac::acur, 12 + 4 * r);
    ws.w32(block + ac::astart, 12 + 4 * r);
    ws.w32(block + ac::acount, uint32_t(n));
    // With a stride of 0 the cursor never leaves the one element, which is how a scalar is
    // repeated over a whole result.
    ws.w32(block + ac::astride, single ? 0 : get_inc(t));
    // No bits are pending at the start, so the first boolean read has to load a word from the
    // data.
    ws.w32(block + ac::abitw, 0);
    ws.w16(block + ac::abitn, 0);
  }
  // A result vector of n elements of type t (argz set up by oprslt).
  wsoff result(uint32_t n, uint8_t t, uint64_t extra = 0) {
    // oprslt returns the place of the dimensions, which the caller must fill in; the object itself
    // starts obj::dims bytes before. extra is the room for nested items.
    const wsoff dims = oprslt(n, 4, t, extra, ws);
    ws.w32(dims, n);
    return dims - obj::dims;
  }
  double flt_at(wsoff o, uint32_t i) { return ws.at<double>(obj_data(ws, o) + 8 * i); }
};

TEST_F(TypedMoveTest, FltToFlt80AndBack) {
  // dblflt drops the 11 low mantissa bits and checks the range.
  EXPECT_EQ(dblflt(mk80(0x3FFF, 0x80000000000007FF), ws), 1.0);
  // 0x800 is the lowest mantissa bit that survives: 1.5 plus 2^-52 is the double right after 1.5.
  EXPECT_EQ(dblflt(mk80(0xBFFF, 0xC000000000000800), ws), -std::bit_cast<double>(0x3FF8000000000001ull));
  EXPECT_EQ(dblflt(flt80{}, ws), 0.0);
  // 0x3C00 means 2^-1023. A subnormal double could hold it, but dblflt gives 0 for anything under
  // 2^-1022, the value on the next line.
  EXPECT_EQ(dblflt(mk80(0x3C00, 0x8000000000000000), ws), 0.0);  // below the smallest normal
  EXPECT_EQ(dblflt(mk80(0x3C01, 0x8000000000000000), ws), std::numeric_limits<double>::min());
  EXPECT_EQ(dblflt(_posinf, ws), std::numeric_limits<double>::max());
  // 0x43FF is 1024 above the bias, so this is 2^1024, the first power of two beyond the double
  // range.
  EXPECT_THROW(dblflt(mk80(0x43FF, 0x8000000000000000), ws), ParserResume);  // just above
  EXPECT_EQ(ws[errnum], E_DOMAIN);
  // A double's 53 mantissa bits fit in the 64 of flt80, so the round trip must return each value
  // unchanged.
  for (double v : {1.0, -3.25, 1e-300, 6.02e23, 1.7976931348623157e308, 0.1})
    EXPECT_EQ(dblflt(fltdbl(v), ws), v);
  fltdb(300, -2.0, ws);
  EXPECT_EQ(load80(ws, 300), mk80(0xC000, 0x8000000000000000));
}

TEST_F(TypedMoveTest, BooleanResultWords) {
  // 32 elements store exactly one word; 33 two, the second holding one bit at its top.
  for (uint32_t n : {32u, 33u}) {
    SCOPED_TRACE(n);
    std::vector<int32_t> v(n);
    // Ones at the even places give 0xAAAAAAAA, since element 0 goes into the top bit; element 32
    // is a one that lands in the second word.
    for (uint32_t i = 0; i < n; i++) v[i] = i % 2 == 0 || i == 32;
    const wsoff src = test::make_int(ws, v);
    source(argr, src);
    const wsoff res = result(n, T_BOOL);
    const wsoff data = obj_data(ws, res);
    ws.w32(data + 4, 0x12345678);  // must stay untouched for n = 32
    // movez returns 0 while the result still expects elements and 4 once it is full. Stopping one
    // element short makes the unfinished word survive from one call to the next.
    EXPECT_EQ(movez(n - 1, argr, ws), 0);
    EXPECT_EQ(movez(1, argr, ws), 4);
    EXPECT_EQ(ws.u32(data), 0xAAAAAAAAu);
    EXPECT_EQ(ws.u32(data + 4), n == 32 ? 0x12345678u : 0x80000000u);
    EXPECT_EQ(test::read_bools(ws, res), std::vector<int>(v.begin(), v.end()));
  }
}

TEST_F(TypedMoveTest, BooleanToBooleanAcrossWords) {
  std::vector<int> bits(70);
  // Every third bit is set. As 3 does not divide 32, the words differ, and a wrong word or a
  // shifted bit shows up.
  for (int i = 0; i < 70; i++) bits[i] = (i * 7) % 3 == 0;
  const wsoff src = test::make_bool(ws, bits);
  source(argr, src);
  const wsoff res = result(70, T_BOOL);
  // The pieces end at elements 5, 45 and 70, so the second move crosses the boundary at 32 and the
  // third the one at 64, both starting in the middle of a word.
  EXPECT_EQ(movez(5, argr, ws), 0);
  EXPECT_EQ(movez(40, argr, ws), 0);
  EXPECT_EQ(movez(25, argr, ws), 4);
  EXPECT_EQ(test::read_bools(ws, res), bits);
  EXPECT_EQ(ws.u32(argr + ac::acur), 12u + 4 + 12);  // three words loaded
}

TEST_F(TypedMoveTest, NumericPairs) {
  const wsoff ints = test::make_int(ws, {0, 5, -7});
  source(argr, ints);
  wsoff res = result(3, T_FLT);
  EXPECT_EQ(movez(3, argr, ws), 4);
  EXPECT_EQ(flt_at(res, 1), 5.0);
  EXPECT_EQ(flt_at(res, 2), -7.0);

  // next_down(4.0) is within the integral margin, so it must arrive as 4 and not be truncated to
  // 3.
  const wsoff flts = test::make_flt(ws, {2.0, -3.0, next_down(4.0)});
  source(argr, flts);
  res = result(3, T_INT);
  EXPECT_EQ(movez(3, argr, ws), 4);
  EXPECT_EQ(test::read_ints(ws, res), (std::vector<int32_t>{2, -3, 4}));

  // Floating to boolean looks at the high word only.
  const wsoff fb = test::make_flt(ws, {0.0, 1.0, std::bit_cast<double>(uint64_t(0x00000000FFFFFFFF))});
  source(argr, fb);
  res = result(3, T_BOOL);
  EXPECT_EQ(movez(3, argr, ws), 4);
  EXPECT_EQ(test::read_bools(ws, res), (std::vector<int>{0, 1, 0}));

  const wsoff bools = test::make_bool(ws, {1, 0, 1});
  source(argr, bools);
  res = result(3, T_FLT);
  EXPECT_EQ(movez(3, argr, ws), 4);
  EXPECT_EQ(flt_at(res, 0), 1.0);
  EXPECT_EQ(flt_at(res, 1), 0.0);

  // A repeated single element.
  const wsoff one = test::make_int(ws, {9});
  source(argr, one, true);
  res = result(4, T_INT);
  EXPECT_EQ(movez(4, argr, ws), 4);
  EXPECT_EQ(test::read_ints(ws, res), (std::vector<int32_t>{9, 9, 9, 9}));
  // The stride is 0, so after four moves the cursor still stands at the start of the data, 12 + 4.
  EXPECT_EQ(ws.u32(argr + ac::acur), 16u);

  const wsoff chars = test::make_chr(ws, "abc");
  source(argr, chars);
  res = result(3, T_CHR);
  EXPECT_EQ(movez(2, argr, ws), 0);
  EXPECT_EQ(movez(1, argr, ws), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.p(obj_data(ws, res))), 3), "abc");
}

TEST_F(TypedMoveTest, InternalFaults) {
  // A non-integral value into an integer result.
  const wsoff flts = test::make_flt(ws, {2.5});
  source(argr, flts);
  result(1, T_INT);
  // Inside movez a value that does not fit the result type is a system error, not a DOMAIN ERROR:
  // the result type has to suit the data before the move starts.
  EXPECT_THROW(movez(1, argr, ws), SysErrorSeen);
  // More elements than the result expects.
  const wsoff ints = test::make_int(ws, {1, 2});
  source(argr, ints);
  result(1, T_INT);
  EXPECT_THROW(movez(2, argr, ws), SysErrorSeen);
  // A pair without a mover.
  const wsoff chars = test::make_chr(ws, "ab");
  source(argr, chars);
  result(2, T_INT);
  EXPECT_THROW(movez(2, argr, ws), SysErrorSeen);
}

TEST_F(TypedMoveTest, RepeatedIntoNestedItems) {
  // A single repeated 5 into a nested result of 3 items: three separate items.
  const wsoff five = test::make_int(ws, {5});
  source(argr, five, true);
  // Each item is a scalar object of its own: 12 header bytes and a 4-byte integer, so 16 bytes
  // apiece.
  const wsoff res = result(3, T_NEST, 3 * 16);
  EXPECT_EQ(movez(3, argr, ws), 4);
  const wsoff data = obj_data(ws, res);
  for (uint32_t i = 0; i < 3; i++) {
    const uint32_t off = ws.u32(data + 4 * i);
    // Offsets count from the start of the nested result: 16 bytes of header and dimension, 12 for
    // the three offset words, then the items at 28, 44 and 60.
    EXPECT_EQ(off, 16 + 12 + 16 * i);
    const wsoff item = res + off;
    EXPECT_EQ(ws.u32(item), 0u);
    EXPECT_EQ(ws.u32(item + obj::size), 16u);
    EXPECT_EQ(ws.u8(item + obj::type), T_INT);
    EXPECT_EQ(ws.u16(item + obj::rank4), 0);
    EXPECT_EQ(ws.i32(item + 12), 5);
  }
  // While a nested result is being filled, argz's abitw holds the offset where the next item goes;
  // after three items that is 76.
  EXPECT_EQ(ws.u32(argz + ac::abitw), 16u + 12 + 48);
}

TEST_F(TypedMoveTest, ItemsOfEveryType) {
  const wsoff b = test::make_bool(ws, {0, 1});
  source(argl, b);
  const wsoff f = test::make_flt(ws, {2.5});
  source(argr, f);
  // The two boolean items take 16 bytes each, as a single bit still occupies a word; the double
  // item takes 12 + 8 = 20.
  const wsoff res = result(3, T_NEST, 16 + 16 + 20);
  // Both moves fill the same result through argz, so the second continues at the third offset word
  // although it reads from another block.
  EXPECT_EQ(movez(2, argl, ws), 0);
  EXPECT_EQ(movez(1, argr, ws), 4);
  const wsoff data = obj_data(ws, res);
  EXPECT_EQ(ws.u32(res + ws.u32(data) + 12), 0u);
  EXPECT_EQ(ws.u32(res + ws.u32(data + 4) + 12), 0x80000000u);
  const wsoff fi = res + ws.u32(data + 8);
  EXPECT_EQ(ws.u32(fi + obj::size), 20u);
  EXPECT_EQ(ws.at<double>(fi + 12), 2.5);
}

TEST_F(TypedMoveTest, NestedItemsNeedRoom) {
  const wsoff five = test::make_int(ws, {5});
  source(argr, five, true);
  result(3, T_NEST, 3 * 16);
  // This leaves 1036 bytes from the start of the result's data to the stack top. The offsets and
  // items need only 60, yet WS FULL is expected, so the movers must keep a reserve beyond the
  // items.
  ws[stktop] = obj_data(ws, ws.u32(ws.u32(argz + ac::aslot))) + 12 + 16 + 1000 + 8;
  EXPECT_THROW(movez(3, argr, ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_WSFULL);
  EXPECT_EQ(ws[qet_major], 1);
  EXPECT_EQ(ws[qet_minor], 3);
}

TEST_F(TypedMoveTest, ExplodeAndHeaders) {
  const wsoff c = test::make_chr(ws, "xy");
  source(argr, c);
  const wsoff res = result(3, T_NEST, 3 * 16);
  // explode_copy takes its count from the source block and makes one item per character. That uses
  // two of the three offset words, so argz's cursor then stands at 12 + 4 + 8.
  explode_copy(argr, ws);
  const wsoff data = obj_data(ws, res);
  EXPECT_EQ(ws.u8(res + ws.u32(data + 4) + 12), 'y');
  EXPECT_EQ(ws.u32(argz + ac::acur), 12u + 4 + 8);
  // move_header writes the item's header and offset and returns where its data belongs; storing
  // the value is left to the caller.
  const wsoff d = move_header(16, T_INT, ws);
  ws.at<int32_t>(d) = -4;
  EXPECT_EQ(ws.i32(res + ws.u32(data + 8) + 12), -4);
  EXPECT_EQ(ws.u32(argz + ac::abitw), 16u + 12 + 48);

  // move_nested copies the items and records their offsets from the base.
  const wsoff base = ws[heaptop] + 64;
  // The 12 bytes from base to dest are the three offset words that move_nested fills. The items
  // follow, so the third begins at 12 + 32.
  wsoff dest = base + 12;
  move_nested(0, dest, res, base, ws);
  EXPECT_EQ(dest, base + 12 + 48);
  EXPECT_EQ(ws.u32(base + 8), 12u + 32);
  EXPECT_EQ(ws.i32(base + 12 + 32 + 12), -4);
}

TEST_F(TypedMoveTest, FetchPackedBooleans) {
  // The integers 1 0 1 give 0xA0000000; 2 is a DOMAIN ERROR.
  const wsoff ints = test::make_int(ws, {1, 0, 1});
  // fetchbr is not told the element type, so argr must describe the object first; fetchbc gets the
  // type as an argument.
  source(argr, ints);
  uint8_t* cur = ws.p(obj_data(ws, ints));
  EXPECT_EQ(fetchbr(4, 3, cur, ws), 0xA0000000u);
  EXPECT_EQ(cur, ws.p(obj_data(ws, ints)) + 12);
  cur = ws.p(obj_data(ws, ints));
  EXPECT_EQ(fetchbr(4, 0, cur, ws), 0u);
  const wsoff two = test::make_int(ws, {1, 2});
  cur = ws.p(obj_data(ws, two));
  EXPECT_THROW(fetchbc(4, 2, T_INT, cur, ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_DOMAIN);
  const wsoff flts = test::make_flt(ws, {1.0, 0.0, next_down(1.0)});
  cur = ws.p(obj_data(ws, flts));
  // The expected word is again 0xA0000000, since 0x20000000 is already part of it: the third
  // element, just below 1, counts as 1.
  EXPECT_EQ(fetchbc(8, 3, T_FLT, cur, ws), 0xA0000000u | 0x20000000u);
  const wsoff half = test::make_flt(ws, {0.5});
  cur = ws.p(obj_data(ws, half));
  EXPECT_THROW(fetchbc(8, 1, T_FLT, cur, ws), ParserResume);
  const wsoff b = test::make_bool(ws, {1});
  cur = ws.p(obj_data(ws, b));
  EXPECT_EQ(fetchbc(0, 32, T_BOOL, cur, ws), 0xFFFFFFFFu);
  EXPECT_EQ(cur, ws.p(obj_data(ws, b)));
}

TEST_F(TypedMoveTest, FetchDoubles) {
  const wsoff b = test::make_bool(ws, std::vector<int>(33, 1));
  source(argl, b);
  uint8_t* cur = ws.p(obj_data(ws, b));
  int32_t pos = 31;
  // 32 fetches use up one word: the bit position counts down from 31 and wraps back to 31, and
  // only then does the cursor move by 4.
  for (int i = 0; i < 32; i++) EXPECT_EQ(fetchl(pos, 1, cur, ws), 1.0);
  EXPECT_EQ(pos, 31);
  EXPECT_EQ(cur, ws.p(obj_data(ws, b)) + 4);
  const wsoff ints = test::make_int(ws, {-2147483647 - 1, 3});
  source(argr, ints);
  cur = ws.p(obj_data(ws, ints));
  EXPECT_EQ(fetchr(pos, 4, cur, ws), -2147483648.0);
  EXPECT_EQ(fetchr(pos, 4, cur, ws), 3.0);
}

TEST_F(TypedMoveTest, BitHelpers) {
  result(3, T_BOOL);
  wsoff dest = obj_data(ws, ws.u32(ws.u32(argz + ac::aslot)));
  const wsoff first = dest;
  mvxb(1, dest, ws);
  mvxb(1, dest, ws);
  // mvxbf stores a word that is not yet full. The two ones end up at its top, hence 0xC0000000.
  mvxbf(dest, ws);
  EXPECT_EQ(ws.u32(first), 0xC0000000u);

  const wsoff b = test::make_bool(ws, {1, 0, 1});
  source(argr, b);
  wsoff cur = obj_data(ws, b);
  EXPECT_EQ(xopfbt_optim(argr, cur, ws), 1u);
  EXPECT_EQ(xopfbt_optim(argr, cur, ws), 0u);
  EXPECT_EQ(xopfbt_optim(argr, cur, ws), 1u);
  // Three bits come from one loaded word, so the cursor has moved 4 bytes, not three steps.
  EXPECT_EQ(cur, obj_data(ws, b) + 4);
}

TEST_F(TypedMoveTest, MoveTables) {
  // The table is six by six. The row is the source type, with row 0 for booleans, and the column
  // is the result type.
  EXPECT_EQ(sizeof _mvtab / sizeof _mvtab[0][0], 36u);
  EXPECT_EQ(_mvtab[0][0], L_MVBB);
  EXPECT_EQ(_mvtab[1][2], L_MVIF);
  EXPECT_EQ(_mvtabs[1][2], L_MVIFS);
  EXPECT_EQ(_mvtabs[0][5], L_MVBN);  // boolean movers serve both tables
  EXPECT_EQ(_mvtab[3][0], 0x0828);
  EXPECT_EQ(_mvtabs[5][5], 0x0827);
  EXPECT_EQ(L_MVBB, 0x080E);
}

TEST_F(TypedMoveTest, ByteCopies) {
  for (int i = 0; i < 8; i++) ws.w8(400 + i, uint8_t(i + 1));
  wsoff s = 400, d = 402;
  ldir(6, s, d, ws);  // ascending over an overlap repeats the first two bytes
  EXPECT_EQ(s, 406u);
  EXPECT_EQ(d, 408u);
  EXPECT_EQ(ws.u8(402), 1);
  EXPECT_EQ(ws.u8(407), 2);
  for (int i = 0; i < 8; i++) ws.w8(400 + i, uint8_t(i + 1));
  wsoff se = 406, de = 408;
  // Both offsets start one past the last byte and are lowered before each copy, so the bytes moved
  // are 405 down to 400, into 407 down to 402.
  lddr(6, se, de, ws);  // descending moves the block up intact
  EXPECT_EQ(se, 400u);
  EXPECT_EQ(de, 402u);
  for (int i = 0; i < 6; i++) EXPECT_EQ(ws.u8(402 + i), i + 1);
  s = 400;
  d = 500;
  safe_ldir(0, s, d, ws);
  EXPECT_EQ(s, 400u);
  xldir(4, s, d, ws);
  EXPECT_EQ(ws.u8(500), 1);
  // 500 + 4 also shows that the zero-length safe_ldir above left d alone.
  EXPECT_EQ(d, 504u);
}

}  // namespace
}  // namespace zolt
