// Number scanning: constants appended to a statement built by hand at the
// heap top, their types, values, counts and the scanner's stop reports.
#include <bit>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/numscan.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/tokline.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using test::WsTest;

// ASCII to the internal code, with the UTF-8 high minus as code 64.
std::basic_string<uint8_t> apl(const std::string& s) {
  std::string a;
  for (size_t i = 0; i < s.size(); i++) {
    if (uint8_t(s[i]) == 0xC2 && i + 1 < s.size() && uint8_t(s[i + 1]) == 0xAF) {
      a.push_back('@');
      i++;
    } else {
      a.push_back(s[i]);
    }
  }
  return test::internal(a);
}

struct Constant {
  uint8_t type = 0;
  uint32_t count = 0;
  std::vector<double> values;  // every type read back as doubles
  std::vector<uint32_t> words;  // boolean data words
};

class NumScanTest : public WsTest {
 protected:
  explicit NumScanTest(uint32_t size = 256 * 1024) : WsTest(size) {}

  std::basic_string<uint8_t> text;
  wsoff line = 0, lenfield = 0, start = 0, tokcur = 0;
  const uint8_t* textcur = nullptr;
  uint32_t textcount = 0, bytecount = 0;
  int status = -1;

  // A token line header at the heap top and one statement (16-bit length
  // field 3, or FF FF and 7 for the 32-bit form), then the scan of `s` whose
  // first character is taken as the tokeniser takes it.
  int scan(const std::string& s, bool stmt32 = false) {
    text = apl(s);
    line = ws[wsf::heaptop] + 4;
    std::memset(ws.p(line), 0, 18);
    lenfield = line + tl::body;
    if (stmt32) {
      put_be16(ws.p(lenfield), 0xFFFF);
      put_be32(ws.p(lenfield + 2), 7);
      start = lenfield + 6;
    } else {
      put_be16(ws.p(lenfield), 3);
      start = lenfield + 2;
    }
    ws.w8(start, 1);
    tokcur = start + 1;
    ws[wsf::lnametop] = ws[wsf::stktop];
    ws.task->lexsrc = text.data();
    textcur = text.data() + 1;
    textcount = uint32_t(text.size() - 1);
    bytecount = 0;
    return do_numeric_scan(text[0], status, bytecount, textcount, tokcur, textcur, lenfield, ws);
  }

  uint32_t stmt_len() {
    uint32_t fs;
    return stmt_length(lenfield, fs, ws);
  }

  // The constant that ends at `end`.
  Constant constant_before(wsoff end) {
    Constant c;
    c.type = ws.u8(end - 1);
    wsoff cur = end - 1;
    c.count = skpsll(cur, ws);
    const wsoff data = skpsl2(c.type, end - 1, ws);
    for (uint32_t i = 0; i < c.count; i++) {
      switch (c.type) {
        case K_FLT: c.values.push_back(ws.at<double>(data + 8 * i)); break;
        case K_INT: c.values.push_back(ws.i32(data + 4 * i)); break;
        case K_BOOL: c.values.push_back((ws.u32(data + 4 * (i / 32)) >> (31 - i % 32)) & 1); break;
      }
    }
    if (c.type == K_BOOL)
      for (uint32_t w = 0; w < (c.count + 31) / 32; w++) c.words.push_back(ws.u32(data + 4 * w));
    return c;
  }
  Constant constant() { return constant_before(tokcur); }
  std::string rest() const { return std::string(textcur, textcur + textcount); }
};

uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

