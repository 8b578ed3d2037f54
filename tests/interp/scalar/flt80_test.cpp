// The 80-bit software arithmetic on the registers L, R and Z: addition near
// its exponent-difference limit, zero and sign rules, signum, division by
// zero, the floor and the register moves.
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/scalar/flt80.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;

// 2^k as a flt80.
constexpr flt80 pow2(int k) { return mk80(uint16_t(kBias80 + k), uint64_t(1) << 63); }
// The value is m ÷ 2*63 times 2*exp, and the leading one of m is stored explicitly: exp 1 with
// 0xC000000000000000 is 1.5 x 2 = 3.
constexpr flt80 m80(bool negative, int exp, uint64_t m) {
  return mk80(uint16_t((kBias80 + exp) | (negative ? kSign80 : 0)), m);
}

class Flt80Test : public test::WsTest {
 protected:
  // Z is cleared so that a result left by the previous operation cannot satisfy the next check.
  void set(flt80 l, flt80 r) {
    store80(ws, regL, l);
    store80(ws, regR, r);
    store80(ws, regZ, flt80{});
  }
  flt80 z() { return load80(ws, regZ); }
  flt80 r() { return load80(ws, regR); }
  // Runs an element routine; true when it raised DOMAIN ERROR.
  template <class F>
  bool domain(F f) {
    try {
      f(ws);
    } catch (const ParserResume&) {
      // The handler catches every ParserResume, so the error number is checked too; another error
      // fails the test although the helper still returns true.
      EXPECT_EQ(ws[errnum], E_DOMAIN);
      return true;
    }
    return false;
  }
};

TEST_F(Flt80Test, WorkspaceLayout) {
  // A register takes ten bytes: the sign-and-exponent word, then the high and the low half of the
  // significand, each as a 32-bit word.
  store80(ws, regL, mk80(0xC01E, 0x8000000012345678));
  EXPECT_EQ(ws.u16(514), 0xC01E);
  EXPECT_EQ(ws.u32(516), 0x80000000u);
  EXPECT_EQ(ws.u32(520), 0x12345678u);
  EXPECT_EQ(regR, 558u);
  EXPECT_EQ(regZ, 602u);
}

TEST_F(Flt80Test, AddAtExponentDifferenceLimit) {
  // 1 + 2*¯62 is exactly 1 (d = 62); 1 + 2*¯61 keeps the small term (d = 61).
  set(_one, pow2(-62));
  plusd(ws);
  EXPECT_EQ(z(), _one);
  set(pow2(-62), _one);  // either order
  plusd(ws);
  EXPECT_EQ(z(), _one);
  set(_one, pow2(-61));
  plusd(ws);
  // 2*¯61 lands on bit 63 - 61 = 2 of the significand, worth 4, the lowest bit that survives the
  // addition. 2*¯62 would land on bit 1 and is lost.
  EXPECT_EQ(z(), m80(false, 0, 0x8000000000000004));
  // d = 61 with a negative small term: the shifted-out bits round down.
  set(_one, neg80(pow2(-61)));
  plusd(ws);
  // 0x8000000000000000 - 4 is 0x7FFFFFFFFFFFFFFC, which has lost its leading one; shifting it left
  // by one gives this significand and lowers the exponent to ¯1.
  EXPECT_EQ(z(), m80(false, -1, 0xFFFFFFFFFFFFFFF8));
  set(_one, neg80(pow2(-62)));
  plusd(ws);
  EXPECT_EQ(z(), _one);
}

TEST_F(Flt80Test, AddTruncates) {
  // The two low bits of each operand are dropped before adding.
  set(m80(false, 0, 0x8000000000000003), m80(false, 0, 0x8000000000000003));
  plusd(ws);
  EXPECT_EQ(z(), m80(false, 1, 0x8000000000000000));
  // 3 + 4 = 7; 1.5 + ¯0.25 = 1.25 exactly.
  set(m80(false, 1, 0xC000000000000000), pow2(2));
  plusd(ws);
  // The 3 is shifted right by one to match exponent 2, giving 0x6000000000000000, and adding
  // 0x8000000000000000 for the 4 makes 0xE000000000000000, or 1.75 x 4.
  EXPECT_EQ(z(), m80(false, 2, 0xE000000000000000));
  set(m80(false, 0, 0xC000000000000000), neg80(pow2(-2)));
  plusd(ws);
  EXPECT_EQ(z(), m80(false, 0, 0xA000000000000000));
}

TEST_F(Flt80Test, ZeroAndSigns) {
  set(flt80{}, flt80{});
  plusd(ws);
  EXPECT_EQ(z(), flt80{});
  // x + (-x) is zero with a sign-and-exponent word of 0, never -0.
  const flt80 x = m80(true, 5, 0xABCDEF0123456789);
  set(x, neg80(x));
  plusd(ws);
  EXPECT_EQ(z(), flt80{});
  set(neg80(x), x);
  plusd(ws);
  EXPECT_EQ(z().se, 0);
  // x - x through minusd; R stays negated.
  set(x, x);
  minusd(ws);
  EXPECT_EQ(z(), flt80{});
  EXPECT_EQ(r(), neg80(x));
  // Negating zero leaves it positive.
  set(flt80{}, flt80{});
  minusm(ws);
  EXPECT_EQ(z(), flt80{});
  EXPECT_EQ(r(), flt80{});
  set(flt80{}, _one);
  minusm(ws);
  EXPECT_EQ(z(), neg80(_one));
  // 0 + x is x exactly.
  set(flt80{}, x);
  plusd(ws);
  EXPECT_EQ(z(), x);
}

