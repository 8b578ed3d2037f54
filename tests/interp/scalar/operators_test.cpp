// Operator frames, derived functions and the operators where the session
// cannot show them: nested results and prototypes, frames across a heap
// compaction, the frame path of reduce, identity items, the layouts of the
// frame and the derived-function record, and matrix divide's two solvers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/each.h"
#include "interp/scalar/operators.h"
#include "interp/scalar/opframe.h"
#include "interp/scalar/reduce.h"
#include "opkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Primitive numbers.
enum : uint8_t {
  // A primitive's code byte is twice its number plus one, so kPlus, 45, appears as 91 in tokens,
  // in derived-function records and in the identity tables.
  kSlash = 47, kSlashFirst = 27, kPlus = 45, kMinus = 95, kTimes = 61, kAnd = 41, kEncode = 78,
  kDecode = 66, kDomino = 31, kReverse = 18, kRho = 82, kComma = 44, kFloor = 68, kCeil = 83,
};

Val ints(std::vector<double> v) { return vec(T_INT, std::move(v)); }

// ---------------------------------------------------------------------------
// Tables.

TEST(IdentityTables, HoldTheCodeBytesOfTheirFunctions) {
  // The sizes are pinned first because index 7, read below, must be the last entry of either
  // table.
  ASSERT_EQ(sizeof _idnt1, 8u);
  ASSERT_EQ(sizeof _idnt0, 8u);
  EXPECT_EQ(_idnt1[0], 2 * kTimes + 1);
  EXPECT_EQ(_idnt1[7], 2 * 94 + 1);  // ≥
  EXPECT_EQ(_idnt0[0], 2 * kPlus + 1);
  EXPECT_EQ(_idnt0[6], 2 * 77 + 1);  // |
  // The last byte is 0 rather than a code byte. Code bytes are odd, so this one stands for no
  // function, and a lookup of 0 has to fail although the byte is present.
  EXPECT_EQ(_idnt0[7], 0);
}

class OpIdentity : public WsTest {};

TEST_F(OpIdentity, MinimumAndMaximumTakeTheLargestDouble) {
  // idntft tells by its return whether the function has an identity item and leaves that item in
  // regZ as an 80-bit number. regZ is therefore read only after a true return.
  ASSERT_TRUE(idntft(2 * kFloor + 1, ws));
  EXPECT_EQ(load80(ws, regZ), _posinf);
  ASSERT_TRUE(idntft(2 * kCeil + 1, ws));
  EXPECT_EQ(load80(ws, regZ), _neginf);
  ASSERT_TRUE(idntft(2 * kTimes + 1, ws));
  EXPECT_EQ(load80(ws, regZ), _one);
  EXPECT_FALSE(idntft(2 * 21 + 1, ws));  // ⍟
  EXPECT_FALSE(idntft(0, ws));
}

// ---------------------------------------------------------------------------
// The frame.

class OpFrame : public OpTest {};

// The stack grows downward, so the boolean vector pushed last is the top entry and becomes the
// left argument, and the integer vector one entry above it becomes the right. The frame must carry
// over both argument blocks, including a cursor that has already moved.
TEST_F(OpFrame, SavesBothArgumentBlocksAtTheirPlaces) {
  push(ints({1, 2, 3}));
  push(vec(T_BOOL, {1, 0, 1, 1}));
  xopafx(AM_NOTEST, argl, ws[stktop], ws);
  xopafx(AM_NOTEST, argr, ws[stktop] + ent::SIZE, ws);
  ws.w32(argr + ac::acur, 20);  // moved on by one element
  const wsoff before = ws[stktop];
  const wsoff F = stack_opctl(OC_REDUCE, 7, 0x1234, ws);
  EXPECT_EQ(F, ws[stktop]);
  EXPECT_EQ(F + opf::SIZE, before);
  // The frame is a run of whole entries, and the first byte of each holds the control class, so
  // the stack can still be stepped through entry by entry.
  for (wsoff e = F; e < before; e += ent::SIZE) EXPECT_EQ(ws.u8(e), kControlClass);
  EXPECT_EQ(ws.u32(F + opf::code), uint32_t(OC_REDUCE));
  EXPECT_EQ(ws.u32(F + opf::count), 7u);
  EXPECT_EQ(ws.u32(F + opf::done), 0u);
  EXPECT_EQ(ws.u32(F + opf::rslot), ws.u32(argr + ac::aslot));
  // The cursor and the start are saved apart: the data begin at 16, after 12 header bytes and one
  // 4-byte dimension, and one integer further on is 20. Saving only one of them would lose either
  // the position or the way back to the first element.
  EXPECT_EQ(ws.u32(F + opf::rcur), 20u);
  EXPECT_EQ(ws.u32(F + opf::rstart), 16u);
  EXPECT_EQ(ws.u32(F + opf::rstride), 4u);
  EXPECT_EQ(ws.u8(F + opf::rflags), AF_VECTOR);
  EXPECT_EQ(ws.u32(F + opf::lslot), ws.u32(argl + ac::aslot));
  EXPECT_EQ(ws.u32(F + opf::lstride), 4u);
  // The one slot argument given to stack_opctl is stored in both slot fields.
  EXPECT_EQ(ws.u32(F + opf::slot), 0x1234u);
  EXPECT_EQ(ws.u32(F + opf::slot2), 0x1234u);
}

