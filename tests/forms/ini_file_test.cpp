// TMemIniFile: reading sections and keys (every line end alike), the exact
// bytes written back, the section and key operations, and random files.
#include "forms/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "forms/printers.h"
#include "forms/string_list.h"
#include "host/settings_file.h"
#include "support/file_limit.h"
#include "support/special_files.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.file("test.ini");
  }
  void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  AnsiString Path() const { return AnsiString(path_.c_str()); }
  // The file as sections of key=value lines, for comparing readings.
  static std::string Dump(const TMemIniFile& ini) {
    std::string d;
    for (const SectionStruct& s : ini.Sections()) {
      d += "[" + std::string(s.Name.view()) + "]";
      for (const KeyStruct& k : s.Keys) d += std::string(k.Key.view()) + "=" + std::string(k.Value.view()) + ";";
    }
    return d;
  }

  test::TempDir dir_;
  std::string path_;
};

TEST_F(IniFileTest, ReadingLines) {
  struct Case {
    const char* file;
    const char* sections;
  };
  const Case cases[] = {
      {"key=1\n[A]\nx = 5\n", "[A]x=5;"},
      {"[A]\nk\nk=\n", "[A]k=;"},
      {"[A]\nk=1\nk=2\n", "[A]k=2;"},
      {"[A]\nk=1\n[B]\nk=2\n[A]\nk=3\n", "[A]k=3;[B]k=2;[A]"},
      {"[Name with a blank\n", "[Name with a blank]"},
      {"  [S] trailing\n\t a b \t= \t c d \t\n", "[S]a b=c d;"},
      {"[S]\n; note\n=v\n\n   \n", "[S]; note=;=v;"},
      {"[S]\n= \n", "[S]=;"},
      {"[S]\na=b=c\n", "[S]a=b=c;"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file);
    TMemIniFile ini(Path());
    EXPECT_EQ(Dump(ini), c.sections);
  }
}

TEST_F(IniFileTest, ALongLineIsOneLine) {
  // A value longer than any buffer is the whole value; its end is no key.
  const std::string value = std::string(600, 'v') + "x=1";
  Write("[A]\nk=" + value + "\n[" + std::string(700, 's') + "]\n");
  TMemIniFile ini(Path());
  EXPECT_EQ(Dump(ini), "[A]k=" + value + ";[" + std::string(700, 's') + "]");
}

TEST_F(IniFileTest, LineEndsReadAlike) {
  const std::string lines[] = {"[A]", "a=1", "", "[B]", "b"};
  std::string dumps[3];
  const char* ends[] = {"\r", "\n", "\r\n"};
  for (int e = 0; e < 3; ++e) {
    std::string file;
    for (const std::string& l : lines) file += l + ends[e];
    Write(file);
    dumps[e] = Dump(TMemIniFile(Path()));
  }
  EXPECT_EQ(dumps[0], "[A]a=1;[B]b=;");
  EXPECT_EQ(dumps[1], dumps[0]);
  EXPECT_EQ(dumps[2], dumps[0]);
}

TEST_F(IniFileTest, LongLinesAreWhole) {
  Write("[S]\n" + std::string(511, 'k') + "=v\n");
  TMemIniFile ini(Path());
  // However long, a line is one line: here a key of 511 characters and v.
  EXPECT_EQ(Dump(ini), "[S]" + std::string(511, 'k') + "=v;");
}

TEST_F(IniFileTest, ExactBytesWritten) {
  TMemIniFile ini(Path());  // no file yet: empty
  ini.WriteString(AnsiString("A"), AnsiString("a"), AnsiString("1"));
  ini.WriteString(AnsiString("B"), AnsiString("b"), AnsiString(""));
  ini.UpdateFile();
  EXPECT_EQ(Read(), "\n[A]\na=1\n\n[B]\nb\n");
  ini.WriteString(AnsiString("C"), AnsiString(""), AnsiString(""));
  ini.UpdateFile();
  EXPECT_EQ(Read(), "\n[A]\na=1\n\n[B]\nb\n\n[C]\n=\n");
  struct stat st {};
  ASSERT_EQ(::stat((path_ + "~").c_str(), &st), -1);  // no temporary left

  // What was read is written back the same way, once something changed.
  Write("[A]\r\nk=1\r\n[B]\r\nk=2\r\n[A]\r\nk=3\r\n");
  TMemIniFile again(Path());
  again.WriteString(AnsiString("B"), AnsiString("k"), AnsiString("4"));
  again.UpdateFile();
  EXPECT_EQ(Read(), "\n[A]\nk=3\n\n[B]\nk=4\n\n[A]\n");
}