TEST_F(Flt80Test, AddOverflowIsDomainError) {
  const flt80 big = mk80(0x7FFF, 0xC000000000000000);
  set(big, big);
  // Exponent word 0x7FFF is an ordinary, largest exponent here and not an infinity. Doubling the
  // value would need 0x8000, which runs into the sign bit; the opposite signs below cancel to zero
  // and need no exponent at all.
  EXPECT_TRUE(domain(plusd));
  set(big, neg80(big));
  EXPECT_FALSE(domain(plusd));
}

TEST_F(Flt80Test, Signum) {
  set(flt80{}, flt80{});
  multm(ws);
  EXPECT_EQ(z(), flt80{});
  set(flt80{}, m80(true, 1, 0xE000000000000000));  // ¯3.5
  // The monadic routine reads its argument from R and leaves ¯1, 0 or 1 in Z.
  multm(ws);
  EXPECT_EQ(z(), neg80(_one));
  set(flt80{}, pow2(1));
  multm(ws);
  EXPECT_EQ(z(), _one);
}

TEST_F(Flt80Test, MultiplyAndDivide) {
  // 3 x ¯0.5 = ¯1.5; 1 ÷ 3 truncated; 6 ÷ 3 = 2.
  set(m80(false, 1, 0xC000000000000000), neg80(_onehlf));
  multd(ws);
  EXPECT_EQ(z(), m80(true, 0, 0xC000000000000000));
  set(_one, m80(false, 1, 0xC000000000000000));
  divdd(ws);
  // The bits of 1 ÷ 3 go on as 1010..., so rounding to nearest would end in AB; the expected AA
  // holds the routine to truncation.
  EXPECT_EQ(z(), m80(false, -2, 0xAAAAAAAAAAAAAAAA));
  set(m80(false, 2, 0xC000000000000000), m80(false, 1, 0xC000000000000000));
  divdd(ws);
  EXPECT_EQ(z(), pow2(1));
  // 1 ÷ 10 (the scanner's 0.1).
  set(_one, m80(false, 3, 0xA000000000000000));
  EXPECT_EQ(fdiv(ws), 4);
  EXPECT_EQ(z(), m80(false, -4, 0xCCCCCCCCCCCCCCCC));
  // Zero times anything is zero with word 0.
  set(flt80{}, mk80(0x7FFF, 0x8000000000000000));
  // fmult and fdiv report through their return value, 4 for a result and 0 for an exponent that
  // does not fit, while multd and divdd raise DOMAIN ERROR for the same operands.
  EXPECT_EQ(fmult(ws), 4);
  EXPECT_EQ(z(), flt80{});
}

TEST_F(Flt80Test, ExponentOverflow) {
  const flt80 big = mk80(0x6000, 0x8000000000000000);  // 2^8193
  set(big, big);
  // The exponents add up to 8193 + 8193 = 16386, which is 32769 with the bias and so above the
  // limit of 32767.
  EXPECT_EQ(fmult(ws), 0);
  EXPECT_TRUE(domain(multd));
  set(big, neg80(mk80(0x1000, 0x8000000000000000)));  // 2^8193 ÷ 2^¯12287
  EXPECT_EQ(fdiv(ws), 0);
  EXPECT_TRUE(domain(divdd));
  // Just inside: 2^16383 x 2 = 2^16384 (exponent 32767).
  set(mk80(0x7FFE, 0x8000000000000000), pow2(1));
  EXPECT_EQ(fmult(ws), 4);
  EXPECT_EQ(z(), mk80(0x7FFF, 0x8000000000000000));
  set(mk80(0x7FFF, 0x8000000000000000), pow2(1));
  EXPECT_EQ(fmult(ws), 0);
}

TEST_F(Flt80Test, DivisionByZero) {
  set(flt80{}, flt80{});
  EXPECT_FALSE(domain(divdd));
  EXPECT_EQ(z(), _one);  // 0 ÷ 0 is 1
  set(m80(false, 2, 0xA000000000000000), flt80{});
  EXPECT_TRUE(domain(divdd));
  set(flt80{}, flt80{});
  // The monadic reciprocal reads R alone, so zero raises here although the dyadic 0 ÷ 0 above
  // gives 1.
  EXPECT_TRUE(domain(divd_4));  // ÷0
  set(flt80{}, pow2(2));
  divd_4(ws);
  EXPECT_EQ(z(), pow2(-2));
}

