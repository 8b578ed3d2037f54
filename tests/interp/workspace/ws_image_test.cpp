// The workspace image as a file: its layout, the conversion of the other
// byte order and of the older layout, the placing of the stack region, and
// the integrity check.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/execute.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/byte_order.h"
#include "interp/workspace/convert_ws.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/ws_image.h"
#include "interp/workspace/wsnames.h"
#include "support/apltext.h"
#include "support/fuzz_seeds.h"
#include "support/wskit.h"

namespace zolt {
namespace {

using namespace wsf;
using test::Workspace;

constexpr uint32_t kSize = 256 * 1024;

// Makes the workspace as a save leaves it: the last line dropped, the heap
// compacted.
void settle(Ws& ws) {
  clrkil(ws);
  force_gcol(ws);
}

std::string show_all(Workspace& w) { return test::run_lines(w, test::kShowAll); }

// Bytes of two images that differ, outside the fields a load sets (the
// token register between lines among them).
std::string differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  std::string out;
  for (size_t i = 0; i < a.size(); i++) {
    if ((i >= 304 && i < 308) || (i >= 342 && i < 348) || (i >= 646 && i < 658)) continue;
    if (a[i] != b[i]) out += std::to_string(i) + " ";
  }
  return out;
}

TEST(WsImage, ClearImageIsTheHeaderAndTheZeroWord) {
  Workspace w(kSize);
  Ws& ws = w.ws();
  ws[wsversion] = img::kFormat;
  std::memcpy(ws.p(2), img::kMark, 2);
  ws.w16(4, img::kVersion);
  const std::vector<uint8_t> file = test::image_of(ws);
  ASSERT_EQ(file.size(), 17696u);
  EXPECT_EQ(img::kClearFileSize, 17696u);
  // 603, "22", 1011 in the host's order (little-endian here), then the name.
  const uint8_t head[] = {0x5B, 0x02, '2', '2', 0xF3, 0x03, 8, 'c', 'l', 'e', 'a', 'r', ' ', 'w', 's'};
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + sizeof head), std::vector<uint8_t>(head, head + sizeof head));
  // The ⎕IO name word tells the byte order.
  uint32_t io;
  std::memcpy(&io, file.data() + 1032, 4);
  EXPECT_EQ(io, img::kNativeIo);
  EXPECT_EQ(test::convert_bytes(file, kSize), ConvertError::None);
}

TEST(WsImage, SavedAndLoadedIntoTheSameAndALargerWorkspace) {
  Workspace a(kSize);
  test::fill_workspace(a);
  const std::string before = show_all(a);
  EXPECT_EQ(before.find("ERROR"), std::string::npos) << before;
  settle(a.ws());
  const std::vector<uint8_t> file = test::image_of(a.ws());
  ASSERT_EQ(check_integrity(a.ws()), 0);

  // The same size: the image comes back byte for byte.
  std::vector<uint8_t> back;
  ASSERT_EQ(test::convert_bytes(file, kSize, &back), ConvertError::None);
  EXPECT_EQ(differences(back, file), "");

  for (uint32_t size : {kSize, 2 * kSize}) {
    Workspace b(size);
    ASSERT_EQ(test::load_bytes(file, b.ws()), ConvertError::None) << size;
    EXPECT_HEAP_OK(b.ws());
    EXPECT_EQ(b.ws()[stkbase], size);
    EXPECT_EQ(b.ws()[stktop], size - 4);
    EXPECT_EQ(b.ws()[sitop], size - 4);
    EXPECT_EQ(b.ws().u32(size - 4), 0u);
    EXPECT_EQ(show_all(b), before) << size;
    // And it is used: new names, values and functions.
    EXPECT_EQ(test::run_lines(b, {"NEW←N,⊂LONGNAME", "⍴NEW", "1 PLUS ⍴NEW"}), "5\n6\n");
    EXPECT_HEAP_OK(b.ws());
  }
}

TEST(WsImage, OtherByteOrderLoadsBackEqual) {
  Workspace a(kSize);
  test::fill_workspace(a);
  const std::string before = show_all(a);
  settle(a.ws());
  const std::vector<uint8_t> file = test::image_of(a.ws());
  const std::vector<uint8_t> foreign = test::to_other_order(file);
  uint32_t io;
  std::memcpy(&io, foreign.data() + 1032, 4);
  EXPECT_EQ(io, img::kForeignIo);
  ASSERT_NE(foreign, file);

  std::vector<uint8_t> back;
  ASSERT_EQ(test::convert_bytes(foreign, kSize, &back), ConvertError::None);
  EXPECT_EQ(differences(back, file), "");

  Workspace b(kSize);
  ASSERT_EQ(test::load_bytes(foreign, b.ws()), ConvertError::None);
  EXPECT_HEAP_OK(b.ws());
  EXPECT_EQ(show_all(b), before);
}

TEST(WsImage, OtherByteOrderWithAStateIndicatorIsRefused) {
  Workspace a(kSize);
  test::run_lines(a, {"∇Z←HALT X", "Z←X÷0", "∇", "HALT 1"});
  settle(a.ws());
  std::vector<uint8_t> file = test::image_of(a.ws());
  // The byte-order word and the current function as the other order has
  // them are enough for the refusal.
  std::reverse(file.begin() + 1032, file.begin() + 1036);
  std::reverse(file.begin() + 332, file.begin() + 334);
  EXPECT_EQ(test::convert_bytes(file, kSize), ConvertError::ForeignWithSi);
  EXPECT_EQ(test::uni(test::itext(convert_message(ConvertError::ForeignWithSi))),
            "CANNOT LOAD WS SAVED UNDER DIFFERENT BYTE ORDER WITH )SI");
}

