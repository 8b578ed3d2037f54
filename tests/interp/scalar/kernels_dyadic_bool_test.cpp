// Dyadic typed loops with boolean results.
#include "interp/scalar/kernels_dyadic_bool.h"

#include <gtest/gtest.h>

#include "interp/kernel/argctl.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/fastpath_vec.h"
#include "kernel_fixture.h"

namespace zolt::test {
namespace {

// Runs the typed loops that combine two arguments into packed booleans, with element 0 in the top
// bit of the first word. A loop takes a flag word, the primitive, three cursors, the byte steps of
// the arguments (0 for a repeated single) and a count. It returns 0 when done or K_ELEMENT_PATH
// when it leaves the work to the element path, and bad values raise an APL error. The cursors are
// moved in place, so they are set again before each call, and the tests check where they come to
// rest as well as the bits.
class DyadicBool : public KernelTest {
 protected:
  // xdyxxb is handed plain byte cursors, so the element types must be set in the argument controls
  // before it is called.
  void types(uint8_t l, uint8_t r) {
    ws.w8(wsf::argl + ac::atype, l);
    ws.w8(wsf::argr + ac::atype, r);
  }
};

TEST_F(DyadicBool, BooleanWordOperations) {
  struct Case {
    PrimCode p;
    const char *l, *r, *z;
  };
  // The pair 1010 and 1100 runs through all four combinations, (1,1), (0,1), (1,0) and (0,0), so
  // each of those rows is a whole truth table: < is 1 only for (0,1), hence 0100.
  const Case cases[] = {
      {P_AND, "1011", "1101", "1001"}, {P_OR, "1010", "1100", "1110"},
      {P_GE, "1010", "1100", "1011"},  {P_LT, "1010", "1100", "0100"},
      {P_GT, "1010", "1100", "0010"},  {P_LE, "1010", "1100", "1101"},
      {P_EQ, "1010", "1100", "1001"},  {P_NE, "1010", "1100", "0110"},
      {P_NAND, "10", "11", "01"},      {P_NOR, "10", "00", "01"},
  };
  for (const auto& c : cases) {
    auto l = bits(c.l), r = bits(c.r);
    std::vector<uint32_t> z(1);
    uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
    const uint32_t n = uint32_t(std::string(c.l).size());
    EXPECT_EQ(xdybbb(0, primoff(c.p), zc, lc, rc, 4, 4, n, ws), 0);
    EXPECT_EQ(text_of(z, n), c.z) << int(c.p);
    EXPECT_EQ(zc, bytes(z));  // on the partial last word
  }
}

TEST_F(DyadicBool, CountOf33WritesTwoWordsAndRestsOnTheSecond) {
  auto l = bits(std::string(33, '1')), r = bits(std::string(32, '1') + "0");
  std::vector<uint32_t> z(3, 0xDEADBEEF);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(xdybbb(0, primoff(P_AND), zc, lc, rc, 4, 4, 33, ws), 0);
  EXPECT_EQ(text_of(z, 33), std::string(32, '1') + "0");
  // The result cursor passes the one full word and stays on the word holding element 32, although
  // that word has been written. Whoever continues from the cursor must allow for this: the
  // remainder of the count modulo 32 tells whether the word under it is in use.
  EXPECT_EQ(moved(zc, z), 4);
  EXPECT_EQ(z[2], 0xDEADBEEFu);
  // 64: just past the last word.
  auto a = bits(std::string(64, '1'));
  zc = bytes(z), lc = bytes(a), rc = bytes(a);
  EXPECT_EQ(xdybbb(0, primoff(P_AND), zc, lc, rc, 4, 4, 64, ws), 0);
  EXPECT_EQ(moved(zc, z), 8);
  // The pad bits of a partial word hold the operation applied to the
  // arguments' pad bits.
  auto p1 = bits("101", 1), p2 = bits("011", 1);
  zc = bytes(z), lc = bytes(p1), rc = bytes(p2);
  EXPECT_EQ(xdybbb(0, primoff(P_AND), zc, lc, rc, 4, 4, 3, ws), 0);
  // With pad bits of 1 the arguments are 101111... and 011111..., and their conjunction is
  // 001111.... Only the first n bits are results, so a reader must not count on zeros after them.
  EXPECT_EQ(z[0], 0x3FFFFFFFu);
}

TEST_F(DyadicBool, SingleBooleanIsSpreadOverTheWord) {
  const std::string v40 = "1011001110001111000011111000001111110000";
  auto r = bits(v40), zero = bits("0"), one = bits("1");
  std::vector<uint32_t> z(2);
  uint8_t *zc = bytes(z), *lc = bytes(zero), *rc = bytes(r);
  EXPECT_EQ(xdybbb(kflags(true, false), primoff(P_OR), zc, lc, rc, 0, 4, 40, ws), 0);
  EXPECT_EQ(text_of(z, 40), v40);
  zc = bytes(z), lc = bytes(one), rc = bytes(r);
  // This is the case that proves the spreading: the left word has only its top bit set, and used
  // as it stands it would let the complement of r through in the other 31 places.
  EXPECT_EQ(xdybbb(kflags(true, false), primoff(P_NOR), zc, lc, rc, 0, 4, 40, ws), 0);
  EXPECT_EQ(text_of(z, 40), std::string(40, '0'));
  EXPECT_EQ(lc, bytes(one));
}

TEST_F(DyadicBool, CharactersCompareAsBytes) {
  std::string l = "ABC", r = "ABD";
  std::vector<uint32_t> z(2, 0);
  // The flag word is 0 in these calls, so a repeated character is marked by its step of 0 alone.
  // The result cursor is returned for the checks on its resting place.
  auto run = [&](PrimCode p, std::string& a, std::string& b, uint32_t ls, uint32_t rs, uint32_t n) {
    uint8_t* zc = bytes(z);
    uint8_t* lc = reinterpret_cast<uint8_t*>(a.data());
    uint8_t* rc = reinterpret_cast<uint8_t*>(b.data());
    EXPECT_EQ(xdyccb(0, primoff(p), zc, lc, rc, ls, rs, n, ws), 0);
    return zc;
  };
  run(P_EQ, l, r, 1, 1, 3);
  EXPECT_EQ(text_of(z, 3), "110");
  // The mask covers the 29 bits after the three results.
  EXPECT_EQ(z[0] & 0x1FFFFFFFu, 0u);
  std::string a = "A";
  run(P_NE, l, a, 1, 0, 3);
  EXPECT_EQ(text_of(z, 3), "011");
  EXPECT_EQ(z[0] & 0x1FFFFFFFu, 0x1FFFFFFFu);  // ≠ leaves its pad bits 1
  std::string s33(33, 'x'), t33(33, 'x');
  t33[32] = 'y';
  uint8_t* end = run(P_EQ, s33, t33, 1, 1, 33);
  EXPECT_EQ(text_of(z, 33), std::string(32, '1') + "0");
  EXPECT_EQ(moved(end, z), 4);
  std::string hi = "\xE1", lo = "a";  // unsigned bytes
  // 0xE1 and 0x61 differ only in the top bit, so a comparison that ignored it would wrongly find
  // them equal.
  run(P_EQ, hi, lo, 1, 1, 1);
  EXPECT_EQ(text_of(z, 1), "0");
}

TEST_F(DyadicBool, CharacterAgainstNumber) {
  std::vector<uint32_t> z(2, 0x12345678);
  uint8_t* zc = bytes(z);
  uint8_t* none = nullptr;
  // The argument cursors are null: a character never equals a number, so the answer follows from
  // the function and the count without reading an element.
  EXPECT_EQ(xdyfalse(0, primoff(P_EQ), zc, none, none, 0, 4, 1, ws), 0);
  EXPECT_EQ(z[0], 0u);
  EXPECT_EQ(zc, bytes(z));
  zc = bytes(z);
  EXPECT_EQ(xdyfalse(0, primoff(P_NE), zc, none, none, 0, 4, 3, ws), 0);
  // The whole word is filled with ones although only three elements were asked for.
  EXPECT_EQ(z[0], 0xFFFFFFFFu);
  zc = bytes(z);
  EXPECT_EQ(xdyfalse(0, primoff(P_NE), zc, none, none, 0, 4, 64, ws), 0);
  EXPECT_EQ(moved(zc, z), 8);
  zc = bytes(z);
  EXPECT_EQ(apl_error([&] { xdyfalse(kflags(true, false, kLogicalFlags), primoff(P_AND), zc, none,
                                     none, 0, 4, 1, ws); }),
            E_DOMAIN);
}

TEST_F(DyadicBool, IntegerComparisonsAndTheLogicalFunctions) {
  struct Case {
    PrimCode p;
    const char* z;
  };
  // The pairs are in turn less, equal, equal and greater. The negative values also check that the
  // comparison is signed: as unsigned numbers, ¯2 would exceed 3 and ¯1 would exceed 7.
  std::vector<int32_t> l{-2, 0, 5, 7}, r{3, 0, 5, -1};
  const Case cases[] = {{P_EQ, "0110"}, {P_NE, "1001"}, {P_LT, "1000"},
                        {P_LE, "1110"}, {P_GT, "0001"}, {P_GE, "0111"}};
  for (const auto& c : cases) {
    std::vector<uint32_t> z(1);
    uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
    EXPECT_EQ(xdyiib(0, primoff(c.p), zc, lc, rc, 4, 4, 4, ws), 0);
    EXPECT_EQ(text_of(z, 4), c.z) << int(c.p);
    EXPECT_EQ(z[0] & 0x0FFFFFFFu, 0u);
  }
  // A single left integer (as the driver makes of a single boolean 1).
  std::vector<int32_t> one{1}, r3{0, 1, 2};
  std::vector<uint32_t> z3(1);
  uint8_t *z3c = bytes(z3), *onec = bytes(one), *r3c = bytes(r3);
  EXPECT_EQ(xdyiib(kflags(true, false), primoff(P_LT), z3c, onec, r3c, 0, 4, 3, ws), 0);
  EXPECT_EQ(text_of(z3, 3), "001");
  // A logical function between integer arrays keeps its boolean result: the
  // element path takes it, nothing is written here.
  std::vector<int32_t> a{1, 0, 1}, b{1, 1, 0};
  std::vector<uint32_t> z(1, 77);
  uint8_t *zc = bytes(z), *lc = bytes(a), *rc = bytes(b);
  EXPECT_EQ(xdyiib(kflags(false, false, kLogicalFlags), primoff(P_AND), zc, lc, rc, 4, 4, 3, ws),
            K_ELEMENT_PATH);
  EXPECT_EQ(z[0], 77u);
}

TEST_F(DyadicBool, IntegerComparisonsPollEvery65536) {
  // 65537 is one element past a full stretch of 65536, which brings the second poll. It also gives
  // 2048 full result words and a last word with a single bit.
  std::vector<int32_t> l(65537, 1), r{1};
  std::vector<uint32_t> z(2049);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  // The reference stays bound to the fixture's counter, so it shows the polls made after this
  // line.
  const int& polls = count_polls();
  EXPECT_EQ(lt_b_ii(zc, lc, rc, 4, 0, 65537, ws), 0);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(moved(zc, z), 2048 * 4);
  EXPECT_EQ(z[2048], 0u);
}

TEST_F(DyadicBool, BitsAgainstIntegers) {
  auto b = bits("101");
  struct Case {
    PrimCode p;
    int32_t v;
    const char* z;
  };
  // Against bits an integer comparison comes down to a constant or to the bits themselves: 3
  // equals neither 0 nor 1, 2 exceeds both, and 0 < b is b.
  const Case cases[] = {{P_EQ, 3, "000"}, {P_EQ, 1, "101"}, {P_GT, 2, "111"},
                        {P_LT, 0, "101"}, {P_GE, 1, "111"}, {P_NE, 0, "101"}};
  for (const auto& c : cases) {  // v op bits: left single integer
    std::vector<int32_t> v{c.v};
    std::vector<uint32_t> z(1);
    uint8_t *zc = bytes(z), *lc = bytes(v), *rc = bytes(b);
    EXPECT_EQ(xdybib(kflags(true, false), primoff(c.p), zc, lc, rc, 0, 4, 3, ws), 0);
    EXPECT_EQ(text_of(z, 3), c.z) << int(c.p) << " " << c.v;
    EXPECT_EQ(z[0] & 0x1FFFFFFFu, 0u);
  }
  // Advancing integers against bits, 33 of them.
  std::vector<int32_t> ints(33);
  for (int i = 0; i < 33; ++i) ints[i] = i % 3 - 1;  // -1 0 1 -1 0 1 ...
  auto ones = bits(std::string(33, '1'));
  std::vector<uint32_t> z(3, 0xDEADBEEF);
  uint8_t *zc = bytes(z), *lc = bytes(ints), *rc = bytes(ones);
  EXPECT_EQ(xdybib(0, primoff(P_LT), zc, lc, rc, 4, 4, 33, ws), 0);
  std::string want;
  for (int i = 0; i < 33; ++i) want += ints[i] < 1 ? '1' : '0';
  EXPECT_EQ(text_of(z, 33), want);
  EXPECT_EQ(moved(zc, z), 4);
  // The argument cursor has moved past its second word although only one bit of it was used, while
  // the result cursor still rests on the second result word.
  EXPECT_EQ(moved(rc, ones), 8);
  EXPECT_EQ(z[2], 0xDEADBEEFu);
  // Exactly 32 bits: no word beyond the argument is taken.
  auto w32 = bits(std::string(32, '0'));
  std::vector<int32_t> zero{0};
  zc = bytes(z), lc = bytes(zero), rc = bytes(w32);
  EXPECT_EQ(xdybib(kflags(true, false), primoff(P_EQ), zc, lc, rc, 0, 4, 32, ws), 0);
  EXPECT_EQ(moved(rc, w32), 4);
  EXPECT_EQ(moved(zc, z), 4);
  // The mirror: bits op integers.
  std::vector<int32_t> r{0, 1, 2};
  zc = bytes(z), lc = bytes(b), rc = bytes(r);
  EXPECT_EQ(xdyibb(0, primoff(P_LT), zc, lc, rc, 4, 4, 3, ws), 0);
  // The pairs are 1 < 0, 0 < 1 and 1 < 2, so a loop that swapped its arguments for the mirrored
  // case would give 100 instead.
  EXPECT_EQ(text_of(z, 3), "011");
  std::vector<int32_t> one{1};
  zc = bytes(z), lc = bytes(b), rc = bytes(one);
  EXPECT_EQ(xdyibb(kflags(false, true), primoff(P_GE), zc, lc, rc, 4, 0, 3, ws), 0);
  EXPECT_EQ(text_of(z, 3), "101");
}

TEST_F(DyadicBool, TolerantComparisonsWithFloats) {
  types(T_FLT, T_INT);
  std::vector<double> l{1.0000000000001, 0.5, 2.0};
  std::vector<int32_t> r{1, 1, 1};
  std::vector<uint32_t> z(1);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(xdyxxb(0, primoff(P_EQ), zc, lc, rc, 8, 4, 3, ws), 0);
  // The first value exceeds 1 by about 1E¯13, which is within ⎕CT, so it counts as equal; 0.5 and
  // 2 do not.
  EXPECT_EQ(text_of(z, 3), "100");
  zc = bytes(z), lc = bytes(l), rc = bytes(r);
  EXPECT_EQ(xdyxxb(0, primoff(P_LT), zc, lc, rc, 8, 4, 3, ws), 0);
  EXPECT_EQ(text_of(z, 3), "010");
  // Booleans on the right, read bit by bit; one single float on the left.
  types(T_FLT, T_BOOL);
  std::vector<double> half{0.5};
  auto b = bits("1001");
  zc = bytes(z), lc = bytes(half), rc = bytes(b);
  // Since 0.5 lies between 0 and 1, 0.5 < b copies the bits, and any slip in their order would
  // show.
  EXPECT_EQ(xdyxxb(kflags(true, false), primoff(P_LT), zc, lc, rc, 0, 4, 4, ws), 0);
  EXPECT_EQ(text_of(z, 4), "1001");
  // The boolean right argument reached through xdybib for a non-comparison.
  types(T_INT, T_BOOL);
  std::vector<int32_t> ints{1, 0, 1};
  zc = bytes(z), lc = bytes(ints), rc = bytes(b);
  EXPECT_EQ(xdybib(kflags(false, false, kLogicalFlags), primoff(P_AND), zc, lc, rc, 4, 4, 3, ws),
            K_ELEMENT_PATH);
}

TEST_F(DyadicBool, LogicalFunctionWithFloatsChecksTheValuesThenDeclines) {
  types(T_INT, T_FLT);
  std::vector<int32_t> l{1, 0, 1};
  std::vector<double> half{0.5};
  std::vector<uint32_t> z(1);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(half);
  const uint32_t kf = kflags(false, true, kLogicalFlags);
  // 0.5 is not a boolean value, so the error comes from this loop itself. With 1.0 below every
  // value passes, and the loop hands the work over by its return code.
  EXPECT_EQ(apl_error([&] { xdyxxb(kf, primoff(P_AND), zc, lc, rc, 4, 0, 3, ws); }), E_DOMAIN);
  std::vector<double> one{1.0};
  zc = bytes(z), lc = bytes(l), rc = bytes(one);
  EXPECT_EQ(xdyxxb(kf, primoff(P_AND), zc, lc, rc, 4, 0, 3, ws), K_ELEMENT_PATH);
}

}  // namespace
}  // namespace zolt::test
