// The 68000-style support routines.
#include "interp/scalar/qnd68k.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/testkit.h"

namespace zolt {
namespace {

// Each trap reports its failed assertion, one line on standard error, and
// inside a task takes the task's system-error path.
TEST(Qnd68k, TrapsReportTheirAssertion) {
  // The line is the number printed in the assertion message, so these values must match the
  // positions of the assertions in the source of the routines.
  struct Row {
    std::function<void()> trap;
    int line;
    const char* text;
  };
  // The divide rows trap before there is any remainder, so these serve only as valid addresses.
  uint32_t urem;
  int32_t srem;
  const Row rows[] = {
      {[] { _qnd_flow_error_trap(); }, 74,
       "Quendar exception: Flow error - this code should not be executed"},
      {[] { _qnd_divide_by_zero_trap(); }, 59, "Quendar exception: Divide by zero"},
      {[] { _qnd_chk_trap(); }, 88, "Quendar exception: CHK/CHK2 - this code should not be executed"},
      {[] { _qnd_trapcc(3); }, 102, "Quendar exception: TRAPcc - this code should not be executed"},
      {[] { _qnd_unimplemented_instruction("bkpt"); }, 116,
       "Quendar exception: Unimplemented instruction - this code should not be executed"},
      {[] { _qnd_reset(); }, 129, "Quendar exception: RESET - this code should not be executed"},
      {[] { _qnd_stop(0x2700); }, 142, "Quendar exception: STOP - this code should not be executed"},
      {[&] { _qnd_divu_64(0, 1, 2, &urem, nullptr); }, 59, "Quendar exception: Divide by zero"},
      {[&] { _qnd_divs_64(0, -1, 2, &srem, nullptr); }, 59, "Quendar exception: Divide by zero"},
  };
  for (const Row& r : rows) {
    // Each row gets a new workspace, so its count of system errors starts again and must be
    // exactly 1.
    test::Workspace w;
    testing::internal::CaptureStderr();
    EXPECT_THROW(r.trap(), test::SysErrorSeen) << r.text;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.syserrs, 1);
    const std::string tail = ":" + std::to_string(r.line) + ": failed assertion `\"" + r.text + "\" == NULL'\n";
    // The length is checked first, since the subtraction below would wrap around if the message
    // were shorter than the expected end.
    ASSERT_GE(err.size(), tail.size()) << err;
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
    // The line begins with the path of the source file as it was built.
    const std::string path = err.substr(0, err.size() - tail.size());
    EXPECT_NE(path.find("qnd68k"), std::string::npos) << path;
    EXPECT_EQ(path.find('\n'), std::string::npos) << err;
  }
}

TEST(Qnd68k, Multiply) {
  uint32_t hi;
  // The square of 2^32-1 is 2^64-2^33+1, so the low word is 1 and the high word 4294967294.
  EXPECT_EQ(_qnd_mulu_64(4294967295u, 4294967295u, &hi), 1u);
  EXPECT_EQ(hi, 4294967294u);
  int32_t shi;
  EXPECT_EQ(_qnd_muls_64(-2, 3, &shi), uint32_t(-6));
  EXPECT_EQ(shi, -1);
  EXPECT_EQ(_qnd_muls_64(65536, 65536, &shi), 0u);
  EXPECT_EQ(shi, 1);
}

TEST(Qnd68k, Divide) {
  int32_t rem, qhi;
  // The arguments are the divisor, then the high and low words of the dividend, here -7. The
  // quotient is cut toward zero to -3, and the remainder, -1, takes the sign of the dividend.
  EXPECT_EQ(int32_t(_qnd_divs_64(2, -1, uint32_t(-7), &rem, &qhi)), -3);
  EXPECT_EQ(rem, -1);
  EXPECT_EQ(qhi, -1);
  EXPECT_EQ(int32_t(_qnd_divs_64(-2, 0, 7, &rem, nullptr)), -3);
  EXPECT_EQ(rem, 1);
  uint32_t urem, uqhi;
  // A quotient that does not fit 32 bits keeps its high word.
  EXPECT_EQ(_qnd_divu_64(2, 3, 1, &urem, &uqhi), 0x80000000u);
  EXPECT_EQ(uqhi, 1u);
  EXPECT_EQ(urem, 1u);
  // The most negative dividend over -1 does not trap.
  EXPECT_EQ(_qnd_divs_64(-1, int32_t(0x80000000), 0, &rem, &qhi), 0u);
  EXPECT_EQ(qhi, int32_t(0x80000000));
}

// Both outputs describe the byte as it was before the write: 1 when it was 0, and 0 once it
// already holds 0x80.
TEST(Qnd68k, TestAndSet) {
  uint8_t b = 0;
  int z, s;
  _qnd_tas(&b, &z, &s);
  EXPECT_EQ(b, 0x80);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(s, 1);
  _qnd_tas(&b, &z, &s);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(s, 0);
}

TEST(Qnd68k, BitFieldExtract) {
  const uint8_t mem[] = {0xF0, 0x12, 0x34, 0x80, 0x00, 0x00, 0x01};
  const uint8_t* base = mem + 1;
  EXPECT_EQ(_qnd_bfextu(base, 4, 8), 0x23u);
  EXPECT_EQ(_qnd_bfextu(base, -4, 8), 0x01u);  // begins in the byte before the base
  // A width of 0 means 32 bits.
  EXPECT_EQ(_qnd_bfextu(base, 0, 0), 0x12348000u);
  EXPECT_EQ(_qnd_bfextu(base, 4, 32), 0x23480000u);  // spans five bytes
  EXPECT_EQ(_qnd_bfexts(base, 16, 4), -8);
  EXPECT_EQ(_qnd_bfexts(base, 4, 4), 2);
  EXPECT_EQ(_qnd_bfexts(base, 0, 0), 0x12348000);
  // The test gives -1 when the first bit of the field is set, 1 when only later bits are, and 0
  // when the field is clear.
  EXPECT_EQ(_qnd_bftst(base, 16, 4), -1);
  EXPECT_EQ(_qnd_bftst(base, 0, 8), 1);
  EXPECT_EQ(_qnd_bftst(base, 32, 8), 0);
}

TEST(Qnd68k, FindFirstOne) {
  const uint8_t zero[8] = {};
  // With no bit set the answer is the offset plus the width, and a width of 0 counts as 32, hence
  // 5+32.
  EXPECT_EQ(_qnd_bfffo(zero, 5, 0), 37);
  const uint8_t mem[] = {0x00, 0x10};
  EXPECT_EQ(_qnd_bfffo(mem, 2, 12), 11);
  EXPECT_EQ(_qnd_bfffo(mem, 2, 6), 8);  // none within the field
  EXPECT_EQ(_qnd_bfffo_reg(0x80000000u, 28, 8), 32);  // wraps from bit 31 to bit 0
  EXPECT_EQ(_qnd_bfffo_reg(0x00000001u, 0, 0), 31);
  EXPECT_EQ(_qnd_bfffo_reg(0u, 3, 4), 7);
  // The result wraps as a 32-bit offset does.
  EXPECT_EQ(_qnd_bfffo_reg(0u, INT32_MAX - 3, 8), INT32_MIN + 4);
  EXPECT_EQ(_qnd_bfffo_reg(0x80000000u, INT32_MAX, 0), INT32_MIN);
}

TEST(Qnd68k, BitFieldWrite) {
  uint8_t mem[] = {0xFF, 0xFF, 0xFF};
  // Only the low 8 bits of 0x100 go in, so the field becomes zero. The returned 0 describes the
  // new field, as the old one was all ones.
  EXPECT_EQ(_qnd_bfins(mem, 4, 8, 1, 0x100), 0);
  EXPECT_EQ(mem[0], 0xF0);
  EXPECT_EQ(mem[1], 0x0F);
  EXPECT_EQ(mem[2], 0xFF);
  EXPECT_EQ(_qnd_bfins(mem, 4, 8, 1, 0x81), -1);
  EXPECT_EQ(mem[0], 0xF8);
  EXPECT_EQ(mem[1], 0x1F);
  // With the fourth argument 0 the result is 0, although the same insertion gave -1 before.
  EXPECT_EQ(_qnd_bfins(mem, 4, 8, 0, 0x81), 0);
  uint8_t z[] = {0, 0};
  EXPECT_EQ(_qnd_bfset(z, 6, 4, 1), 0);
  EXPECT_EQ(z[0], 0x03);
  EXPECT_EQ(z[1], 0xC0);
  // Set, change and clear report the field as it was before the write. Here it was 0011, so the
  // result is 1, and the field becomes 1100.
  EXPECT_EQ(_qnd_bfchg(z, 4, 4, 1), 1);
  EXPECT_EQ(z[0], 0x0C);
  EXPECT_EQ(_qnd_bfclr(z, 0, 16, 1), 1);
  EXPECT_EQ(z[0], 0);
  EXPECT_EQ(z[1], 0);
}

}  // namespace
}  // namespace zolt
