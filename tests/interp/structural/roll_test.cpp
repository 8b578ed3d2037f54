// Roll and deal: the generator, its golden sequences, and the argument
// rules of deal.
#include "interp/structural/roll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/flt80.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

// The tests call the primitives directly, so the fixture supplies by hand what they read: the seed
// in qrl, the origin in the symbol table, and for deal the two argument blocks and a function
// entry.
class Roll : public WsTest {
 protected:
  template <class F>
  int apl_error(F f) {
    try {
      f();
    } catch (const ParserResume&) {
      return ws[wsf::errnum];
    }
    return 0;
  }
  void set_io(uint32_t io) { ws.w32(wsf::symtab + 16 + 4, io); }
  void seed(uint32_t s) { ws[wsf::qrl] = s; }

  // Sets up an argument's control block over object o, as the dyadic
  // dispatch does.
  void setup_block(wsoff blk, wsoff o) {
    // The product starts at 1, so a scalar, which has no dimensions, counts one element. It is
    // then flagged and given stride 0 just like a one-element vector.
    uint64_t count = 1;
    for (uint32_t i = 0; i < obj_rank(ws, o); ++i) count *= obj_dim(ws, o, i);
    ws.w8(blk + ac::atype, obj_type(ws, o));
    ws.w8(blk + ac::aflags, count == 1 ? 0x80 : 0);
    ws.w32(blk + ac::aslot, owner_slot(obj_owner(ws, o), OWN_STACK));
    // This is an offset from the start of the object, not a workspace address; o is not added.
    const uint32_t data = obj::dims + ws.u16(o + obj::rank4);
    ws.w32(blk + ac::acur, data);
    ws.w32(blk + ac::astart, data);
    ws.w32(blk + ac::acount, uint32_t(count));
    ws.w32(blk + ac::astride, count == 1 ? 0 : get_inc(obj_type(ws, o)));
    ws.w32(blk + ac::abitw, 0);
    ws.w16(blk + ac::abitn, 0);
  }
  // A primitive's function entry with the given axis byte and fraction flag.
  wsoff fn_entry(uint8_t axis = 0, uint8_t fraction = 0) {
    const wsoff e = push_entry(SC_PRIM, 0, 0, ws);
    ws.w16(e + 2, 2 * 81 + 1);
    ws.w8(e + 4, axis);
    ws.w8(e + 5, fraction);
    return e;
  }
  // n?m with the two objects; the result's elements.
  std::vector<int32_t> deal_of(wsoff l, wsoff r, wsoff fn = 0, uint32_t flags = 0) {
    // A zero fn stands for a plain entry without an axis. The deal call below takes the address of
    // each object's type field, not of its start, and leaves the result on top of the stack.
    if (fn == 0) fn = fn_entry();
    setup_block(wsf::argl, l);
    setup_block(wsf::argr, r);
    deal(l + obj::type, r + obj::type, fn, flags, ws);
    const wsoff res = ent_value(ws, ws[wsf::stktop]);
    EXPECT_EQ(obj_type(ws, res), T_INT);
    EXPECT_EQ(obj_rank(ws, res), 1u);
    return read_ints(ws, res);
  }
  std::vector<int32_t> deal_nm(int32_t n, int32_t m) {
    return deal_of(make_int_scalar(ws, n), make_int_scalar(ws, m));
  }
};

TEST_F(Roll, GeneratorSteps) {
  seed(16807);
  EXPECT_EQ(getrnd(ws), 282475249u);  // 16807 × 16807, below the modulus
  seed(2147483646);
  // This seed is the modulus less 1, which acts as -1, so the step yields the modulus less 16807.
  EXPECT_EQ(getrnd(ws), 2147483647u - 16807u);
  // The first ten seeds from 16807.
  seed(16807);
  const uint32_t want[10] = {282475249,  1622650073, 984943658,  1144108930, 470211272,
                             101027544,  1457850878, 1458777923, 2007237709, 823564440};
  for (uint32_t w : want) EXPECT_EQ(getrnd(ws), w);
}

