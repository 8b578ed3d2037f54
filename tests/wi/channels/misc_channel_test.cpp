// The miscellaneous channel's own services: the folder path and its
// listing, option bytes, host error texts, the time and the machine, the
// cursor and preference writes, and refused subcodes.
#include "wi/channels/misc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/arg_helpers.h"
#include "host/host_utils.h"
#include "host/image_words.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/kernel/symtab.h"
#include "support/tempdir.h"
#include "support/wskit.h"
#include "textengine/apl_rich_edit.h"

namespace zolt::test {
namespace {

// Calls misc_write and misc_read directly on a real workspace. Each read overwrites the one result
// buffer, so a test has to check an answer before it asks for the next.
class MiscChannel : public ::testing::Test {
 protected:
  // Runs the expression as an assignment to V, then takes the value's offset from V's symbol
  // entry. The next call reassigns V, so use the offset before calling again.
  wsoff value(const std::string& line) {
    run_lines(w, {"V←" + line});
    return w.ws().u32(symabs(symbol_for(internal("V"), w.ws())) + se::value);
  }
  int write(int32_t sub, const std::string& line, int32_t a = 0) {
    return misc_write(sub, a, 0, w.ws().p(value(line)), &w.ws(), vars);
  }
  int read(int32_t sub, int32_t a = 0, int32_t space = 4096) {
    return misc_read(sub, a, 0, result.data(), space, &w.ws(), vars);
  }
  // Takes the answer to be a character vector, with its count at byte 12 and its codes from byte
  // 16, and does not check the type.
  std::string text() const {
    std::string s;
    for (uint32_t i = 0; i < img::rd32(result.data() + 12); ++i) s.push_back(char(fontout(result[16 + i])));
    return s;
  }
  std::vector<int32_t> ints() const {
    std::vector<int32_t> v;
    // The field at byte 10 holds four times the rank. A vector has 4 there, so its elements start
    // at 12 + 4 = 16; a scalar has 0 and its one element sits at 12.
    const uint32_t rank = img::rd16(result.data() + 10) / 4;
    const uint32_t n = rank ? img::rd32(result.data() + 12) : 1;
    for (uint32_t i = 0; i < n; ++i) v.push_back(int32_t(img::rd32(result.data() + 12 + 4 * rank + 4 * i)));
    return v;
  }