TEST_F(Flt80Test, Floor) {
  struct Case {
    flt80 in, out;
    int fraction;
  };
  // The last two rows sit on either side of the limit. With exponent 62 the lowest significand bit
  // is worth 0.5 and is cut off; with exponent 63 it is worth 1, so the value is already whole. In
  // the ¯3.5 row the step away from zero carries into the next exponent.
  const Case cases[] = {
      {neg80(_onehlf), neg80(_one), 1},                                    // ⌊¯0.5 = ¯1
      {neg80(pow2(1)), neg80(pow2(1)), 0},                                 // ⌊¯2 = ¯2
      {pow2(70), pow2(70), 0},                                             // ⌊2*70
      {_onehlf, flt80{}, 1},                                               // ⌊0.5 = 0
      {flt80{}, flt80{}, 0},                                               // ⌊0
      {m80(false, 1, 0xE000000000000000), m80(false, 1, 0xC000000000000000), 1},  // ⌊3.5 = 3
      {m80(true, 1, 0xE000000000000000), m80(true, 2, 0x8000000000000000), 1},   // ⌊¯3.5 = ¯4
      {m80(false, 62, 0x8000000000000001), m80(false, 62, 0x8000000000000000), 1},
      {m80(false, 63, 0x8000000000000001), m80(false, 63, 0x8000000000000001), 0},
  };
  for (const Case& c : cases) {
    set(flt80{}, flt80{});
    store80(ws, regZ, c.in);
    // rtflr takes its argument from Z, leaves the floor in R and returns 1 when a fraction was
    // dropped.
    EXPECT_EQ(rtflr(ws), c.fraction);
    EXPECT_EQ(r(), c.out) << std::hex << c.in.se << " " << c.in.m;
  }
}

TEST_F(Flt80Test, RegisterMoves) {
  // The two values differ in sign, exponent and significand, so a move from the wrong register
  // shows up.
  const flt80 a = m80(false, 3, 0x9000000000000001), b = m80(true, -3, 0xF000000000000000);
  set(a, b);
  store80(ws, regZ, _ct);
  sarg(ws);
  EXPECT_EQ(load80(ws, fw::savez), _ct);
  EXPECT_EQ(load80(ws, fw::savel), a);
  EXPECT_EQ(load80(ws, fw::saver), b);
  // Chained through L, these moves overwrite both L and Z with R, so the checks after rarg can
  // pass only if it restores them from the save area.
  rtol(ws);
  ltoz(ws);
  EXPECT_EQ(z(), b);
  EXPECT_EQ(rarg(ws), 156u);
  EXPECT_EQ(load80(ws, regL), a);
  EXPECT_EQ(z(), _ct);
  // Moves to a workspace offset return the offset just past the ten bytes written, so that values
  // can be laid end to end; sarg2 puts L at 200 and R at 210 in the same way.
  EXPECT_EQ(move1(200, ws), 210u);
  EXPECT_EQ(load80(ws, 200), _one);
  EXPECT_EQ(move0(200, ws), 210u);
  EXPECT_EQ(load80(ws, 200), flt80{});
  sarg2(200, ws);
  EXPECT_EQ(load80(ws, 200), a);
  EXPECT_EQ(load80(ws, 210), b);
  EXPECT_EQ(xtoz(210, ws), 220u);
  ztor(ws);
  ztol(ws);
  EXPECT_EQ(load80(ws, regL), b);
  EXPECT_EQ(r(), b);
}

TEST_F(Flt80Test, Constants) {
  // A few constants against their values in long double, which on this host
  // has the same layout.
  auto ld = [](flt80 v) {
    long double x;
    // The buffer is zeroed because only ten bytes are filled, while sizeof x may also cover
    // padding.
    uint8_t b[16] = {};
    std::memcpy(b, &v.m, 8);
    std::memcpy(b + 8, &v.se, 2);
    std::memcpy(&x, b, sizeof x);
    return x;
  };
  EXPECT_EQ(ld(_one), 1.0L);
  EXPECT_EQ(ld(_onehlf), 0.5L);
  // The constant is 2*31 less one, the largest int32, and not 2*31 itself.
  EXPECT_EQ(ld(_two31), 2147483647.0L);
  // Converted to double, this constant is the largest finite value and not an infinity; its
  // negative counterpart is the same with the sign changed.
  EXPECT_EQ(double(ld(_posinf)), 1.7976931348623157e308);
  EXPECT_EQ(double(ld(_neginf)), -1.7976931348623157e308);
  EXPECT_NEAR(double(ld(_onepi)), 3.141592653589793, 1e-15);
  EXPECT_NEAR(double(ld(_invln2)), 1.4426950408889634, 1e-15);
  EXPECT_NEAR(double(ld(_sq2)), 1.4142135623730951, 1e-15);
  EXPECT_NEAR(double(ld(_ct)), 1e-13, 1e-28);
  EXPECT_EQ(std::size(the_answer), 13u);
  // This is 12!, the largest factorial an int32 can hold, since 13! is 6227020800.
  EXPECT_EQ(the_answer[12], 479001600);
}

}  // namespace
}  // namespace zolt
