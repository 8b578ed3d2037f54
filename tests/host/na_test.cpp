// External calls (⎕NA): the declaration grammar, structure layout, the
// conversions of native data, and calls into libnatest.so with the bytes
// each routine saw checked.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/image_bytes.h"
#include "host/na_call.h"
#include "host/na_decl.h"
#include "host/na_plan.h"
#include "host/translate.h"

namespace zolt {
namespace {

using namespace testimg;

// --- Value images ---------------------------------------------------------------

Bytes ints(const std::vector<int32_t>& v, bool scalar = false) {
  Bytes d;
  for (int32_t x : v) put32(d, uint32_t(x));
  return image(7, scalar ? std::vector<uint32_t>{} : std::vector<uint32_t>{uint32_t(v.size())}, d);
}
Bytes floats(const std::vector<double>& v) {
  Bytes d(8 * v.size());
  if (!v.empty()) std::memcpy(d.data(), v.data(), d.size());
  return image(9, {uint32_t(v.size())}, d);
}
// Characters typed in ASCII, held in the internal code.
Bytes chars(const std::string& s, bool scalar = false) {
  Bytes d;
  for (char c : s) d.push_back(fontin(uint8_t(c)));
  return image(11, scalar ? std::vector<uint32_t>{} : std::vector<uint32_t>{uint32_t(s.size())}, d);
}
// A nested vector of the items (or, with `scalar`, the enclosed item).
Bytes nest(const std::vector<Bytes>& items, bool scalar = false) {
  Bytes slots;
  uint32_t at = uint32_t((scalar ? 12 : 16) + 4 * items.size());
  Bytes body;
  for (const Bytes& it : items) {
    put32(slots, at + uint32_t(body.size()));
    body.insert(body.end(), it.begin(), it.end());
  }
  slots.insert(slots.end(), body.begin(), body.end());
  return image(15, scalar ? std::vector<uint32_t>{} : std::vector<uint32_t>{uint32_t(items.size())}, slots);
}

// A value image read back.
struct Value {
  uint8_t type = 0;
  std::vector<uint32_t> shape;
  std::vector<int32_t> ints;
  std::vector<double> floats;
  std::string chars;  // in ASCII
  std::vector<Value> items;
  uint32_t size = 0;
};
Value read_value(const uint8_t* img) {
  Value v;
  v.type = img[8];
  v.size = get32(img + 4);
  const uint32_t rank = img[10] / 4u;
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank; i++) {
    v.shape.push_back(get32(img + 12 + 4 * i));
    n *= v.shape.back();
  }
  const uint8_t* d = img + 12 + 4 * rank;
  for (uint64_t i = 0; i < n; i++) {
    switch (v.type) {
      case 7: v.ints.push_back(int32_t(get32(d + 4 * i))); break;
      case 9: {
        double x;
        std::memcpy(&x, d + 8 * i, 8);
        v.floats.push_back(x);
        break;
      }
      case 11: v.chars.push_back(char(fontout(d[i]))); break;
      case 15: v.items.push_back(read_value(img + get32(d + 4 * i))); break;
    }
  }
  return v;
}

// --- Declarations -----------------------------------------------------------------

// A declaration typed in ASCII, in the internal code and zero-terminated.
Bytes decl(const std::string& ascii) {
  Bytes b;
  for (char c : ascii) b.push_back(fontin(uint8_t(c)));
  b.push_back(0);
  return b;
}

TEST(NaDeclaration, TypeCodesAndTheirSpellings) {
  const struct {
    const char* text;
    int type;
    size_t used;  // characters read
  } cases[] = {
      {"U1", PT_U1, 2}, {"I1", PT_I1, 2}, {"U2", PT_U2, 2},  {"I2", PT_I2, 2},   {"U4", PT_U4, 2},
      {"U", PT_U4, 1},  {"I4", PT_I4, 2}, {"I", PT_I4, 1},   {"U8", PT_U8, 2},   {"I8", PT_I8, 2},
      {"C", PT_C, 1},   {"CT", PT_C, 2},  {"CU", PT_CU, 2},  {"W", PT_W, 1},     {"F4", PT_F4, 2},
      {"F", PT_F4, 1},  {"D4", PT_F4, 2}, {"F8", PT_F8, 2},  {"D8", PT_F8, 2},   {"D", PT_F8, 1},
      {"P", PT_P, 1},   {"PT", PT_P, 2},  {"PU", PT_PU, 2},  {"  I4 x", PT_I4, 4}, {"I4[3]", PT_I4, 2},
      {"C}", PT_C, 1},  {"I3", PT_INVALID, 0}, {"I4x", PT_INVALID, 0}, {"X", PT_INVALID, 0},
      {"i4", PT_INVALID, 0}, {"", PT_INVALID, 0}, {"CTX", PT_INVALID, 0},
  };
  for (const auto& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(parse_type_string(p), c.type) << c.text;
    EXPECT_EQ(size_t(p - c.text), c.used) << c.text;
  }
}

TEST(NaDeclaration, SizesAlignmentAndStructures) {
  const int sizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 1, 1, 2, 4, 8, 1, 1, 0, 0, 0, 0};
  for (int t = 0; t <= 18; t++) EXPECT_EQ(size_of(t), sizes[t]) << t;
  // Padding at offset 1 (and 2 for the 8-byte case) by mode 1, 2, 4, 8.
  EXPECT_EQ(align_as_required(1, PT_C, 8), 0);
  for (int mode : {1, 2, 4, 8}) EXPECT_EQ(align_as_required(1, PT_I2, mode), mode == 1 ? 0 : 1);
  const int i4[] = {0, 1, 3, 3}, f8[] = {0, 1, 3, 7};
  for (int m = 0; m < 4; m++) {
    EXPECT_EQ(align_as_required(1, PT_I4, 1 << m), i4[m]);
    EXPECT_EQ(align_as_required(1, PT_F8, 1 << m), f8[m]);
  }
  EXPECT_EQ(align_as_required(2, PT_F8, 8), 6);
  EXPECT_EQ(align_as_required(1, 16, 8), 0);