TEST_F(NumScanTest, ConstantTypesAndValues) {
  struct Case {
    const char* text;
    uint8_t type;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"0 1 1 0", K_BOOL, {0, 1, 1, 0}},
      {"01", K_BOOL, {1}},
      {"0 2", K_INT, {0, 2}},
      {"10", K_INT, {10}},
      {"1 1 1", K_BOOL, {1, 1, 1}},
      {"¯0", K_INT, {0}},
      {"¯1", K_INT, {-1}},
      {"1.0", K_FLT, {1}},
      {"1E0", K_FLT, {1}},
      {"1.", K_FLT, {1}},
      {".5", K_FLT, {0.5}},
      {"¯.25", K_FLT, {-0.25}},
      {"2147483647 ¯2147483648", K_INT, {2147483647, -2147483648.0}},
      {"2147483648", K_FLT, {2147483648.0}},
      {"¯2147483649", K_FLT, {-2147483649.0}},
      {"1.5", K_FLT, {1.5}},
      {"2e5", K_FLT, {200000}},
      {"2E¯1 3", K_FLT, {0.2, 3}},
      {"1E400", K_FLT, {1.7976931348623157e308}},
      {"¯1E400", K_FLT, {-1.7976931348623157e308}},
      {"1E¯400", K_FLT, {0}},
      {"00012", K_INT, {12}},
      {"0.000", K_FLT, {0}},
      {"1    1", K_BOOL, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    scan(c.text);
    EXPECT_EQ(status, 0);
    Constant k = constant();
    EXPECT_EQ(k.type, c.type);
    ASSERT_EQ(k.count, c.values.size());
    for (size_t i = 0; i < c.values.size(); i++) {
      if (c.type == K_FLT && c.values[i] != 0 && std::abs(c.values[i]) < 1e300 &&
          c.values[i] != double(int64_t(c.values[i])))
        EXPECT_NEAR(k.values[i], c.values[i], std::abs(c.values[i]) * 1e-15);
      else
        EXPECT_EQ(k.values[i], c.values[i]);
    }
  }
}

TEST_F(NumScanTest, TruncatingConversion) {
  // Every step truncates: 0.1 is one unit in the last place below the nearest double.
  scan("0.1");
  EXPECT_EQ(bits(constant().values[0]), 0x3FB9999999999999u);
  scan("1.5 200000 2e5 0.5 0.25 1024");
  for (double v : constant().values) EXPECT_EQ(v, double(int64_t(v * 4)) / 4);
  EXPECT_EQ(constant().values[2], 200000.0);
  // Never above the true value, within two units of it.
  for (const char* s : {"3.14159265358979", "123456.789", "1E22", "1E¯5", "6.02E23",
                        "1.7976931348623157E308", "4.9E¯300"}) {
    SCOPED_TRACE(s);
    scan(s);
    const double v = constant().values[0];
    std::string c = s;
    if (auto at = c.find("¯"); at != std::string::npos) c.replace(at, 2, "-");
    const double ref = std::strtod(c.c_str(), nullptr);
    EXPECT_LE(v, ref);
    EXPECT_LE(bits(ref) - bits(v), 2u);
  }
}

TEST_F(NumScanTest, NegativeZeroIsPositive) {
  scan("¯0.0");
  EXPECT_EQ(bits(constant().values[0]), 0u);
}

TEST_F(NumScanTest, LongMantissa) {
  // 30 digits: the accumulator takes the first 18 or 19, later digits before
  // the point only raise the exponent.
  scan("123456789012345678901234567890");
  Constant k = constant();
  EXPECT_EQ(k.type, K_FLT);
  EXPECT_NEAR(k.values[0], 1.2345678901234568e29, 1e14);
  EXPECT_LE(k.values[0], 1.2345678901234568e29);
  // A point followed by 400 zeros and a 1 is too small for a double.
  scan("0." + std::string(400, '0') + "1");
  EXPECT_EQ(constant().values[0], 0.0);
  scan(std::string(400, '9'));
  EXPECT_EQ(constant().values[0], 1.7976931348623157e308);
  // Decimal exponents beyond 16 bits from the digits alone do not wrap
  // round: 40000 zeros after the point still give 0, 40000 before it the
  // largest double.
  scan("0." + std::string(40000, '0') + "1");
  EXPECT_EQ(bits(constant().values[0]), 0u);
  scan("1" + std::string(40000, '0'));
  EXPECT_EQ(constant().values[0], 1.7976931348623157e308);
  scan("¯1" + std::string(40000, '0') + ".5");
  EXPECT_EQ(constant().values[0], -1.7976931348623157e308);
}

