// The primitive tables and the dispatchers: scalar extension, conformability,
// result types, the redo in floating point, valence and argument errors, and
// the hand-over to the non-scalar handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "interp/files/quad_f.h"
#include "interp/kernel/argctl.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/primdisp.h"
#include "interp/scalar/decode.h"
#include "interp/scalar/reduce.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/structural/catenate.h"
#include "interp/structural/disclose.h"
#include "interp/structural/execute.h"
#include "interp/structural/grade.h"
#include "interp/structural/partition.h"
#include "interp/structural/pick.h"
#include "interp/structural/replicate.h"
#include "interp/structural/rotate_transpose.h"
#include "interp/structural/squad.h"
#include "interp/structural/take_drop.h"
#include "interp/sysfn/format.h"
#include "support/dispatchkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Primitive numbers used below.
enum : uint8_t {
  // These numbers index the flag and label tables directly and are also what the tests push as the
  // function, so they must agree with the token codes: 45 is + in _opflg here and has class
  // SC_PRIM in _optran.
  kFwrit = 12, kBeam = 22, kFact = 30, kLt = 35, kEq = 37, kOr = 40, kNe = 42, kPlus = 45,
  kTimes = 61, kFloor = 68, kMag = 77, kStar = 80, kRoll = 81, kRho = 82, kNot = 84, kMinus = 95,
};
constexpr uint8_t B = T_BOOL, I = T_INT, F = T_FLT;

TEST(PrimTable, SizesAndKnownRows) {
  EXPECT_EQ(_opflg.size(), 128u);
  int functions = 0;
  for (uint32_t f : _opflg) functions += f != 0;
  // The same count is checked in parser_tables_test.cpp, so adding a primitive to _opflg means
  // changing both tests.
  EXPECT_EQ(functions, 56);
  EXPECT_EQ(_opflg[kPlus], 0x12369u);
  EXPECT_EQ(_opflg[kEq], 0xb0045u);
  EXPECT_EQ(_opflg[125], 0x88060u);  // ⍪
  EXPECT_EQ(_opflg[62], 0u);         // :
  EXPECT_EQ(_prims_scalar_dyadic_slow[kPlus], 0x1143u);
  EXPECT_EQ(_prims_scalar_dyadic_slow[kNe], 0x112au);
  EXPECT_EQ(_prims_scalar_monadic_slow[kPlus], 0x100cu);
  EXPECT_EQ(_prims_scalar_monadic_slow[kRoll], 0x1014u);
  EXPECT_EQ(_prims_scalar_monadic_slow[kRho], 0x300u);
  EXPECT_EQ(_prims_scalar_dyadic_slow[105], 0x1200u);  // ⍷
  EXPECT_EQ(_prims_mixed_dyadic[kRoll], 0x101du);      // deal
  EXPECT_EQ(_prims_mixed_dyadic[kNot], 0x1013u);       // without
  EXPECT_EQ(_prims_mixed_monadic[103], 0x1019u);       // ≡
  EXPECT_EQ(_prims_mixed_monadic[kFwrit], 0x1204u);    // valence error
  EXPECT_EQ(_prims_mixed_dyadic[kBeam], 0x1200u);
  EXPECT_EQ(_prims_mixed_dyadic[64], 0x1202u);  // ¯
  EXPECT_EQ(_prims_mixed_monadic[126], 0x1200u);
}

TEST(PrimTable, TypeTables) {
  EXPECT_EQ(_xdyoptab.size(), 64u);
  EXPECT_EQ(_xmnoptab.size(), 16u);
  // The offset functions give byte offsets into tables of 16-bit entries, hence the division by 2.
  // Their arguments run left, right, result, while the letters of a label run right, left, result:
  // integer left with boolean right and boolean result is xdybib.
  EXPECT_EQ(_xdyoptab[xdyop_offset(I, I, I) / 2], L_xdyiii);
  EXPECT_EQ(_xdyoptab[xdyop_offset(I, B, B) / 2], L_xdybib);  // left integer, right boolean
  EXPECT_EQ(_xdyoptab[xdyop_offset(B, I, B) / 2], L_xdyibb);
  // Zero stands for a combination without a routine; here a float left argument would have to give
  // an integer result.
  EXPECT_EQ(_xdyoptab[xdyop_offset(F, I, I) / 2], 0);
  EXPECT_EQ(_xdyoptab[xdyop_offset(T_CHR, F, B) / 2], L_xdyfalse);
  EXPECT_EQ(_xdyoptab[xdyop_offset(T_CHR, T_CHR, B) / 2], L_xdyccb);
  EXPECT_EQ(_xmnoptab[xmnop_offset(F, I) / 2], L_xmnfi);
  EXPECT_EQ(_xmnoptab[xmnop_offset(T_CHR, B) / 2], 0);
  EXPECT_EQ(_xrdoptab[xrdop_offset(I, F) / 2], L_xrdif);
}