  const struct {
    const char* text;
    int mode;
    int64_t size;
    int32_t members;
  } structs[] = {
      {"{C I4}", 8, 8, 2}, {"{C I4}", 2, 8, 2},  {"{C I4}", 1, 8, 2},      {"{F8}", 4, 8, 1},
      {"{F8}", 8, 8, 1},   {"{C F8}", 4, 12, 2}, {"{C F8}", 8, 16, 2},     {"{P[10]}", 8, 12, 1},
      {"{C[3] I2 C}", 8, 8, 3}, {"{ C [ 2 ] }", 8, 4, 1}, {"{I4 X}", 8, -1, 0}, {"{I4[2}", 8, -1, 0},
      {"{<I4}", 8, -1, 0}, {"{C[*]}", 8, -1, 0},
  };
  for (const auto& s : structs) {
    int32_t members = 0;
    EXPECT_EQ(calc_struct_size(s.text, members, s.mode), s.size) << s.text << " mode " << s.mode;
    if (s.size >= 0) {
      EXPECT_EQ(members, s.members) << s.text;
    }
  }
}

TEST(NaDeclaration, TheHeadBeforeTheArguments) {
  std::string text;
  NaHead h;
  const Bytes d1 = decl("I4 libc|abs I4");
  ASSERT_EQ(read_declaration_head(d1.data(), text, h), 0);
  EXPECT_FALSE(h.pointer_result);
  EXPECT_EQ(h.result_type, PT_I4);
  EXPECT_EQ(h.library, "libc");
  EXPECT_EQ(h.routine, "abs");
  EXPECT_EQ(h.align, 8);
  EXPECT_EQ(h.outputs, 1);
  EXPECT_STREQ(h.args, " I4");

  // A pointer result with its count, a clause, outputs among the arguments.
  const Bytes d2 = decl(">C[ 12 ] lib.so{A=2}|f <I4 >I4[2] =C[3]");
  ASSERT_EQ(read_declaration_head(d2.data(), text, h), 0);
  EXPECT_TRUE(h.pointer_result);
  EXPECT_EQ(h.result_type, PT_C);
  EXPECT_EQ(h.result_count, 12);
  EXPECT_EQ(h.library, "lib.so");
  EXPECT_EQ(h.align, 2);
  EXPECT_EQ(h.outputs, 3);

  // No result: the first word is the library; I3 is no type.
  const Bytes d3 = decl("I3|f");
  ASSERT_EQ(read_declaration_head(d3.data(), text, h), 0);
  EXPECT_EQ(h.result_type, PT_NONE);
  EXPECT_EQ(h.outputs, 0);
  EXPECT_EQ(h.library, "I3");

  // Counts of pointer results: [*] and none are found after the call; P
  // takes 256.
  const Bytes d4 = decl("=W[*] l|f"), d5 = decl(">P l|f"), d6 = decl(">I4 l|f");
  ASSERT_EQ(read_declaration_head(d4.data(), text, h), 0);
  EXPECT_EQ(h.result_count, -1);
  ASSERT_EQ(read_declaration_head(d5.data(), text, h), 0);
  EXPECT_EQ(h.result_count, 256);
  ASSERT_EQ(read_declaration_head(d6.data(), text, h), 0);
  EXPECT_EQ(h.result_count, -1);

  // The Carbon libraries align to 2 unless a clause says otherwise; a
  // leading arrow is dropped.
  const Bytes d7 = decl("carbonLIB|f"), d8 = decl("Carbon.framework{a=8}|f");
  ASSERT_EQ(read_declaration_head(d7.data(), text, h), 0);
  EXPECT_EQ(h.align, 2);
  ASSERT_EQ(read_declaration_head(d8.data(), text, h), 0);
  EXPECT_EQ(h.align, 8);
  Bytes d9 = decl("F8 m|cos F8");
  d9.insert(d9.begin(), 89);  // ↑
  ASSERT_EQ(read_declaration_head(d9.data(), text, h), 0);
  EXPECT_EQ(h.result_type, PT_F8);
  EXPECT_EQ(h.routine, "cos");
}

TEST(NaDeclaration, MalformedHeads) {
  const struct {
    const char* text;
    int error;
  } cases[] = {
      {"I4 libc abs", NA_DEFN},        // no |
      {"I4 libc", NA_DEFN},            // the library reaches the end
      {"P libc|f", NA_DEFN},           // a string result needs the pointer mark
      {">I4[*] libc|f", NA_DEFN},      // [*] only for characters
      {">C[12 libc|f", NA_SYNTAX},     // no ]
      {">C[* libc|f", NA_SYNTAX},
      {"libc{a=3}|f", NA_DEFN},        // not an alignment
      {"libc{b=4}|f", NA_DEFN},
      {"libc{a=4|f", NA_DEFN},
  };
  for (const auto& c : cases) {
    std::string text;
    NaHead h;
    const Bytes d = decl(c.text);
    EXPECT_EQ(read_declaration_head(d.data(), text, h), c.error) << c.text;
  }
}

