// State-indicator frames: building and popping, the execute frame, clearing
// levels and starting a line.
#include <gtest/gtest.h>

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Uses the lexer fixture because several tests need a real token line, which lex() leaves in
// lastline.
class Frames : public LexTest {
 protected:
  // An object owned by the one-word slot `slot`.
  wsoff owned_by_word(wsoff slot) {
    // The link has two directions: the slot holds the object's offset and the object names the
    // slot as its owner. Frames move such objects between slots, so the tests read both sides.
    const wsoff o = getspc(16, ws);
    ws.w32(slot, o);
    set_owner(ws, o, slot, OWN_WORD);
    return o;
  }
};

TEST_F(Frames, BuildingAndPoppingRestoreEveryRegister) {
  lex("1 2");
  const wsoff line = ws[lastline];
  // The line passes from lastline to curline. Clearing the old register first leaves the object
  // with one slot, matching the single owner it records.
  ws[lastline] = 0;
  ws[curline] = line;
  set_owner(ws, line, curline.off, OWN_WORD);
  const wsoff tok = getspc(16, ws);  // owned by the token register
  // The owner recorded for the token's object is the offset of its class byte, not that of tokval,
  // and the same convention holds for the copy in the frame.
  ws.w8(tokcls.off, ent::OWNS | SC_VALUE);
  ws[tokval] = tok;
  // The registers get distinct values that are not zero, so one that is not saved, or is restored
  // from another's field, shows up after the pop.
  ws[lclchain] = 1234;
  ws[curfn] = 8;
  ws[istate] = IS_EXEC;
  ws[curlno] = 5;
  ws[tokcnt] = 7;
  ws[errtok] = 3;
  ws[linecur] = 99;
  ws[fnstate] = 0x02000000;
  ws[dflags] = 0x08;
  const wsoff oldtop = ws[stktop], oldsi = ws[sitop];

  // The stack grows downwards, so the frame lies directly below the old top. sitop points at the
  // link field inside the frame, not at its base, and that field holds the previous sitop, which
  // chains the levels.
  const wsoff F = build_si_entry(100, 100, 4, ws);
  EXPECT_EQ(F, oldtop - sif::SIZE);
  EXPECT_EQ(ws[sitop], F + sif::link);
  EXPECT_EQ(ws.u32(F + sif::link), oldsi);
  EXPECT_EQ(ws[stktop], F);
  EXPECT_EQ(ws.u16(F + sif::type), 4);
  // The new level starts afresh; the objects are owned by the frame.
  EXPECT_EQ(ws[curline], 0u);
  EXPECT_EQ(ws.u8(tokcls.off), 0);
  EXPECT_EQ(ws[errtok], 0);
  EXPECT_EQ(ws[dflags] & 0x08, 0);
  // The saved copy carries an extra top bit above the 99. The pop has to strip it, since linecur
  // is expected to be plain 99 again.
  EXPECT_EQ(ws.u32(F + sif::linecur), 0x80000000u | 99);
  EXPECT_EQ(obj_owner(ws, line), F + sif::curline);
  EXPECT_EQ(obj_owner(ws, tok), F + sif::tokcls);
  EXPECT_HEAP_OK(ws);

  // Overwriting the registers makes sure that the values checked below come from the frame and are
  // not simply left over.
  ws[lclchain] = 1;
  ws[curfn] = 65535;
  ws[curlno] = 0;
  ws[tokcnt] = 0;
  ws[linecur] = 0;
  ws[fnstate] = 0;
  uint16_t type;
  wsoff frame;
  // The pop returns the line object that was current at the outer level and reports the frame's
  // type and offset through its reference arguments.
  EXPECT_EQ(quadus(type, frame, ws), line);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(frame, F);
  EXPECT_EQ(ws[sitop], oldsi);
  EXPECT_EQ(ws[stktop], oldtop);
  EXPECT_EQ(ws[lclchain], 1234u);
  EXPECT_EQ(ws[curfn], 8);
  EXPECT_EQ(ws[istate], IS_EXEC);
  EXPECT_EQ(ws[curlno], 5);
  EXPECT_EQ(ws[tokcnt], 7u);
  EXPECT_EQ(ws[errtok], 3);
  EXPECT_EQ(ws[linecur], 99u);
  EXPECT_EQ(ws[fnstate], 0x02000000u);
  EXPECT_EQ(ws[dflags] & 0x08, 0x08);
  EXPECT_EQ(ws[tokval], tok);
  EXPECT_EQ(obj_owner(ws, tok), tokcls.off);
  EXPECT_EQ(obj_owner(ws, line), curline.off);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Frames, ATrappedExpressionRunsWithoutStops) {
  ws[trapst] = 0x01000005;
  ws[istate] = IS_IMMED;
  build_si_entry(100, 100, 1, ws);
  EXPECT_EQ(ws[trapst], 0u);
  EXPECT_TRUE(ws[istate] & IS_NOSTOP);
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  EXPECT_EQ(ws[trapst], 0x01000005u);
  EXPECT_FALSE(ws[istate] & IS_NOSTOP);
}