TEST_F(OpFrame, CodesOutsideTheTableAreSystemErrors) {
  for (uint32_t code : {44u, 56u}) {
    const wsoff F = stack_opctl(code, 1, 0, ws);
    stack_table_ptr(F, ws);
    push(ints({1}));
    EXPECT_THROW(x_do_next_opr(ws), SysErrorSeen) << code;
    // The exception leaves the frame and the pushed vector on the stack. Putting the top back to
    // the base gives the second code the same starting stack as the first.
    ws[stktop] = base_;
  }
}

// Four entries stand on the stack: the argument 1, an empty entry, the function and the result 2.
// With bit 0x40 set in sflags, the first completion only clears the bit and returns PS_BEGIN. The
// second one removes three entries and moves the result to where the argument stood.
TEST_F(OpFrame, ACallCompletingUnderAnExecuteLeavesItsEntries) {
  push(ints({1}));
  push_entry(0, 0, 0, ws);
  prim(kPlus);
  push(ints({2}));
  const wsoff top = ws[stktop];
  ws[sflags] |= 0x40;
  EXPECT_EQ(do_xmnopd(ws), PS_BEGIN);
  EXPECT_EQ(ws[sflags] & 0x40, 0);
  EXPECT_EQ(ws[stktop], top);
  EXPECT_EQ(do_xmnopd(ws), PS_BIND);
  EXPECT_EQ(ws[stktop], top + 3 * ent::SIZE);
  EXPECT_EQ(read_value(ws, ent_value(ws, ws[stktop])), ints({2}));
  EXPECT_HEAP_OK(ws);
}

// Scalars of numeric types widen to the widest one present, and characters combine only with
// characters. Any other mix gives a nested result, and so does a result that is not a scalar, even
// a vector of one element.
TEST_F(OpFrame, ElementResultsCombineToTheWidestTypeOrNested) {
  struct Case {
    std::vector<Val> results;
    uint8_t type;
  } cases[] = {
      {{scal(T_BOOL, 1), scal(T_INT, 5)}, T_INT},
      {{scal(T_INT, 1), scal(T_FLT, 0.5), scal(T_BOOL, 0)}, T_FLT},
      {{scal(T_CHR, 'a'), scal(T_CHR, 'b')}, T_CHR},
      {{scal(T_CHR, 'a'), scal(T_INT, 1)}, T_NEST},
      {{scal(T_INT, 1), ints({1, 2})}, T_NEST},
      {{ints({1})}, T_NEST},
  };
  for (const Case& c : cases) {
    // F is taken before the results are pushed. As the stack grows downward, it marks the end just
    // above them, and examine_result finds the given number of entries below it.
    const wsoff F = ws[stktop];
    uint64_t size = 0;
    for (const Val& r : c.results) size += obj_size(ws, push(r));
    const ResultKind k = examine_result(F, uint32_t(c.results.size()), ws);
    EXPECT_TRUE(k.any);
    EXPECT_EQ(k.type, c.type);
    EXPECT_EQ(k.size, size);
    clrstk(0, ws);
    push_primer(ws);
  }
  // An entry without object: no result.
  const wsoff F = ws[stktop];
  push(scal(T_INT, 1));
  // This entry owns nothing, its object being 0. One such entry is enough to report no result,
  // although the entry before it holds a value.
  push_entry(ent::OWNS | SC_VALUE, 1, 0, ws);
  EXPECT_FALSE(examine_result(F, 2, ws).any);
}

