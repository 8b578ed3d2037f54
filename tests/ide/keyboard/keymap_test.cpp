// Keyboard maps on the off-screen host: the UK layout's key rectangles, the
// viewer's characters, colours and titles, the editor's keymap file (474
// bytes, written as it was read but for the positions the user changed),
// dragging and dropping symbols, clearing positions, the user's copy of a
// shipped or built-in map deleted again by Cancel, and a bounded fuzz of
// keymap files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "forms/button.h"
#include "forms/message_box.h"
#include "forms/scroll_box.h"
#include "host/host_utils.h"
#include "host/keyboard_table.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/keyboard/apl_symbols.h"
#include "ide/keyboard/keymap_editor.h"
#include "ide/keyboard/keymap_file.h"
#include "ide/keyboard/keymap_window.h"
#include "ide/keyboard/layout.h"
#include "ide/keyboard/script.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/startup.h"
#include "ide/shell/tool_windows.h"
#include "task/apl_task.h"
#include "ide/shell/zolt_app.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "support/bounded_child.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

TEST(KeyboardLayout, TheUKTableAndItsGoldenKeyRectangles) {
  int keys = 0, standard = 0, rows = 0;
  for (int32_t e : keyboard_UK) {
    keys += IsKeyEntry(e);
    standard += IsStandardKey(e);
    rows += e == kLayoutRowEnd;
  }
  EXPECT_EQ(keys, 61);
  EXPECT_EQ(standard, 48);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(keyboard_UK.back(), kLayoutEnd);
  EXPECT_EQ(KeyCodeOf(keyboard_UK[13]), 51);
  EXPECT_EQ(KeyWidthOf(keyboard_UK[13]), 23);
  EXPECT_EQ(KeyWidthOf(keyboard_UK[28]), -1);  // the ISO Return key

  // "M" 8 by 15: keys 28 by 36, quadrant borders at 14 and 18.
  const KeyGeometry g = CalcKeyGeometry(8, 15);
  EXPECT_EQ(g.keyWidth, 28);
  EXPECT_EQ(g.keyHeight, 36);
  EXPECT_EQ(g.quadrantOffsets[0], (TPoint{4, 19}));
  EXPECT_EQ(g.quadrantOffsets[3], (TPoint{16, 2}));
  auto rect = [](int l, int t, int r, int b) { return TRect{.top = t, .left = l, .bottom = b, .right = r}; };
  struct Golden {
    size_t entry;
    TRect r;
  };
  for (const Golden& k : {
           Golden{0, rect(3, 3, 30, 38)},         // key 10, the first
           Golden{1, rect(34, 3, 61, 38)},        // key 18
           Golden{13, rect(406, 3, 469, 38)},     // Delete, 2.3 keys: 64 wide
           Golden{15, rect(3, 42, 46, 77)},       // Tab, 1.6 keys: 44 wide
           Golden{16, rect(50, 42, 77, 77)},      // key 12
           Golden{28, rect(422, 42, 468, 77)},    // Return: 1.6 x 28 + 3 = 47 wide
           Golden{30, rect(3, 81, 55, 116)},      // Caps Lock, 1.9 keys: 53 wide
           Golden{44, rect(3, 120, 38, 155)},     // left Shift, 1.3 keys: 36 wide
           Golden{56, rect(383, 120, 468, 155)},  // right Shift, 3.1 keys: 86 wide
           Golden{61, rect(126, 159, 343, 194)},  // the space bar, 7.8 keys: 218 wide
       })
    EXPECT_EQ(g.keyRects[k.entry], k.r) << k.entry;
  EXPECT_EQ(g.imageWidth, 473);
  EXPECT_EQ(g.imageHeight, 198);
}