TEST_F(Roll, GoldenRolls) {
  seed(16807);
  // Each roll scales the new seed by 10 ÷ 2*31 and adds the origin: 10 × 282475249 ÷ 2147483648 is
  // 1.3, which gives 1 + 1 = 2.
  const int32_t want[10] = {2, 8, 5, 6, 3, 1, 7, 7, 10, 4};  // ?10 ten times, ⎕IO 1
  for (int32_t w : want) {
    int32_t x = 10;
    fast_roll(x, ws);
    EXPECT_EQ(x, w);
  }
  EXPECT_EQ(ws[wsf::qrl], 823564440u);
  set_io(0);
  seed(42);
  const int32_t big[5] = {328, 524587, 735423, 263305, 376223};  // ?1000000, ⎕IO 0
  for (int32_t w : big) {
    int32_t x = 1000000;
    fast_roll(x, ws);
    EXPECT_EQ(x, w);
  }
}

TEST_F(Roll, RollOfOneIsTheOriginAndBadArgumentsAreDomainErrors) {
  // Every seed is below 2*31, so scaling it by 1 rounds down to 0 and only the origin remains,
  // however the generator steps.
  for (uint32_t io : {0u, 1u}) {
    set_io(io);
    for (int i = 0; i < 5; ++i) {
      int32_t x = 1;
      fast_roll(x, ws);
      EXPECT_EQ(x, int32_t(io));
    }
  }
  const uint32_t before = ws[wsf::qrl];
  for (int32_t bad : {0, -3}) {
    int32_t x = bad;
    EXPECT_EQ(apl_error([&] { fast_roll(x, ws); }), E_DOMAIN);
  }
  EXPECT_EQ(ws[wsf::qrl], before);  // no step for a refused argument
}

TEST_F(Roll, RollOfAFloat) {
  auto roll = [&](double d) {
    // The argument goes in through regR and the result comes back in regZ, both in the 80-bit
    // format.
    store80(ws, wsf::regR, fltdbl(d));
    slow_roll(ws);
    return dblflt(load80(ws, wsf::regZ), ws);
  };
  seed(16807);
  EXPECT_EQ(roll(3.0), 1.0 + ((2ull * 3 * 282475249) >> 32));  // as fast_roll, as a float
  // The last value is just above 2*31 and not whole, so the test for a fraction has to hold beyond
  // the 32-bit range too.
  for (double bad : {2.5, 0.0, -3.0, 2147483648.0 + 1.0 / 512})
    EXPECT_EQ(apl_error([&] { roll(bad); }), E_DOMAIN) << bad;
  // Beyond the 32-bit range: two steps, ⌊N × X ÷ 2*63⌋ + ⎕IO (derived by
  // hand from the seeds 282475249 and 1622650073).
  seed(16807);
  // The second seed carries the weight: 1622650073 ÷ 2*31 is about 0.7556, which is the result's
  // share of 1e10.
  EXPECT_EQ(roll(1e10), 7556053220.0);
  EXPECT_EQ(ws[wsf::qrl], 1622650073u);
  seed(16807);
  EXPECT_EQ(roll(3e9), 2266815966.0);
  set_io(0);
  seed(16807);
  EXPECT_EQ(roll(1e10), 7556053219.0);
}