TEST(WsImage, OlderLayoutConvertsInEitherByteOrder) {
  Workspace a(kSize);
  ASSERT_GE(set_symbol_capacity(27, a.ws()), 0);
  test::fill_workspace(a);
  const std::string before = show_all(a);
  settle(a.ws());
  const std::vector<uint8_t> file = test::image_of(a.ws());
  const uint32_t n = a.ws()[nsyms];
  ASSERT_EQ(n, 27u);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const std::vector<uint8_t> older = test::older_image(a.ws(), big);
    std::vector<uint8_t> back;
    ASSERT_EQ(test::convert_bytes(older, kSize, &back), ConvertError::None);
    // The symbol table and the heap come back as they were; the header
    // fields the older layout has come back to their places.
    const uint32_t ht = a.ws()[heaptop];
    ASSERT_EQ(back.size(), ht + 4u);
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 1016, back.begin() + ht - 4),
              std::vector<uint8_t>(file.begin() + 1016, file.begin() + ht - 4));
    for (uint32_t f : {256u, 312u, 316u, 334u, 378u, 380u, 384u, 404u, 438u, 474u})
      EXPECT_EQ(std::memcmp(back.data() + f, file.data() + f, 2), 0) << f;
    EXPECT_EQ(std::memcmp(back.data(), file.data(), 26), 0);

    Workspace b(kSize);
    ASSERT_EQ(test::load_bytes(older, b.ws()), ConvertError::None);
    EXPECT_HEAP_OK(b.ws());
    EXPECT_EQ(show_all(b), before);
  }
}

TEST(WsImage, OlderLayoutEdges) {
  // No user entries and no objects: sixteen system entries and the heap top
  // after them.
  Workspace a(kSize);
  ASSERT_GE(set_symbol_capacity(27, a.ws()), 0);
  settle(a.ws());
  std::vector<uint8_t> older = test::older_image(a.ws(), false);
  uint16_t zero = 0;
  std::memcpy(older.data() + 1012, &zero, 2);
  older.resize(1176);
  const uint32_t top = 1176;
  std::memcpy(older.data() + 630, &top, 4);
  std::vector<uint8_t> back;
  ASSERT_EQ(test::convert_bytes(older, kSize, &back), ConvertError::None);
  uint32_t ht;
  std::memcpy(&ht, back.data() + 408, 4);
  EXPECT_EQ(ht, 1276u);

  // An older image saved with a state indicator cannot be converted.
  older = test::older_image(a.ws(), false);
  const uint16_t si = 2;
  std::memcpy(older.data() + 558, &si, 2);
  EXPECT_EQ(test::convert_bytes(older, kSize), ConvertError::SavedWithSi);
  EXPECT_EQ(test::uni(test::itext(convert_message(ConvertError::SavedWithSi))),
            "WS WAS SAVED WITH )SI - CANNOT CONVERT TO NEW FORMAT");
}

TEST(WsImage, LaterSystemVariablesAreSupplied) {
  Workspace a(kSize);
  settle(a.ws());
  std::vector<uint8_t> file = test::image_of(a.ws());
  std::memset(file.data() + img::kFcEntry, 0, 48);
  std::vector<uint8_t> back;
  ASSERT_EQ(test::convert_bytes(file, kSize, &back), ConvertError::None);
  Workspace b(kSize);
  ASSERT_EQ(test::load_bytes(file, b.ws()), ConvertError::None);
  EXPECT_EQ(test::run_lines(b, {"⎕PR", "⎕CS", "⍴⎕FC"}), " \n7\n6\n");
}

// --- The state indicator -------------------------------------------------------------

// A workspace with two functions suspended, one inside a :For loop.
void suspend(Workspace& w) {
  test::run_lines(w, {"∇R←LOOP N;I;T", "T←'local'", ":For I :In ⍳N", "R←I÷0", ":EndFor", "∇",
                      "∇Z←OUTER X;L", "L←X×2", "Z←LOOP X", "∇", "OUTER 3"});
}

int frames(const Ws& ws) {
  int n = 0;
  for (wsoff link = ws[sitop]; ws.u32(link) != 0; link = ws.u32(link)) ++n;
  return n;
}

TEST(WsImage, SuspendedFunctionsKeepTheirStack) {
  Workspace a(kSize);
  suspend(a);
  ASSERT_EQ(frames(a.ws()), 2);
  settle(a.ws());
  const std::string locals = test::run_lines(a, {"T", "I", "L", "⎕LC"});
  EXPECT_EQ(locals, "local\n1\n6\n3 2\n");
  settle(a.ws());
  const std::vector<uint8_t> file = test::image_of(a.ws());
  ASSERT_EQ(check_integrity(a.ws()), 0);

  // The same size and a larger one: every frame stays where it was.
  for (uint32_t size : {kSize, 3 * kSize / 2}) {
    Workspace b(size);
    ASSERT_EQ(test::load_bytes(file, b.ws()), ConvertError::None);
    EXPECT_EQ(b.ws()[stkbase], kSize);
    EXPECT_EQ(b.ws()[stktop], a.ws()[stktop]);
    EXPECT_EQ(b.ws()[sitop], a.ws()[sitop]);
    EXPECT_EQ(b.ws().u16(0), a.ws().u16(0));
    EXPECT_EQ(frames(b.ws()), 2);
    EXPECT_EQ(test::run_lines(b, {"T", "I", "L", "⎕LC"}), locals);
    EXPECT_HEAP_OK(b.ws());
    // The loop goes on from the suspended line.
    EXPECT_EQ(test::run_lines(b, {"I←0", "→⎕LC[1]", "⍴⎕LC"}), "DOMAIN ERROR\nLOOP[3]   R←I÷0\n            ^\n2\n");
    siclr(b.ws());
    EXPECT_EQ(frames(b.ws()), 0);
    EXPECT_HEAP_OK(b.ws());
  }
}

TEST(WsImage, EveryKindOfSuspensionPassesTheCheck) {
  // Functions suspended inside each, inside execute, below a localised
  // name, and a trap: all load, and the state indicator clears.
  Workspace a(kSize);
  test::run_lines(a, {"∇Z←BAD X", "Z←X÷0", "∇", "∇Z←HIDE X;BAD;G", "G←'local'", "Z←⍎'÷X'", "∇",
                      "∇Z←P OP X", "Z←P¨X", "∇", "BAD¨1 2", "⍎'BAD 3'", "BAD OP 4 5", "HIDE 0",
                      "'0' ⎕EA '1÷0'", "V←⍳1000"});
  settle(a.ws());
  EXPECT_GE(frames(a.ws()), 5);
  ASSERT_EQ(check_integrity(a.ws()), 0);
  const std::vector<uint8_t> file = test::image_of(a.ws());
  for (uint32_t size : {kSize, kSize - 4096}) {
    Workspace b(size);
    ASSERT_EQ(test::load_bytes(file, b.ws()), ConvertError::None) << size;
    EXPECT_HEAP_OK(b.ws());
    siclr(b.ws());
    EXPECT_EQ(frames(b.ws()), 0);
    EXPECT_HEAP_OK(b.ws());
    EXPECT_EQ(test::run_lines(b, {"+/V"}), "500500\n");
  }
}

