// The pieces of the system commands below the session: time stamps in each
// format, workspace keys, and the supervisor calls of host commands, the
// command buffer, terminal control and transfer files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "host/host_text.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/time_format.h"
#include "support/file_limit.h"
#include "support/tempdir.h"
#include "support/testkit.h"
#include "support/wskit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Session output (internal code) as it shows, a new line for code 13.
std::string shown(const std::string& out) {
  std::string s;
  for (unsigned char c : out) {
    const uint32_t u = c == 13 ? '\n' : convert_to_unicode(c);
    if (u < 0x80) {
      s.push_back(char(u));
    } else if (u < 0x800) {
      s.push_back(char(0xC0 | (u >> 6)));
      s.push_back(char(0x80 | (u & 0x3F)));
    } else {
      s.push_back(char(0xE0 | (u >> 12)));
      s.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      s.push_back(char(0x80 | (u & 0x3F)));
    }
  }
  return s;
}


class Commands : public WsTest {
 protected:
  std::string take() {
    std::string s = shown(w_.output);
    w_.output.clear();
    return s;
  }
};

TEST_F(Commands, TimeStampsInEachFormat) {
  // The clock's year, for the four-digit years of two-digit date words.
  w_.task().hooks.time_of_day = [](uint32_t& date) {
    date = 121326;
    return 0u;
  };
  constexpr uint32_t k130509 = (13 * 3600 + 5 * 60 + 9) * 1000;
  struct Case {
    uint16_t tfmt;
    uint32_t ms, date;
    const char* want;
  } cases[] = {
      {0x0300, k130509, 10106, "1:05:09 PM 1/01/06"},
      {0x0000, k130509, 10106, "13.05.09 1/01/06"},
      {0x0001, k130509, 10106, "13.05.09 1/01/2006"},
      {0x0004, k130509, 10106, "13.05.09 2006-01-01"},
      {0x8004, k130509, 10106, "2006-01-01 13.05.09"},
      {0x0102, k130509, 121705, "13:05:09 17/12/05"},
      {0x0103, k130509, 121726, "13:05:09 17/12/2026"},
      {0x0200, 0, 10106, "0.00.00 AM 1/01/06"},
      {0x0200, 12 * 3600000, 10106, "12.00.00 PM 1/01/06"},
      {0x0300, 23 * 3600000 + 59 * 60000 + 59999, 10106, "11:59:59 PM 1/01/06"},
  };
  for (const Case& c : cases) {
    ws[tfmt] = c.tfmt;
    ws[outcol] = 0;
    fmttd(c.ms, c.date, ws);
    EXPECT_EQ(take(), c.want) << std::hex << c.tfmt;
  }
}

TEST(WorkspaceKeys, ScrambledDeterministicallyCaseSensitiveEightCharacters) {
  auto key = [](const std::string& s) {
    uint8_t out[8];
    scramble_key(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(std::min<size_t>(s.size(), 8)), out);
    return std::string(reinterpret_cast<char*>(out), 8);
  };
  EXPECT_EQ(key(""), std::string(8, '\0'));
  EXPECT_EQ(key("k3y"), key("k3y"));
  // Letters of the two cases (128 apart in the internal code) differ.
  EXPECT_NE(key("k3y"), key(std::string{char(0xEB), '3', char(0xF9)}));
  EXPECT_NE(key("ab"), key("ba"));
  EXPECT_EQ(key("abcdefghi"), key("abcdefghz"));
  // No key but the empty one has the form of no key, with or without the
  // mark bit of the eighth byte.
  for (const char* k : {"a", "0", "zz", "abcdefgh"}) {
    std::string s = key(k);
    s[7] = char(s[7] & ~2);
    EXPECT_NE(s, std::string(8, '\0')) << k;
  }
}

TEST_F(Commands, HostCommandsIntoABuffer) {
  uint8_t buf[64];
  int32_t size = 64;
  EXPECT_EQ(sup_qhost(nullptr, 0, buf, size, 20, ws), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size_t(size)), "linux");
  size = 5;
  EXPECT_EQ(sup_qhost(nullptr, 0, buf, size, 20, ws), 4);
  const std::basic_string<uint8_t> cmd = internal("echo hi");
  size = 64;
  EXPECT_EQ(sup_qhost(cmd.data(), uint32_t(cmd.size()), buf, size, 20, ws), 0);
  EXPECT_EQ(shown(std::string(reinterpret_cast<char*>(buf), size_t(size))), "hi");
  // The command must be shorter than the room less 8.
  size = 15;
  EXPECT_EQ(sup_qhost(cmd.data(), uint32_t(cmd.size()), buf, size, 20, ws), 4);
  EXPECT_EQ(take(), "");
  size = 0;
  EXPECT_EQ(sup_qhost(cmd.data(), uint32_t(cmd.size()), buf, size, 20, ws), 4);
  EXPECT_EQ(take(), "WS FULL\n");
  EXPECT_EQ(sup_host(nullptr, 0, buf, 64, ws), 0);
  EXPECT_EQ(take(), "IS LINUX\n");
  EXPECT_EQ(sup_host(cmd.data(), uint32_t(cmd.size()), buf, 15, ws), 4);
  EXPECT_EQ(take(), "WS FULL\n");
}