// ---------------------------------------------------------------------------
// Derived functions.

class OpDerived : public OpTest {};

TEST_F(OpDerived, AnArrayOperandIsCopiedWholeIntoTheRecord) {
  const wsoff arr = push(ints({7, 8, 9}));
  const uint32_t size = obj_size(ws, arr);
  // The image is taken before build_derived, which frees the operand. It leaves out the first 8
  // bytes, because that part of the header belongs to the block and not to the value.
  std::vector<uint8_t> image(ws.p(arr + 8), ws.p(arr + size));
  const wsoff top = ws[stktop];
  const wsoff rec = build_derived(top, 0, ws);
  EXPECT_EQ(ws.u8(top), kDerivedOwned);
  EXPECT_EQ(ent_value(ws, top), rec);
  EXPECT_EQ(ws.u8(rec + dfr::kind), 0);
  EXPECT_EQ(ws.u8(rec + dfr::a + dfr::cls), dfr::EMBEDDED);
  // An embedded operand is found by its offset from the start of the record, not by an address, so
  // the reference stays right when the record moves.
  EXPECT_EQ(ws.u32(rec + dfr::a + dfr::value), uint32_t(dfr::embed));
  EXPECT_EQ(ws.u32(rec + dfr::embed + obj::size), size);
  EXPECT_EQ(0, std::memcmp(ws.p(rec + dfr::embed + 8), image.data(), image.size()));
  EXPECT_GE(obj_size(ws, rec), dfr::embed + size);
  EXPECT_TRUE(obj_state(ws, arr) & obj::FREE);  // the operand was freed
  EXPECT_HEAP_OK(ws);
}

// Building +/¨ puts the whole record of +/ inside the record of the each. The entry can show only
// the outermost operator, FE_EACH, so FE_REDUCE has to be kept in the operand's own flags byte, or
// unwrapping could not tell which operator the inner record belongs to.
TEST_F(OpDerived, AnEmbeddedDerivedFunctionKeepsItsOperatorFlags) {
  prim(kPlus);
  slash(kSlash);
  each();
  const wsoff e = ws[stktop];
  EXPECT_EQ(ws.u8(e), kDerivedOwned);
  EXPECT_EQ(ent_flags(ws, e), FE_EACH);
  const wsoff rec = ent_value(ws, e);
  EXPECT_EQ(ws.u8(rec + dfr::a + dfr::cls), dfr::EMBEDDED);
  EXPECT_EQ(ws.u8(rec + dfr::a + dfr::flags), FE_REDUCE);
  // Unwrapped, the inner record stands alone with its own flags.
  const uint32_t body = copy_subfn(e, rec, dfr::a, ws);
  const wsoff inner = ent_value(ws, e);
  EXPECT_EQ(ent_flags(ws, e), FE_REDUCE);
  EXPECT_EQ(ws.u8(inner + dfr::a + dfr::cls), SC_PRIM);
  EXPECT_EQ(ws.u8(inner + dfr::a + dfr::value + 1), 2 * kPlus + 1);
  EXPECT_EQ(obj_size(ws, inner) - 8, body);
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpDerived, ProductsHaveNoMonadicForm) {
  push(ints({1, 2}));
  prim(kTimes);
  outer();
  const Result r = run(PS_MNCALL);
  EXPECT_EQ(r.error, E_VALENCE);
  // The failed call has already been cleared away by run(), which starts a new line, so the second
  // product is built on a fresh stack.
  push(ints({1, 2}));
  prim(kTimes);
  prim(kPlus);
  inner();
  EXPECT_EQ(run(PS_MNCALL).error, E_VALENCE);
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpDerived, ANamedDerivedFunctionIsLeftAsItWas) {
  // F ← +/¨ held by a name; F (1 2)(3 4) twice.
  prim(kPlus);
  slash(kSlash);
  each();
  const wsoff entry = symbol_for(internal("F"), ws);
  const wsoff se = symabs(entry);
  const wsoff rec = ent_value(ws, ws[stktop]);
  ws.w32(se + se::value, rec);
  ws.w8(se + se::kind, K_FUNCTION);
  // Ownership of the record passes from the stack entry to the symbol. Only then is the entry
  // dropped, by moving the top, which frees nothing, so the record lives on under the name.
  set_owner(ws, rec, se, OWN_SYM);
  ws[stktop] += ent::SIZE;
  // The image is taken after the change of owner, so that it includes the header in its final
  // state and the comparison at the end can cover the whole record.
  const std::vector<uint8_t> image(ws.p(rec), ws.p(rec + obj_size(ws, rec)));
  for (int i = 0; i < 2; ++i) {
    push(NVal{{2}, {ints({1, 2}), ints({3, 4})}, {}});
    const wsoff e = push_entry(0, 0, 0, ws);
    // The entry refers to the function by symbol number, which is the symbol's table offset
    // divided by 8. It does not own the record, so the call has to work without changing or
    // freeing it.
    set_entry_symref(ws, e, SC_DERIVED, FE_EACH, uint16_t(entry / 8));
    const Result r = run(PS_MNCALL);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(read_value(ws, r.obj), ints({3, 7}));
    clrstk(0, ws);
    push_primer(ws);
  }
  // The address is read from the symbol again, because the calls allocate and a heap compaction
  // may have moved the record.
  const wsoff now = ws.u32(se + se::value);
  EXPECT_EQ(0, std::memcmp(ws.p(now), image.data(), image.size()));
  EXPECT_HEAP_OK(ws);
}