TEST(WsImage, StackFromALargerWorkspaceMovesDown) {
  Workspace a(kSize);
  suspend(a);
  settle(a.ws());
  const std::vector<uint8_t> file = test::image_of(a.ws());
  const uint32_t small = kSize - 8192;
  Workspace b(small);
  ASSERT_EQ(test::load_bytes(file, b.ws()), ConvertError::None);
  Ws& ws = b.ws();
  const int64_t delta = int64_t(small) - kSize;
  EXPECT_EQ(ws[stkbase], small);
  EXPECT_EQ(int64_t(ws[stktop]), int64_t(a.ws()[stktop]) + delta);
  EXPECT_EQ(int64_t(ws[sitop]), int64_t(a.ws()[sitop]) + delta);
  // Every link lowered by the distance; the image is marked for its state
  // indicator to be cleared.
  for (wsoff l = ws[sitop], m = a.ws()[sitop]; m != kSize - 4; l = ws.u32(l), m = a.ws().u32(m))
    EXPECT_EQ(int64_t(ws.u32(l)), int64_t(a.ws().u32(m)) + delta);
  EXPECT_EQ(ws.u16(0), 0);
  EXPECT_EQ(check_integrity(ws), 0);
  EXPECT_HEAP_OK(ws);
  siclr(ws);
  EXPECT_HEAP_OK(ws);
  EXPECT_EQ(test::run_lines(b, {"T", "⍴⎕LC", "1 2 3+4"}), "VALUE ERROR\n      T\n      ^\n0\n5 6 7\n");
  EXPECT_HEAP_OK(ws);
}

TEST(WsImage, TooLargeOrBadlyPlacedStacksAreRefused) {
  Workspace a(kSize);
  suspend(a);
  settle(a.ws());
  const std::vector<uint8_t> file = test::image_of(a.ws());
  EXPECT_EQ(test::convert_bytes(file, uint32_t(file.size())), ConvertError::None);
  // An image saved without its zero word fits as a file but leaves no room
  // for the word.
  Workspace c(kSize);
  settle(c.ws());
  std::vector<uint8_t> bare = test::image_of(c.ws());
  bare.resize(bare.size() - 4);
  const uint32_t top = kSize - 4;
  std::memcpy(bare.data() + 308, &top, 4);
  EXPECT_EQ(test::convert_bytes(bare, uint32_t(bare.size())), ConvertError::TooLarge);
  EXPECT_EQ(test::convert_bytes(bare, uint32_t(bare.size()) + 4), ConvertError::None);
  // The stack top below the heap top, or above the workspace top.
  for (uint32_t sp : {a.ws()[heaptop] - 4, a.ws()[stkbase] + 4}) {
    std::vector<uint8_t> bad = file;
    std::memcpy(bad.data() + 348, &sp, 4);
    EXPECT_EQ(test::convert_bytes(bad, kSize), ConvertError::Invalid) << sp;
  }
}

TEST(WsImage, LineOfASuspendedFunction) {
  Workspace a(kSize);
  suspend(a);
  Ws& ws = a.ws();
  const wsoff e = symabs(symbol_for(test::apl("LOOP"), ws));
  const uint16_t ref = uint16_t((e - symtab) / 8);
  wsoff third = ws.u32(e + se::value);
  for (int i = 0; i < 3; i++) third = ws.u32(third + 8);
  uint8_t flags = 0;
  EXPECT_EQ(csi_find_line(ref, 3, 0, flags, ws[sitop], ws), third);
  EXPECT_EQ(csi_find_line(ref, 9, 0, flags, ws[sitop], ws), 0u);
  EXPECT_EQ(csi_find_line(0, 3, 0, flags, ws[sitop], ws), 0u);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(csi_find_line(ref, 3, IS_EVAL, flags, ws[sitop], ws), 0u);
  EXPECT_EQ(flags, 2);
}

// --- The integrity check -------------------------------------------------------------

// A copy of a workspace, to be damaged.
struct Copy {
  ImageBlock block;
  explicit Copy(const Ws& ws) : block(ws.size()) { std::memcpy(block.data(), ws.base, ws.size()); }
  Ws& ws() { return block.ws(); }
};

wsoff entry_of(Workspace& w, const char* utf8) { return symabs(symbol_for(test::apl(utf8), w.ws())); }

// Marks an object free, with the counts a free leaves.
void free_object(wsoff o, Ws& ws) {
  ws.w8(o + obj::state, ws.u8(o + obj::state) | obj::FREE);
  ws[garbage] += obj_size(ws, o) + 4;
  if (ws[lowfree] == 0 || o < ws[lowfree]) ws[lowfree] = o;
}

