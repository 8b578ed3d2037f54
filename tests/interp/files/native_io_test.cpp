// ⎕NWRITE and ⎕NREAD through a session: the bytes each conversion code puts
// in the file (as a hex dump), the values read back, writing in pieces
// through a small workspace, and the direct and converted writes compared
// on random values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/native_files.h"
#include "support/filebytes.h"
#include "support/tempdir.h"
#include "task/terminal_session.h"

namespace zolt {
namespace {

using test::file_bytes;
using test::hex_dump;
using test::TempDir;

// Runs the lines in a session; the output of each line that showed any.
std::vector<std::string> run(const std::vector<std::string>& lines, uint32_t ws_size = 1024 * 1024) {
  size_t next = 0;
  std::string output;
  TerminalSession::Options options;
  options.ws_size = ws_size;
  TerminalSession session(
      [&](std::string& line) {
        if (next == lines.size()) return TerminalSession::Read::End;
        line = lines[next++];
        return TerminalSession::Read::Line;
      },
      [&](std::string_view text) { output.append(text); }, options);
  EXPECT_EQ(session.run(), 0);
  free_native_file();
  std::vector<std::string> shown;
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);) {
    while (l.starts_with("      ")) l.erase(0, 6);  // prompts
    if (!l.empty() && l != "CLEAR WS") shown.push_back(l);
  }
  return shown;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// An APL number as typed.
std::string apl(int64_t v) { return v < 0 ? "¯" + std::to_string(-v) : std::to_string(v); }

struct CodeCase {
  std::string value;  // an APL expression
  int code;
  std::string bytes;  // the file's hex dump
  std::string back;   // what ⎕NREAD of the file shows
  int read_as = kSameCode;  // the code it is read under
  static constexpr int kSameCode = 9999;
};

TEST(NativeIo, EveryCodeBothWays) {
  const std::vector<CodeCase> cases = {
      {"'AB'", 0, "61 62", "AB"},
      {"'AB'", 82, "61 62", "AB"},
      {"'AB'", 4, "41 42", "AB"},
      {"1 2", 0, "00 00 00 01 00 00 00 02", "1 2", 2},
      {"1.5", 0, "3F F8 00 00 00 00 00 00", "1.5", 3},
      {"1 0 1", 0, "A0", "1 0 1", 1},
      {"'AB'", 4, "41 42", "⍺⊥", 0},
      {"1 0 1", 1, "A0", "1 0 1 0 0 0 0 0"},
      {"(10⍴1 0)", 1, "AA 80", "1 0 1 0 1 0 1 0 1 0 0 0 0 0 0 0"},
      {"0 1", 11, "40", "0 1 0 0 0 0 0 0"},
      {"1 ¯2 70000", 2, "00 00 00 01 FF FF FF FE 00 01 11 70", "1 ¯2 70000"},
      {"1 ¯2 70000", 323, "00 00 00 01 FF FF FF FE 00 01 11 70", "1 ¯2 70000"},
      {"1 ¯2 70000", -2, "01 00 00 00 FE FF FF FF 70 11 01 00", "1 ¯2 70000"},
      {"1 ¯2 70000", -323, "01 00 00 00 FE FF FF FF 70 11 01 00", "1 ¯2 70000"},
      {"1.5 ¯2", 3, "3F F8 00 00 00 00 00 00 C0 00 00 00 00 00 00 00", "1.5 ¯2"},
      {"1.5 ¯2", 645, "3F F8 00 00 00 00 00 00 C0 00 00 00 00 00 00 00", "1.5 ¯2"},
      {"1.5 ¯2", -3, "00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 C0", "1.5 ¯2"},
      {"1.5 ¯2", -645, "00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 C0", "1.5 ¯2"},
      {"'A⍳'", 5, "00 41 23 73", "A⍳"},
      {"'A⍳'", 162, "00 41 23 73", "A⍳"},
      {"'A⍳'", -5, "41 00 73 23", "A⍳"},
      {"'A⍳'", -162, "41 00 73 23", "A⍳"},
      {"1 ¯1 32767", 163, "00 01 FF FF 7F FF", "1 65535 32767"},
      {"1 ¯1 32767", -163, "01 00 FF FF FF 7F", "1 65535 32767"},
      {"1.5 ¯2", 6, "3F C0 00 00 C0 00 00 00", "1.5 ¯2"},
      {"1.5 ¯2", 325, "3F C0 00 00 C0 00 00 00", "1.5 ¯2"},
      {"1.5 ¯2", -6, "00 00 C0 3F 00 00 00 C0", "1.5 ¯2"},
      {"1.5 ¯2", -325, "00 00 C0 3F 00 00 00 C0", "1.5 ¯2"},
      {"3", -325, "00 00 40 40", "3"},
  };
  TempDir dir;
  for (size_t i = 0; i < cases.size(); i++) {
    const CodeCase& c = cases[i];
    const std::string file = dir.file("c" + std::to_string(i));
    const std::string read_code = apl(c.read_as == CodeCase::kSameCode ? c.code : c.read_as);
    const std::string count = c.code == 0 && c.value == "1 0 1" ? " 3 0" : " ¯1 0";
    const std::vector<std::string> shown =
        run({quoted(file) + " ⎕NCREATE 1", c.value + " ⎕NWRITE 1 " + apl(c.code), "⎕NREAD 1 " + read_code + count});
    EXPECT_EQ(hex_dump(file), c.bytes) << c.value << " under " << c.code;
    ASSERT_EQ(shown.size(), 1u) << c.value << " under " << c.code;
    EXPECT_EQ(shown[0], c.back) << c.value << " under " << c.code;
  }
}

TEST(NativeIo, SixteenBitReadsAreUnsigned) {
  TempDir dir;
  const std::string file = dir.file("u");
  std::ofstream(file, std::ios::binary) << "\xFF\xFE";
  EXPECT_EQ(run({quoted(file) + " ⎕NTIE 1", "⎕NREAD 1 163 1 0", "⎕NREAD 1 ¯163 1 0"}),
            (std::vector<std::string>{"65534", "65279"}));
}

TEST(NativeIo, AnItemThatDoesNotFitWritesNothing) {
  // Every item is checked first: the last one, beyond the first piece that
  // the free space of a small workspace holds, stops the whole write.
  TempDir dir;
  const std::string file = dir.file("n");
  const std::vector<std::string> shown = run(
      {quoted(file) + " ⎕NCREATE 1", "X←⍳45000", "X[45000]←70000", "X ⎕NWRITE 1 163", "⎕NSIZE 1"}, 256 * 1024);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "DOMAIN ERROR");
  EXPECT_EQ(shown.back(), "0");
  EXPECT_EQ(file_bytes(file).size(), 0u);
}