// The operator entry is pushed first and its operand above it. The action reduces the two to one
// entry in the operator's place, with the operator's symbol in the op slot, slot a empty (class 0)
// and the operand in slot b.
TEST_F(OpDerived, ADefinedMonadicOperatorKeepsItsOperandInSlotB) {
  const wsoff entry = symbol_for(internal("OP"), ws);
  ws.w8(symabs(entry) + se::kind, K_MONOP1);
  const wsoff op = push_entry(0, 0, 0, ws);
  set_entry_symref(ws, op, SC_MONOP, 0, uint16_t(entry / 8));
  prim(kPlus);
  EXPECT_EQ(do_xumnop(ws), PS_BIND);
  const wsoff e = ws[stktop];
  EXPECT_EQ(e, op);
  EXPECT_EQ(ws.u8(e), kDerivedOwned);
  const wsoff rec = ent_value(ws, e);
  EXPECT_EQ(derfn_operator_symbol(ws, rec), entry / 8);
  EXPECT_EQ(ws.u8(rec + dfr::op + dfr::cls), SC_MONOP);
  EXPECT_EQ(ws.u8(rec + dfr::a + dfr::cls), 0);
  EXPECT_EQ(ws.u8(rec + dfr::b + dfr::cls), SC_PRIM);
  EXPECT_EQ(ws.u8(rec + dfr::b + dfr::value + 1), 2 * kPlus + 1);
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpDerived, AStrandRightOfADyadicOperatorGivesItsFirstItemAsOperand) {
  // (f OP 1 2 3): the operand is 1; 2 3 stays for the strand below.
  const wsoff entry = symbol_for(internal("OP"), ws);
  ws.w8(symabs(entry) + se::kind, K_DYOP1);
  const wsoff paren = push_entry(SC_RPAREN, 0, 0, ws);
  ws.w8(paren + ent::value + 1, 69);
  const wsoff strand = push(ints({1, 2, 3}));
  // The NUMLIT bit marks the vector as a strand of numeric literals, the case in which an operator
  // takes one item and not the whole array.
  ws.w8(strand + obj::state, uint8_t(ws.u8(strand + obj::state) | obj::NUMLIT));
  const wsoff op = push_entry(0, 0, 0, ws);
  set_entry_symref(ws, op, SC_DYOP, 0, uint16_t(entry / 8));
  EXPECT_EQ(do_xudyop(ws), PS_BIND);
  const wsoff top = ws[stktop];
  // Three entries remain. From the top they are the derived operator holding 1, the shortened
  // strand 2 3 and the parenthesis, so the top lies two entries below the parenthesis. The operand
  // is a scalar, while the rest stays a vector.
  EXPECT_EQ(top, paren - 2 * ent::SIZE);
  EXPECT_EQ(ws.u8(top), kDerivedOpOwned);
  const wsoff rec = ent_value(ws, top);
  EXPECT_EQ(derfn_operator_symbol(ws, rec), entry / 8);
  ASSERT_EQ(ws.u8(rec + dfr::a + dfr::cls), dfr::EMBEDDED);
  EXPECT_EQ(read_value(ws, rec + ws.u32(rec + dfr::a + dfr::value)), scal(T_INT, 1));
  EXPECT_EQ(read_value(ws, ent_value(ws, top + ent::SIZE)), ints({2, 3}));
  EXPECT_EQ(ws.u8(top + 2 * ent::SIZE), SC_RPAREN);
  EXPECT_HEAP_OK(ws);
}