TEST(NaDeclaration, ArgumentsOneByOne) {
  const char* p = " <I4 >I4[2]  I  =C[*] <{C I4[3]} W[5]";
  NaArg a;
  ASSERT_EQ(read_argument(p, false, a), kArgRead);
  EXPECT_EQ(a.mark, '<');
  EXPECT_EQ(a.type, PT_I4);
  EXPECT_EQ(a.count, 1);
  ASSERT_EQ(read_argument(p, false, a), kArgRead);
  EXPECT_EQ(a.mark, '>');
  EXPECT_EQ(a.count, 2);
  ASSERT_EQ(read_argument(p, false, a), kArgRead);
  EXPECT_EQ(a.mark, 0);
  EXPECT_EQ(a.type, PT_I4);
  ASSERT_EQ(read_argument(p, false, a), kArgRead);
  EXPECT_EQ(a.mark, '=');
  EXPECT_TRUE(a.star());
  ASSERT_EQ(read_argument(p, false, a), kArgRead);
  EXPECT_EQ(a.type, PT_STRUCT);
  ASSERT_EQ(read_argument(p, true, a), kArgRead);
  EXPECT_EQ(a.type, PT_C);
  ASSERT_EQ(read_argument(p, true, a), kArgRead);
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(read_argument(p, true, a), kArgClose);
  ASSERT_EQ(read_argument(p, false, a), kArgRead);
  EXPECT_EQ(a.type, PT_W);
  EXPECT_EQ(a.count, 5);
  EXPECT_EQ(read_argument(p, false, a), kArgEnd);

  const struct {
    const char* text;
    bool in_struct;
    int error;
  } bad[] = {
      {"{I4}", false, NA_NONCE}, {"[3]", false, NA_NONCE}, {"}", false, NA_DEFN},   {"I3", false, NA_DEFN},
      {"<I4[2", false, NA_SYNTAX}, {">C[*]", false, NA_DEFN}, {"C[*]", true, NA_DEFN}, {"<I4", true, NA_DEFN},
      {"{", true, NA_NONCE},
  };
  for (const auto& b : bad) {
    const char* q = b.text;
    EXPECT_EQ(read_argument(q, b.in_struct, a), b.error) << b.text;
  }
}

// A vector item of n elements with the given type value in its state word,
// as build_returned_nest lays one out.
TEST(NaConvert, NativeDataIntoItems) {
  auto item = [](uint8_t type, uint32_t n, size_t data) {
    Bytes b = image(type, {n}, Bytes(data, 0xEE));
    return b;
  };
  {  // C: up to the first zero byte, translated; length and size follow
    Bytes it = item(11, 5, 8);
    const uint8_t native[] = {'h', 'i', 0, 'x', 'y'};
    ASSERT_EQ(copy_and_convert(it.data(), native, 5, PT_C), 0);
    const Value v = read_value(it.data());
    EXPECT_EQ(v.chars, "hi");
    EXPECT_EQ(v.size, 20u);
  }
  {  // all five non-zero
    Bytes it = item(11, 5, 8);
    ASSERT_EQ(copy_and_convert(it.data(), reinterpret_cast<const uint8_t*>("abcde"), 5, PT_CU), 0);
    EXPECT_EQ(read_value(it.data()).shape, std::vector<uint32_t>{5});
  }
  {  // P: the length byte, cut to the count
    Bytes it = item(11, 3, 4);
    const uint8_t native[] = {9, 'a', 'b', 'c', 'd'};
    ASSERT_EQ(copy_and_convert(it.data(), native, 3, PT_P), 0);
    EXPECT_EQ(read_value(it.data()).chars, "abc");
  }
  {  // W: Unicode units up to a zero unit
    Bytes it = item(11, 4, 12);
    const uint16_t native[] = {'O', 'k', 0, 'x'};
    ASSERT_EQ(copy_and_convert(it.data(), reinterpret_cast<const uint8_t*>(native), 4, PT_W), 0);
    EXPECT_EQ(read_value(it.data()).chars, "Ok");
  }
  {  // widening in place, from the item's own data
    const struct {
      int type;
      Bytes native;
      std::vector<int32_t> expect;
    } cases[] = {
        {PT_U1, {0xFF, 1, 0x80}, {255, 1, 128}},
        {PT_I1, {0xFF, 1, 0x80}, {-1, 1, -128}},
        {PT_U2, {0xFF, 0xFF, 2, 0, 0, 0x80}, {65535, 2, 32768}},
        {PT_I2, {0xFF, 0xFF, 2, 0, 0, 0x80}, {-1, 2, -32768}},
        {PT_U4, {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0x80}, {-1, 1, INT32_MIN}},
    };
    for (const auto& c : cases) {
      Bytes it = item(7, 3, 12);
      std::memcpy(it.data() + 16, c.native.data(), c.native.size());
      ASSERT_EQ(copy_and_convert(it.data(), it.data() + 16, 3, c.type), 0);
      EXPECT_EQ(read_value(it.data()).ints, c.expect) << c.type;
    }
  }
  {  // F4 widened in place; negative zero becomes zero; infinity is refused
    Bytes it = item(9, 3, 24);
    const float f[] = {1.5f, -0.0f, -2.25f};
    std::memcpy(it.data() + 16, f, sizeof f);
    ASSERT_EQ(copy_and_convert(it.data(), it.data() + 16, 3, PT_F4), 0);
    const Value v = read_value(it.data());
    EXPECT_EQ(v.floats, (std::vector<double>{1.5, 0, -2.25}));
    EXPECT_FALSE(std::signbit(v.floats[1]));
    const double inf[] = {INFINITY};
    EXPECT_EQ(copy_and_convert(it.data(), reinterpret_cast<const uint8_t*>(inf), 1, PT_F8), NA_DOMAIN);
  }
  Bytes it = item(7, 1, 4);
  const uint8_t eight[8] = {};
  EXPECT_EQ(copy_and_convert(it.data(), eight, 1, PT_I8), NA_NONCE);
  EXPECT_EQ(copy_and_convert(it.data(), eight, 1, 16), NA_NONCE);
}