TEST(AplSymbols, ThePaletteTableHoldsItsRecordsInOrder) {
  EXPECT_EQ(apl_symbols.size(), 205u);
  EXPECT_EQ(apl_symbols[0].name, "plus");
  EXPECT_EQ(apl_symbols[0].description, "Conjugate, Add");
  EXPECT_EQ(apl_symbols[7].name, "iota");
  EXPECT_EQ(apl_symbols[90].name, "dollar");  // row 3, column 15: the desktop test drags it
  EXPECT_EQ(apl_symbols[204].name, "Erase keyboard symbol");
  EXPECT_EQ(SymbolCode(apl_symbols[204]), 0x20);
  int letterA = -1;
  for (size_t i = 0; i < apl_symbols.size(); ++i)
    if (apl_symbols[i].name == "letter A") letterA = int(i);
  ASSERT_GE(letterA, 0);
  EXPECT_EQ(apl_symbols[size_t(letterA) + 1].name, "letter a");
  EXPECT_EQ(SymbolIndexOfCode(SymbolCode(apl_symbols[7])), 7);
}

class KeymapApp : public CZOLT {
 public:
  int AskUser(const char* text, const char*, int) override {
    asked.push_back(text);
    return answer;
  }
  std::vector<std::string> asked;
  int answer = idOK;
};

struct KeymapFixture : ::testing::Test {
  KeymapFixture() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    saved = prefs;
    config_env.emplace("XDG_CONFIG_HOME", dir.path());
    app.Initialize();
    app.MakeMenuBar();
    prefs.std_keymap.clear();
    prefs.unified_keymap.clear();
    load_keymaps();
  }
  ~KeymapFixture() override {
    prefs = saved;
    load_keymaps();
    config_env.reset();
    SetCurrentHost(nullptr);
  }
  // The layout entry of a key code.
  static size_t entry_of(int code) {
    for (size_t i = 0; i < keyboard_UK.size(); ++i)
      if (IsStandardKey(keyboard_UK[i]) && KeyCodeOf(keyboard_UK[i]) == code) return i;
    return 0;
  }
  // The centre of a quadrant of a key, in the image.
  static TPoint quadrant_point(const TAPLKeymapEditWin& w, size_t entry, int q) {
    const TRect& r = w.mGeometry.keyRects[entry];
    return TPoint{r.left + ((q & 1) ? w.mGeometry.halfKeyWidth + 3 : 3),
                  r.top + ((q & 2) ? w.mGeometry.halfKeyHeight + 3 : 3)};
  }
  OffscreenHost host;
  KeymapApp app;
  Prefs saved;
  test::TempDir dir;
  std::optional<test::ScopedEnv> config_env;
};

TEST_F(KeymapFixture, TheViewerShowsTheTableInUseAndFollowsTheModifiers) {
  prefs.apl_keyboard = 1;
  prefs.unified_keyboard = 0;
  TAPLKeymapWin w(nullptr, TAPLKeymapWin::kLayoutID);
  EXPECT_STREQ(w.GetWindowTitle(), "Keyboard Layout - Standard (classic) APL");
  const uint8_t* table = default_apl_kb_table_ptr;
  const size_t e = entry_of(kVK_ANSI_I);
  EXPECT_EQ(w.mKeyChars[e][0], fontout(table[kVK_ANSI_I * 6 + 0]));
  EXPECT_EQ(w.mKeyChars[e][2], fontout(table[kVK_ANSI_I * 6 + 3]));
  EXPECT_EQ(w.mKeyChars[e][3], fontout(table[kVK_ANSI_I * 6 + 4]));
  // The space bar's plain character is a space: nothing is shown on it.
  for (size_t i = 0; i < keyboard_UK.size(); ++i)
    if (IsKeyEntry(keyboard_UK[i]) && KeyCodeOf(keyboard_UK[i]) == kSpaceBarCode) {
      EXPECT_EQ(w.mKeyChars[i], (TAPLKeymapWin::KeyChars{}));
    }
  // The system's layout with the APL keyboard off.
  prefs.apl_keyboard = 0;
  w.AcceptMsg(103, 0, nullptr);
  EXPECT_STREQ(w.GetWindowTitle(), "Keyboard Layout - Default non-APL");
  EXPECT_EQ(w.mKeyChars[e], (TAPLKeymapWin::KeyChars{'i', 'I', 0, 0}));
  // Option held: everything grey but the Option characters.
  EXPECT_EQ(TAPLKeymapWin::PositionColours(optionKey),
            (std::array<uint32_t, 4>{0xC0C0C0, 0xC0C0C0, 0x008000, 0xC0C0C0}));
  EXPECT_EQ(TAPLKeymapWin::PositionColours(0), (std::array<uint32_t, 4>{0, 0x0000FF, 0x008000, 0xFF0000}));
  EXPECT_EQ(TAPLKeymapWin::PositionColours(shiftKey | rightOptionKey),
            (std::array<uint32_t, 4>{0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xFF0000}));
  // The image takes the keyboard's size.
  EXPECT_EQ(int(w.KeyboardImage->Width), w.mGeometry.imageWidth);
}