// ---------------------------------------------------------------------------
// Each.

class OpEach : public OpTest {};

// The left argument is a nested scalar, so its item 2 2 is used with both elements on the right.
// In two binary digits 5 leaves 1, giving 0 1, and 6 leaves 2, giving 1 0.
TEST_F(OpEach, NonScalarResultsMakeANestedResult) {
  // 2 2⊤¨5 6
  push(ints({5, 6}));
  prim(kEncode);
  each();
  push(NVal{{}, {ints({2, 2})}, {}});
  const Result r = run(PS_DYCALL);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(obj_type(ws, r.obj), T_NEST);
  EXPECT_EQ(shape_of(ws, r.obj), std::vector<uint32_t>{2});
  const std::vector<Val> items = nested_items(ws, r.obj);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], ints({0, 1}));
  EXPECT_EQ(items[1], ints({1, 0}));
  // The right argument was pushed first and so lies directly below the base. The result must
  // replace it there, with the function and the left argument gone.
  EXPECT_EQ(r.obj, ent_value(ws, base_ - ent::SIZE));  // in the right argument's place
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpEach, AnEmptyArgumentGivesTheFillResultClearedAsPrototype) {
  // +¨ on an empty vector whose prototype is 1 2 3: the zero fill gives 0 0 0.
  push(NVal{{0}, {}, ints({1, 2, 3})});
  prim(kPlus);
  each();
  Result r = run(PS_MNCALL);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(obj_type(ws, r.obj), T_NEST);
  EXPECT_EQ(shape_of(ws, r.obj), std::vector<uint32_t>{0});
  EXPECT_EQ(nested_proto(ws, r.obj), ints({0, 0, 0}));
  // ⌽¨ on an empty vector of 'abc': ⌽ is its own fill; the result is cleared to blanks.
  clrstk(0, ws);
  push_primer(ws);
  // push_primer adds a new line start, so the base has to be read again each time the stack is
  // cleared.
  base_ = ws[stktop];
  push(NVal{{0}, {}, chars("abc")});
  prim(kReverse);
  each();
  r = run(PS_MNCALL);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(nested_proto(ws, r.obj), chars("   "));
  // A simple empty argument: a simple empty result.
  clrstk(0, ws);
  push_primer(ws);
  base_ = ws[stktop];
  push(vec(T_CHR, {}));
  prim(kMinus);
  each();
  r = run(PS_MNCALL);
  ASSERT_EQ(r.error, 0);
  // The result has the type of the function's result, integer for minus, and not the character
  // type of the argument.
  EXPECT_EQ(read_value(ws, r.obj), vec(T_INT, {}));
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpEach, AReductionOnAnEmptyArgumentIsADomainError) {
  push(NVal{{0}, {}, ints({1, 2})});
  prim(kPlus);
  slash(kSlash);
  each();
  EXPECT_EQ(run(PS_MNCALL).error, E_DOMAIN);
  EXPECT_HEAP_OK(ws);
}

// Characters become blanks and numbers become zeros inside the items too, while shapes and types
// stay. The nesting allowance must be back at 100 afterwards, since a walk that kept part of it
// would leave less for later ones.
TEST_F(OpEach, ClearingAPrototypeReachesEveryLevelWithinTheLimit) {
  const wsoff o = push(NVal{{2}, {chars("xy"), vec(T_FLT, {1.5, -2})}, {}});
  ws[nestlim] = 100;
  clear_proto(o, ws);
  const std::vector<Val> items = nested_items(ws, o);
  EXPECT_EQ(items[0], chars("  "));
  EXPECT_EQ(items[1], vec(T_FLT, {0, 0}));
  EXPECT_EQ(ws[nestlim], 100);
  // With the allowance spent the first level is a SYSTEM LIMIT.
  ws[nestlim] = 0;
  try {
    clear_proto(o, ws);
    ADD_FAILURE();
  } catch (const ParserResume&) {
    EXPECT_EQ(ws[errnum], E_LIMIT);
    EXPECT_EQ(ws[qet_major], 1);
    EXPECT_EQ(ws[qet_minor], 10);
  }
}