class Dispatch : public WsTest {};

struct DyCase {
  // The APL text only labels a failure message. What runs is l, k and r, so text and operands must
  // be kept in step by hand.
  const char* what;
  Val l;
  uint8_t k;
  Val r;
  Val z;
};

// An argument of one element extends to the shape of the other. When both have one element the
// higher rank wins, so (1 1⍴4)+,5 has shape 1 1 and 4+,5 is a vector. An integer result that
// leaves the 32-bit range turns into floating point: 2*30 still fits, 2*31 is one above
// 2147483647. Residue takes the sign of its left argument: 3|¯7 is ¯7+9, or 2, and ¯3|7 is 7-9, or
// ¯2.
TEST_F(Dispatch, ScalarExtensionShapesAndTypes) {
  const DyCase cases[] = {
      {"1 2 3+4", vec(I, {1, 2, 3}), kPlus, scal(I, 4), vec(I, {5, 6, 7})},
      {"(1 1⍴4)+1 2 3", shaped(I, {1, 1}, {4}), kPlus, vec(I, {1, 2, 3}), vec(I, {5, 6, 7})},
      {"(1 1⍴4)+,5", shaped(I, {1, 1}, {4}), kPlus, vec(I, {5}), shaped(I, {1, 1}, {9})},
      {"(,4)+1 1⍴5", vec(I, {4}), kPlus, shaped(I, {1, 1}, {5}), shaped(I, {1, 1}, {9})},
      {"4+,5", scal(I, 4), kPlus, vec(I, {5}), vec(I, {9})},
      {"2147483647+1", scal(I, 2147483647), kPlus, scal(I, 1), scal(F, 2147483648.0)},
      {"2*30", scal(I, 2), kStar, scal(I, 30), scal(I, 1073741824)},
      {"2*31", scal(I, 2), kStar, scal(I, 31), scal(F, 2147483648.0)},
      {"3|¯7", scal(I, 3), kMag, scal(I, -7), scal(I, 2)},
      {"¯3|7", scal(I, -3), kMag, scal(I, 7), scal(I, -2)},
      {"¯1×0", scal(I, -1), kTimes, scal(I, 0), scal(I, 0)},
      {"¯1.5×0", scal(F, -1.5), kTimes, scal(I, 0), scal(F, 0)},
      {"1 0 1+0.5", vec(B, {1, 0, 1}), kPlus, scal(F, 0.5), vec(F, {1.5, 0.5, 1.5})},
      {"''+⍳0", chars(""), kPlus, vec(I, {}), vec(F, {})},
      {"'A'=65", chars("A"), kEq, scal(I, 65), vec(B, {0})},
      {"'AB'≠1 2", chars("AB"), kNe, vec(I, {1, 2}), vec(B, {1, 1})},
      {"'ABC'='ABD'", chars("ABC"), kEq, chars("ABD"), vec(B, {1, 1, 0})},
      {"(0=0)<0 1 2", scal(B, 1), kLt, vec(I, {0, 1, 2}), vec(B, {0, 0, 1})},
      {"1 0 1 0∨0 0 1 1", vec(B, {1, 0, 1, 0}), kOr, vec(B, {0, 0, 1, 1}), vec(B, {1, 0, 1, 1})},
  };
  for (const DyCase& c : cases) {
    // Every case runs twice, the second time through the element path, and both must agree in
    // value, type and shape. A change to one path that the other does not follow shows up here.
    for (bool elements : {false, true}) {
      const Outcome o = call_dyadic(ws, c.l, c.k, c.r, elements);
      EXPECT_EQ(o.error, 0) << c.what << (elements ? " (element path)" : "");
      EXPECT_EQ(o.z, c.z) << c.what << (elements ? " (element path)" : "");
    }
  }
  // ¯0 is never stored.
  const Outcome o = call_dyadic(ws, scal(F, -1.5), kTimes, scal(I, 0));
  // In IEEE arithmetic ¯1.5×0 gives a negative zero, which compares equal to 0. Comparing values
  // therefore cannot find it, and the sign bit has to be looked at, once for each path.
  EXPECT_FALSE(std::signbit(o.z.v[0]));
  const Outcome e = call_dyadic(ws, scal(F, -1.5), kTimes, scal(I, 0), true);
  EXPECT_FALSE(std::signbit(e.z.v[0]));
}