TEST_F(Frames, PoppingKeepsAPendingAttentionAndDefinitionMode) {
  ws[istate] = IS_IMMED;
  build_si_entry(100, 100, 1, ws);
  // The pop does not just copy the saved state back: these two bits are carried over from the
  // inner level and joined to the saved IS_IMMED.
  ws[istate] = IS_ATTN | IS_DEFN;
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  EXPECT_EQ(ws[istate], IS_IMMED | IS_ATTN | IS_DEFN);
}

TEST_F(Frames, TheErrorStateIsSavedAtImmediateLevel) {
  ws[istate] = IS_IMMED;
  // Sets up an outer error, its message object in deadman and its ⎕ET, which has to give way to a
  // clean state inside the new level.
  const wsoff em = owned_by_word(deadman.off);
  set_qet(ws, 5, 4);
  const wsoff F = build_si_entry(100, 100, 1, ws);
  EXPECT_EQ(ws[deadman], 0u);
  EXPECT_EQ(ws[qet_major], 0);
  EXPECT_EQ(ws.u32(F + sif::deadman), em);
  EXPECT_EQ(obj_owner(ws, em), F + sif::deadman);
  EXPECT_EQ(ws.u16(F + sif::qet_major), 5);
  // An error inside leaves its own ⎕EM, freed when the frame is popped.
  owned_by_word(deadman.off);
  set_qet(ws, 3, 1);
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  EXPECT_EQ(ws[deadman], em);
  EXPECT_EQ(obj_owner(ws, em), deadman.off);
  EXPECT_EQ(ws[qet_major], 5);
  EXPECT_EQ(ws[qet_minor], 4);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Frames, TheExecuteFrame) {
  ws[istate] = IS_IMMED | IS_XEQ | IS_PARSING;
  quadsu(ws);
  const wsoff rec = ws[stktop];
  // Below the frame lies a local record filled with 255, so the stack top is the record and the
  // frame starts kLocalRecord bytes above it.
  for (uint32_t i = 0; i < kLocalRecord; i++) EXPECT_EQ(ws.u8(rec + i), 255);
  EXPECT_EQ(rec + kLocalRecord + sif::link, ws[sitop]);
  EXPECT_EQ(ws[fnstate] >> 24, 131u);
  EXPECT_EQ(ws[lnkind], 0);
  EXPECT_EQ(ws[curfn], 65535);
  // IS_XEQ and IS_PARSING belong to the level that was left; only IS_IMMED is kept, and IS_EVAL is
  // added.
  EXPECT_EQ(ws[istate], IS_IMMED | IS_EVAL);
}

TEST_F(Frames, NoRoomIsWsFull) {
  // Moving the heap top leaves 150 bytes below the stack, and the primer takes some of them, so
  // the frame request cannot be met.
  ws[heaptop] = ws[stktop] - 150;
  push_primer(ws);
  EXPECT_THROW(build_si_entry(100, 100, 1, ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_WSFULL);
  EXPECT_EQ(ws[qet_major], 1);
  EXPECT_EQ(ws[qet_minor], 3);
}

TEST_F(Frames, ClearingAllLevels) {
  const wsoff empty_si = ws[sitop];
  ws[istate] = IS_IMMED;
  quadsu(ws);
  quadsu(ws);
  // Gives the immediate level's local record an object through its word at +4, which siclr has to
  // release along with both execute frames.
  ws.w8(immlcl, 254);
  owned_by_word(immlcl + 4);
  set_qet(ws, 1, 1);
  siclr(ws);
  EXPECT_EQ(ws[sitop], empty_si);
  // With no level left, sitop points at a zero word, the end of the link chain.
  EXPECT_EQ(ws.u32(ws[sitop]), 0u);
  EXPECT_EQ(ws.u32(immlcl + 4), 0u);
  EXPECT_EQ(ws[qet_major], 0);
  EXPECT_EQ(ws[qet_minor], 0);
  EXPECT_EQ(ws[trapst], 0u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Frames, StartingALine) {
  lex("1 2 ⋄ 3");
  const wsoff line = ws[lastline];
  ws[lastline] = 0;
  const wsoff top = ws[stktop];
  linsu(line, ws);
  EXPECT_EQ(ws[curline], line);
  EXPECT_EQ(obj_owner(ws, line), curline.off);
  EXPECT_EQ(ws[tokcnt], 0u);
  uint32_t field;
  // linecur is an offset from the start of the line object, here the end of the first statement,
  // just where the one after ⋄ begins.
  EXPECT_EQ(ws[linecur], tl::body + stmt_length(line + tl::body, field, ws));
  EXPECT_EQ(ws[scstate], ws.u8(line + tl::body + 3));
  EXPECT_TRUE(ws[istate] & IS_PARSING);
  // Exactly one entry is pushed, the line-start entry that the next check recognises.
  EXPECT_EQ(ws[stktop], top - ent::SIZE);
  EXPECT_EQ(is_primer(0, ws), 1);
}

}  // namespace
}  // namespace zolt::test