TEST(WsImage, EachIntegrityRuleHasItsCode) {
  Workspace a(kSize);
  test::fill_workspace(a);
  suspend(a);
  settle(a.ws());
  ASSERT_EQ(check_integrity(a.ws()), 0);
  Ws& ws = a.ws();
  const wsoff s = entry_of(a, "S"), lng = entry_of(a, "LONGNAME"), plus = entry_of(a, "PLUS");
  const wsoff sv = ws.u32(s + se::value), lv = ws.u32(lng + se::value);
  const wsoff fn = ws.u32(plus + se::value);
  struct Case {
    int code;
    std::function<void(Ws&)> damage;
  };
  const Case cases[] = {
      {1, [&](Ws& w) { w.w8(lng + se::namelen, 31); }},
      {2, [&](Ws& w) { w.w32(s + se::name, w.u32(s + se::name) + (1u << 24)); }},
      {3, [&](Ws& w) { w.w8(lng + se::namelen, 12); }},
      {4, [&](Ws& w) { w.w32(s + se::name, w.u32(s + se::name) | 0x41); }},
      {5, [&](Ws& w) { w.w32(s + se::name, (w.u32(s + se::name) & 0xFF00FFFF) | ('7' << 16)); }},
      {6, [&](Ws& w) { w.w8(w.u32(lng + se::name) + 10, '+'); }},
      {7, [&](Ws& w) { w.w8(s + se::kind, 16); }},
      {8, [&](Ws& w) { w.w32(s + se::value, w.u32(lng + se::name)); free_object(sv, w); }},
      {9, [&](Ws& w) { w.w32(s + se::value, lv); free_object(sv, w); }},
      {10, [&](Ws& w) { w.w32(sv + obj::size, w.u32(sv + obj::size) + 4); }},
      {11, [&](Ws& w) { w.w8(sv + obj::state, 3); }},
      {12, [&](Ws& w) { w.w32(sv - 4, s + 16); }},
      {14, [&](Ws& w) { w.w8(lv + obj::state, w.u8(lv + obj::state) | obj::FREE); w[lowfree] = lv; }},
      {15, [&](Ws& w) { w[heaptop] = w[stktop] + 4; }},
      {15, [&](Ws& w) { w[nsyms] = 40000; }},
      {15, [&](Ws& w) { w[symgrp] = 100; }},
      {16, [&](Ws& w) { w.w16(sv + obj::rank4, 64 * 4); }},
      {16, [&](Ws& w) { w.w8(sv + obj::type, 6); }},
      {17, [&](Ws& w) { w.w32(w[sitop], w[sitop] - 8); }},
      {18, [&](Ws& w) { w.w16(fn + 18, 0x7000); }},
      // A line without a statement (an empty one is its start code alone).
      {18, [&](Ws& w) { w.w16(w.u32(fn + tl::next) + tl::body, 0); }},
      {18, [&](Ws& w) { w.w8(fn + obj::flags, 0); }},
      {19, [&](Ws& w) { w[lastline] = sv; }},
      {19, [&](Ws& w) { w[istate] |= IS_DEFN; w[dfnplace] = 1000; }},
  };
  for (const Case& c : cases) {
    Copy copy(ws);
    c.damage(copy.ws());
    EXPECT_EQ(check_integrity(copy.ws()), c.code);
  }
  // Garbage is checked only when there is a lowest freed object.
  Copy copy(ws);
  copy.ws()[garbage] = 0;
  EXPECT_EQ(check_integrity(copy.ws()), 0);
}

// What a save run from executed text said: a character vector its header
// word owns, which the check verifies and the other byte order carries.
TEST(WsImage, TheTextASaveSaidIsCheckedAndCarried) {
  Workspace a(kSize);
  test::fill_workspace(a);
  settle(a.ws());
  Ws& ws = a.ws();
  const wsoff text = test::make_chr(ws, "3:05:48 am 12/17/26 w");
  ws[stktop] += ent::SIZE;  // its entry, which the word takes the place of
  ws[savesaid] = text;
  set_owner(ws, text, savesaid.off, OWN_WORD);
  ASSERT_EQ(check_integrity(ws), 0);
  const std::vector<uint8_t> file = test::image_of(ws);
  std::vector<uint8_t> back;
  ASSERT_EQ(test::convert_bytes(file, kSize, &back), ConvertError::None);
  EXPECT_EQ(differences(back, file), "");
  back.clear();
  ASSERT_EQ(test::convert_bytes(test::to_other_order(file), kSize, &back), ConvertError::None);
  EXPECT_EQ(differences(back, file), "");
  // Anything else there is refused: numbers, a matrix, another's object
  // (which leaves the text without its holder).
  const wsoff other = ws.u32(entry_of(a, "S") + se::value);
  struct Case {
    int code;
    std::function<void(Ws&)> damage;
  };
  const Case cases[] = {
      {22, [&](Ws& w) { w.w8(text + obj::type, T_INT); }},
      {22, [&](Ws& w) { w.w16(text + obj::rank4, 8); }},
      {12, [&](Ws& w) { w[savesaid] = other; }},
  };
  for (const Case& c : cases) {
    Copy copy(ws);
    c.damage(copy.ws());
    EXPECT_EQ(check_integrity(copy.ws()), c.code);
  }
  EXPECT_STREQ(integrity_reason(22), "the text its save said is damaged");
}