TEST_F(Roll, DealShufflePathGolden) {
  seed(16807);
  const auto r = deal_nm(11, 20);
  // Each step picks among the numbers still left: the second seed gives 19 × 0.7556 = 14.4, so
  // position 14 after the one already taken, which holds 16. One step per number makes eleven,
  // checked below by stepping the generator alone.
  EXPECT_EQ(r, (std::vector<int32_t>{3, 16, 11, 13, 8, 6, 2, 7, 20, 14, 5}));
  // exactly eleven steps
  seed(16807);
  for (int i = 0; i < 11; ++i) getrnd(ws);
  const uint32_t after11 = ws[wsf::qrl];
  seed(16807);
  deal_nm(11, 20);
  EXPECT_EQ(ws[wsf::qrl], after11);
  EXPECT_EQ(ws[wsf::qrl], 1115438165u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Roll, DealDrawPathGolden) {
  seed(16807);
  const auto r = deal_nm(10, 20);
  // Here each draw covers the whole range of 20. The eighth draw repeats 14 and the eleventh
  // repeats 11; both are dropped, so the twelfth supplies the final 17. Asking for ten instead of
  // eleven is enough to switch methods.
  EXPECT_EQ(r, (std::vector<int32_t>{3, 16, 10, 11, 5, 1, 14, 19, 8, 17}));
  EXPECT_EQ(ws[wsf::qrl], 1784484492u);  // ten accepted and two rejected draws
  EXPECT_HEAP_OK(ws);
}

TEST_F(Roll, DealResults) {
  EXPECT_TRUE(deal_nm(0, 5).empty());
  auto p = deal_nm(5, 5);
  std::sort(p.begin(), p.end());
  EXPECT_EQ(p, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  set_io(0);
  auto q = deal_nm(200, 1000);  // the shuffle path
  // A set of the same size as the deal shows that no number came twice. Origin 0 makes the valid
  // range 0 to m-1, so m itself would fail the next check.
  EXPECT_EQ(std::set<int32_t>(q.begin(), q.end()).size(), 200u);
  EXPECT_TRUE(std::all_of(q.begin(), q.end(), [](int32_t v) { return v >= 0 && v < 1000; }));
  auto d = deal_nm(100, 5000000);  // m beyond 3000000: draw and reject
  EXPECT_EQ(std::set<int32_t>(d.begin(), d.end()).size(), 100u);
  EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](int32_t v) { return v >= 0 && v < 5000000; }));
  // (,3)?,5 and a boolean and a float argument.
  EXPECT_EQ(deal_of(make_int(ws, {3}), make_int(ws, {5})).size(), 3u);
  EXPECT_EQ(deal_of(make_bool(ws, {1}, {1}), make_flt(ws, {5.0})).size(), 1u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Roll, DealErrors) {
  EXPECT_EQ(apl_error([&] { deal_nm(6, 5); }), E_DOMAIN);
  EXPECT_EQ(apl_error([&] { deal_nm(-1, 5); }), E_DOMAIN);
  // A vector of two elements is a rank error, while the one-element vectors in DealResults pass as
  // scalars.
  EXPECT_EQ(apl_error([&] { deal_of(make_int(ws, {1, 2}), make_int_scalar(ws, 5)); }), E_RANK);
  EXPECT_EQ(apl_error([&] { deal_of(make_flt(ws, {2.5}), make_int_scalar(ws, 5)); }), E_DOMAIN);
  EXPECT_EQ(apl_error([&] { deal_of(make_chr(ws, "a"), make_int_scalar(ws, 5)); }), E_DOMAIN);
  EXPECT_EQ(apl_error([&] { deal_of(make_int_scalar(ws, 1), make_int_scalar(ws, 5), fn_entry(1)); }),
            E_AXIS);
  EXPECT_EQ(apl_error([&] { deal_of(make_int_scalar(ws, 1), make_int_scalar(ws, 5), fn_entry(0, 1)); }),
            E_AXIS);
  // A nested argument: DOMAIN ERROR before anything else.
  const wsoff nested = make_int_scalar(ws, 1);
  // Only the type byte is altered, which is enough because deal must refuse the argument by its
  // type. The right argument has two elements, a rank error by itself, so E_DOMAIN shows which
  // check comes first.
  ws.w8(nested + obj::type, T_NEST);
  EXPECT_EQ(apl_error([&] { deal_of(nested, make_int(ws, {1, 2})); }), E_DOMAIN);
}

}  // namespace
}  // namespace zolt::test