TEST_F(KeymapFixture, TheHelpMenusViewerIsOnePerTaskAndForgottenWhenClosed) {
  APLTaskLocal task;
  auto* shell = new APLShellRegistry(&task);
  task.shell.reset(shell);
  Tools().ShowKeymapWindow(*shell);
  TAPLShellWindow* viewer = shell->KeymapWin;
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->IsVisible());
  Tools().ShowKeymapWindow(*shell);
  EXPECT_EQ(shell->KeymapWin, viewer);
  viewer->AcceptMsg(1, 0, nullptr);  // the Window menu's close
  EXPECT_EQ(shell->KeymapWin, nullptr);
  EXPECT_EQ(shell->FirstWindow(), nullptr);
}

// A map saved without an edit is the file as it was, byte for byte: keys
// the layout does not show (Escape, the keypad) and the Caps Lock bytes of
// every key (a digit's is its plain character, a letter's its Shift one)
// included, whatever they hold.
TEST_F(KeymapFixture, AMapSavedWithoutAnEditIsTheFileAsItWas) {
  KeymapBytes odd{};
  for (size_t i = 0; i < odd.size(); ++i) odd[i] = uint8_t(0x41 + i % 26);
  KeymapBytes builtIn{};
  std::memcpy(builtIn.data(), default_apl_kb_table_ptr, builtIn.size());
  std::vector<bool> onLayout(kKeymapKeys, false);
  for (int32_t e : keyboard_UK)
    if (IsKeyEntry(e) && KeyCodeOf(e) < kKeymapKeys) onLayout[size_t(KeyCodeOf(e))] = true;
  // Escape and the keypad are not on the layout.
  EXPECT_FALSE(onLayout[kVK_Escape]);
  EXPECT_FALSE(onLayout[65]);
  const std::string path = dir.file("mine.mkm");
  TAPLKeymapEditWin w(nullptr, TAPLKeymapEditWin::kLayoutID);
  for (const KeymapBytes& source : {odd, builtIn}) {
    ASSERT_TRUE(WriteKeymapFile(path, source));
    w.SetFileName(path, true);
    EXPECT_STREQ(w.GetWindowTitle(), path.c_str());
    EXPECT_FALSE(w.mModified);
    ASSERT_TRUE(w.WriteToFile());
    EXPECT_EQ(std::filesystem::file_size(path), 474u);
    EXPECT_EQ(ReadKeymapFile(path), source);
  }
}