// Damage the running code would trip over, each in a field the check reads:
// the image is refused and the workspace left as it was.
TEST(WsImage, DamagedStateOfSuspendedFunctionsIsRefused) {
  Workspace a(kSize);
  test::fill_workspace(a);
  test::run_lines(a, {"∇Z←KIND X", "Z←⎕NC X", "∇"});
  suspend(a);
  settle(a.ws());
  Ws& ws = a.ws();
  const std::vector<uint8_t> image = test::image_of(ws);
  ASSERT_EQ(test::convert_bytes(image, kSize), ConvertError::None);
  // The place of a workspace offset in the file: the stack region follows
  // the heap.
  auto at = [&](wsoff o) { return o < ws[heaptop] ? o : ws[heaptop] + (o - ws[stktop]); };
  auto put16 = [&](std::vector<uint8_t>& f, wsoff o, uint16_t v) { std::memcpy(f.data() + at(o), &v, 2); };
  auto put32 = [&](std::vector<uint8_t>& f, wsoff o, uint32_t v) { std::memcpy(f.data() + at(o), &v, 4); };
  // COUNT's labelled line, the ⎕NC entry, the record of LOOP's local T and
  // the two frames.
  wsoff labelled = ws.u32(entry_of(a, "COUNT") + se::value);
  while (ws.u16(labelled + tl::label) == 0) labelled = ws.u32(labelled + tl::next);
  uint16_t qnc = 0;
  for (uint32_t i = 0; i < ws[nsyms]; i++)
    if (const wsoff e = usersyms + se::SIZE * i; ws.u8(e + se::namelen) != 0 && ws.u8(e + se::kind) == K_SYSFN)
      qnc = uint16_t((e - symtab) / 8);
  ASSERT_NE(qnc, 0);
  wsoff unused = usersyms;
  while (ws.u8(unused + se::namelen) != 0) unused += se::SIZE;
  const uint16_t tref = uint16_t((entry_of(a, "T") - symtab) / 8);
  const wsoff inner = ws[sitop] - sif::link, outer = ws.u32(ws[sitop]) - sif::link;
  wsoff trec = 0;
  for (wsoff r = inner - lr::SIZE; r > inner - lr::SIZE * frame_records(inner, ws); r -= lr::SIZE)
    if (ws.u8(r + lr::kind) == RK_NAME && ws.u16(r + lr::token) == tref) trec = r;
  ASSERT_NE(trec, 0u);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      // A label names the entry its line number is given to.
      {"a label naming ⎕PP", [&](auto& f) { put16(f, labelled + tl::label, 2 * SV_PP); }},
      {"a label naming ⎕NC", [&](auto& f) { put16(f, labelled + tl::label, qnc); }},
      // Only the system variables' own entries are of their kind, whether
      // the kind is current or saved in a record.
      {"a user name of a system variable's kind", [&](auto& f) { f[at(entry_of(a, "COUNT") + se::kind)] = K_SYSVAR; }},
      {"a record saving that kind", [&](auto& f) { f[at(trec + lr::saved)] = K_SYSVAR; }},
      // The level above a function's frame evaluates no input, and its
      // frame state says a function runs; an input level has its own frame.
      {"evaluating above a function's frame", [&](auto& f) { put16(f, istate.off, uint16_t(ws[istate] | IS_EVAL)); }},
      {"an execute frame's state above a function's frame",
       [&](auto& f) { put32(f, fnstate.off, (ws[fnstate] & 0xFFFFFFu) | uint32_t(kEvalFrameKind) << 24); }},
      {"no immediate-execution level above the functions",
       [&](auto& f) { put16(f, istate.off, uint16_t(ws[istate] & ~IS_IMMED)); }},
      {"executing outside an evaluation", [&](auto& f) { put16(f, istate.off, uint16_t(ws[istate] | IS_XEQ)); }},
      {"a frame's caller evaluating with no frame below",
       [&](auto& f) { put16(f, outer + sif::istate, uint16_t(ws.u16(outer + sif::istate) | IS_EVAL)); }},
      // A function's level names its function and where its definition is
      // found; a frame gives back no definition mode and no output capture
      // that no definition or capture stands behind.
      {"a caller's function named beyond the symbol table",
       [&](auto& f) { put16(f, inner + sif::curfn, uint16_t(ws.u16(inner + sif::curfn) | 0x8000)); }},
      {"a caller's function named by a system variable", [&](auto& f) { put16(f, inner + sif::curfn, 2 * SV_IO); }},
      {"a caller's function named by a free entry",
       [&](auto& f) {
         put16(f, inner + sif::curfn, uint16_t((unused - symtab) / 8));
         put32(f, inner + sif::lclchain, unused);
       }},
      {"a caller's function named by a variable",
       [&](auto& f) {
         put16(f, inner + sif::curfn, uint16_t((entry_of(a, "S") - symtab) / 8));
         put32(f, inner + sif::lclchain, entry_of(a, "S"));
       }},
      {"a caller's definition found in another entry",
       [&](auto& f) { put32(f, inner + sif::lclchain, ws.u32(inner + sif::lclchain) + se::SIZE); }},
      {"a caller's definition found in a variable", [&](auto& f) { put32(f, inner + sif::lclchain, entry_of(a, "S")); }},
      {"definition mode given back", [&](auto& f) { put16(f, outer + sif::istate, uint16_t(ws.u16(outer + sif::istate) | IS_DEFN)); }},
      {"output capture given back",
       [&](auto& f) { put16(f, outer + sif::istate, uint16_t(ws.u16(outer + sif::istate) | IS_CAPTURE)); }},
      // A trap of ⎕EA or ⎕EC belongs to the execute level it opened, and
      // ⎕TF's wait for its ⎕EC to a level just below one.
      {"an ⎕EC trap given back to the immediate level",
       [&](auto& f) { put32(f, outer + sif::trapst, ws.u32(outer + sif::trapst) | TRAP_EC); }},
      {"a wait for ⎕TF's ⎕EC given back to a function's caller",
       [&](auto& f) { put32(f, inner + sif::trapst, ws.u32(inner + sif::trapst) | TRAP_TF); }},
      // A frame gives back the stack top it was built at.
      {"a saved stack top below the frame", [&](auto& f) { put32(f, outer + sif::stktop, ws.u32(outer + sif::stktop) - 128); }},
      {"a saved stack top above the frame", [&](auto& f) { put32(f, inner + sif::stktop, ws.u32(inner + sif::stktop) + 12); }},
      // The level below the oldest frame is the immediate-execution one.
      {"the oldest frame's caller not at immediate execution",
       [&](auto& f) { put16(f, outer + sif::istate, uint16_t(ws.u16(outer + sif::istate) & ~IS_IMMED)); }},
      // A saved token the parser goes on with: one of the system-variable
      // class names a system variable (or ⎕, ⍞, a shared variable), a
      // branch holds the arrow or a control keyword.
      {"a saved token of the system-variable class naming a user variable",
       [&](auto& f) {
         const uint16_t s = uint16_t((entry_of(a, "S") - symtab) / 8);
         const uint8_t token[6] = {SC_SYSVAR, 0, uint8_t(s >> 8), uint8_t(s), 0, 0};
         std::memcpy(f.data() + at(inner + sif::tokcls), token, 6);
       }},
      {"a saved branch token holding an assignment arrow",
       [&](auto& f) {
         const uint8_t token[6] = {SC_BRANCH, 0, 44, 183, 0, 0};
         std::memcpy(f.data() + at(inner + sif::tokcls), token, 6);
       }},
      {"a saved start code read as a reduction",
       [&](auto& f) {
         const uint8_t token[6] = {SC_REDOP, 0, 11, 1, 0, 0};
         std::memcpy(f.data() + at(inner + sif::tokcls), token, 6);
       }},
      {"a saved token of no class",
       [&](auto& f) {
         const uint8_t token[6] = {31, 0, 11, 1, 0, 0};
         std::memcpy(f.data() + at(inner + sif::tokcls), token, 6);
       }},
      {"a saved name beyond the symbol table",
       [&](auto& f) {
         const uint8_t token[6] = {SC_NILADIC, 0, 0x7f, 0xfe, 0, 0};
         std::memcpy(f.data() + at(inner + sif::tokcls), token, 6);
       }},
      // The caller's function was called as what it is (a niladic
      // function's result would be read as a token of the line).
      {"a caller's function called as niladic",
       [&](auto& f) { put32(f, inner + sif::fnstate, ws.u32(inner + sif::fnstate) & 0x00ffffffu); }},
      // The caller goes on reading its line from the saved cursor.
      {"a saved cursor inside a name",
       [&](auto& f) {
         const wsoff line = ws.u32(inner + sif::curline);
         uint32_t inside = 0;
         walk_tokens(ws.p(line), obj_size(ws, line), [&](const TokenAt& t) {
           if (t.kind == Token::Ref) inside = t.start + 1;
           return true;
         });
         ASSERT_NE(inside, 0u);
         put32(f, inner + sif::linecur, (ws.u32(inner + sif::linecur) & 0x80000000u) | inside);
       }},
  };
  Workspace t(kSize);
  test::run_lines(t, {"KEEP←⍳5"});
  settle(t.ws());
  const std::vector<uint8_t> kept = test::image_of(t.ws());
  for (const Case& c : cases) {
    std::vector<uint8_t> file = image;
    c.damage(file);
    const std::vector<uint8_t> before = test::image_of(t.ws());
    if (test::load_bytes(file, t.ws()) == ConvertError::Invalid) {
      EXPECT_EQ(differences(test::image_of(t.ws()), before), "") << c.what;
    } else {
      ADD_FAILURE() << c.what << " loads";
      ASSERT_EQ(test::load_bytes(kept, t.ws()), ConvertError::None);
    }
  }
}