TEST(NaConvert, OutputStructuresInEachAlignment) {
  // {C I2 F8}: the member offsets by mode, and the structure's size.
  const struct {
    int mode;
    int i2, f8;
    int64_t size;
  } modes[] = {{1, 1, 3, 12}, {2, 2, 4, 12}, {4, 2, 4, 12}, {8, 2, 8, 16}};
  for (const auto& m : modes) {
    const char* text = "{C I2 F8}";
    int32_t members = 0;
    ASSERT_EQ(calc_struct_size(text, members, m.mode), m.size) << m.mode;
    uint8_t native[16] = {};
    native[0] = 'Q';
    const int16_t s = -7;
    const double d = 2.5;
    std::memcpy(native + m.i2, &s, 2);
    std::memcpy(native + m.f8, &d, 8);
    Bytes area(512, 0);
    NaArea a;
    a.base = area.data();
    a.room = int64_t(area.size());
    uint32_t value = 99;
    ASSERT_EQ(build_returned_nest(a, 0, value, text, members), 0);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(copy_struct_to_nest(area.data(), native, m.mode), 0);
    const Value v = read_value(area.data());
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[0].chars, "Q");
    EXPECT_EQ(v.items[1].ints, std::vector<int32_t>{-7});
    EXPECT_EQ(v.items[2].floats, std::vector<double>{2.5});
    EXPECT_EQ(a.used(), v.size);
  }
  // A structure that does not fit is WS FULL; U8 members cannot be given.
  Bytes area(140, 0);
  NaArea a;
  a.base = area.data();
  a.room = int64_t(area.size());
  uint32_t value;
  EXPECT_EQ(build_returned_nest(a, 0, value, "{C[40]}", 1), NA_WSFULL);
  a.room = 1000;
  EXPECT_EQ(build_returned_nest(a, 0, value, "{U8}", 1), NA_NONCE);
}

// --- Calls into libnatest.so -----------------------------------------------------

class NaCall : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(NATEST_LIB, RTLD_NOW);
    ASSERT_NE(lib_, nullptr);
    seen_ = static_cast<unsigned char*>(dlsym(lib_, "na_seen"));
    seen_len_ = static_cast<int32_t*>(dlsym(lib_, "na_seen_len"));
    ASSERT_NE(seen_, nullptr);
    std::memset(seen_, 0xAA, 256);
    *seen_len_ = -1;
  }
  void TearDown() override { dlclose(lib_); }

  // Calls the declaration, with `@` standing for the library's path.
  int call(std::string d, const Bytes* right, int32_t room = 1 << 16) {
    const size_t at = d.find('@');
    if (at != std::string::npos) d.replace(at, 1, NATEST_LIB);
    area_.assign(size_t(room), 0xCC);
    const Bytes text = decl(d);
    return execute_external(nullptr, right == nullptr ? nullptr : right->data(), text.data(), area_.data(), room);
  }
  Value result() const { return read_value(area_.data()); }
  Bytes seen() const { return *seen_len_ < 0 ? Bytes{} : Bytes(seen_, seen_ + *seen_len_); }

  void* lib_ = nullptr;
  unsigned char* seen_ = nullptr;
  int32_t* seen_len_ = nullptr;
  Bytes area_;
};

TEST_F(NaCall, ByValueResultsOfEveryType) {
  const Bytes three_four = ints({3, 4});
  ASSERT_EQ(call("I4 @|na_add I4 I4", &three_four), 0);
  Value v = result();
  EXPECT_EQ(v.type, 7);
  EXPECT_TRUE(v.shape.empty());
  EXPECT_EQ(v.ints, std::vector<int32_t>{7});

  // Narrow arguments are cut and extended; narrow results extended.
  const Bytes narrow = ints({-2, 300, -3, 70000});
  ASSERT_EQ(call("I4 @|na_narrow I1 U1 I2 U2", &narrow), 0);
  EXPECT_EQ(result().ints, std::vector<int32_t>{-2 * 1000000 + 44 * 10000 - 300 + 4464});
  const struct {
    const char* d;
    int32_t in, out;
  } results[] = {
      {"I1 @|na_i1 I4", 200, -56}, {"U1 @|na_u1 I4", -1, 255},      {"I2 @|na_i2 I4", 40000, -25536},
      {"U2 @|na_u2 I4", -1, 65535}, {"U4 @|na_u4 I4", -1, -1},      {"I8 @|na_neg64 I4", 5, -5},
  };
  for (const auto& r : results) {
    const Bytes in = ints({r.in}, true);
    ASSERT_EQ(call(r.d, &in), 0) << r.d;
    EXPECT_EQ(result().ints, std::vector<int32_t>{r.out}) << r.d;
  }

  // Characters: C translated both ways, W as Unicode.
  const Bytes a = chars("A", true);
  ASSERT_EQ(call("C @|na_next_char C", &a), 0);
  EXPECT_EQ(result().type, 11);
  EXPECT_EQ(result().chars, "B");
  ASSERT_EQ(call("W @|na_next_wchar W", &a), 0);
  EXPECT_EQ(result().chars, "B");

  // Floats: F8 and F4 by value and back, mixed with integers.
  const Bytes scale = nest({floats({1.25}), ints({3}, true)});
  ASSERT_EQ(call("F8 @|na_scale F8 I4", &scale), 0);
  EXPECT_EQ(result().floats, std::vector<double>{3.75});
  const Bytes half = floats({5.0});
  ASSERT_EQ(call("F4 @|na_halve F4", &half), 0);
  EXPECT_EQ(result().floats, std::vector<double>{2.5});
  const Bytes mix = floats({1, 2, 3, 4, 5});
  ASSERT_EQ(call("D @|na_mix I D8 F I D", &mix), 0);
  EXPECT_EQ(result().floats, std::vector<double>{54321});
  ASSERT_EQ(call("F8 @|na_negzero", nullptr), 0);
  EXPECT_FALSE(std::signbit(result().floats.at(0)));
  EXPECT_EQ(call("F8 @|na_inf", nullptr), NA_DOMAIN);

  // 64-bit results beyond 32 bits become floats.
  const Bytes wide = ints({1, 5});
  ASSERT_EQ(call("I8 @|na_wide I4 U4", &wide), 0);
  EXPECT_EQ(result().floats, std::vector<double>{4294967301.0});
  ASSERT_EQ(call("U8 @|na_top64", nullptr), 0);
  EXPECT_EQ(result().floats, std::vector<double>{18446744073709551615.0});
  const Bytes one = ints({1}, true);
  EXPECT_EQ(call("I4 @|na_neg64 I8", &one), NA_NONCE);
  EXPECT_EQ(call("I4 @|na_neg64 P", &one), NA_NONCE);
}