TEST_F(Dispatch, MonadicTypesAndRedo) {
  struct MnCase {
    const char* what;
    uint8_t k;
    Val r;
    Val z;
  };
  // The result type follows the function and then the values. Floor turns 2.5 3.5 into integers,
  // but ⌊1E10 exceeds 32 bits and stays floating point. The magnitude and the negation of
  // ¯2147483648 are both 2147483648, one more than an integer holds, so these are redone in
  // floating point. Not accepts integers that are all 0 or 1 and answers booleans.
  const MnCase cases[] = {
      {"⌊2.5 3.5", kFloor, vec(F, {2.5, 3.5}), vec(I, {2, 3})},
      {"-2.5", kMinus, scal(F, 2.5), scal(F, -2.5)},
      {"|¯2147483648", kMag, scal(I, -2147483648.0), scal(F, 2147483648.0)},
      {"-¯2147483648", kMinus, scal(I, -2147483648.0), scal(F, 2147483648.0)},
      {"⌊1E10", kFloor, scal(F, 1e10), scal(F, 1e10)},
      {"×¯2.5 0 3", kTimes, vec(F, {-2.5, 0, 3}), vec(I, {-1, 0, 1})},
      {"~0 1 1 0", kNot, vec(I, {0, 1, 1, 0}), vec(B, {1, 0, 0, 1})},
      {"!12", kFact, scal(I, 12), scal(I, 479001600)},
      {"+⍳0", kPlus, vec(I, {}), vec(I, {})},
  };
  for (const MnCase& c : cases) {
    const Outcome o = call_monadic(ws, c.k, c.r);
    EXPECT_EQ(o.error, 0) << c.what;
    EXPECT_EQ(o.z, c.z) << c.what;
  }
}

TEST_F(Dispatch, Errors) {
  struct ErrCase {
    const char* what;
    Outcome o;
    int error, major, minor;
  };
  // The calls run while this array is being built, one after another on the same workspace, so
  // each must leave it usable for the next. The loop below only compares the recorded outcomes.
  // Equal ranks with different lengths give 20, as in 1 2+1 2 3, while different ranks without a
  // single element to extend give 16, as in (2 2⍴1)+1 2.
  const ErrCase cases[] = {
      {"1 2+1 2 3", call_dyadic(ws, vec(I, {1, 2}), kPlus, vec(I, {1, 2, 3})), 20, 5, 3},
      {"(2 2⍴1)+1 2", call_dyadic(ws, shaped(I, {2, 2}, {1, 1, 1, 1}), kPlus, vec(I, {1, 2})), 16, 5, 2},
      {"'a'+1", call_dyadic(ws, chars("a"), kPlus, scal(I, 1)), 12, 5, 4},
      {"1+'a'", call_dyadic(ws, scal(I, 1), kPlus, chars("a")), 12, 5, 4},
      {"'A'∨1", call_dyadic(ws, chars("A"), kOr, scal(I, 1)), 12, 5, 4},
      {"~2", call_monadic(ws, kNot, scal(I, 2)), 12, 5, 4},
      {"~0.5", call_monadic(ws, kNot, scal(F, 0.5)), 12, 5, 4},
      {"5÷0", call_dyadic(ws, scal(I, 5), 43, scal(I, 0)), 12, 5, 4},
      {"⍈2", call_monadic(ws, kFwrit, scal(I, 2)), 92, 5, 1},
      {"<2", call_monadic(ws, kLt, scal(I, 2)), 92, 5, 1},
      {"1⌶2", call_dyadic(ws, scal(I, 1), kBeam, scal(I, 2)), 24, 2, 4},
      {"⌶1", call_monadic(ws, kBeam, scal(I, 1)), 24, 2, 4},
      {"⍇0 (no file 0)", call_monadic(ws, 11, scal(I, 0)), 12, 5, 4},
      {"code 62 as a function", call_monadic(ws, 62, scal(I, 3)), 8, 2, 3},
  };
  for (const ErrCase& c : cases) {
    EXPECT_EQ(c.o.error, c.error) << c.what;
    EXPECT_EQ(c.o.et_major, c.major) << c.what;
    EXPECT_EQ(c.o.et_minor, c.minor) << c.what;
  }
  // ''+⍳0 passes the character test: an empty character argument.
  EXPECT_EQ(call_dyadic(ws, chars(""), kPlus, vec(I, {})).error, 0);
}