// An image taken at the ⎕: prompt above suspended functions: its input
// level, evaluating in its own frame, passes the check, and the answer typed
// after the load completes the expression that asked for it.
TEST(WsImage, AnImageTakenAtAnInputPromptLoads) {
  Workspace a(kSize);
  suspend(a);
  test::run_lines(a, {"∇Z←ASK X", "Z←⎕+X", "∇"});
  std::vector<uint8_t> image;
  a.task().hooks.linein = [&](const uint8_t*&) -> int32_t {
    image = test::image_of(a.ws());
    return -1;
  };
  test::run_lines(a, {"ASK 1"});
  ASSERT_FALSE(image.empty());
  Workspace t(kSize);
  ASSERT_EQ(test::load_bytes(image, t.ws()), ConvertError::None);
  EXPECT_EQ(test::run_lines(t, {"5", "⍴⎕LC", "→", "→", "⍴⎕LC"}), "6\n2\n0\n");
  EXPECT_HEAP_OK(t.ws());
  // The input level is of its own kind and executes nothing: one that
  // claims to be ⎕EC's, or to execute, is refused.
  std::vector<uint8_t> damaged = image;
  damaged[lnkind.off] = XK_EC;
  EXPECT_EQ(test::load_bytes(damaged, t.ws()), ConvertError::Invalid);
  damaged = image;
  uint16_t executing;
  std::memcpy(&executing, image.data() + istate.off, 2);
  executing |= IS_XEQ;
  std::memcpy(damaged.data() + istate.off, &executing, 2);
  EXPECT_EQ(test::load_bytes(damaged, t.ws()), ConvertError::Invalid);
}

// Images taken at the ⎕: prompt inside executes, ⎕EA and ⎕EC (the levels'
// saved tokens and cursors, their marks and names, all as the parser left
// them) load, and the answer typed after the load completes each level.
TEST(WsImage, AnImageTakenInsideExecutesLoads) {
  const struct {
    const char* call;
    const char* result;
  } cases[] = {{"MID 1", "6\n"}, {"⎕EC 'MID 3'", " 1  0 0  8 \n"}};
  for (const auto& c : cases) {
    Workspace a(kSize);
    test::run_lines(a, {"∇Z←ASK X", "Z←⎕+X", "∇"});
    test::run_lines(a, {"∇R←OUTER X;L", "L←X", "R←0 ⎕EA '⍎''ASK L'''", "∇"});
    test::run_lines(a, {"∇R←MID X", "R←⍎'OUTER X'", "∇"});
    std::vector<uint8_t> image;
    a.task().hooks.linein = [&](const uint8_t*&) -> int32_t {
      if (image.empty()) image = test::image_of(a.ws());
      return -1;
    };
    test::run_lines(a, {c.call});
    ASSERT_FALSE(image.empty()) << c.call;
    Workspace t(kSize);
    ASSERT_EQ(test::load_bytes(image, t.ws()), ConvertError::None) << c.call;
    EXPECT_EQ(test::run_lines(t, {"5", "⍴⎕LC"}), std::string(c.result) + "0\n") << c.call;
    EXPECT_HEAP_OK(t.ws());
  }
}

// A value the line has computed before asking for input lies in a stack
// entry that owns it: the image loads and the line completes; the same
// entry claiming not to own it (it would be overwritten while the object
// still names its slot) is refused.
TEST(WsImage, AnEntryHoldingItsOwnValueSaysSo) {
  Workspace a(kSize);
  test::run_lines(a, {"∇Z←ASK X", "Z←⎕+X×2", "∇"});
  std::vector<uint8_t> image;
  wsoff owning = 0;  // its place in the image
  a.task().hooks.linein = [&](const uint8_t*&) -> int32_t {
    const Ws& ws = a.ws();
    image = test::image_of(a.ws());
    for (wsoff e = ws[stktop]; e + ent::SIZE <= ws[stkbase] && owning == 0; e++) {
      const wsoff v = ws.u32(e + ent::value);
      if ((ws.u8(e + ent::cls) & ent::OWNS) && v >= usersyms && v < ws[heaptop] && ws.u32(v - 4) == e &&
          (ws.u8(v + obj::state) & obj::KIND_MASK) == OWN_STACK)
        owning = ws[heaptop] + (e - ws[stktop]);
    }
    return -1;
  };
  test::run_lines(a, {"ASK 3"});
  ASSERT_NE(owning, 0u);
  Workspace t(kSize);
  ASSERT_EQ(test::load_bytes(image, t.ws()), ConvertError::None);
  EXPECT_EQ(test::run_lines(t, {"5"}), "11\n");
  EXPECT_HEAP_OK(t.ws());
  std::vector<uint8_t> damaged = image;
  damaged[owning] &= uint8_t(~ent::OWNS);
  EXPECT_EQ(test::load_bytes(damaged, t.ws()), ConvertError::Invalid);
}