// A key's record given new characters keeps what was not changed; its
// Caps Lock byte follows as the built-in table has it (a letter's Shift
// character, any other key's plain one) unless it was a character of its
// own, and byte 5 stays a copy of Option with Shift where it was one.
TEST(KeymapFiles, ARecordTakesNewCharactersAndItsCapsLockBytesFollow) {
  auto c = [](char32_t ch) {
    const int code = code_from_unicode(ch);
    EXPECT_GE(code, 0) << uint32_t(ch);
    return uint8_t(code);
  };
  struct Case {
    const char* what;
    KeyRecord record;  // plain, Shift, Caps Lock, Option, Option Shift, Option Shift Caps Lock
    KeyPositions chars;  // plain, Shift, Option, Option with Shift
    KeyRecord want;
  };
  const Case cases[] = {
      {"nothing changed, odd bytes and all",
       {c('a'), c('A'), c('Z'), c(U'⍺'), 0, c('Q')}, {c('a'), c('A'), c(U'⍺'), 0},
       {c('a'), c('A'), c('Z'), c(U'⍺'), 0, c('Q')}},
      {"a letter's Option with Shift",
       {c('w'), c('W'), c('W'), c(U'⍵'), 0, 0}, {c('w'), c('W'), c(U'⍵'), c('$')},
       {c('w'), c('W'), c('W'), c(U'⍵'), c('$'), c('$')}},
      {"an Option with Shift whose byte 5 was its own",
       {c('w'), c('W'), c('W'), c(U'⍵'), 0, c('x')}, {c('w'), c('W'), c(U'⍵'), c('$')},
       {c('w'), c('W'), c('W'), c(U'⍵'), c('$'), c('x')}},
      {"a digit's Shift: Caps Lock stays the digit",
       {c('4'), c('$'), c('4'), c(U'≤'), c(U'⍋'), c(U'⍋')}, {c('4'), c(U'⍕'), c(U'≤'), c(U'⍋')},
       {c('4'), c(U'⍕'), c('4'), c(U'≤'), c(U'⍋'), c(U'⍋')}},
      {"a digit's plain character",
       {c('4'), c('$'), c('4'), 0, 0, 0}, {c(U'⍕'), c('$'), 0, 0},
       {c(U'⍕'), c('$'), c(U'⍕'), 0, 0, 0}},
      {"a letter's Shift",
       {c('a'), c('A'), c('A'), 0, 0, 0}, {c('a'), c('Q'), 0, 0},
       {c('a'), c('Q'), c('Q'), 0, 0, 0}},
      {"a letter's plain character that is no letter",
       {c('a'), c('A'), c('A'), 0, 0, 0}, {c('$'), c('A'), 0, 0},
       {c('$'), c('A'), c('$'), 0, 0, 0}},
      {"a Latin letter's Shift",
       {c(U'ü'), c(U'Ü'), c(U'Ü'), 0, 0, 0}, {c(U'ü'), c('U'), 0, 0},
       {c(U'ü'), c('U'), c('U'), 0, 0, 0}},
      {"an empty key given a letter alone",
       {0, 0, 0, 0, 0, 0}, {c('x'), 0, 0, 0},
       {c('x'), 0, c('x'), 0, 0, 0}},
      {"then its Shift",
       {c('x'), 0, c('x'), 0, 0, 0}, {c('x'), c('X'), 0, 0},
       {c('x'), c('X'), c('X'), 0, 0, 0}},
      {"an erased Shift",
       {c('x'), c('X'), c('X'), 0, 0, 0}, {c('x'), c(' '), 0, 0},
       {c('x'), c(' '), c('x'), 0, 0, 0}},
      {"a Caps Lock byte of its own",
       {c('a'), c('A'), c(U'⍺'), 0, 0, 0}, {c('b'), c('B'), 0, 0},
       {c('b'), c('B'), c(U'⍺'), 0, 0, 0}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(WithPositions(k.record, k.chars), k.want) << k.what;
    EXPECT_EQ(PositionsOfRecord(k.want), k.chars) << k.what;
  }
}

// Every key a symbol can be dropped on, in each of its four positions, of
// the built-in map, of one saved before with every Caps Lock byte a copy of
// Shift, and of one of odd bytes: the drop changes that position of that
// key alone (its Caps Lock bytes following as above), the saved file reads
// back as it was written, and saving it again, unedited, leaves it as it
// is.
TEST_F(KeymapFixture, EachSingleDropChangesThatKeyAloneAndReadsBackAsWritten) {
  KeymapBytes builtIn{};
  std::memcpy(builtIn.data(), default_apl_kb_table_ptr, builtIn.size());
  KeymapBytes shiftCaps = builtIn, odd{};
  for (size_t k = 0; k < size_t(kKeymapKeys); ++k) {
    shiftCaps[k * 6 + 2] = shiftCaps[k * 6 + 1];
    shiftCaps[k * 6 + 5] = shiftCaps[k * 6 + 4];
  }
  for (size_t i = 0; i < odd.size(); ++i) odd[i] = uint8_t(0x41 + i % 26);
  const auto letter = [](uint8_t code) { return code >= code_from_unicode(U'a') && code <= code_from_unicode(U'z'); };
  const int dollar = SymbolIndexOfCode(uint8_t(code_from_unicode(U'$')));
  ASSERT_GE(dollar, 0);
  const uint8_t dollarCode = SymbolCode(apl_symbols[size_t(dollar)]);
  static constexpr int kByteOfQuadrant[4] = {kKeyShift, kKeyOptionShift, kKeyPlain, kKeyOption};
  const std::string path = dir.file("drop.mkm");
  TAPLKeymapEditWin w(nullptr, TAPLKeymapEditWin::kLayoutID);
  TAPLKeymapEditWin again(nullptr, TAPLKeymapEditWin::kLayoutID);
  int drops = 0;
  for (const KeymapBytes* source : {&builtIn, &shiftCaps, &odd}) {
    for (size_t entry = 0; entry < keyboard_UK.size(); ++entry) {
      if (!IsStandardKey(keyboard_UK[entry])) continue;
      const int code = KeyCodeOf(keyboard_UK[entry]);
      for (int q = 0; q < 4; ++q) {
        const std::string where = "key " + std::to_string(code) + " quadrant " + std::to_string(q);
        ASSERT_TRUE(WriteKeymapFile(path, *source));
        w.SetFileName(path, true);
        w.mDragSymbol = dollar;
        w.mDragKey = w.mDragQuadrant = -1;
        const TPoint p = quadrant_point(w, entry, q);
        w.DropAt(p.x, p.y, false);
        ++drops;
        ASSERT_TRUE(w.WriteToFile()) << where;
        const std::optional<KeymapBytes> saved = ReadKeymapFile(path);
        ASSERT_TRUE(saved) << where;
        const int byte = kByteOfQuadrant[q];
        const size_t rec = size_t(code * 6);
        for (size_t at = 0; at < saved->size(); ++at) {
          if (at == rec + size_t(byte)) {
            EXPECT_EQ((*saved)[at], dollarCode) << where;
          } else if (at != rec + 2 && at != rec + 5) {
            EXPECT_EQ((*saved)[at], (*source)[at]) << where << ": byte " << at;
          }
        }
        // Caps Lock changes only with plain or Shift, byte 5 only with
        // Option with Shift.
        if (byte != kKeyPlain && byte != kKeyShift) {
          EXPECT_EQ((*saved)[rec + 2], (*source)[rec + 2]) << where;
        }
        if (byte != kKeyOptionShift) {
          EXPECT_EQ((*saved)[rec + 5], (*source)[rec + 5]) << where;
        }
        // A key of the built-in map keeps to its table's rule: Caps Lock
        // gives a letter's Shift character, any other key's plain one.
        if (source == &builtIn) {
          EXPECT_EQ((*saved)[rec + 2], (*saved)[rec + (letter((*saved)[rec]) ? 1 : 0)]) << where;
        }
        // Read back: what the editor showed, and written again unchanged.
        again.SetFileName(path, true);
        EXPECT_EQ(again.mKeyChars, w.mKeyChars) << where;
        EXPECT_EQ(again.TableFromKeys(), *saved) << where;
        ASSERT_TRUE(again.WriteToFile());
        EXPECT_EQ(ReadKeymapFile(path), saved) << where;
      }
    }
  }
  EXPECT_EQ(drops, 3 * 48 * 4);
}

TEST_F(KeymapFixture, DroppingMovingSwappingErasingAndClearingSymbols) {
  const std::string path = dir.file("drag.mkm");
  ASSERT_TRUE(WriteKeymapFile(path, KeymapFromBytes(std::string_view(reinterpret_cast<const char*>(
                                                                           default_apl_kb_table_ptr),
                                                                       474))
                                        .value()));
  TAPLKeymapEditWin w(nullptr, TAPLKeymapEditWin::kLayoutID);
  w.SetFileName(path, true);
  const size_t a = entry_of(kVK_ANSI_A), s = entry_of(kVK_ANSI_S);
  const uint8_t iota = fontout(SymbolCode(apl_symbols[7]));
  // From the palette onto A's Option position.
  w.mDragSymbol = 7;
  TPoint p = quadrant_point(w, a, kQuadOption);
  EXPECT_EQ(w.FindKey(p.x, p.y), int(a));
  EXPECT_EQ(w.FindQuadrant(int(a), p.x, p.y), kQuadOption);
  w.DropAt(p.x, p.y, false);
  w.SymbolPaletteEndDrag(nullptr, nullptr, 0, 0);
  EXPECT_TRUE(w.mModified);
  EXPECT_EQ(w.mKeyChars[a][2], iota);
  const auto& slots = w.mSymbolKeys[iota];
  EXPECT_NE(std::find(slots.begin(), slots.end(), int32_t(a)), slots.end());
  // Moved from A's Option to S's Shift: A's position empties.
  const uint8_t formerS = w.mKeyChars[s][1];
  w.mDragSymbol = 7;
  w.mDragKey = int(a);
  w.mDragQuadrant = kQuadOption;
  p = quadrant_point(w, s, kQuadShift);
  w.DropAt(p.x, p.y, false);
  EXPECT_EQ(w.mKeyChars[a][2], 0);
  EXPECT_EQ(w.mKeyChars[s][1], iota);
  // With Control held, the plain character of S and its Shift swap.
  const uint8_t plainS = w.mKeyChars[s][0];
  w.mDragSymbol = 7;
  w.mDragKey = int(s);
  w.mDragQuadrant = kQuadShift;
  p = quadrant_point(w, s, kQuadPlain);
  w.DropAt(p.x, p.y, true);
  EXPECT_EQ(w.mKeyChars[s][0], iota);
  EXPECT_EQ(w.mKeyChars[s][1], plainS);
  (void)formerS;
  // The erase symbol puts a space: nothing shows, a space is written.
  w.mDragSymbol = kAplSymbolCount - 1;
  w.mDragKey = -1;
  p = quadrant_point(w, s, kQuadPlain);
  w.DropAt(p.x, p.y, false);
  EXPECT_EQ(w.mKeyChars[s][0], fontout(0x20));
  EXPECT_EQ(w.TableFromKeys()[size_t(kVK_ANSI_S * 6)], 0x20);
  // Off the keys nothing changes.
  w.mDragSymbol = 7;
  const auto before = w.mKeyChars;
  w.DropAt(-5, -5, false);
  EXPECT_EQ(w.mKeyChars, before);
  EXPECT_EQ(w.FindSymbol(0, 0), 0);
  EXPECT_EQ(w.FindSymbol(w.mCellWidth * 5 + 1, w.mCellHeight * 8 + 1), -1);  // beyond record 204

  // Clearing the Shift positions of every key that carries symbols:
  // Return, Tab, Delete and the space bar keep theirs, in the file too,
  // and so do the keys the layout does not show (Escape).
  const auto shown = w.mKeyChars;
  w.ClearPositions({false, true, false, false});
  for (size_t i = 0; i < keyboard_UK.size(); ++i)
    EXPECT_EQ(w.mKeyChars[i][1], IsStandardKey(keyboard_UK[i]) ? 0 : shown[i][1]) << i;
  EXPECT_NE(w.mKeyChars[a][0], 0);
  const KeymapBytes table = w.TableFromKeys();
  for (int code : {int(kVK_Return), int(kVK_Tab), int(kVK_Delete), kSpaceBarCode, int(kVK_Escape)})
    for (int b = 0; b < 6; ++b)
      EXPECT_EQ(table[size_t(code * 6 + b)], default_apl_kb_table_ptr[code * 6 + b]) << code << " " << b;
  EXPECT_EQ(table[size_t(kVK_ANSI_A * 6 + 1)], 0);
}

TEST_F(KeymapFixture, TheClearingDialogRemembersThePositionBoxes) {
  TAPLKeymapClearDialog d(nullptr);
  EXPECT_FALSE(d.OKBtn->IsEnabled());
  d.CheckBoxShift->Checked = true;
  d.DoOKEnable();
  EXPECT_TRUE(d.OKBtn->IsEnabled());
  d.CheckBoxClearAll->Checked = true;
  d.CheckBoxClearAllClick(nullptr);
  EXPECT_EQ(d.Positions(), (std::array<bool, 4>{true, true, true, true}));
  EXPECT_FALSE(d.CheckBoxPlain->IsEnabled());
  d.CheckBoxClearAll->Checked = false;
  d.CheckBoxClearAllClick(nullptr);
  EXPECT_EQ(d.Positions(), (std::array<bool, 4>{false, true, false, false}));
  EXPECT_TRUE(d.CheckBoxPlain->IsEnabled());
}

TEST_F(KeymapFixture, EditingTheBuiltInMapMakesTheUsersCopyAndCancelDeletesIt) {
  const std::string copy = preferences_folder() + "/zolt_keyboard_std.mkm";
  EXPECT_EQ(copy, dir.path() + "/zolt/zolt_keyboard_std.mkm");
  auto run = [&](int key, char32_t ch) {
    TAPLKeymapEditWin w(nullptr, TAPLKeymapEditWin::kLayoutID);
    w.SetFileName("", true);
    host.ScriptFileDialog(FileDialogReply{true, {copy}});
    struct Press : LPeriodical {
      OffscreenHost* host;
      TAPLKeymapEditWin* w;
      int key;
      char32_t ch;
      bool done = false;
      void SpendTime(const EventRecord&) override {
        if (done || host->pending() != 0 || !w->IsActive()) return;
        done = true;
        EXPECT_TRUE(std::filesystem::exists(w->GetFileName()));
        host->Key(uint8_t(key), ch);
      }
    } press;
    press.host = &host;
    press.w = &w;
    press.key = key;
    press.ch = ch;
    press.StartRepeating();
    const bool ok = w.Execute();
    press.StopRepeating();
    EXPECT_EQ(w.GetFileName(), copy);
    return ok;
  };
  EXPECT_FALSE(run(kVK_Escape, 0x1B));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(run(kVK_Return, U'\r'));
  ASSERT_TRUE(std::filesystem::exists(copy));
  const std::optional<KeymapBytes> made = ReadKeymapFile(copy);
  ASSERT_TRUE(made);
  EXPECT_EQ(std::memcmp(made->data(), default_apl_kb_table_ptr, 474), 0);
  // A save dialog cancelled: no file, no editor.
  TAPLKeymapEditWin w(nullptr, TAPLKeymapEditWin::kLayoutID);
  w.SetFileName("", false);
  host.ScriptFileDialog(FileDialogReply{false, {}});
  EXPECT_FALSE(w.Execute());
}

TEST_F(KeymapFixture, AFailedWriteOffersAnotherNameAndUnsavedChangesAreAskedAbout) {
  const std::string path = dir.file("k.mkm");
  ASSERT_TRUE(WriteKeymapFile(path, KeymapBytes{}));
  TAPLKeymapEditWin w(nullptr, TAPLKeymapEditWin::kLayoutID);
  w.SetFileName(path, true);
  w.ClearPositions({true, false, false, false});
  // A folder that does not exist: the message, then the name chosen.
  w.mFileName = dir.file("missing/k.mkm");
  const std::string other = dir.file("other.mkm");
  host.ScriptFileDialog(FileDialogReply{true, {other}});
  w.OKButtonClick(nullptr);
  EXPECT_EQ(app.asked, std::vector<std::string>{"Error writing keymap file. Please choose a valid name and location."});
  EXPECT_EQ(w.ModalResult, idOK);
  EXPECT_FALSE(w.mModified);
  EXPECT_TRUE(ReadKeymapFile(other));
  // Closing with changes: Cancel keeps the window; No drops them.
  w.ModalResult = 0;
  w.ClearPositions({false, true, false, false});
  bool canClose = true;
  app.answer = idCancel;
  w.FormCloseQuery(nullptr, canClose);
  EXPECT_FALSE(canClose);
  canClose = true;
  app.answer = idNo;
  w.FormCloseQuery(nullptr, canClose);
  EXPECT_TRUE(canClose);
}

TEST(KeymapFiles, OnlyWholeTablesAreReadAndAWriteNeverLeavesHalfAFile) {
  test::TempDir dir;
  const std::string path = dir.file("t.mkm");
  KeymapBytes table{};
  table[5] = 7;
  ASSERT_TRUE(WriteKeymapFile(path, table));
  EXPECT_EQ(ReadKeymapFile(path)->at(5), 7);
  // A write into a folder that does not exist fails and leaves nothing.
  EXPECT_FALSE(WriteKeymapFile(dir.file("none/t.mkm"), table));
  // No temporary file is left beside the map.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(ReadKeymapFile(dir.path()));  // a folder
  EXPECT_FALSE(ReadKeymapFile(dir.file("absent.mkm")));
  EXPECT_EQ(UserKeymapName(true), "zolt_keyboard_std.mkm");
  EXPECT_EQ(UserKeymapName(false), "zolt_keyboard_uni.mkm");
  EXPECT_FALSE(IsShippedKeymap(path));
  EXPECT_TRUE(IsShippedKeymap(ShippedKeymapPath("nl_BE_uni.mkm")));
}

// Keymap files are outside input: files of random sizes and bytes are
// taken only when whole, never read past, and an editor given one shows it
// and saves it, unedited, as it was.
TEST_F(KeymapFixture, FuzzedKeymapFiles) {
  std::mt19937 rng(20261213);
  const std::string path = dir.file("fuzz.mkm");
  TAPLKeymapEditWin w(nullptr, TAPLKeymapEditWin::kLayoutID);
  app.answer = idOK;
  for (int round = 0; round < 300; ++round) {
    const int sizes[] = {0, 1, 473, 474, 475, 948, int(rng() % 1200)};
    const size_t size = size_t(sizes[rng() % 7]);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(rng());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    const std::optional<KeymapBytes> table = ReadKeymapFile(path);
    ASSERT_EQ(table.has_value(), size == 474) << size;
    app.asked.clear();
    w.mModified = false;
    w.SetFileName(path, true);
    EXPECT_EQ(app.asked.empty(), size == 474);
    if (!table) continue;
    ASSERT_TRUE(w.WriteToFile());
    // Saved without an edit, the file is as it was.
    EXPECT_EQ(ReadKeymapFile(path), table);
  }
}

TEST(KeymapFiles, OnlyARegularFileIsRead) {
  // A FIFO named as a keymap would hold the open for ever (a child tries
  // each name, so that a wait fails the test instead of holding it).
  test::TempDir dir;
  const std::string fifo = dir.file("pipe.mkm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()})
    EXPECT_EQ(test::run_bounded([&] { return ReadKeymapFile(path) ? 1 : 0; }), 0) << path;
}

}  // namespace
}  // namespace zolt