TEST_F(Dispatch, ArgumentEntries) {
  // Builds a dyadic call by hand from the bottom up: right argument 1, the function +, then
  // whatever setup pushes as the left argument. It returns the error number and its two type codes
  // from the workspace, or three zeros if nothing was thrown.
  auto error_of = [&](auto setup) {
    const wsoff base = ws[stktop];
    push_value(ws, scal(I, 1));
    push_fn(ws, kPlus);
    setup();
    int err = 0, major = 0, minor = 0;
    try {
      do_xdyop(ws);
    } catch (const ParserResume&) {
      err = ws[errnum], major = ws[qet_major], minor = ws[qet_minor];
    }
    // The error leaves the pushed entries on the stack, so the top is put back for the next call
    // to start at the same depth.
    ws[stktop] = base;
    return std::tuple{err, major, minor};
  };
  // A name without value.
  const uint16_t ref = 40;
  // The symbol must be marked as having no value before the entry refers to it, because the error
  // comes from the kind of the symbol and not from the stack entry.
  ws.w8(symentry(ref) + se::kind, K_NOVALUE);
  EXPECT_EQ(error_of([&] {
              const wsoff e = push_entry(SC_VALUE, 0, 0, ws);
              set_entry_symref(ws, e, SC_VALUE, 0, ref);
            }),
            std::tuple(28, 3, 1));
  // An entry owning nothing; an entry of a class that is no value.
  EXPECT_EQ(error_of([&] { push_entry(ent::OWNS | SC_VALUE, 0, 0, ws); }), std::tuple(28, 3, 2));
  // Unlike the two cases before, which report 28, this entry fails on its class alone, so the
  // error is of another kind.
  EXPECT_EQ(error_of([&] { push_entry(SC_BRANCH, 0, 0, ws); }), std::tuple(8, 2, 1));
}

TEST_F(Dispatch, AxisOnAMonadicScalarFunction) {
  push_value(ws, scal(I, 3));
  // The last argument puts the axis on the function entry itself. No left entry is pushed for a
  // monadic call; the dispatcher adds the null entry.
  push_fn(ws, kMinus, 0, 1);
  try {
    do_xmnop(ws);
    FAIL();
  } catch (const ParserResume&) {
    EXPECT_EQ(ws[errnum], 96);
    EXPECT_EQ(ws[qet_minor], 6);
  }
}

TEST_F(Dispatch, StackAfterTheCallAndRedo) {
  // Dyadic: result, left, function, right; the redo frees the abandoned
  // integer result and leaves one sound heap.
  const Outcome d = call_dyadic(ws, vec(I, {2147483647, 1}), kPlus, scal(I, 1));
  // The three entries of the call stay under the result, so the dispatcher does not pop its
  // arguments. A monadic call has the same depth because a null entry stands where the left
  // argument would be.
  EXPECT_EQ(d.depth, 4);
  EXPECT_EQ(d.z, vec(F, {2147483648.0, 2}));
  // Here the overflow comes at the last item, after 1+1 has already been stored as an integer. The
  // first item must come out as floating point too, which shows that the whole result is computed
  // again.
  push_value(ws, vec(I, {1, 2147483647}));
  push_fn(ws, kPlus);
  push_value(ws, scal(I, 1));
  EXPECT_EQ(do_xdyop(ws), kStateCallDone);
  EXPECT_HEAP_OK(ws);
  EXPECT_EQ(read_value(ws, ent_value(ws, ws[stktop])), vec(F, {2, 2147483648.0}));
  // Monadic: result, null entry, function, argument.
  EXPECT_EQ(call_monadic(ws, kMinus, vec(I, {1, 2})).depth, 4);
}