// Flags of an operation under way cannot belong to a save: the load clears
// them, so that output is not captured to where the capture pointer
// happens to point, the next error is not taken for a transfer form's, nor
// a call for one inside a selective-specification target.
TEST(WsImage, FlagsOfAnOperationUnderWayAreCleared) {
  Workspace a(kSize);
  test::fill_workspace(a);
  suspend(a);
  settle(a.ws());
  std::vector<uint8_t> file = test::image_of(a.ws());
  file[eflags.off] |= EF_TRANSFER | 0x01;
  file[eflags2.off] |= 0x03;
  const uint16_t capturing = uint16_t(a.ws()[istate] | IS_CAPTURE | IS_OVERFLOW);
  std::memcpy(file.data() + istate.off, &capturing, 2);
  Workspace t(kSize);
  ASSERT_EQ(test::load_bytes(file, t.ws()), ConvertError::None);
  EXPECT_EQ(test::run_lines(t, {"1 PLUS 2", "÷0"}), "3\nDOMAIN ERROR\n      ÷0\n      ^\n");
  EXPECT_HEAP_OK(t.ws());
}

// --- Outside input ------------------------------------------------------------------

// A loaded function that loops for ever (as a damaged one may) is
// interrupted as a user would interrupt it, so that the loops below end.
TEST(WsImage, ALoadedFunctionThatLoopsIsInterrupted) {
  Workspace a(kSize);
  test::fill_workspace(a);
  test::run_lines(a, {"⎕FX 'R←COUNT N' 'R←N' '→1'"});
  settle(a.ws());
  Workspace t(kSize);
  ASSERT_EQ(test::load_bytes(test::image_of(a.ws()), t.ws()), ConvertError::None);
  EXPECT_EQ(test::use_loaded(t), "");
  EXPECT_HEAP_OK(t.ws());
}

uint32_t env_or(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

// Loading damaged images never crashes: each is refused with the target's
// workspace as it was, or loads into a sound workspace whose variables can be
// shown and whose suspended functions can be left (→) without a system
// error. ZOLT_WS_FUZZ_SEED and ZOLT_WS_FUZZ_ROUNDS run other or longer loops;
// ZOLT_WS_FUZZ_DUMP names a file that receives an image that fails.
TEST(WsImage, DamagedImagesAreRefusedOrLoadSound) {
  Workspace a(kSize);
  test::fill_workspace(a);
  settle(a.ws());
  const std::vector<uint8_t> native = test::image_of(a.ws());
  const std::vector<uint8_t> foreign = test::to_other_order(native);
  // Suspended functions whose frames hold every kind of record: localised
  // names and system variables, labels, and the level records of :Select,
  // :For, :While and :If, each holding its object.
  Workspace s(kSize);
  test::fill_workspace(s);
  test::run_lines(s, {"∇R←LOOP N;I;T;⎕IO;⎕RL;⎕CT;⎕HT;⎕LX", "⎕IO←0", "T←'local'", ":Select N", ":Case 3",
                      ":For I :In ⍳N", ":While I<5", ":If I=0", "AT:R←÷I", ":EndIf", ":EndWhile", ":EndFor",
                      ":EndSelect", "∇", "∇Z←OUTER X;L", "L←X×2", "Z←LOOP X", "∇", "OUTER 3"});
  settle(s.ws());
  const std::vector<uint8_t> stacked = test::image_of(s.ws());
  Workspace o(kSize);
  ASSERT_GE(set_symbol_capacity(27, o.ws()), 0);
  test::fill_workspace(o);
  settle(o.ws());
  const std::vector<uint8_t> older = test::older_image(o.ws(), true);

  Workspace t(kSize);
  test::run_lines(t, {"KEEP←⍳5"});
  settle(t.ws());
  const std::vector<uint8_t> kept = test::image_of(t.ws());

  // The workspace target's seeds.
  {
    const std::vector<uint8_t>* images[] = {&native, &foreign, &stacked, &older};
    for (int k = 0; k < 4; k++) test::write_fuzz_seed("fuzz_workspace", "seed" + std::to_string(k), *images[k]);
  }
  // The seeds: besides the first, ones whose damage reaches a fault that
  // was once there (3: a lowest freed object inside the header; 6: a saved
  // step of an executed line; 8: a frame's record that leaving frees).
  std::vector<uint32_t> seeds = {19, 3, 6, 8};
  if (std::getenv("ZOLT_WS_FUZZ_SEED")) seeds = {env_or("ZOLT_WS_FUZZ_SEED", 19)};
  const int rounds = int(env_or("ZOLT_WS_FUZZ_ROUNDS", 4000));
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::vector<uint8_t>* sources[] = {&native, &foreign, &stacked, &older};
    int loaded = 0, refused = 0;
    for (int i = 0; i < rounds; i++) {
      std::vector<uint8_t> file = *sources[i % 4];
      switch (i / 4 % 5) {
        case 0:  // truncated
          file.resize(rng() % file.size());
          break;
        case 1:  // longer
          file.resize(file.size() + 1 + rng() % 64, uint8_t(rng()));
          break;
        case 2:  // bits flipped
          for (int k = 1 + rng() % 4; k > 0; k--) file[rng() % file.size()] ^= uint8_t(1u << (rng() % 8));
          break;
        case 3:  // a word in the header or symbol table replaced
          for (int k = 1 + rng() % 3; k > 0; k--) {
            const size_t at = rng() % std::min<size_t>(file.size() - 4, 20000);
            const uint32_t v = rng() % 3 == 0 ? uint32_t(rng()) : uint32_t(rng() % 300000);
            std::memcpy(file.data() + at, &v, 4);
          }
          break;
        default:  // random bytes after a sound header
          for (size_t k = 1016 + rng() % 2000; k < file.size(); k += 1 + rng() % 97) file[k] = uint8_t(rng());
          break;
      }
      const std::vector<uint8_t> before = test::image_of(t.ws());
      const ConvertError e = test::load_bytes(file, t.ws());
      if (e == ConvertError::None) {
        ++loaded;
        ASSERT_EQ(check_integrity(t.ws()), 0) << i;
        ASSERT_EQ(test::verify_heap(t.ws()), "") << i;
        // Whatever it holds can be shown, and its suspended functions left.
        if (const std::string fault = test::use_loaded(t); !fault.empty()) {
          if (const char* dump = std::getenv("ZOLT_WS_FUZZ_DUMP"))
            std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
          FAIL() << fault << ", image " << i;
        }
        // Back to the kept workspace for the next try.
        ASSERT_EQ(test::load_bytes(kept, t.ws()), ConvertError::None);
      } else {
        ++refused;
        ASSERT_EQ(differences(test::image_of(t.ws()), before), "") << i;
      }
    }
    EXPECT_GT(refused, rounds / 2);
    EXPECT_GT(loaded, rounds / 40);
  }
}