TEST(NativeIo, ConvertedWritesGoOutInPieces) {
  // More bytes than the free space of a small workspace: several pieces,
  // each written after the last.
  TempDir dir;
  const std::string file = dir.file("p");
  const std::vector<std::string> shown =
      run({quoted(file) + " ⎕NCREATE 1", "(100000⍴1 0 1) ⎕NWRITE 1 2 0", "(150000⍴'ab') ⎕NAPPEND 1",
           "(150000⍴'a⍳') ⎕NWRITE 1 5", "⎕NSIZE 1", "⎕NREAD 1 2 5 0", "⎕NREAD 1 5 3 550000"},
          256 * 1024);
  EXPECT_EQ(shown, (std::vector<std::string>{"850000", "1 0 1 1 0", "a⍳a"}));
  const std::vector<uint8_t> bytes = file_bytes(file);
  ASSERT_EQ(bytes.size(), 850000u);
  for (uint32_t i = 0; i < 100000; i++) {
    ASSERT_EQ(bytes[4 * i + 3], i % 3 != 1 ? 1 : 0) << i;
    ASSERT_EQ(bytes[4 * i], 0) << i;
  }
  for (uint32_t i = 0; i < 150000; i++) ASSERT_EQ(bytes[400000 + i], i % 2 == 0 ? 0xE1 : 0xE2) << i;  // the internal code
  for (uint32_t i = 0; i < 150000; i++) {
    const uint32_t at = 550000 + 2 * i;
    ASSERT_EQ(bytes[at] << 8 | bytes[at + 1], i % 2 == 0 ? 0x61 : 0x2373) << i;
  }
}

TEST(NativeIo, DirectAndConvertedWritesAgree) {
  // Integers and floats go out straight from storage under the host's own
  // order and through the conversion under the other: the bytes of each
  // item reversed, the values read back the same.
  std::mt19937 rng(25);
  TempDir dir;
  for (int round = 0; round < 4; round++) {
    std::string ints, flts;
    std::uniform_int_distribution<int32_t> any_int(-2000000000, 2000000000);
    std::uniform_real_distribution<double> any_flt(-1e6, 1e6);
    for (int i = 0; i < 50; i++) {
      const int32_t v = any_int(rng);
      ints += apl(v) + " ";
      char b[32];
      const double d = any_flt(rng);
      std::snprintf(b, sizeof b, "%.6f", std::abs(d));
      flts += std::string(d < 0 ? "¯" : "") + b + " ";
    }
    const std::string hi = dir.file("hi"), lo = dir.file("lo"), fhi = dir.file("fhi"), flo = dir.file("flo");
    const std::vector<std::string> shown =
        run({"I←" + ints, "F←" + flts, quoted(hi) + " ⎕NCREATE 1", quoted(lo) + " ⎕NCREATE 2",
             quoted(fhi) + " ⎕NCREATE 3", quoted(flo) + " ⎕NCREATE 4", "I ⎕NWRITE 1 2", "I ⎕NWRITE 2 ¯2",
             "F ⎕NWRITE 3 3", "F ⎕NWRITE 4 ¯3", "(I≡⎕NREAD 1 2 ¯1 0),(I≡⎕NREAD 2 ¯2 ¯1 0)",
             "(F≡⎕NREAD 3 3 ¯1 0),(F≡⎕NREAD 4 ¯3 ¯1 0)"});
    EXPECT_EQ(shown, (std::vector<std::string>{"1 1", "1 1"}));
    auto reversed = [](std::vector<uint8_t> b, size_t width) {
      for (size_t i = 0; i + width <= b.size(); i += width) std::reverse(b.begin() + i, b.begin() + i + width);
      return b;
    };
    EXPECT_EQ(file_bytes(hi).size(), 200u);
    EXPECT_EQ(reversed(file_bytes(hi), 4), file_bytes(lo));
    EXPECT_EQ(file_bytes(fhi).size(), 400u);
    EXPECT_EQ(reversed(file_bytes(fhi), 8), file_bytes(flo));
  }
}

}  // namespace
}  // namespace zolt