  Workspace w{1 << 20};
  ClientTaskVars vars = [] {
    ClientTaskVars v;
    mac_initialise_vol1000_taskvars(v);
    return v;
  }();
  std::vector<uint8_t> result = std::vector<uint8_t>(4096, 0);
};

TEST_F(MiscChannel, AFolderPathEndsInColonAAndListsItsFiles) {
  ASSERT_EQ(write(33, "'abc'"), 0);
  // The path is length-prefixed: byte 0 is the count and the characters follow.
  const std::string one(reinterpret_cast<const char*>(vars.folder_path.data() + 1), vars.folder_path[0]);
  ASSERT_EQ(write(33, "'abc:'"), 0);
  const std::string two(reinterpret_cast<const char*>(vars.folder_path.data() + 1), vars.folder_path[0]);
  EXPECT_EQ(one, "abc:A");
  EXPECT_EQ(two, one);
  ASSERT_EQ(write(33, "''"), 0);
  EXPECT_EQ(vars.folder_path[0], 2);
  // With the two-character ending, 254 characters would make 256, one more than the length byte
  // can hold.
  EXPECT_EQ(write(33, "254⍴'x'"), 20);
  EXPECT_EQ(write(33, "1 2"), 12);
  // A folder with two files: each line its type (blank when unknown), its
  // name and a carriage return; a missing folder answers -43.
  TempDir dir;
  // Made in the opposite order to the listing expected below.
  std::ofstream(dir.file("b.txt")) << "x";
  std::ofstream(dir.file("a.txt")) << "y";
  std::string path = dir.path();
  std::replace(path.begin(), path.end(), '/', ':');
  ASSERT_EQ(write(33, "'" + path + "'"), 0);
  ASSERT_EQ(read(33), 0);
  EXPECT_EQ(text(), "    a.txt\r    b.txt\r");
  // The listing is 20 characters after a 16-byte header, 36 bytes in all, so 30 are too few.
  EXPECT_EQ(read(33, 0, 30), 4);
  // Setting a missing folder succeeds; only the read reports it.
  ASSERT_EQ(write(33, "'" + path + ":none'"), 0);
  ASSERT_EQ(read(33), 0);
  EXPECT_EQ(ints(), (std::vector<int32_t>{-43}));
}

// A folder and its files named with accented letters and APL symbols: the
// host's names (UTF-8) are the characters APL gave and gets back.
TEST_F(MiscChannel, AFolderAndItsFilesAreNamedAsTheHostNamesThem) {
  TempDir dir;
  const std::string folder = dir.path() + "/dossier \u00e9";
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "/\u00e9\u2373.txt") << "x";
  std::string path = folder;
  std::replace(path.begin(), path.end(), '/', ':');
  ASSERT_EQ(write(33, "'" + path + "'"), 0);
  ASSERT_EQ(read(33), 0);
  // A missing folder answers a number, which the lines below would misread as text.
  ASSERT_EQ(result[8], img::kChar) << "the folder was not found";
  const std::basic_string<uint8_t> got(result.data() + 16, img::rd32(result.data() + 12));
  std::basic_string<uint8_t> want;
  // Compared in the internal code, where each symbol is one byte; in UTF-8 these two take five.
  for (char32_t c : decode_utf8("    \u00e9\u2373.txt\r")) want.push_back(convert_from_unicode(c));
  EXPECT_EQ(got, want);
}

TEST_F(MiscChannel, OptionsPreferencesAndRefusals) {
  gRightArrowExtendsSession = true;
  ASSERT_EQ(write(36, "1 0"), 0);
  EXPECT_FALSE(gRightArrowExtendsSession);
  EXPECT_EQ(write(36, "2 0"), 12);
  EXPECT_EQ(write(36, "1 0 0"), 20);
  const uint8_t safety = prefs.safety;
  // Both writes pass 0, so the subcode alone decides: 16 stores 1 and 15 stores 0.
  ASSERT_EQ(write(16, "0"), 0);
  EXPECT_EQ(prefs.safety, 1);
  ASSERT_EQ(write(15, "0"), 0);
  EXPECT_EQ(prefs.safety, 0);
  prefs.safety = safety;
  ASSERT_EQ(write(6, "0"), 0);
  EXPECT_TRUE(vars.busy_cursor);
  EXPECT_EQ(write(35, "1 2"), 12);
  EXPECT_EQ(write(35, "'abc'"), 12);
  // Subcode 2 is refused only as a write; as a read it gets as far as its own error, 12.
  EXPECT_EQ(write(2, "0"), 24);
  EXPECT_EQ(read(1), 24);
  // No session window here: no typeahead; no window: no mouse.
  EXPECT_EQ(read(2), 12);
  EXPECT_EQ(read(3), 88);
}

TEST_F(MiscChannel, ErrorTextsTimeAndMachine) {
  // The number is given without its sign: 43 finds the text of -43.
  ASSERT_EQ(read(32, 43), 0);
  EXPECT_EQ(text(), std::string(mac_error_text(-43)));
  ASSERT_EQ(read(32, 987654), 0);
  EXPECT_EQ(text(), "Unknown error: 987654");
  ASSERT_EQ(read(25), 0);
  const std::vector<int32_t> t = ints();
  ASSERT_EQ(t.size(), 7u);
  EXPECT_GE(t[0], 2024);
  EXPECT_EQ(t[6], 0);
  // Seven integers need 16 + 28 = 44 bytes.
  EXPECT_EQ(read(25, 0, 40), 4);
  ASSERT_EQ(read(24), 0);
  EXPECT_EQ(ints().size(), 5u);
  EXPECT_EQ(ints()[0], 2);
  vars.print_dialog_answer = 1;
  ASSERT_EQ(read(26), 0);
  EXPECT_EQ(ints(), (std::vector<int32_t>{1}));
  ASSERT_EQ(read(30), 0);
  EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0}));
}

}  // namespace
}  // namespace zolt::test
