// Value images: the writers' layouts and capacities, the readers' shape,
// type and near-integer rules, the text helpers and the name sort.
#include "host/arg_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/image_bytes.h"
#include "host/translate.h"

namespace zolt {
namespace {

using namespace testimg;

// The shape and the values are given separately and nothing here compares them, so the caller
// keeps their counts equal. An empty shape makes a scalar, which still has one value. Type 7 marks
// integers; the builders below use 9 for floats, 5 for booleans, 11 for characters and 15 for
// nested values.
Bytes ints(std::vector<uint32_t> shape, std::vector<int32_t> v) {
  Bytes d;
  for (int32_t x : v) put32(d, uint32_t(x));
  return image(7, shape, d);
}
Bytes floats(std::vector<uint32_t> shape, std::vector<double> v) {
  Bytes d(8 * v.size());
  // An empty vector's data pointer may be null, which memcpy must not be given even for zero
  // bytes.
  if (!v.empty()) std::memcpy(d.data(), v.data(), d.size());
  return image(9, shape, d);
}
// Booleans are packed 32 to a word, the first element in the top bit. Element 33 lands in the
// second word as 0x80000000 >> 1 = 0x40000000; unused low bits of the last word stay zero.
Bytes bools(std::vector<uint32_t> shape, std::vector<int> bits) {
  Bytes d;
  for (size_t w = 0; w < (bits.size() + 31) / 32; w++) {
    uint32_t word = 0;
    for (size_t i = 32 * w; i < bits.size() && i < 32 * w + 32; i++)
      if (bits[i]) word |= 0x80000000u >> (i % 32);
    put32(d, word);
  }
  return image(5, shape, d);
}
// Characters given in the internal code.
Bytes chars(std::vector<uint32_t> shape, const Bytes& text) { return image(11, shape, text); }
// Internal-code text of an ASCII string (font code = ASCII in the lower half).
Bytes internal(const char* s) {
  // The walk ends at the first zero byte, so a text made here cannot hold one. The cast keeps a
  // char above 127 from reaching fontin as a negative number.
  Bytes b;
  for (; *s; s++) b.push_back(fontin(uint8_t(*s)));
  return b;
}
// A nested value holds one 4-byte offset per item, counted from the start of the whole image, and
// the complete item images follow. With three items in a vector the offsets lie at 16, 20 and 24,
// and the first item starts at 28.
Bytes nested(std::vector<uint32_t> shape, const std::vector<Bytes>& items) {
  Bytes head = image(15, shape, Bytes(4 * items.size()));
  Bytes out = head;
  for (size_t i = 0; i < items.size(); i++) {
    // The offset is taken before the item is appended, while the end of the image is still the
    // item's start.
    const uint32_t off = uint32_t(out.size());
    std::memcpy(&out[12 + 4 * shape.size() + 4 * i], &off, 4);
    out.insert(out.end(), items[i].begin(), items[i].end());
  }
  // The size written by image() covers only the header and the offsets, so the word at 4 is
  // rewritten once the items are in.
  const uint32_t size = uint32_t(out.size());
  std::memcpy(&out[4], &size, 4);
  return out;
}

TEST(ValueImage, FixedWriters) {
  alignas(8) uint8_t buf[64];
  struct Case {
    int (*write)(uint8_t*);
    uint32_t size, type_word;
  } cases[] = {
      {[](uint8_t* b) { return return_empty_matrix(b); }, 20, kIntMatrix},
      {[](uint8_t* b) { return return_empty_vector(b); }, 16, kIntVector},
      {[](uint8_t* b) { return return_boolean_scalar(b, 7); }, 16, kBoolScalar},
      {[](uint8_t* b) { return return_integer_scalar(b, -5); }, 16, kIntScalar},
      {[](uint8_t* b) { return return_integer_pair(b, 3, 4); }, 24, kIntVector},
      {[](uint8_t* b) { return return_float_scalar(b, 2.5); }, 20, kFloatScalar},
  };
  for (const Case& c : cases) {
    // The fill makes a header word that a writer forgets show up: the leading zero word has to be
    // written, not found there by chance.
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(c.write(buf), 0);
    EXPECT_EQ(get32(buf), 0u);
    EXPECT_EQ(uint32_t(image_size(buf)), c.size);
    EXPECT_EQ(image_type_word(buf), c.type_word);
  }
  return_boolean_scalar(buf, 7);
  // Any nonzero argument becomes true, stored as the top bit of the data word. A scalar has no
  // shape words, so its data starts at 12.
  EXPECT_EQ(get32(buf + 12), 0x80000000u);
  return_boolean_scalar(buf, 0);
  EXPECT_EQ(get32(buf + 12), 0u);
  return_integer_pair(buf, 3, 4);
  // A pair is a vector: its length 2 is at 12 and its elements at 16 and 20, which gives the 24
  // bytes expected above.
  EXPECT_EQ(get32(buf + 12), 2u);
  EXPECT_EQ(get32(buf + 20), 4u);
  int32_t v = 0;
  return_integer_scalar(buf, -5);
  EXPECT_EQ(get_one_integer(buf, v), 0);
  EXPECT_EQ(v, -5);
  double d = 0;
  return_float_scalar(buf, 2.5);
  EXPECT_EQ(get_indexed_float(buf, d, 0), 0);
  EXPECT_EQ(d, 2.5);
}

TEST(ValueImage, FloatsAndTexts) {
  alignas(8) uint8_t buf[600];
  const double xs[] = {1.5, -2};
  EXPECT_EQ(return_n_floats(buf, xs, 2, 32), 4);  // 32 is not below the capacity
  EXPECT_EQ(return_n_floats(buf, xs, 2, 33), 0);
  EXPECT_EQ(image_size(buf), 32);
  EXPECT_EQ(image_type_word(buf), kFloatVector);
  // With no source the count of 5 is ignored and an empty vector is written. Its 16 bytes are
  // below 17, as the strict bound of this writer asks.
  EXPECT_EQ(return_n_floats(buf, nullptr, 5, 17), 0);
  EXPECT_EQ(get32(buf + 12), 0u);

  // CR LF stays as it is; a lone CR is translated like any byte.
  EXPECT_EQ(return_translated_text(buf, "AB\r\nC\r", 100), 0);
  // The header takes 16 bytes and the text 6; the 22 are rounded up to a whole word, 24.
  EXPECT_EQ(image_size(buf), 24);
  EXPECT_EQ(get32(buf + 12), 6u);
  const Bytes want = {fontin('A'), fontin('B'), 13, 10, fontin('C'), fontin(13)};
  EXPECT_EQ(Bytes(buf + 16, buf + 22), want);
  // Unlike the float writer, this one accepts an image that fills the capacity exactly: 16 bytes
  // here for an empty text, and below 16 + 5 rounded up to 24, so that 23 is refused and 24 is
  // enough.
  EXPECT_EQ(return_translated_text(buf, nullptr, 16), 0);
  EXPECT_EQ(image_size(buf), 16);
  EXPECT_EQ(return_translated_text(buf, "ABCDE", 15), 4);
  EXPECT_EQ(return_translated_text(buf, "ABCDE", 23), 4);
  EXPECT_EQ(return_translated_text(buf, "ABCDE", 24), 0);

  // The raw writer asks for far more room than the image takes: one character is refused at 257
  // and accepted at 258. The bytes are stored untranslated.
  EXPECT_EQ(return_raw_text(buf, "x", 257), 4);
  EXPECT_EQ(return_raw_text(buf, "x", 258), 0);
  EXPECT_EQ(get32(buf + 12), 1u);
  EXPECT_EQ(buf[16], 'x');
  EXPECT_EQ(return_raw_text(buf, "", 300), 0);
  EXPECT_EQ(image_size(buf), 16);
  EXPECT_EQ(return_raw_text(buf, "abc", 256), 4);
}

TEST(ValueImage, NearIntegerRule) {
  // The cases fix both edges of the rule. A distance of 5e-7 from a whole number is accepted and
  // 1e-5 is not; the range runs from -2147483648 to 2147483647, and NaN is refused.
  struct Case {
    double d;
    bool ok;
    int32_t v;
  } cases[] = {
      {2.9999995, true, 3},  {3.0000005, true, 3},   {2.5, false, 0},        {2147483648.0, false, 0},
      {-0.9999995, true, -1}, {2147483647.0, true, 2147483647}, {-2147483648.0, true, INT32_MIN},
      {1e-7, true, 0},        {0.00001, false, 0},   {-2147483648.5, false, 0}, {0.0 / 0.0, false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a success that leaves v unwritten is noticed.
    int32_t v = 12345;
    EXPECT_EQ(near_integer(c.d, v), c.ok) << c.d;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.d;
    }
    const Bytes img = floats({}, {c.d});
    v = 12345;
    // The same rule must hold through a float scalar's image, where a refused number is reported
    // as 12.
    EXPECT_EQ(get_one_integer(img.data(), v), c.ok ? 0 : 12) << c.d;
    EXPECT_EQ(get_indexed_integer(img.data(), v, 0), c.ok ? 0 : 12) << c.d;
  }
}

TEST(ValueImage, TextReaders) {
  char out[16];
  const Bytes ab = internal("AB");
  // A scalar, a vector and a one-row matrix read as text, while a one-column matrix gives 16.
  // Numbers give 12 even when there are none of them, and a text longer than the limit of 4 gives
  // 20.
  struct Case {
    Bytes img;
    int rc;
    const char* text;
  } cases[] = {
      {chars({2}, ab), 0, "AB"},
      {chars({}, {fontin('Q')}), 0, "Q"},
      {chars({1, 2}, ab), 0, "AB"},
      {chars({2, 1}, ab), 16, nullptr},
      {chars({0}, {}), 0, ""},
      {ints({0}, {}), 12, nullptr},
      {ints({1}, {65}), 12, nullptr},
      {chars({5}, internal("ABCDE")), 20, nullptr},
  };
  for (const Case& c : cases) {
    // A refused read must leave the caller's buffer as it was, which the comparison with this text
    // checks.
    std::strcpy(out, "untouched");
    EXPECT_EQ(get_translated_text(c.img.data(), out, 4), c.rc);
    EXPECT_STREQ(out, c.text ? c.text : "untouched");
    std::string kept = "untouched";
    const int krc = keep_translated_text(c.img.data(), kept);
    // keep_translated_text fills a string and takes no limit, so the five characters refused with
    // 20 above are read whole; that is the one case where c.text is null and the call still
    // succeeds.
    if (c.rc != 20) {
      EXPECT_EQ(krc, c.rc);
    }
    if (krc == 0) {
      EXPECT_EQ(kept, std::string(c.text ? c.text : "ABCDE"));
    }
  }
  // A rank-3 character array: 16 to the readers, 12 to keep_translated_text.
  std::string kept;
  EXPECT_EQ(get_translated_text(chars({1, 1, 2}, ab).data(), out, 4), 16);
  EXPECT_EQ(keep_translated_text(chars({1, 1, 2}, ab).data(), kept), 12);
  // The limit does not count the closing zero: two characters with a limit of 2 write three bytes,
  // so the buffer needs one more than the limit.
  EXPECT_EQ(get_raw_text(chars({2}, ab).data(), out, 2), 0);
  EXPECT_EQ(uint8_t(out[0]), fontin('A'));
  EXPECT_EQ(out[2], 0);
}

TEST(ValueImage, NumberReaders) {
  int32_t v = -1;
  double d = 0;
  const Bytes m2 = chars({2, 2}, internal("ABCD"));
  EXPECT_EQ(get_indexed_integer(m2.data(), v, 0), 12);  // type before shape
  EXPECT_EQ(get_translated_text(m2.data(), nullptr, 9), 16);
  EXPECT_EQ(get_indexed_integer(ints({2, 2}, {1, 2, 3, 4}).data(), v, 0), 16);
  // Indexes count from 0, so 3 is just past three elements and gives 20. A one-row matrix reads
  // like a vector.
  EXPECT_EQ(get_indexed_integer(ints({3}, {1, 2, 3}).data(), v, 3), 20);
  EXPECT_EQ(get_indexed_integer(ints({1, 3}, {1, 2, 3}).data(), v, 2), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(get_indexed_integer(bools({40}, std::vector<int>(40, 0)).data(), v, 39), 0);
  EXPECT_EQ(v, 0);
  std::vector<int> bits(40, 0);
  // Element 33 is in the second packed word, so a reader that looks only at the first word fails
  // here.
  bits[33] = 1;
  EXPECT_EQ(get_indexed_integer(bools({40}, bits).data(), v, 33), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(get_indexed_float(ints({2}, {5, -6}).data(), d, 1), 0);
  EXPECT_EQ(d, -6.0);
  EXPECT_EQ(get_indexed_float(nested({1}, {ints({}, {1})}).data(), d, 0), 12);

  // Matrices of any row count, and nested matrices of simple scalars.
  EXPECT_EQ(get_matrix_integer(ints({3, 2}, {1, 2, 3, 4, 5, 6}).data(), v, 2, 1), 0);
  EXPECT_EQ(v, 6);
  EXPECT_EQ(get_matrix_integer(ints({3, 2}, {1, 2, 3, 4, 5, 6}).data(), v, 3, 0), 20);
  EXPECT_EQ(get_matrix_integer(ints({6}, {1, 2, 3, 4, 5, 6}).data(), v, 0, 0), 12);
  // Each item has to be a scalar: 7.0000001 is taken as 7 by the near-integer rule, but the
  // one-element vector beside it gives 16.
  const Bytes nm = nested({1, 2}, {floats({}, {7.0000001}), ints({1}, {8})});
  EXPECT_EQ(get_matrix_integer(nm.data(), v, 0, 0), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(get_matrix_integer(nm.data(), v, 0, 1), 16);

  int32_t out[4] = {0, 0, 0, 0};
  int32_t count = -1;
  // An empty value passes as zero integers whatever its type, here characters; with one character
  // in it the type counts and gives 12.
  EXPECT_EQ(get_n_integers(chars({0}, {}).data(), out, 4, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(get_n_integers(chars({1}, internal("A")).data(), out, 4, count), 12);
  EXPECT_EQ(get_n_integers(ints({5}, {1, 2, 3, 4, 5}).data(), out, 4, count), 20);
  EXPECT_EQ(get_n_integers(floats({3}, {1, 2.5, 3}).data(), out, 4, count), 12);
  EXPECT_EQ(out[0], 1);  // written before the failing element
  EXPECT_EQ(get_n_integers(ints({2, 2}, {1, 2, 3, 4}).data(), out, 4, count), 16);
  double fs[3];
  EXPECT_EQ(get_n_floats(bools({1, 3}, {1, 0, 1}).data(), fs, 3, count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(fs[2], 1.0);

  struct One {
    Bytes img;
    int bool_rc, int_rc;
    int32_t v;
  } ones[] = {
      {floats({}, {1.0000001}), 0, 0, 1}, {ints({}, {2}), 12, 0, 2},        {ints({0}, {}), 12, 12, 0},
      {ints({2, 1}, {1, 1}), 12, 12, 0},  {ints({1, 1}, {0}), 0, 0, 0},     {ints({1}, {1}), 0, 0, 1},
      {chars({}, {97}), 12, 12, 0},       {ints({2}, {1, 0}), 12, 12, 0},
  };
  for (const One& o : ones) {
    // Both readers write to v, the integer reader last, so the value compared is the integer's.
    // The number 2 tells them apart: it is an integer but no boolean.
    v = -9;
    EXPECT_EQ(get_one_boolean(o.img.data(), v), o.bool_rc);
    EXPECT_EQ(get_one_integer(o.img.data(), v), o.int_rc);
    if (o.int_rc == 0) {
      EXPECT_EQ(v, o.v);
    }
  }
}

TEST(ValueImage, NthElements) {
  // The readers only ever set this flag, so it is cleared by hand after each expected failure;
  // otherwise an earlier error would hide a missing one.
  uint8_t err = 0;
  const Bytes nv = nested({3}, {ints({1}, {1}), chars({}, internal("Z")), floats({1, 1}, {2.5})});
  EXPECT_EQ(get_nth_arg(0, nv.data(), 5, err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(get_nth_arg(1, nv.data(), 11, err), fontin('Z'));
  EXPECT_EQ(get_nth_float(2, nv.data(), err), 2.5);
  EXPECT_EQ(err, 0);
  get_nth_arg(2, nv.data(), 7, err);  // 2.5 is no integer
  EXPECT_EQ(err, 1);
  err = 0;
  get_nth_arg(1, nv.data(), 7, err);  // a character is no number
  EXPECT_EQ(err, 1);
  err = 0;
  get_nth_arg(0, nv.data(), 9, err);  // no such wanted type
  EXPECT_EQ(err, 1);
  err = 0;
  get_nth_float(3, nv.data(), err);
  EXPECT_EQ(err, 1);
  get_nth_float(0, nv.data(), err);  // a good read does not clear the flag
  EXPECT_EQ(err, 1);
  err = 0;
  get_nth_arg(0, ints({}, {2}).data(), 5, err);
  EXPECT_EQ(err, 1);
  err = 0;
  // A matrix is indexed in row order as if it were a vector, so index 3 of a 2 by 2 value is its
  // last element.
  EXPECT_EQ(get_nth_arg(3, ints({2, 2}, {1, 2, 3, 4}).data(), 7, err), 4);
  get_nth_arg(0, ints({1, 1, 1}, {1}).data(), 7, err);  // rank 3
  EXPECT_EQ(err, 1);
  err = 0;
  get_nth_arg(0, nested({1}, {ints({2}, {1, 2})}).data(), 7, err);  // item of two elements
  EXPECT_EQ(err, 1);

  const uint8_t* at = nullptr;
  const Bytes iv = ints({3}, {10, 20, 30});
  EXPECT_EQ(get_nth_ptr(2, iv.data(), at), 7);
  // The 16 bytes are the header and the length; two integers of 4 bytes come before the third
  // element. The result is the element's type number, or -1 when no pointer can be given, as for
  // an element of a boolean vector.
  EXPECT_EQ(at, iv.data() + 16 + 8);
  EXPECT_EQ(get_nth_ptr(3, iv.data(), at), -1);
  EXPECT_EQ(get_nth_ptr(0, bools({3}, {1, 0, 1}).data(), at), -1);
  const Bytes bs = bools({}, {1});
  EXPECT_EQ(get_nth_ptr(0, bs.data(), at), 5);
  EXPECT_EQ(at, bs.data() + 12);
  EXPECT_EQ(get_nth_ptr(1, nv.data(), at), 11);
  EXPECT_EQ(*at, fontin('Z'));
}

TEST(ValueImage, TextHelpers) {
  char dst[8];
  // The second byte is written as an escape because a plain letter a after \xE1 would be read as
  // another hex digit.
  EXPECT_STREQ(string_internal_to_font("\xE1\x61", dst, 8), "aA");
  EXPECT_STREQ(string_font_to_internal("aA", dst, 8), "\xE1\x61");
  // The size counts the closing zero, so 4 leaves room for three characters and 1 for none. The x
  // put in dst before that last case shows that the zero really is written.
  EXPECT_STREQ(string_font_to_internal("abcdefghij", dst, 4), "\xE1\xE2\xE3");
  std::strcpy(dst, "x");
  EXPECT_STREQ(string_font_to_internal("abc", dst, 1), "");
  EXPECT_STREQ(string_font_to_internal("", dst, 8), "");

  // Without the flag only the line feeds go, leaving four bytes and an image of 16 + 4 = 20. With
  // it the carriage returns go too, the lone one at the end included, and just the 65 is left.
  Bytes v = chars({6}, {13, 10, 13, 10, 65, 13});
  strip_crlf_from_charvec(v.data(), false);
  EXPECT_EQ(get32(v.data() + 12), 4u);
  EXPECT_EQ(Bytes(v.begin() + 16, v.begin() + 20), (Bytes{13, 13, 65, 13}));
  EXPECT_EQ(image_size(v.data()), 20);
  v = chars({6}, {13, 10, 13, 10, 65, 13});
  strip_crlf_from_charvec(v.data(), true);
  EXPECT_EQ(get32(v.data() + 12), 1u);
  EXPECT_EQ(v[16], 65);
  v = chars({2}, {13, 10});
  strip_crlf_from_charvec(v.data(), true);
  EXPECT_EQ(image_size(v.data()), 16);
  Bytes m = chars({1, 2}, {13, 10});
  strip_crlf_from_charvec(m.data(), true);  // not a vector: left alone
  EXPECT_EQ(get32(m.data() + 16), 2u);
  strip_crlf_from_charvec(nullptr, true);
}

// Takes a nested vector and follows its offsets in their present order. Character items must be
// vectors, since the length is read at 12 and the text at 16; an item of another type is shown as
// #.
std::vector<std::string> names_of(const Bytes& img) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < get32(img.data() + 12); i++) {
    const uint8_t* item = img.data() + get32(img.data() + 16 + 4 * i);
    std::string s;
    if (item[8] == 11)
      for (uint32_t k = 0; k < get32(item + 12); k++) s += char(fontout(item[16 + k]));
    else
      s = "#";
    out.push_back(s);
  }
  return out;
}

TEST(ValueImage, SortNestedStrings) {
  Bytes img = nested({3}, {chars({4}, internal("beta")), chars({5}, internal("Alpha")), chars({3}, internal("alp"))});
  // The items start at 28, after 16 bytes of header and three offsets. Sorting may reorder the
  // offsets but must leave these bytes alone.
  const Bytes items_before(img.begin() + 28, img.end());
  sort_nested_strings(img.data());
  EXPECT_EQ(names_of(img), (std::vector<std::string>{"alp", "Alpha", "beta"}));
  EXPECT_EQ(Bytes(img.begin() + 28, img.end()), items_before);  // the items do not move

  // Case is ignored, so b and B are equal and stay in the order given. The names take the first
  // three places, ahead of the number.
  img = nested({4}, {chars({1}, internal("b")), ints({}, {1}), chars({1}, internal("B")), chars({1}, internal("a"))});
  sort_nested_strings(img.data());
  const auto got = names_of(img);
  EXPECT_EQ(got[0], "a");
  EXPECT_EQ(got[1], "b");  // equal names keep their order
  EXPECT_EQ(got[2], "B");

  Bytes iv = ints({2}, {2, 1});
  sort_nested_strings(iv.data());  // not a nested vector: left alone
  EXPECT_EQ(get32(iv.data() + 16), 2u);
}

}  // namespace
}  // namespace zolt