TEST_F(OpEach, FramesSurviveACompactionInsideTheOperand) {
  // Garbage low in the heap, then little room: the results the operand
  // allocates make the heap compact under the pending frames.
  push(ints(std::vector<double>(2000, 1)));
  const wsoff junk = ws[stktop];
  clrstk(0, ws);
  (void)junk;
  push_primer(ws);
  base_ = ws[stktop];
  std::vector<double> v(300);
  for (size_t i = 0; i < v.size(); ++i) v[i] = double(i);
  push(ints(v));
  prim(kEncode);
  each();
  push(NVal{{}, {ints({10, 10, 10})}, {}});
  // Fill the heap up to a few kilobytes below the stack with a freed block.
  const uint32_t room = ws[stktop] - ws[heaptop];
  // This leaves about 16000 bytes. The 300 results need at least 28 bytes each, 8400 in all, and
  // the nested result holds them again with a 4-byte slot for each, 9600 more. Both do not fit
  // unless the freed blocks are recovered.
  const wsoff filler = getspc(room - 16000, ws);
  const wsoff lowgarbage = push_entry(0, 0, 0, ws);
  // The block gets an owning entry as any allocated object has, the entry is dropped, and mgarb
  // then turns the block into garbage.
  set_entry(ws, lowgarbage, ent::OWNS | SC_VALUE, 0, filler);
  set_owner(ws, filler, lowgarbage, OWN_STACK);
  ws[stktop] += ent::SIZE;
  mgarb(filler, ws);
  const Result r = run(PS_DYCALL);
  ASSERT_EQ(r.error, 0);
  const std::vector<Val> items = nested_items(ws, r.obj);
  ASSERT_EQ(items.size(), 300u);
  // Each item spells out its own index in decimal digits, so an item that was lost, repeated or
  // read from an old address would show.
  EXPECT_EQ(items[123], ints({1, 2, 3}));
  EXPECT_EQ(items[299], ints({2, 9, 9}));
  EXPECT_HEAP_OK(ws);
}

// The default workspace has 262144 bytes. The results are 20000 scalars of at least 16 bytes, 12
// for the header and 4 for the integer, which makes 320000, so the call must end in WS FULL and
// leave a consistent heap.
TEST_F(OpEach, TooManyResultsGiveWsFullNotACrash) {
  push(ints(std::vector<double>(20000, 1)));
  prim(kMinus);
  each();
  const Result r = run(PS_MNCALL);
  EXPECT_EQ(r.error, E_WSFULL);
  EXPECT_HEAP_OK(ws);
}

// ---------------------------------------------------------------------------
// Reduce and scan.

class OpReduce : public OpTest {};