TEST_F(NumScanTest, BelowTheNormalRange) {
  // A value below the smallest normal double is the subnormal double under
  // it (truncated like every step), both signs; below the least subnormal
  // it is +0. The smallest normal itself survives.
  struct Case {
    const char* text;
    uint64_t bits;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"2E¯308", 0x000E61ACF033D1A4u},
           {"1E¯308", 0x000730D67819E8D2u},
           {"¯2.2E¯308", 0x800FD1D7D505CD01u},
           {"2.2250738585072009E¯308", 0x000FFFFFFFFFFFFFu},
           {"1E¯320", 0x00000000000007E8u},
           {"4.95E¯324", 1u},
           {"¯4.95E¯324", 0x8000000000000001u},
           {"4.9E¯324", 0u},
           {"¯4.9E¯324", 0u},
           {"1E¯400", 0u},
       }) {
    SCOPED_TRACE(c.text);
    scan(c.text);
    EXPECT_EQ(constant().type, K_FLT);
    EXPECT_EQ(bits(constant().values[0]), c.bits);
  }
  scan("2.2250738585072014E¯308 2.23E¯308");
  EXPECT_EQ(bits(constant().values[0]), 0x0010000000000000u);
  EXPECT_EQ(bits(constant().values[1]), 0x0010091177587F82u);
}

TEST_F(NumScanTest, StopsAndTokens) {
  // 1.2.3: the constant 1.2, then . must become a token at once.
  EXPECT_EQ(scan("1.2.3"), 46);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(constant().values, std::vector<double>{1.2});
  EXPECT_EQ(rest(), "3");
  // 3¯2: 3, then the token ¯.
  EXPECT_EQ(scan("3¯2"), 64);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(constant().values, std::vector<double>{3});
  EXPECT_EQ(constant().type, K_INT);
  // A lone point (as in +.×) is a token and appends nothing.
  const wsoff before = ws[wsf::heaptop] + 4 + tl::body + 3;
  EXPECT_EQ(scan(".+"), 46);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(tokcur, before);
  EXPECT_EQ(stmt_len(), 3u);
  // ¯ not followed by a number.
  EXPECT_EQ(scan("¯ 1"), 64);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(tokcur, before);
  // After blanks: 1 . stops at the point.
  EXPECT_EQ(scan("1 .x"), 46);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(constant().values, std::vector<double>{1});
}