TEST_F(NaCall, ArgumentsAreReadBeforeAnythingIsLoaded) {
  // Too few elements, or a character for a number: DOMAIN ERROR, though the
  // library does not exist.
  const Bytes three = ints({3}), x = chars("x");
  EXPECT_EQ(call("I4 nosuchlib.so|na_add I4 I4", &three), NA_DOMAIN);
  EXPECT_EQ(call("I4 nosuchlib.so|na_add I4", &x), NA_DOMAIN);
  EXPECT_EQ(call("I4 nosuchlib.so|na_add I4", nullptr), NA_DOMAIN);  // no right argument
  EXPECT_EQ(call("I4 nosuchlib.so|na_add I4", &three), NA_NO_LIBRARY);
  EXPECT_EQ(call("I4 @|no_such_routine I4", &three), NA_NO_ROUTINE);
  // Declaration errors of the arguments.
  EXPECT_EQ(call("@|na_give >C[*] I4", &three), NA_DEFN);
  EXPECT_EQ(call("@|na_give <I4 I3", &three), NA_DEFN);
  EXPECT_EQ(call("@|na_give >{C I4", &three), NA_DEFN);
  EXPECT_EQ(call("@|na_give >{}", &three), NA_DEFN);
  EXPECT_EQ(call("@|na_give {I4}", &three), NA_NONCE);
  EXPECT_EQ(call("@|na_give <F8", &three), NA_NONCE);
  EXPECT_EQ(call("@|na_give >I8[2]", &three), NA_NONCE);
  EXPECT_EQ(call("@|na_give <I4[2", &three), NA_SYNTAX);
  // Arrays: an item beyond a nested argument, an item that is no vector.
  const Bytes n2 = nest({ints({1}), ints({2})}), scalar = ints({1}, true);
  EXPECT_EQ(call("@|na_give <I4 <I4 <I4[2]", &n2), NA_LENGTH);
  EXPECT_EQ(call("@|na_give <I4[2]", &scalar), NA_RANK);
  EXPECT_EQ(call("@|na_give I4 <{C}", &three), NA_DOMAIN);  // a structure's value must be nested
}