TEST_F(Commands, TheCommandBufferTakes512Bytes) {
  const std::basic_string<uint8_t> text(513, uint8_t('a'));
  const uint8_t* p = text.data();
  EXPECT_EQ(sup_svbf(512, p, ws), 0);
  EXPECT_NE(p, text.data());
  EXPECT_EQ(std::memcmp(p, text.data(), 512), 0);
  EXPECT_EQ(take(), "");
  p = text.data();
  EXPECT_EQ(sup_svbf(513, p, ws), 4);
  EXPECT_EQ(take(), "COPY BUFFER FULL\n");
}

TEST_F(Commands, TerminalControlCodes) {
  int moved_col = -1, moved_row = -1;
  w_.task().hooks.cursor_add = [&](int col, int row) {
    moved_col = col;
    moved_row = row;
    return 0;
  };
  w_.task().hooks.get_cursor_add = [](int32_t rec[3]) {
    rec[0] = 1;
    rec[1] = 2;
    rec[2] = 3;
  };
  QccAnswer out;
  int32_t code = -1;
  EXPECT_EQ(sup_qccadr(code, nullptr, 0, out, ws), 4);
  code = -5;
  EXPECT_EQ(sup_qccadr(code, nullptr, 0, out, ws), 0);
  EXPECT_EQ(code, 12);
  const int32_t one[1] = {4};
  code = 0;
  sup_qccadr(code, one, 1, out, ws);
  EXPECT_EQ(code, 20);
  const int32_t two[2] = {4, 9};
  code = 0;
  sup_qccadr(code, two, 2, out, ws);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.kind, 2);
  EXPECT_EQ(moved_col, 9);
  EXPECT_EQ(moved_row, 4);
  code = 20;
  sup_qccadr(code, nullptr, 0, out, ws);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.kind, 1);
  EXPECT_EQ(out.a, 2);
  EXPECT_EQ(out.b, 3);
}

TEST_F(Commands, TransferFilesWrittenAndReadByRecord) {
  TempDir dir;
  const std::basic_string<uint8_t> name = counted(dir.file("t.atf"));
  EXPECT_EQ(sup_in_open(0, name.data(), -1, ws), 8);
  EXPECT_EQ(take(), "");
  ASSERT_EQ(sup_out_open(0, name.data(), -1, ws), 0);
  const uint8_t rec[4] = {'a', 'b', 'c', 13};
  EXPECT_EQ(sup_out_write(rec, 4, ws), 0);
  EXPECT_EQ(sup_out_write(rec, 4, ws), 0);
  EXPECT_EQ(sup_in_close(ws), 0);
  ASSERT_EQ(sup_in_open(0, name.data(), -1, ws), 0);
  uint8_t back[4];
  EXPECT_EQ(sup_in_read(back, 4, ws), 0);
  EXPECT_EQ(std::memcmp(back, rec, 4), 0);
  EXPECT_EQ(sup_in_read(back, 4, ws), 0);
  EXPECT_EQ(sup_in_read(back, 4, ws), 8);
  EXPECT_EQ(sup_in_close(ws), 0);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(sup_out_erase(ws), 0);
  EXPECT_FALSE(std::ifstream(dir.file("t.atf")).good());
}

// A )OUT that a full disk or a file-size limit stops says why on the line
// after the file's path, and nothing more: no object was damaged, and the
// file of the name stays as it was.
TEST_F(Commands, AnOutThatCannotBeWrittenSaysWhyAndLeavesTheFile) {
  TempDir dir;
  const std::string tf = dir.file("T.atf");
  auto bytes = [&] {
    std::ifstream in(tf, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  run_lines(w_, {"X←⍳10", ")OUT " + tf + " X"});
  const std::string before = bytes();
  ASSERT_FALSE(before.empty());
  std::string said;
  {
    FileSizeLimit limit(before.size() + 1000);
    said = run_lines(w_, {"X←⍳10000", ")OUT " + tf + " X"});
  }
  EXPECT_EQ(said, tf + "\nIO ERROR> File too large\n");
  EXPECT_TRUE(bytes() == before);
}

TEST_F(Commands, AContinueThatCannotBeWrittenKeepsTheSession) {
  TempDir dir;
  set_library(0, dir.file("no/such/folder"), ws);
  std::basic_string<uint8_t> line(1, kChPrefix);
  line += internal("WSID KEEP");
  EXPECT_EQ(syscmd(line.data(), uint32_t(line.size()), ws), 0);
  take();
  line.resize(1);
  line += internal("CONTINUE");
  EXPECT_EQ(syscmd(line.data(), uint32_t(line.size()), ws), 12);
  // The path it tried, then the failure.
  EXPECT_EQ(take(), dir.file("no/such/folder/CONTINUE") + "\nIO ERROR> No such file or directory\n");
  line.resize(1);
  line += internal("WSID");
  EXPECT_EQ(syscmd(line.data(), uint32_t(line.size()), ws), 0);
  EXPECT_EQ(take(), "KEEP\n");
  // Where it can be written, the task ends.
  set_library(0, dir.path(), ws);
  line.resize(1);
  line += internal("CONTINUE");
  EXPECT_THROW(syscmd(line.data(), uint32_t(line.size()), ws), TaskEnd);
  EXPECT_TRUE(std::ifstream(dir.file("CONTINUE")).good());
}

}  // namespace
}  // namespace zolt::test