TEST_F(NumScanTest, FollowingCharacters) {
  // 2E is 2 followed by the name E; 2ex and 1.5ex end before the e.
  EXPECT_EQ(scan("2E"), 101);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(constant().values, std::vector<double>{2});
  EXPECT_EQ(constant().type, K_INT);
  EXPECT_EQ(scan("2ex"), 229);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(rest(), std::string(1, char(248)));
  EXPECT_EQ(constant().values, std::vector<double>{2});
  EXPECT_EQ(scan("1.5ex"), 229);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(constant().values, std::vector<double>{1.5});
  EXPECT_EQ(scan("2E¯"), 101);
  EXPECT_EQ(status, 1);
  // Blanks after the numbers are taken; the next character is returned.
  EXPECT_EQ(scan("1 2 +3"), '+');
  EXPECT_EQ(status, 1);
  EXPECT_EQ(rest(), "3");
  EXPECT_EQ(scan("1.5 2   "), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(constant().values, (std::vector<double>{1.5, 2}));
  EXPECT_EQ(scan("5"), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(scan("5)"), ')');
  EXPECT_EQ(status, 1);
  EXPECT_EQ(rest(), "");
}

TEST_F(NumScanTest, TokenLayoutAndLength) {
  // Count low byte first, then the type; the statement grows by data + 3.
  scan("1 2 3");
  EXPECT_EQ(ws.u8(tokcur - 1), K_INT);
  EXPECT_EQ(ws.u8(tokcur - 3), 3);
  EXPECT_EQ(ws.u8(tokcur - 2), 0);
  EXPECT_EQ(ws.i32(start + 1), 1);  // host order data words
  EXPECT_EQ(stmt_len(), 3u + 12 + 3);
  EXPECT_EQ(bytecount, 15u);
  scan("1 0 1");
  EXPECT_EQ(ws.u32(start + 1), 0xA0000000u);
  EXPECT_EQ(stmt_len(), 3u + 4 + 3);
  scan("1.5 2");
  EXPECT_EQ(ws.at<double>(start + 1), 1.5);
  EXPECT_EQ(stmt_len(), 3u + 16 + 3);
  // In the 32-bit form the length after the escape grows.
  scan("1.5 2", true);
  EXPECT_EQ(stmt_len(), 7u + 16 + 3);
  EXPECT_EQ(ws.u8(nsb::type), K_FLT);
  EXPECT_EQ(ws.u32(nsb::count), 2u);
}

TEST_F(NumScanTest, BooleanWords) {
  std::string s;
  for (int i = 0; i < 33; i++) s += i % 3 == 0 || i == 32 ? "1 " : "0 ";
  scan(s);
  Constant k = constant();
  EXPECT_EQ(k.type, K_BOOL);
  EXPECT_EQ(k.count, 33u);
  ASSERT_EQ(k.words.size(), 2u);
  EXPECT_EQ(k.words[0], 0x92492492u);
  EXPECT_EQ(k.words[1], 0x80000000u);
}

TEST_F(NumScanTest, PreScan) {
  struct Case {
    const char* text;
    int kind;
  };
  const Case cases[] = {
      {"0 1 1", 5}, {"01 001", 5}, {"10", 7}, {"11", 7}, {"2", 7}, {"¯1", 7}, {"1 ¯", 9},
      {"3¯2", 9},   {"1.5", 9},    {"1 .5", 9}, {"1e5", 9}, {"2E¯1", 9}, {"1E", 5}, {"2ex", 7},
      {"1 2+3.5", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = apl(c.text);
    EXPECT_EQ(pre_scan_numeric(t.data(), uint32_t(t.size())), c.kind);
  }
}

// Random runs of plain integers (leading zeros, high minus, values about
// the 32-bit edges, booleans alone or among others), then what may follow
// them: the integers read at once must give what the full scan gives, which
// a model of the rules states here: booleans when every number is 0 or 1
// without a high minus, integers while each fits in 32 bits, else doubles.
TEST_F(NumScanTest, RandomIntegerRunsAgreeWithTheRules) {
  std::mt19937 g(41);
  const std::vector<std::string> after = {"", "+", "×X", " +", "E", "ex", ")"};
  for (int i = 0; i < 4000; ++i) {
    const int n = 1 + int(g() % 9);
    const bool booleans = g() % 3 == 0;
    std::string t;
    std::vector<double> values;
    bool any_minus = false, any_big = false, any_wide = false;
    for (int k = 0; k < n; ++k) {
      if (k != 0) t += std::string(1 + g() % 3, ' ');
      const bool minus = !booleans && g() % 5 == 0;
      int64_t v;
      switch (booleans ? 0 : g() % 4) {
        case 0: v = g() % 2; break;
        case 1: v = g() % 100; break;
        case 2: v = 2147483640 + int64_t(g() % 16); break;
        default: v = int64_t(g() % 2147483647); break;
      }
      std::string digits = std::to_string(v);
      if (g() % 6 == 0) digits = std::string(1 + g() % 3, '0') + digits;
      t += (minus ? "¯" : "") + digits;
      const double d = minus ? -double(v) : double(v);
      values.push_back(d);
      any_minus = any_minus || minus;
      any_big = any_big || v > 1;
      any_wide = any_wide || d > 2147483647.0 || d < -2147483648.0;
    }
    const std::string tail = after[g() % after.size()];
    SCOPED_TRACE(t + tail);
    scan(t + tail);
    const Constant k = constant();
    const uint8_t type = any_wide ? K_FLT : (any_minus || any_big) ? K_INT : K_BOOL;
    EXPECT_EQ(k.type, type);
    EXPECT_EQ(k.values, values);
    EXPECT_EQ(status, tail.empty() ? 0 : 1);  // the text ended, or a character follows
  }
}

TEST_F(NumScanTest, FastScanGivesUpOnOverflow) {
  // The fast path gives up at 2147483648; the full scan makes it floating.
  scan("1 2147483648 3");
  Constant k = constant();
  EXPECT_EQ(k.type, K_FLT);
  EXPECT_EQ(k.values, (std::vector<double>{1, 2147483648.0, 3}));
  EXPECT_EQ(stmt_len(), 3u + 24 + 3);
  scan("1 ¯2147483648");
  EXPECT_EQ(constant().type, K_INT);
}

TEST_F(NumScanTest, MultiplyAndDivideHelpers) {
  uint64_t acc = 922337203685477580;  // (2^63 - 1) / 10
  EXPECT_EQ(nummlt(7, acc), 4);
  EXPECT_EQ(acc, 9223372036854775807u);
  acc = 922337203685477580;
  EXPECT_EQ(nummlt(8, acc), 0);
  EXPECT_EQ(acc, 922337203685477580u);
  uint64_t m = 1;
  EXPECT_EQ(numnrm(63, m), 0);
  EXPECT_EQ(m, uint64_t(1) << 63);
  m = 1;
  EXPECT_EQ(numnrm(10, m), 0);
  EXPECT_EQ(m, uint64_t(1) << 10);
  uint16_t flags = NF_EXPNEG;
  EXPECT_EQ(numefx(5, -2, flags), -7);
  EXPECT_TRUE(flags & NF_NEEDFP);
  EXPECT_FALSE(flags & NF_EXPOVF);
  flags = 0;
  numefx(399, 32500, flags);
  EXPECT_TRUE(flags & NF_EXPOVF);
}

TEST_F(NumScanTest, TenTable) {
  ASSERT_EQ(std::size(_tentab), 8u);
  const int16_t powers[8] = {200, 100, 50, 25, 10, 5, 2, 1};
  for (int i = 0; i < 8; i++) EXPECT_EQ(_tentab[i].p, powers[i]);
  EXPECT_EQ(_tentab[7].v, mk80(0x4002, 0xA000000000000000));
  EXPECT_EQ(_tentab[4].v, mk80(0x4020, 0x9502F90000000000));
  EXPECT_EQ(_tentab[0].v.se, 0x4297);
}

TEST_F(NumScanTest, WsFullClosesTheConstant) {
  // Room for a few numbers only: the constant is closed, then WS FULL.
  scan("0");  // set the statement up
  ws[wsf::lnametop] = start + 1 + 50 + 8 * 3;
  const auto t = apl("1.5 2.5 3.5 4.5 5.5");
  ws.task->lexsrc = t.data();  // the error echo reads the text up to the place
  textcur = t.data() + 1;
  textcount = uint32_t(t.size() - 1);
  ws.task->lexsrc = t.data();
  tokcur = start + 1;
  put_be16(ws.p(lenfield), 3);
  try {
    do_numeric_scan(t[0], status, bytecount, textcount, tokcur, textcur, lenfield, ws);
    FAIL() << "no error";
  } catch (const LexResume&) {
  }
  EXPECT_EQ(ws[wsf::errnum], E_WSFULL);
  EXPECT_EQ(ws[wsf::qet_major], 1);
  EXPECT_EQ(ws[wsf::qet_minor], 3);
  Constant k = constant();
  EXPECT_EQ(k.type, K_FLT);
  EXPECT_EQ(k.count, 3u);
  EXPECT_EQ(stmt_len(), 3u + 24 + 3);
}

class NumScanLimitTest : public NumScanTest {
 protected:
  NumScanLimitTest() : NumScanTest(4 * 1024 * 1024) {}
};

TEST_F(NumScanLimitTest, SixtyFiveThousandNumbers) {
  std::string ones;
  for (int i = 0; i < 65534; i++) ones += "1 ";
  scan(ones);
  EXPECT_EQ(constant().count, 65534u);
  EXPECT_EQ(constant().type, K_BOOL);
  // One more reports SYSTEM LIMIT in a 16-bit statement ...
  try {
    scan(ones + "1");
    FAIL() << "no error";
  } catch (const LexResume&) {
  }
  EXPECT_EQ(ws[wsf::errnum], E_LIMIT);
  // ... and the fast integer path the same.
  std::string twos;
  for (int i = 0; i < 65535; i++) twos += "2 ";
  ws[wsf::errnum] = 0;
  EXPECT_THROW(scan(twos), LexResume);
  EXPECT_EQ(ws[wsf::errnum], E_LIMIT);
  // Inside execute (the 32-bit form) both are accepted, with a 32-bit count
  // followed by FF FF.
  for (const std::string& s : {ones + "1", twos}) {
    scan(s, true);
    EXPECT_EQ(constant().count, 65535u);
    EXPECT_EQ(ws.u8(tokcur - 2), 0xFF);
    EXPECT_EQ(ws.u8(tokcur - 3), 0xFF);
    EXPECT_EQ(ws.u32(tokcur - 7), 65535u);
  }
}

}  // namespace
}  // namespace zolt