// Both files were rewritten at every quit, changed or not. A file is
// written only when what it says changed: nothing done, a value written
// again as it was, or changed and changed back, leaves it as it is (its
// bytes, line ends and inode), and a missing file stays missing; a change,
// a key or section added or taken away, writes it once.
TEST_F(IniFileTest, AFileIsWrittenOnlyWhenWhatItSaysChanged) {
  using Edit = void (*)(TMemIniFile&);
  const struct {
    const char* what;
    Edit edit;
    bool written;
  } cases[] = {
      {"nothing", [](TMemIniFile&) {}, false},
      {"the same value", [](TMemIniFile& i) { i.WriteString(AnsiString("A"), AnsiString("x"), AnsiString("1")); }, false},
      {"changed and back",
       [](TMemIniFile& i) {
         i.WriteInteger(AnsiString("A"), AnsiString("x"), 2);
         i.WriteInteger(AnsiString("A"), AnsiString("x"), 1);
       },
       false},
      {"a missing key deleted", [](TMemIniFile& i) { i.DeleteKey(AnsiString("A"), AnsiString("none")); }, false},
      {"a value", [](TMemIniFile& i) { i.WriteInteger(AnsiString("A"), AnsiString("x"), 2); }, true},
      {"a new key", [](TMemIniFile& i) { i.WriteString(AnsiString("B"), AnsiString("y"), AnsiString("")); }, true},
      {"a key deleted", [](TMemIniFile& i) { i.DeleteKey(AnsiString("B"), AnsiString("b")); }, true},
      {"a section erased", [](TMemIniFile& i) { i.EraseSection(AnsiString("A")); }, true},
      {"cleared", [](TMemIniFile& i) { i.Clear(); }, true},
  };
  const std::string original = "[A]\r\nx = 1\r\n[B]\r\nb=2\r\n";
  const auto identity = [this] {
    struct stat st {};
    ::stat(path_.c_str(), &st);
    return std::pair(st.st_ino, st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(original);
    const auto before = identity();
    TMemIniFile ini(Path());
    c.edit(ini);
    ini.UpdateFile();
    EXPECT_EQ(Read() != original, c.written);
    EXPECT_EQ(identity() != before, c.written);
    // Written once: a second update without a change writes nothing.
    const auto once = identity();
    ini.UpdateFile();
    EXPECT_EQ(identity(), once);
  }
  const std::string missing = dir_.file("missing.ini");
  TMemIniFile none(AnsiString(missing.c_str()));
  none.WriteString(AnsiString("A"), AnsiString("x"), AnsiString("1"));
  none.DeleteKey(AnsiString("A"), AnsiString("x"));
  none.UpdateFile();
  EXPECT_EQ(::access(missing.c_str(), F_OK), -1);
}

// A line before the first section (no key the system knows) was dropped
// when the file was written, a file of such lines alone written empty.
// Such lines are kept, first and as they were (blanks too); blank lines
// among them are not.
TEST_F(IniFileTest, LinesBeforeTheFirstSectionAreKept) {
  const struct {
    const char* file;
    const char* written;
  } cases[] = {
      {"a line of mine\n", "a line of mine\n\n[N]\nk=v\n"},
      {"; note\r\n\r\n  key=1 \r[A]\rx=1\r", "; note\n  key=1 \n\n[A]\nx=1\n\n[N]\nk=v\n"},
      {"\n\n[A]\n", "\n[A]\n\n[N]\nk=v\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file);
    TMemIniFile ini(Path());
    ini.WriteString(AnsiString("N"), AnsiString("k"), AnsiString("v"));
    ini.UpdateFile();
    EXPECT_EQ(Read(), c.written);
    // And read back, they are kept again.
    TMemIniFile again(Path());
    again.DeleteKey(AnsiString("N"), AnsiString("k"));
    again.UpdateFile();
    TMemIniFile third(Path());
    third.WriteString(AnsiString("N"), AnsiString("k"), AnsiString("v"));
    third.UpdateFile();
    EXPECT_EQ(Read(), c.written);
  }
}

TEST_F(IniFileTest, EmptyObjectWritesAnEmptyFile) {
  Write("[A]\nx=1\n");
  TMemIniFile ini(Path());
  ini.Clear();
  ini.UpdateFile();
  EXPECT_EQ(Read(), "");
}

TEST_F(IniFileTest, UnwritableFileStaysAsItWas) {
  Write("[A]\nx=1\n");
  TMemIniFile ini(Path());
  ini.WriteString(AnsiString("A"), AnsiString("x"), AnsiString("2"));
  // The new file cannot be written whole (a full disk).
  {
    zolt::test::FileSizeLimit full(4);
    ini.UpdateFile();
  }
  EXPECT_EQ(Read(), "[A]\nx=1\n");
  TMemIniFile missing(AnsiString(dir_.file("no/such/folder.ini").c_str()));
  missing.WriteString(AnsiString("A"), AnsiString("x"), AnsiString("1"));
  missing.UpdateFile();  // nothing happens
}

// A FIFO in the file's place held the reader in its open for good: it is
// skipped at once (the object empty), named as skipped, and left a FIFO
// when the file is written back; so are a folder and a file too large to
// be one the system wrote (a sparse one of 4 MB and a byte).
TEST_F(IniFileTest, WhatIsNotARegularFileIsSkippedAndLeftAlone) {
  const std::string fifo = dir_.file("fifo.ini"), folder = dir_.file("folder.ini"), big = dir_.file("big.ini");
  ASSERT_TRUE(test::make_fifo(fifo));
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::ofstream(big) << "[A]\nx=1\n";
  ASSERT_EQ(::truncate(big.c_str(), off_t(kMaxSettingsFile) + 1), 0);
  take_settings_notes();
  for (const std::string& path : {fifo, folder, big}) {
    TMemIniFile ini(AnsiString(path.c_str()));
    EXPECT_TRUE(ini.Sections().empty()) << path;
    ini.WriteString(AnsiString("A"), AnsiString("x"), AnsiString("1"));
    ini.UpdateFile();
  }
  const std::vector<std::string> notes = take_settings_notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], "skipped " + fifo + ": a FIFO, not a regular file; its settings are the defaults");
  EXPECT_EQ(notes[1], "skipped " + folder + ": a folder, not a regular file; its settings are the defaults");
  EXPECT_EQ(notes[2], "skipped " + big + ": larger than 4 MB; its settings are the defaults");
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(::lstat(big.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(kMaxSettingsFile) + 1);
}

TEST_F(IniFileTest, SectionsAndKeys) {
  Write("[A]\nx=1\ny=\n[B]\nonly=12\n[C]\nn=12abc\n");
  TMemIniFile ini(Path());
  EXPECT_EQ(ini.ReadString(AnsiString("A"), AnsiString("x"), AnsiString("d")), "1");
  EXPECT_EQ(ini.ReadString(AnsiString("A"), AnsiString("y"), AnsiString("d")), "d");  // empty value
  EXPECT_EQ(ini.ReadString(AnsiString("a"), AnsiString("x"), AnsiString("d")), "d");  // case-sensitive
  EXPECT_EQ(ini.ReadInteger(AnsiString("B"), AnsiString("only"), 3), 12);
  EXPECT_EQ(ini.ReadInteger(AnsiString("B"), AnsiString("none"), 3), 3);
  EXPECT_THROW(ini.ReadInteger(AnsiString("C"), AnsiString("n"), 3), int);

  TStrings list;
  ini.ReadSections(&list);
  EXPECT_EQ(list.GetProperty_Count(), 3);
  ini.ReadSection(AnsiString("A"), &list);
  ASSERT_EQ(list.GetProperty_Count(), 2);
  EXPECT_EQ(list.GetProperty_StringByIndex(1), "y");
  ini.ReadSectionValues(AnsiString("A"), &list);
  EXPECT_EQ(list.GetProperty_StringByIndex(0), "x=1");
  EXPECT_EQ(list.GetProperty_StringByIndex(1), "y=");

  ini.DeleteKey(AnsiString("B"), AnsiString("only"));
  EXPECT_FALSE(ini.SectionExists(AnsiString("B")));
  ini.DeleteKey(AnsiString("A"), AnsiString("x"));
  EXPECT_TRUE(ini.SectionExists(AnsiString("A")));
  ini.EraseSection(AnsiString("A"));
  ini.EraseSection(AnsiString("none"));
  ini.WriteInteger(AnsiString("D"), AnsiString("n"), -5);
  EXPECT_EQ(Dump(ini), "[C]n=12abc;[D]n=-5;");
  EXPECT_EQ(ini.GetFileName(), Path());
}

TEST_F(IniFileTest, RandomFilesReadAndRewrite) {
  // Random bytes with many line ends and brackets: reading never fails, an
  // update without a change leaves the file as it is, and a file written
  // from what was read (with a section added) reads back the same and is
  // written again byte for byte.
  std::mt19937 rng(146);
  static const char kBytes[] = "[]= \t\r\n\r\nab;\0\xFF";
  const std::string alphabet(kBytes, sizeof kBytes - 1);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 600);
  for (int n = 0; n < 200; ++n) {
    std::string file;
    for (std::size_t k = length(rng); k > 0; --k) file += alphabet[pick(rng)];
    Write(file);
    TMemIniFile first(Path());
    first.UpdateFile();
    ASSERT_EQ(Read(), file) << n;
    first.WriteString(AnsiString("added"), AnsiString("k"), AnsiString("v"));
    first.UpdateFile();
    const std::string written = Read();
    TMemIniFile second(Path());
    ASSERT_EQ(Dump(second), Dump(first)) << n;
    // Changed and written back, it is the same file.
    second.WriteString(AnsiString("added"), AnsiString("k"), AnsiString("w"));
    second.UpdateFile();
    second.WriteString(AnsiString("added"), AnsiString("k"), AnsiString("v"));
    second.UpdateFile();
    ASSERT_EQ(Read(), written) << n;
  }
}

}  // namespace
}  // namespace zolt