TEST_F(NaCall, OutputsTakeNumbersButNoValues) {
  // <I4 >I4[2] I4: the third argument is element 2 of the right argument.
  const Bytes r = ints({5, 99, 3});
  ASSERT_EQ(call("@|na_split <I4 >I4[2] I4", &r), 0);
  EXPECT_EQ(result().ints, (std::vector<int32_t>{8, 15}));
  // With a result: a nested vector, the result first.
  ASSERT_EQ(call("I4 @|na_split <I4 >I4[2] I4", &r), 0);
  Value v = result();
  ASSERT_EQ(v.items.size(), 2u);
  EXPECT_TRUE(v.items[0].shape.empty());
  EXPECT_EQ(v.items[0].ints, std::vector<int32_t>{2});
  EXPECT_EQ(v.items[1].ints, (std::vector<int32_t>{8, 15}));
  // No result and no outputs: the empty matrix.
  const Bytes some = ints({1, 2});
  ASSERT_EQ(call("@|na_add I4 I4", &some), 0);
  EXPECT_EQ(result().shape, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(result().type, 7);
}

TEST_F(NaCall, StringsPassTheirBytes) {
  const Bytes hello = nest({chars("hello"), ints({6}, true)});
  const struct {
    const char* d;
    int32_t n;
    Bytes bytes;
  } cases[] = {
      {"I4 @|na_record <C[*] I4", 6, {'h', 'e', 'l', 'l', 'o', 0}},
      {"I4 @|na_record <C[5] I4", 5, {'h', 'e', 'l', 'l', 0}},
      {"I4 @|na_record <C[10] I4", 6, {'h', 'e', 'l', 'l', 'o', 0}},
      {"I4 @|na_record <CU[*] I4", 6, {fontin('h'), fontin('e'), fontin('l'), fontin('l'), fontin('o'), 0}},
      {"I4 @|na_record <W[*] I4", 12, {'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0, 0}},
      {"I4 @|na_record <P[*] I4", 6, {5, 'h', 'e', 'l', 'l', 'o'}},
      {"I4 @|na_record <P[5] I4", 5, {4, 'h', 'e', 'l', 'l'}},
  };
  for (const auto& c : cases) {
    Bytes r = hello;
    std::memcpy(r.data() + r.size() - 4, &c.n, 4);  // the count, last in the image
    ASSERT_EQ(call(c.d, &r), 0) << c.d;
    EXPECT_EQ(seen(), c.bytes) << c.d;
  }
  // A single character: no terminating zero; a one-character string.
  const Bytes h = nest({chars("h", true), ints({1}, true)}), h2 = nest({chars("h", true), ints({2}, true)});
  ASSERT_EQ(call("I4 @|na_record <C I4", &h), 0);
  EXPECT_EQ(seen(), Bytes{'h'});
  ASSERT_EQ(call("I4 @|na_record <P I4", &h2), 0);
  EXPECT_EQ(seen(), (Bytes{1, 'h'}));
  // In and out: the routine's changes come back, the length kept.
  const Bytes word = chars("mixed up");
  ASSERT_EQ(call("@|na_upper =C[20]", &word), 0);
  EXPECT_EQ(result().chars, "MIXED UP");
  ASSERT_EQ(call("@|na_upper =C[*]", &word), 0);
  EXPECT_EQ(result().chars, "MIXED UP");
  ASSERT_EQ(call("@|na_upper =C[5]", &word), 0);
  EXPECT_EQ(result().chars, "MIXE");
}

TEST_F(NaCall, NumbersByAddressAndBack) {
  // Elements in their native sizes.
  const Bytes r = nest({ints({1, -2, 300}), ints({6}, true)});
  const struct {
    const char* d;
    int32_t n;
    Bytes bytes;
  } cases[] = {
      {"I4 @|na_record <U1[3] I4", 3, {1, 0xFE, 44}},
      {"I4 @|na_record <I2[*] I4", 6, {1, 0, 0xFE, 0xFF, 44, 1}},
      {"I4 @|na_record <I4[2] I4", 8, {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    Bytes in = r;
    std::memcpy(in.data() + in.size() - 4, &c.n, 4);
    ASSERT_EQ(call(c.d, &in), 0) << c.d;
    EXPECT_EQ(seen(), c.bytes) << c.d;
  }
  // F8 and F4 arrays in and out.
  const Bytes d = nest({floats({1.5, -2, 0.25}), floats({}), ints({3}, true)});
  ASSERT_EQ(call("@|na_negd <F8[*] >F8[3] I4", &d), 0);
  EXPECT_EQ(result().floats, (std::vector<double>{-1.5, 2, -0.25}));
  ASSERT_EQ(call("@|na_halves <F4[*] >F4[3] I4", &d), 0);
  EXPECT_EQ(result().floats, (std::vector<double>{0.75, -1, 0.125}));
  const Bytes sum = nest({floats({1.5, 2, 0.25}), ints({3}, true)});
  ASSERT_EQ(call("F8 @|na_sumd <F8[3] I4", &sum), 0);
  EXPECT_EQ(result().floats, std::vector<double>{3.75});

  // Outputs of every width from exact bytes.
  const Bytes bytes = nest({ints({0xFF, 0xFF, 0x80, 0x01, 0, 0, 0, 0}), ints({8}, true)});
  ASSERT_EQ(call("I4 @|na_record <U1[*] I4", &bytes), 0);
  const Bytes give = ints({0, 8});
  const struct {
    const char* d;
    std::vector<int32_t> ints;
    std::string chars;
  } outs[] = {
      {"@|na_give >U1[4] I4", {255, 255, 128, 1}, ""},
      {"@|na_give >I1[4] I4", {-1, -1, -128, 1}, ""},
      {"@|na_give >I2[2] I4", {-1, 0x0180}, ""},
      {"@|na_give >U4[2] I4", {0x0180FFFF, 0}, ""},
  };
  for (const auto& o : outs) {
    ASSERT_EQ(call(o.d, &give), 0) << o.d;
    EXPECT_EQ(result().ints, o.ints) << o.d;
  }
}

TEST_F(NaCall, StructuresInEachAlignment) {
  // <{C I4}: 'A' and 258 at their offsets, the padding zero.
  const Bytes r = nest({nest({chars("A", true), ints({258}, true)}), ints({8}, true)});
  const struct {
    int mode;
    Bytes bytes;
  } modes[] = {
      {1, {'A', 2, 1, 0, 0, 0, 0, 0}},
      {2, {'A', 0, 2, 1, 0, 0, 0, 0}},
      {4, {'A', 0, 0, 0, 2, 1, 0, 0}},
      {8, {'A', 0, 0, 0, 2, 1, 0, 0}},
  };
  for (const auto& m : modes) {
    const std::string d = "I4 @{a=" + std::to_string(m.mode) + "}|na_record <{C I4} I4";
    ASSERT_EQ(call(d, &r), 0) << d;
    EXPECT_EQ(seen(), m.bytes) << d;
  }
  // Member arrays: a string fills its count and has a zero only when
  // shorter; a member given as an enclosed value.
  const Bytes s = nest({nest({chars("abc"), chars("xyz1"), ints({7, 8})}, false), ints({12}, true)});
  ASSERT_EQ(call("I4 @|na_record <{C[4] C[4] I2[2]} I4", &s), 0);
  EXPECT_EQ(seen(), (Bytes{'a', 'b', 'c', 0, 'x', 'y', 'z', '1', 7, 0, 8, 0}));

  // An output structure from exact bytes, in a nested result.
  const Bytes raw = nest({ints({'Q', 0, 0xF9, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0x40}), ints({16}, true)});
  ASSERT_EQ(call("I4 @|na_record <U1[*] I4", &raw), 0);
  const Bytes give = ints({0, 16});
  ASSERT_EQ(call("@{a=8}|na_give >{C I2 F8} I4", &give), 0);
  Value v = result();
  ASSERT_EQ(v.items.size(), 3u);
  EXPECT_EQ(v.items[0].chars, "Q");
  EXPECT_EQ(v.items[1].ints, std::vector<int32_t>{-7});
  EXPECT_EQ(v.items[2].floats, std::vector<double>{2.5});
  // In a nested result, after the routine's result.
  ASSERT_EQ(call("I4 @{a=8}|na_give >{C I2 F8} I4", &give), 0);
  v = result();
  ASSERT_EQ(v.items.size(), 2u);
  ASSERT_EQ(v.items[1].items.size(), 3u);
  EXPECT_EQ(v.items[1].items[1].ints, std::vector<int32_t>{-7});
  EXPECT_EQ(v.items[1].items[2].floats, std::vector<double>{2.5});
}

TEST_F(NaCall, PointerResults) {
  ASSERT_EQ(call(">C[*] @|na_text", nullptr), 0);
  EXPECT_EQ(result().chars, "hello");
  ASSERT_EQ(call(">C @|na_text", nullptr), 0);
  EXPECT_EQ(result().chars, "hello");
  ASSERT_EQ(call(">C[3] @|na_text", nullptr), 0);
  EXPECT_EQ(result().chars, "hel");
  ASSERT_EQ(call(">W[*] @|na_wtext", nullptr), 0);
  EXPECT_EQ(result().shape, std::vector<uint32_t>{3});
  ASSERT_EQ(call(">P @|na_ptext", nullptr), 0);
  EXPECT_EQ(result().chars, "Hello");
  ASSERT_EQ(call(">F8[3] @|na_doubles", nullptr), 0);
  EXPECT_EQ(result().floats, (std::vector<double>{1.5, -2.25, 3}));
  ASSERT_EQ(call(">I2[3] @|na_shorts", nullptr), 0);
  EXPECT_EQ(result().ints, (std::vector<int32_t>{-1, 2, -300}));
  // A null address gives an empty item, alone or first of a nested result.
  ASSERT_EQ(call(">C[*] @|na_null", nullptr), 0);
  EXPECT_EQ(result().shape, std::vector<uint32_t>{0});
  ASSERT_EQ(call(">F8[3] @|na_null", nullptr), 0);
  EXPECT_EQ(result().shape, std::vector<uint32_t>{0});
  EXPECT_EQ(result().size, 16u);
  // A count found after the call moves the outputs after the result up.
  const Bytes r = ints({0});
  ASSERT_EQ(call(">C[*] @|na_text >I4[1]", &r), 0);
  Value v = result();
  ASSERT_EQ(v.items.size(), 2u);
  EXPECT_EQ(v.items[0].chars, "hello");
  EXPECT_EQ(v.items[1].ints, std::vector<int32_t>{0});
  EXPECT_EQ(v.size, 16 + 8 + 24 + 20u);
  EXPECT_EQ(call(">I8 @|na_text", nullptr), NA_NONCE);
}

TEST_F(NaCall, SixteenArgumentWords) {
  std::string d16 = "I4 @|na_sum16", d17 = "I4 @|na_sum16";
  std::vector<int32_t> v;
  for (int i = 1; i <= 16; i++) {
    d16 += " I4";
    v.push_back(i);
  }
  d17 = d16 + " I4";
  const Bytes r16 = ints(v);
  ASSERT_EQ(call(d16, &r16), 0);
  int32_t expect = 0;
  for (int i = 1; i <= 16; i++) expect += i * i;
  EXPECT_EQ(result().ints, std::vector<int32_t>{expect});
  // A seventeenth argument, though every one before it is valid; an F8 by
  // value takes two words.
  EXPECT_EQ(call(d17, &r16), NA_LIMIT);
  const Bytes eight = floats({1, 2, 3, 4, 5, 6, 7, 8}), nine = floats({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(call("F8 @|na_sum8d F8 F8 F8 F8 F8 F8 F8 F8", &eight), 0);
  EXPECT_EQ(result().floats, std::vector<double>{36});
  EXPECT_EQ(call("F8 @|na_sum8d F8 F8 F8 F8 F8 F8 F8 F8 I4", &nine), NA_LIMIT);
  // One value more than the arguments take: none is passed to nothing.
  EXPECT_EQ(call("F8 @|na_sum8d F8 F8 F8 F8 F8 F8 F8 F8", &nine), NA_LENGTH);
}

// A declaration is read once and its routine found once; every later call
// runs from that plan. Random declarations (some malformed) and random
// arguments give, from the kept plan, exactly what a call that reads the
// declaration and finds the routine afresh gives: the error, the host's
// text, and every byte of the result. The routines read no address they
// are given, so that results do not depend on where buffers lie; outputs
// marked = carry their input's conversion back into the result.
TEST_F(NaCall, PlansGiveWhatReadingAfreshGives) {
  std::mt19937 rng(20240611);
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  auto chance = [&](int percent) { return int(rng() % 100) < percent; };
  const std::vector<std::string> narrow = {"I4", "I1", "U1", "I2", "U2", "U4", "I", "C", "CU", "W"};
  const std::vector<std::string> wide = {"I4", "U4", "I"};
  const std::vector<std::string> refs = {"=I4[3]", ">C[4]",  "<{C I4}", "={I2 F8}", "=C[*]", ">I4",   "<C[*]",
                                         "=W[2]",  "=P[5]",  "=U1[2]",  ">{C[3]}",  "=F8[2]", "={C P[3] W}",
                                         "<I4[2]", "=F4[1]", "=CU[*]",  ">I2[2]",   "=W[*]",  "<{I4}"};
  const std::vector<std::string> bad = {"I3", "<I4[2", "{I4}", ">C[*]", "P", "I8", "<F8", ">{C I4", ">{}", "[",
                                        "<I4 [*]", "<{<I4}", ">{C[*]}", "}"};
  auto random_item = [&](int depth, auto& self) -> Bytes {
    switch (rng() % (depth > 1 ? 4 : 5)) {
      case 0: return ints({int32_t(rng() % 2000) - 1000}, chance(50));
      case 1: {
        std::vector<int32_t> v(rng() % 6);
        for (int32_t& x : v) x = int32_t(rng());
        return ints(v);
      }
      case 2: {
        std::string t(rng() % 6, 'a');
        for (char& c : t) c = char('A' + rng() % 26);
        return chars(t, t.size() == 1 && chance(50));
      }
      case 3: {
        std::vector<double> v(rng() % 4);
        for (double& x : v) x = double(int32_t(rng() % 100000)) / 8;
        return floats(v);
      }
      default: {
        std::vector<Bytes> items(1 + rng() % 4);
        for (Bytes& b : items) b = self(depth + 1, self);
        return nest(items);
      }
    }
  };
  for (int round = 0; round < 3000; round++) {
    // The routines that take arguments are given all they read, each in
    // full: narrow types only where a register carries them, widened. Most
    // right arguments fit their declaration item by item.
    std::string d;
    std::vector<Bytes> fitting;  // an item that fits each argument
    auto integer = [&] { return ints({int32_t(rng() % 20001) - 10000}, true); };
    auto letter = [&] { return chars(std::string(1, char('a' + rng() % 26)), true); };
    auto letters = [&](size_t n) {
      std::string t(n, 'a');
      for (char& c : t) c = char('A' + rng() % 26);
      return chars(t);
    };
    auto add = [&](const std::string& piece) {
      d += " " + piece;
      const bool is_char = piece.find('C') != std::string::npos || piece.find('W') != std::string::npos;
      if (piece == "F8" || piece == "D" || piece == "D8") {
        fitting.push_back(floats({double(int32_t(rng() % 100000)) / 8}));
      } else if (piece[0] != '<' && piece[0] != '=' && piece[0] != '>') {
        fitting.push_back(is_char ? letter() : integer());
      } else if (piece[0] == '>') {
        fitting.push_back(integer());  // an output takes a number but no value
      } else if (piece.find('{') != std::string::npos) {
        std::vector<Bytes> members;
        for (char c : piece.substr(piece.find('{')))
          if (c == 'C' || c == 'W' || c == 'P') members.push_back(chance(50) ? letter() : letters(1 + rng() % 4));
          else if (c == 'I' || c == 'U') members.push_back(chance(70) ? integer() : ints({1, 2, 3}));
          else if (c == 'F') members.push_back(floats({0.5, 2.5}));
        fitting.push_back(nest(members));
      } else if (piece.find('[') == std::string::npos) {
        fitting.push_back(is_char ? letter() : integer());
      } else if (piece.find('F') != std::string::npos) {
        fitting.push_back(floats({1.5, -2.25, 3}));
      } else {
        const size_t n = rng() % 6;
        if (is_char || piece.find('P') != std::string::npos) {
          fitting.push_back(letters(n));
        } else {
          std::vector<int32_t> v(n);
          for (int32_t& x : v) x = int32_t(rng() % 100000) - 50000;
          fitting.push_back(ints(v));
        }
      }
    };
    const int kind = int(rng() % 3);
    const int extra = chance(10) ? 1 : 0;  // one argument too many
    if (kind == 0) {
      d = pick({"I4 ", "I2 ", "U1 ", "C ", "W ", ""}) + "@|na_sum16";
      for (int i = 0; i < 16 + extra; i++) add(chance(3) ? pick(bad) : pick(i < 6 ? narrow : wide));
    } else if (kind == 1) {
      d = pick({"F8 ", "F4 ", ""}) + "@|na_sum8d";
      for (int i = 0; i < 8 + extra; i++) add(chance(3) ? pick(bad) : pick({"F8", "D", "D8"}));
    } else {
      // Each routine is declared with results it can give: a pointer result
      // is read as declared, so "hello" is never taken for a counted string.
      const std::string routine = pick({"na_negzero", "na_top64", "na_text", "na_ptext", "na_null", "nosuch"});
      const std::string result = routine == "na_negzero" ? "F8 "
                                 : routine == "na_top64" ? pick({"U8 ", "I8 "})
                                 : routine == "nosuch"   ? pick({"", "I4 "})
                                 : routine == "na_ptext" ? pick({">P ", ">C[3] "})
                                 : routine == "na_text"  ? pick({">C[*] ", ">C[3] "})
                                                         : pick({">C[*] ", ">C[3] ", ">P "});
      d = result + pick({"@", "nosuchlib.so"}) + pick({"", "{a=2}", "{a=1}", "{a=4}"}) + "|" + routine;
      for (int i = 0, n = int(rng() % 6); i < n; i++) add(chance(5) ? pick(bad) : pick(refs));
    }
    Bytes right;
    const bool none = chance(5);
    if (!none) {
      if (chance(70) && !fitting.empty()) {
        right = fitting.size() == 1 && chance(50) ? fitting[0] : nest(fitting);
      } else if (chance(50)) {
        std::vector<Bytes> items(rng() % 8);
        for (Bytes& b : items) b = random_item(1, random_item);
        right = chance(10) && items.size() == 1 ? nest(items, true) : nest(items);
      } else {
        right = random_item(2, random_item);
      }
    }
    const int32_t room = chance(20) ? int32_t(100 + rng() % 400) : 4096;
    na_forget_plans();
    const int fresh = call(d, none ? nullptr : &right, room);
    const std::string fresh_text = external_failure_text();
    const Bytes fresh_area = area_;
    for (int again = 0; again < 2; again++) {
      ASSERT_EQ(call(d, none ? nullptr : &right, room), fresh) << d;
      ASSERT_EQ(external_failure_text(), fresh_text) << d;
      ASSERT_EQ(area_, fresh_area) << d;
    }
  }
}

TEST_F(NaCall, TheRoomLimitsEveryPiece) {
  const Bytes r = ints({0, 64});
  EXPECT_EQ(call("@|na_give >U1[64] I4", &r, 99), NA_WSFULL);
  EXPECT_EQ(call("@|na_give >U1[64] I4", &r, 300), NA_WSFULL);  // 16 + 256 bytes
  ASSERT_EQ(call("@|na_give >U1[64] I4", &r, 400), 0);
  const Bytes big = nest({chars(std::string(400, 'x')), ints({401}, true)});
  EXPECT_EQ(call("I4 @|na_record <C[*] I4", &big, 400), NA_WSFULL);
  EXPECT_EQ(call(">C[1000] @|na_text", nullptr, 400), NA_WSFULL);
}

}  // namespace
}  // namespace zolt