TEST_F(Dispatch, BooleanResultOf33Elements) {
  std::vector<double> a(33, 1), b(33, 1);
  // Element 31 is the last one of the first 32-bit word, and element 32 stands alone in the
  // second, so the data tests both sides of the word boundary.
  b[31] = 0;
  push_value(ws, vec(I, b));
  push_fn(ws, kEq);
  push_value(ws, vec(I, a));
  do_xdyop(ws);
  const wsoff o = ent_value(ws, ws[stktop]);
  const wsoff d = obj_data(ws, o);
  // Bits are packed from the highest down: element 0 is bit 31 and element 31 is bit 0, so the
  // single 0 gives 0xFFFFFFFE.
  EXPECT_EQ(ws.u32(d), 0xFFFFFFFEu);
  // Element 32 takes the top bit of the second word, and the 31 unused bits after it must be 0.
  EXPECT_EQ(ws.u32(d + 4), 0x80000000u);
}

TEST_F(Dispatch, DealThroughTheMixedTable) {
  const Outcome o = call_dyadic(ws, scal(I, 3), kRoll, scal(I, 3));
  ASSERT_EQ(o.error, 0);
  // Dealing 3 from 3 gives each of 1 2 3 once in random order, so the values are sorted before
  // they are compared.
  std::vector<double> v = o.z.v;
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// Each label of the mixed tables reaches its own handler: one not built yet
// answers NONCE ERROR instead of running another primitive's handler.
TEST(MixedHandlers, LabelsReachTheirOwnHandlers) {
  // Comparing function addresses checks the wiring without running a handler, so no arguments or
  // workspace are needed. A new handler needs its label connected in the lookup for its valence.
  EXPECT_EQ(mixed_dyadic_handler(PL_fwrit), &fwrit);
  EXPECT_EQ(mixed_dyadic_handler(PL_frdd), &frdd);
  EXPECT_EQ(mixed_dyadic_handler(PL_fhld), &fhld);
  EXPECT_EQ(mixed_dyadic_handler(PL_fdrd), &fdrd);
  EXPECT_EQ(mixed_dyadic_handler(PL_alpha), &alpha);
  EXPECT_EQ(mixed_dyadic_handler(PL_fmt_dyadic), &fmt_dyadic);
  EXPECT_EQ(mixed_monadic_handler(PL_fread_monadic), &fread_monadic);
  EXPECT_EQ(mixed_monadic_handler(PL_fhold_monadic), &fhold_monadic);
  EXPECT_EQ(mixed_monadic_handler(PL_fdrop_monadic), &fdrop_monadic);
  EXPECT_EQ(mixed_monadic_handler(PL_fmt_monadic), &fmt_monadic);
  EXPECT_EQ(mixed_dyadic_handler(PL_decode), &decode);
  EXPECT_EQ(mixed_dyadic_handler(PL_encode), &encode);
  EXPECT_EQ(mixed_monadic_handler(PL_revm), &revm);
  EXPECT_EQ(mixed_dyadic_handler(PL_catd), &catd);
  EXPECT_EQ(mixed_dyadic_handler(PL_taked), &taked);
  EXPECT_EQ(mixed_dyadic_handler(PL_drop), &drop);
  EXPECT_EQ(mixed_dyadic_handler(PL_rotd), &rotd);
  EXPECT_EQ(mixed_dyadic_handler(PL_cmprs), &cmprs);
  EXPECT_EQ(mixed_dyadic_handler(PL_expnd), &expnd);
  EXPECT_EQ(mixed_dyadic_handler(PL_partition), &partition);
  EXPECT_EQ(mixed_dyadic_handler(PL_pick), &pick);
  EXPECT_EQ(mixed_monadic_handler(PL_first), &first);
  // Primitives with two valences have one label and one handler for each, so grade appears in both
  // lookups; exchanging the two would run a handler on the wrong number of arguments.
  EXPECT_EQ(mixed_monadic_handler(PL_gradeu_monadic), &gradeu_monadic);
  EXPECT_EQ(mixed_monadic_handler(PL_graded_monadic), &graded_monadic);
  EXPECT_EQ(mixed_dyadic_handler(PL_gradeu_dyadic), &gradeu_dyadic);
  EXPECT_EQ(mixed_dyadic_handler(PL_graded_dyadic), &graded_dyadic);
  EXPECT_EQ(mixed_monadic_handler(PL_disclose_monadic), &disclose_monadic);
  EXPECT_EQ(mixed_monadic_handler(PL_xeq_monadic), &xeq_monadic);
  EXPECT_EQ(mixed_dyadic_handler(PL_squid_dyadic), &squid_dyadic);
  EXPECT_EQ(mixed_dyadic_handler(PL_trans_dyadic), &trans_dyadic);
  EXPECT_EQ(mixed_monadic_handler(PL_trans_monadic), &trans_monadic);
}

}  // namespace
}  // namespace zolt::test