// Every bit of the frames of suspended functions and of the records below
// them (names and system variables localised, labels, the level records of
// :Select, :For, :While and :If with their objects): flipped one at a time,
// the image is refused or loads into a workspace that can be shown and left.
TEST(WsImage, EachBitOfAFrameAndItsRecordsIsCheckedOrHarmless) {
  Workspace s(kSize);
  test::fill_workspace(s);
  test::run_lines(s, {"∇R←LOOP N;I;T;⎕IO;⎕RL;⎕CT;⎕HT;⎕LX", "⎕IO←0", "T←'local'", ":Select N", ":Case 3",
                      ":For I :In ⍳N", ":While I<5", ":If I=0", "AT:R←÷I", ":EndIf", ":EndWhile", ":EndFor",
                      ":EndSelect", "∇", "∇Z←OUTER X;L", "L←X×2", "Z←LOOP X", "∇", "OUTER 3"});
  settle(s.ws());
  const std::vector<uint8_t> image = test::image_of(s.ws());
  const Ws& ws = s.ws();
  Workspace t(kSize);
  int loaded = 0, refused = 0;
  for (wsoff link = ws[sitop]; ws.u32(link) != 0; link = ws.u32(link)) {
    const wsoff F = link - sif::link;
    const uint32_t records = frame_records(F, ws);
    ASSERT_GT(records, 0u);
    for (wsoff at = F - lr::SIZE * records; at < link + 4; at++) {
      for (int bit = 0; bit < 8; bit++) {
        std::vector<uint8_t> file = image;
        file[ws[heaptop] + (at - ws[stktop])] ^= uint8_t(1u << bit);
        if (test::load_bytes(file, t.ws()) != ConvertError::None) {
          ++refused;
          continue;
        }
        ++loaded;
        ASSERT_EQ(test::use_loaded(t), "") << "byte " << at << " bit " << bit;
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}

// An image the loop kept (ZOLT_WS_FUZZ_DUMP), loaded again: run with
// ZOLT_WS_FUZZ_REPLAY naming the file.
TEST(WsImage, AKeptImageReplays) {
  const char* path = std::getenv("ZOLT_WS_FUZZ_REPLAY");
  if (path == nullptr) GTEST_SKIP() << "ZOLT_WS_FUZZ_REPLAY names no image";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Workspace t(kSize);
  if (test::load_bytes(file, t.ws()) != ConvertError::None) return;
  EXPECT_EQ(test::use_loaded(t), "");
}

// Dimensions whose product passes 2^64 do not wrap to an empty array that
// holds no data: the display would read that many elements.
TEST(WsImage, DimensionsWhoseProductWouldWrapAreRefused) {
  // A Boolean array of shape 2^20 2^20 2^24 with no data behind it.
  std::vector<uint8_t> value(24, 0);
  const uint32_t size = 24, dims[3] = {1u << 20, 1u << 20, 1u << 24};
  std::memcpy(value.data() + obj::size, &size, 4);
  value[obj::type] = T_BOOL;
  const uint16_t rank4 = 12;
  std::memcpy(value.data() + obj::rank4, &rank4, 2);
  std::memcpy(value.data() + obj::dims, dims, 12);
  EXPECT_FALSE(value_sound(value.data(), value.size()));
  // With a zero among them the array is empty, and sound.
  const uint32_t empty[3] = {1u << 20, 0, 1u << 24};
  std::memcpy(value.data() + obj::dims, empty, 12);
  EXPECT_TRUE(value_sound(value.data(), value.size()));
}

TEST(WsImage, SwappedValuesOfEveryType) {
  // Values converted alone, as component reads convert them: each type's
  // data by its element size, items and prototypes through their offsets.
  Workspace a(kSize);
  ASSERT_EQ(test::run_lines(a, {"V1←1 0 1", "V2←¯5 6", "V3←2.5 ¯1E300", "V4←'abc'", "V5←(1 2)(⊂'de')",
                                "V6←0⍴⊂2 2⍴⍳4", "V7←⍳0", "V8←0⍴⊂⍳0"}),
            "");
  settle(a.ws());
  for (const char* name : {"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8"}) {
    const wsoff o = a.ws().u32(entry_of(a, name) + se::value);
    const uint32_t size = obj_size(a.ws(), o);
    std::vector<uint8_t> value(a.ws().p(o), a.ws().p(o + size));
    std::vector<uint8_t> copy = value;
    ASSERT_TRUE(value_sound(copy.data(), size)) << name;
    // The test's own conversion to the other order, then back.
    std::vector<uint8_t> foreign = test::to_other_order(test::image_of(a.ws()));
    std::vector<uint8_t> other(foreign.begin() + o, foreign.begin() + o + size);
    ASSERT_TRUE(swap_variable32(other.data(), other.size())) << name;
    EXPECT_EQ(other, value) << name;
    // A size word larger than the bytes at hand is refused.
    std::vector<uint8_t> cut(foreign.begin() + o, foreign.begin() + o + size - 4);
    EXPECT_FALSE(swap_variable32(cut.data(), cut.size())) << name;
  }
}

}  // namespace
}  // namespace zolt
