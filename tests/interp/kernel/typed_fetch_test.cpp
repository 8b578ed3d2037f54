// Fetching elements for the typed loops, and the poll counter's check.
#include "interp/kernel/typed_fetch.h"

#include <gtest/gtest.h>

#include "interp/kernel/argctl.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

// Checks how elements are read out of raw memory: fetchbc packs numbers or bits into a 32-bit word
// with the first element at the top, while fetchl and fetchr return one double and learn the
// element type from the argl and argr blocks. They advance the caller's cursor as they consume
// data, so consecutive calls walk through it. The last test watches poll_tick count down and
// reload.
class Fetch : public WsTest {
 protected:
  template <class T>
  static uint8_t* at(std::vector<T>& v) {
    return reinterpret_cast<uint8_t*>(v.data());
  }
};

TEST_F(Fetch, PackedWords) {
  std::vector<int32_t> ints{1, 0, 1};
  uint8_t* cur = at(ints);
  EXPECT_EQ(fetchbc(4, 3, T_INT, cur, ws), 0xA0000000u);
  EXPECT_EQ(cur, at(ints) + 12);
  std::vector<double> dbl{1.0, 0.0, 1.0 - 1e-17};
  cur = at(dbl);
  EXPECT_EQ(fetchbc(8, 3, T_FLT, cur, ws), 0xA0000000u);
  std::vector<uint32_t> words{0x80000000u, 0x12345678u};
  cur = at(words);
  EXPECT_EQ(fetchbc(0, 40, T_BOOL, cur, ws), 0xFFFFFFFFu);  // a single boolean spread
  EXPECT_EQ(cur, at(words));
  cur = at(words) + 4;
  EXPECT_EQ(fetchbc(4, 8, T_BOOL, cur, ws), 0x12345678u);
  std::vector<int32_t> two{1, 2};
  cur = at(two);
  try {
    fetchbc(4, 2, T_INT, cur, ws);
    ADD_FAILURE() << "no error";
  } catch (const ParserResume&) {
    EXPECT_EQ(ws[wsf::errnum], E_DOMAIN);
  }
  std::vector<double> half{0.5};
  cur = at(half);
  EXPECT_THROW(fetchbc(8, 1, T_FLT, cur, ws), ParserResume);
  cur = at(two);
  EXPECT_THROW(fetchbc(1, 1, T_CHR, cur, ws), SysErrorSeen);
}

TEST_F(Fetch, DoublesByTheBlocksType) {
  ws.w8(wsf::argl + ac::atype, T_BOOL);
  ws.w8(wsf::argr + ac::atype, T_INT);
  // Element 1 is the second bit from the top of the first word and element 32 the top bit of the
  // second, so the 33 fetches must cross a word boundary.
  std::vector<uint32_t> b{0x40000000u, 0x80000000u};
  uint8_t* cur = at(b);
  int pos = 31;
  double got[33];
  for (double& g : got) g = fetchl(pos, 1, cur, ws);
  EXPECT_EQ(got[0], 0.0);
  EXPECT_EQ(got[1], 1.0);
  EXPECT_EQ(got[32], 1.0);
  std::vector<int32_t> i{-7, 9};
  cur = at(i);
  EXPECT_EQ(fetchr(pos, 4, cur, ws), -7.0);
  EXPECT_EQ(fetchr(pos, 4, cur, ws), 9.0);
}

TEST_F(Fetch, PollCounterReloadsAtMinusOne) {
  ws[wsf::atncnt] = 1;
  ws[wsf::atnint] = 50;
  poll_tick(ws);
  EXPECT_EQ(ws[wsf::atncnt], 0);
  // Passing from 0 to -1 reloads the counter from atnint; reaching 0 does not.
  poll_tick(ws);
  EXPECT_EQ(ws[wsf::atncnt], 50);
}

}  // namespace
}  // namespace zolt::test
