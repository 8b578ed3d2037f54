// Stored values as a component read meets them: values written in the other
// byte order read back as they were, a native value whose size looks like
// the other order is left alone, and damaged or random component files give
// only file errors, never a crash or a value that is not sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/files/cf_exercise.h"
#include "interp/files/cf_support.h"
#include "interp/files/qf_common.h"
#include "interp/kernel/wsobj.h"
#include "support/fuzz_seeds.h"

namespace zolt {
namespace {

using test::CfTest;
using Image = std::vector<uint8_t>;

void put32(Image& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint32_t get32(const Image& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A simple value's image as it lies in a workspace of this host.
Image simple(uint8_t type, std::vector<uint32_t> dims, const void* data, size_t bytes) {
  const size_t head = obj::dims + 4 * dims.size();
  Image b((head + bytes + 3) & ~size_t(3), 0);
  put32(b, obj::size, uint32_t(b.size()));
  b[obj::type] = type;
  const uint16_t r4 = uint16_t(4 * dims.size());
  std::memcpy(b.data() + obj::rank4, &r4, 2);
  for (size_t i = 0; i < dims.size(); i++) put32(b, obj::dims + 4 * i, dims[i]);
  if (bytes != 0) std::memcpy(b.data() + head, data, bytes);
  return b;
}
Image ints(std::vector<int32_t> v, std::vector<uint32_t> dims) { return simple(T_INT, dims, v.data(), 4 * v.size()); }
Image floats(std::vector<double> v) { return simple(T_FLT, {uint32_t(v.size())}, v.data(), 8 * v.size()); }
Image chars(const std::string& s, std::vector<uint32_t> dims) { return simple(T_CHR, dims, s.data(), s.size()); }
// A nested vector: its item offsets (from its start), then the items.
Image nested(const std::vector<Image>& items) {
  const uint32_t head = obj::dims + 4 + 4 * uint32_t(items.size());
  Image b(head, 0);
  b[obj::type] = T_NEST;
  b[obj::rank4] = 4;
  put32(b, obj::dims, uint32_t(items.size()));
  for (size_t i = 0; i < items.size(); i++) {
    put32(b, obj::dims + 4 + 4 * i, uint32_t(b.size()));
    b.insert(b.end(), items[i].begin(), items[i].end());
  }
  put32(b, obj::size, uint32_t(b.size()));
  return b;
}

// The image as a host of the other byte order wrote it.
void swap_at(Image& b, size_t at, size_t n) { std::reverse(b.begin() + at, b.begin() + at + n); }
void other_order(Image& b, size_t o = 0) {
  const uint32_t size = get32(b, o + obj::size);
  uint16_t r4;
  std::memcpy(&r4, b.data() + o + obj::rank4, 2);
  uint32_t n = 1;
  for (uint32_t i = 0; i < r4; i += 4) n *= get32(b, o + obj::dims + i);
  const size_t data = o + obj::dims + r4;
  const uint8_t type = b[o + obj::type];
  if (type == T_NEST)
    for (uint32_t i = 0; i < n; i++) {
      other_order(b, o + get32(b, data + 4 * i));
      swap_at(b, data + 4 * i, 4);
    }
  else if (type == T_FLT)
    for (size_t at = data; at + 8 <= o + size; at += 8) swap_at(b, at, 8);
  else if (type != T_CHR)
    for (size_t at = data; at + 4 <= o + size; at += 4) swap_at(b, at, 4);
  for (uint32_t i = 0; i < r4; i += 4) swap_at(b, o + obj::dims + i, 4);
  swap_at(b, o + obj::rank4, 2);
  swap_at(b, o + obj::size, 4);
}

class Values : public CfTest {
 protected:
  void SetUp() override {
    const IText n = name(file("values"));
    int32_t status = int32_t(n.size());
    ASSERT_EQ(sup_fcreate(1, status, n.data(), FK_TIED, ws), 4);
  }
  int append(Image b) {
    int32_t tie = 1, status = 0;
    return sup_fwrite(tie, status, 0, b.data(), int32_t(b.size()), FK_TIED, ws) ? 0 : status;
  }
  // Appends a component whose extent holds `image` as another host or a
  // damaged file left it: a sound value of its size is written and then
  // overwritten in the file.
  int store(const Image& image) {
    const uint32_t n = uint32_t(image.size() - 16) / 4;
    const Image placeholder = ints(std::vector<int32_t>(n, int32_t(0x5a000000 + ++stored_)), {n});
    const std::string path = file("values");
    const Image before = test::file_bytes(path);
    if (const int code = append(placeholder); code != 0) return code;
    const Image after = test::file_bytes(path);
    // The placeholder where the file changed.
    auto at = after.begin();
    for (;; ++at) {
      at = std::search(at, after.end(), placeholder.begin(), placeholder.end());
      if (at == after.end()) {
        ADD_FAILURE() << "the component is not in the file";
        return 0;
      }
      const size_t pos = size_t(at - after.begin());
      if (pos + image.size() > before.size() || !std::equal(at, at + ptrdiff_t(image.size()), before.begin() + ptrdiff_t(pos)))
        break;
    }
    const int fd = ::open(path.c_str(), O_WRONLY);
    EXPECT_EQ(::pwrite(fd, image.data(), image.size(), at - after.begin()), ssize_t(image.size()));
    ::close(fd);
    return 0;
  }
  int32_t stored_ = 0;
  int read(int32_t c, Image& out) { return test::read_component(c, out, ws); }
};

TEST_F(Values, EitherByteOrderReadsBackAsWritten) {
  std::vector<Image> cases = {
      ints({1, -2, 300000}, {3}),
      ints({7}, {}),
      ints({1, 2, 3, 4, 5, 6}, {2, 3}),
      floats({1.5, -2.25, 1e300}),
      chars("component", {9}),
      chars("", {0}),
      // A native size that is a multiple of 256 (its low byte zero): the
      // other reading does not fit the extent, so it is not taken.
      chars(std::string(240, 'q'), {240}),
      ints(std::vector<int32_t>(60, 5), {60}),
  };
  cases.push_back(nested({ints({1, 2}, {2}), chars("abc", {3}), nested({chars("x", {}), floats({0.5})})}));
  int32_t c = 0;
  for (const Image& v : cases) {
    for (const bool swap : {false, true}) {
      Image stored = v;
      if (swap) other_order(stored);
      ASSERT_EQ(store(stored), 0);
      Image got;
      ASSERT_EQ(read(++c, got), 0) << "component " << c;
      EXPECT_EQ(got, v) << "component " << c;
    }
  }
  ASSERT_EQ(get32(cases[6], obj::size) % 256, 0u);
}

// Values whose header does not describe what the extent holds.
TEST_F(Values, UnsoundImagesAreDataDamaged) {
  auto with = [](Image b, size_t at, uint32_t v, size_t n = 4) {
    std::memcpy(b.data() + at, &v, n);
    return b;
  };
  const Image v = ints({1, 2, 3, 4}, {4});
  const Image bad[] = {
      with(v, obj::dims, 1000000),    // more elements than it holds
      with(v, obj::type, 3, 1),       // no such type
      with(v, obj::rank4, 6, 2),      // a rank field not a multiple of 4
      with(v, obj::rank4, 64 * 4, 2), // rank 64
      with(v, obj::size, 8),          // smaller than a header
      nested({v, v}),                 // nested, with an item offset
  };
  int32_t c = 0;
  for (size_t i = 0; i < std::size(bad); i++) {
    Image b = bad[i];
    if (i == std::size(bad) - 1) put32(b, obj::dims + 8, 4000);  // the second item's offset outside
    ASSERT_EQ(store(b), 0);
    Image got;
    EXPECT_EQ(read(++c, got), 80) << "case " << i;
  }
}

// A file damaged at random, or made of random bytes: tying it and every
// operation on it give either a result or one of the file errors, and a
// value read is sound; the sanitizers catch any access outside a buffer.
TEST_F(Values, DamagedFilesGiveOnlyFileErrors) {
  const std::string base = file("values"), path = file("fuzz");
  // The files are the component target's seeds: new, and with components.
  test::write_fuzz_seed("fuzz_component", "new", test::file_bytes(base));
  for (int32_t k = 0; k < 24; k++) {
    Image v = k % 3 == 0 ? chars(std::string(size_t(k * 37), 'z'), {uint32_t(k * 37)}) : ints(std::vector<int32_t>(size_t(k * 11), k), {uint32_t(k * 11)});
    ASSERT_EQ(append(v), 0);
  }
  {
    int32_t tie = 1, status = 3;
    ASSERT_EQ(sup_fdrop(tie, status, 0, FK_TIED, ws), 4);
  }
  comp_untie(1);
  const Image good = test::file_bytes(base);
  test::write_fuzz_seed("fuzz_component", "components", good);
  const IText n = name(path);

  std::mt19937 rng(2024);
  const char* env = std::getenv("ZOLT_FUZZ_RUNS");
  const int runs = env != nullptr ? std::atoi(env) : 400;
  for (int run = 0; run < runs; run++) {
    Image bytes = good;
    switch (rng() % 5) {
      case 0:  // random bytes anywhere
        for (int i = 1 + int(rng() % 8); i > 0; i--) bytes[rng() % bytes.size()] = uint8_t(rng());
        break;
      case 1:  // a word of the directories and tables set to a telling value
      case 2: {
        static constexpr uint32_t kWords[] = {0, 1, 2, 5, 255, 256, 0x7fffffff, 0x80000000, 0xffffffff, 0x00ffffff};
        for (int i = 1 + int(rng() % 3); i > 0; i--) {
          const size_t at = 4 * (rng() % (rng() % 2 != 0 ? 5 * 64 : bytes.size() / 4));
          const uint32_t w = rng() % 3 == 0 ? uint32_t(rng()) : kWords[rng() % std::size(kWords)];
          const uint8_t be[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
          std::memcpy(bytes.data() + at, be, 4);
        }
        break;
      }
      case 3:  // cut short
        bytes.resize(rng() % bytes.size());
        break;
      default:  // random blocks behind a true first word
        bytes.assign(256 * (1 + rng() % 12), 0);
        for (uint8_t& b : bytes) b = uint8_t(rng() % 4 == 0 ? rng() : 0);
        std::memcpy(bytes.data(), "MDIR", 4);
        break;
    }
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    int32_t status = int32_t(n.size());
    if (!sup_ftie(1, status, n.data(), 0, false, FK_TIED, ws)) {
      ASSERT_TRUE(test::file_error_code(status)) << "run " << run << " tie: " << status;
      continue;
    }
    const std::string fault = test::exercise_tied_file(27, run, ws);
    ASSERT_EQ(fault, "") << "run " << run;
    comp_untie(1);
  }
}

}  // namespace
}  // namespace zolt