// The items are added whole: 1+3+5 is 9 and 2+4+6 is 12. Reducing a vector gives a scalar, here a
// nested one with an empty shape and one item.
TEST_F(OpReduce, ANestedArgumentIsReducedOnTheStack) {
  push(NVal{{3}, {ints({1, 2}), ints({3, 4}), ints({5, 6})}, {}});
  prim(kPlus);
  slash(kSlash);
  const Result r = run(PS_MNCALL);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(obj_type(ws, r.obj), T_NEST);
  EXPECT_TRUE(shape_of(ws, r.obj).empty());
  EXPECT_EQ(nested_items(ws, r.obj)[0], ints({9, 12}));
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpReduce, TheAxisWrittenOnTheOperatorChoosesTheAxis) {
  const Val m = shaped(T_INT, {2, 3}, {1, 2, 3, 4, 5, 6});
  // An axis of 0 leaves the choice to the operator: the last axis for kSlash, the first for
  // kSlashFirst. Reduction works from the right, so the row 1 2 3 under minus gives 1-(2-3), which
  // is 2, and 4 5 6 gives 5.
  struct Case {
    uint8_t op, fn, axis;
    Val want;
  } cases[] = {
      {kSlash, kPlus, 1, ints({5, 7, 9})},
      {kSlash, kPlus, 2, ints({6, 15})},
      {kSlashFirst, kPlus, 0, ints({5, 7, 9})},
      {kSlash, kMinus, 0, ints({2, 5})},
      // A non-scalar operand along the first axis: 1⊥4, 2⊥5, 3⊥6.
      {kSlash, kDecode, 1, ints({4, 5, 6})},
  };
  for (const Case& c : cases) {
    push(m);
    prim(c.fn);
    slash(c.op, c.axis);
    const Result r = run(PS_MNCALL);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(read_value(ws, r.obj), c.want) << int(c.fn) << " axis " << int(c.axis);
    clrstk(0, ws);
    push_primer(ws);
    base_ = ws[stktop];
  }
  push(m);
  prim(kPlus);
  slash(kSlash, 3);
  EXPECT_EQ(run(PS_MNCALL).error, E_AXIS);
  // A fractional axis on the operator (+/[1.5]) is refused when it is built.
  push(m);
  // The value word has the code byte in bits 8 to 15, the axis 1 in bits 16 to 23 and a 1 in the
  // top byte, which marks the fraction. slash() leaves that byte 0, so the entry is made by hand.
  const wsoff op = push_entry(SC_REDOP, 0, uint32_t(2 * kSlash + 1) << 8 | 1u << 16 | 1u << 24, ws);
  (void)op;
  prim(kPlus);
  try {
    do_xrdce(ws);
    ADD_FAILURE();
  } catch (const ParserResume&) {
    EXPECT_EQ(ws[errnum], E_AXIS);
  }
  // The error came from building the function and not from run(), so the stack has to be cleared
  // here before the heap is checked.
  clrstk(0, ws);
  kill_dead_man(ws);
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpReduce, EmptyReductionsOfNestedArgumentsBuildIdentityItems) {
  // An empty vector of 2 by 3 matrices (its prototype, as an empty array
  // keeps it, cleared).
  const NVal empty{{0}, {}, shaped(T_INT, {2, 3}, {0, 0, 0, 0, 0, 0})};
  // Each wanted item follows from the 2 by 3 prototype. For ⍴ it is the shape itself, for
  // catenation a matrix with 2 rows and no columns, which adds nothing when joined, and for ⌹ the
  // unit matrix of order 2.
  struct Case {
    uint8_t fn;
    Val want;
  } cases[] = {
      {kRho, ints({2, 3})},
      {kComma, shaped(T_INT, {2, 0}, {})},
      {kReverse, ints({0, 0})},
      {kDomino, shaped(T_INT, {2, 2}, {1, 0, 0, 1})},
      // A scalar function: its identity extended over the prototype.
      {kPlus, shaped(T_FLT, {2, 3}, {0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    push(empty);
    prim(c.fn);
    slash(kSlash);
    const Result r = run(PS_MNCALL);
    ASSERT_EQ(r.error, 0) << int(c.fn);
    EXPECT_EQ(obj_type(ws, r.obj), T_NEST);
    EXPECT_EQ(nested_items(ws, r.obj)[0], c.want) << int(c.fn);
    clrstk(0, ws);
    push_primer(ws);
    base_ = ws[stktop];
  }
  // Encode has no identity item, so the same empty argument is a DOMAIN ERROR here.
  push(empty);
  prim(kEncode);
  slash(kSlash);
  EXPECT_EQ(run(PS_MNCALL).error, E_DOMAIN);
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpReduce, ScanOfANestedArgumentRunsOnTheStack) {
  push(NVal{{3}, {ints({1, 2}), ints({3, 4}), ints({5, 6})}, {}});
  prim(kMinus);
  slash(63);  // backslash
  const Result r = run(PS_MNCALL);
  ASSERT_EQ(r.error, 0);
  const std::vector<Val> items = nested_items(ws, r.obj);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], ints({1, 2}));
  EXPECT_EQ(items[1], ints({-2, -2}));
  EXPECT_EQ(items[2], ints({3, 4}));  // 1 2-(3 4-5 6)
  EXPECT_HEAP_OK(ws);
}

// ---------------------------------------------------------------------------
// Products.

class OpProduct : public OpTest {};

// The right argument has five elements, so rows begin at bits 0, 5 and 10 and not at byte or word
// boundaries. Bits run from the top of the word: 15 result bits shifted by 17 fill its upper end.
TEST_F(OpProduct, BooleanRowsArePackedWithoutGaps) {
  push(vec(T_BOOL, {1, 1, 0, 1, 0}));
  prim(kAnd);
  outer();
  push(vec(T_BOOL, {1, 0, 1}));
  const Result r = run(PS_DYCALL);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(obj_type(ws, r.obj), T_BOOL);
  // 11010 00000 11010 in consecutive bits, the rest of the word zero.
  EXPECT_EQ(ws.u32(obj_data(ws, r.obj)), 0b110100000011010u << 17);
  EXPECT_HEAP_OK(ws);
}

TEST_F(OpProduct, FloatingSumsOfProductsHaveNoNegativeZero) {
  push(vec(T_FLT, {0, 0}));
  prim(kTimes);
  prim(kPlus);
  inner();
  push(vec(T_FLT, {-1, 1}));
  const Result r = run(PS_DYCALL);
  ASSERT_EQ(r.error, 0);
  const double z = ws.at<double>(obj_data(ws, r.obj));
  EXPECT_EQ(z, 0.0);
  // Negative zero compares equal to 0.0, so only the sign bit can tell them apart. The product of
  // -1 and 0 is a negative zero.
  EXPECT_FALSE(std::signbit(z));
}

TEST_F(OpProduct, AnInnerProductOperandIsNotTakenApartByOuter) {
  // ∘.(+.×) embeds the inner product: 1 2∘.(+.×)3 4 is 3 4 / 6 8.
  push(ints({3, 4}));
  prim(kTimes);
  prim(kPlus);
  inner();
  outer();
  push(ints({1, 2}));
  const Result r = run(PS_DYCALL);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(read_value(ws, r.obj), shaped(T_INT, {2, 2}, {3, 4, 6, 8}));
  EXPECT_HEAP_OK(ws);
}

// ---------------------------------------------------------------------------
// Matrix divide.

class OpDomino : public OpTest {
 protected:
  // Gives b⌹a. The right argument a is pushed first and b last, as a dyadic call expects. The
  // result is copied out before clrstk frees its object. A failed call is reported and returns an
  // empty value, which the callers' checks then refuse.
  Val solve(const Val& b, const Val& a) {
    push(a);
    prim(kDomino);
    push(b);
    const Result r = run(PS_DYCALL);
    EXPECT_EQ(r.error, 0);
    const Val z = r.error ? Val{} : read_value(ws, r.obj);
    clrstk(0, ws);
    push_primer(ws);
    base_ = ws[stktop];
    return z;
  }
};

TEST_F(OpDomino, The80BitSolverAgreesWithTheDoubleSolver) {
  const Val a = shaped(T_FLT, {3, 3}, {4, -2, 1, 3, 6, -4, 2, 1, 8});
  // Two square matrices: the double-precision solver.
  const Val x = solve(shaped(T_INT, {3, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}), a);
  ASSERT_EQ(x.shape, (std::vector<uint32_t>{3, 3}));
  // One column at a time: the 80-bit solver.
  for (int c = 0; c < 3; ++c) {
    std::vector<double> e(3, 0);
    e[c] = 1;
    const Val col = solve(vec(T_FLT, e), a);
    ASSERT_EQ(col.v.size(), 3u);
    // Dividing the unit matrix by a gives the inverse in row order, so element i of column c is at
    // 3*i+c. Dividing unit vector c by a must give that same column.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(col.v[i], x.v[3 * i + c], 1e-14) << i << ' ' << c;
  }
  EXPECT_HEAP_OK(ws);
}

// The second equation reads 0 = 5 whatever the solution is. It adds a fixed residual and no
// information, so the other two rows alone determine 1 and 2.
TEST_F(OpDomino, AZeroRowDoesNotStopALeastSquaresSolution) {
  const Val a = shaped(T_INT, {3, 2}, {1, 0, 0, 0, 0, 1});
  const Val x = solve(ints({1, 5, 2}), a);
  ASSERT_EQ(x.v.size(), 2u);
  EXPECT_NEAR(x.v[0], 1, 1e-15);
  EXPECT_NEAR(x.v[1], 2, 1e-15);
}

TEST_F(OpDomino, EmptyMatricesGiveAnEmptyResult) {
  const Val x = solve(shaped(T_INT, {0, 0}, {}), shaped(T_INT, {0, 0}, {}));
  // The result is floating although both arguments are integer.
  EXPECT_EQ(x.type, T_FLT);
  EXPECT_EQ(x.shape, (std::vector<uint32_t>{0, 0}));
}

}  // namespace
}  // namespace zolt::test
