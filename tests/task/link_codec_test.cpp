// The link's packets on a socket pair: records of every type in both byte
// orders, attention out of turn, grown buffers, and malformed packets
// refused as link errors.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "task/apl_link.h"

namespace zolt {
namespace {

// Two links joined by a socket pair.
struct Pair {
  APLLink a, b;
  Pair() {
    int s[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    a.Adopt(s[0]);
    b.Adopt(s[1]);
  }
  // Raw bytes written to b's peer: b receives them.
  void raw(const std::vector<uint8_t>& bytes) { ASSERT_EQ(::write(a.Socket(), bytes.data(), bytes.size()), ssize_t(bytes.size())); }
};

// A character vector value image: state, flags, size, type, rank 1, length.
std::vector<uint8_t> char_vector(const std::string& s) {
  const uint32_t size = uint32_t((16 + s.size() + 3) & ~size_t(3));
  std::vector<uint8_t> v(size, 0);
  std::memcpy(&v[4], &size, 4);
  v[8] = 11;
  v[10] = 4;
  const uint32_t n = uint32_t(s.size());
  std::memcpy(&v[12], &n, 4);
  std::memcpy(&v[16], s.data(), s.size());
  return v;
}

std::vector<uint8_t> int_vector(std::vector<int32_t> xs) {
  const uint32_t size = uint32_t(16 + 4 * xs.size());
  std::vector<uint8_t> v(size, 0);
  std::memcpy(&v[4], &size, 4);
  v[8] = 7;
  v[10] = 4;
  const uint32_t n = uint32_t(xs.size());
  std::memcpy(&v[12], &n, 4);
  std::memcpy(&v[16], xs.data(), 4 * xs.size());
  return v;
}

TEST(LinkCodec, EveryRecordTypeCrossesInTheWritersOrder) {
  Pair p;
  const std::vector<uint8_t> entry = int_vector({1, -2, 300000});
  p.a.OpenRequest(2016, 0);
  const int32_t i = -7, h = 0x1234;
  const double d = 2.5;
  p.a.AppendPacketData(kParamInteger, &i);
  p.a.AppendPacketData(kParamDouble, &d);
  p.a.AppendPacketData(kParamString, "seven77");
  p.a.AppendPacketData(kParamWSEntry, entry.data());
  p.a.AppendPacketData(kParamHandle, &h);
  p.a.AppendPacketBlob("\x00\x01\x02", 3);
  p.a.AppendPacketData(kParamString, nullptr);
  p.a.AppendPacketBlob(nullptr, 9);
  p.a.SendData();
  CSCommand* c = p.b.AwaitCommand();
  EXPECT_EQ(c->command(), 2016);
  EXPECT_EQ(c->parameters(), 8);
  EXPECT_EQ(p.b.GetIntegerData(0), -7);
  EXPECT_EQ(p.b.GetDoubleData(1), 2.5);
  EXPECT_STREQ(p.b.GetCStringData(2), "seven77");
  EXPECT_EQ(std::memcmp(p.b.GetWSEntryData(3), entry.data(), entry.size()), 0);
  EXPECT_EQ(p.b.GetHandleData(4), 0x1234);
  uint32_t n = 99;
  const uint8_t* blob = p.b.GetBlobData(5, &n);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(blob[2], 2);
  EXPECT_EQ(p.b.GetCStringData(6), nullptr);
  EXPECT_EQ(p.b.GetBlobData(7, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(p.b.HadInterrupt(), 0);
  // Reads of the wrong type, or past the last parameter, are link errors.
  EXPECT_THROW(p.b.GetIntegerData(2), LinkError);
  EXPECT_THROW(p.b.GetCStringData(0), LinkError);
  EXPECT_THROW(p.b.GetIntegerData(8), LinkError);
  // Copies out: whole, too long, or null.
  std::vector<uint8_t> dest(64);
  EXPECT_EQ(p.b.TransferWSEntry(3, dest.data(), 64), 0);
  EXPECT_EQ(p.b.TransferWSEntry(3, dest.data(), 8), 4);
  EXPECT_EQ(p.b.TransferWSEntry(6, dest.data(), 64), 28);
  EXPECT_EQ(p.b.TransferBlob(5, dest.data(), 64), 0);
  EXPECT_EQ(p.b.TransferBlob(5, dest.data(), 2), 4);
}

TEST(LinkCodec, RecordSizes) {
  // Strings with their zero byte: up to 8 bytes of data take 24 bytes.
  const struct {
    const char* text;
    uint32_t bytes;
  } cases[] = {{"", 24}, {"1234567", 24}, {"12345678", 32}, {"123456789012345", 32}, {"1234567890123456", 40}};
  for (const auto& c : cases) {
    APLLink l;
    l.OpenRequest(2005, 0);
    l.AppendPacketData(kParamString, c.text);
    uint32_t bytes;
    std::memcpy(&bytes, l.Sending() + 4, 4);
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

// A packet as a big-endian writer sends it: header, then records.
struct BigEndianPacket {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(32, 0);
  int count = 0;
  static void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + size_t(k)] = uint8_t(x >> (24 - 8 * k));
  }
  explicit BigEndianPacket(int16_t code) {
    bytes[8] = 1;
    bytes[9] = 4;
    bytes[12] = uint8_t(code >> 8);
    bytes[13] = uint8_t(code);
  }
  void record(uint32_t type, const std::vector<uint8_t>& data, uint32_t n = 1) {
    const size_t at = bytes.size();
    const uint32_t size = uint32_t(data.size() <= 8 ? 24 : 16 + ((data.size() + 7) & ~size_t(7)));
    bytes.resize(at + size, 0);
    put32(bytes, at, type);
    put32(bytes, at + 4, size);
    put32(bytes, at + 8, n);
    if (!data.empty()) std::memcpy(&bytes[at + 16], data.data(), data.size());
    ++count;
  }
  std::vector<uint8_t> finish() {
    put32(bytes, 4, uint32_t(bytes.size() - 32));
    bytes[14] = uint8_t(count >> 8);
    bytes[15] = uint8_t(count);
    return bytes;
  }
};

TEST(LinkCodec, APacketOfTheOtherOrderIsConverted) {
  BigEndianPacket pk(2021);
  pk.record(kParamInteger, {0xFF, 0xFF, 0xFF, 0xF9});  // -7
  pk.record(kParamDouble, {0x40, 0x04, 0, 0, 0, 0, 0, 0});  // 2.5
  pk.record(kParamString, {'a', 'b', 'c', 0});
  pk.record(kParamHandle, {0, 0, 0x12, 0x34});
  pk.record(kParamBlob, {1, 2, 3, 4, 5}, 5);
  // A character vector "xyz" and an integer vector 1 -2, big-endian.
  pk.record(kParamWSEntry, {0, 0, 0, 0, 0, 0, 0, 20, 11, 0, 0, 4, 0, 0, 0, 3, 'x', 'y', 'z', 0});
  pk.record(kParamWSEntry, {0, 0, 0, 0, 0, 0, 0, 24, 7, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE});
  pk.record(kParamNull, {});
  Pair p;
  p.raw(pk.finish());
  CSCommand* c = p.b.AwaitCommand();
  EXPECT_EQ(c->command(), 2021);
  EXPECT_EQ(p.b.GetIntegerData(0), -7);
  EXPECT_EQ(p.b.GetDoubleData(1), 2.5);
  EXPECT_STREQ(p.b.GetCStringData(2), "abc");
  EXPECT_EQ(p.b.GetHandleData(3), 0x1234);
  uint32_t n;
  const uint8_t* blob = p.b.GetBlobData(4, &n);
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(blob[0], 1);
  EXPECT_EQ(blob[4], 5);
  EXPECT_EQ(std::memcmp(p.b.GetWSEntryData(5), char_vector("xyz").data(), 20), 0);
  EXPECT_EQ(std::memcmp(p.b.GetWSEntryData(6), int_vector({1, -2}).data(), 24), 0);
  EXPECT_EQ(p.b.GetWSEntryData(7), nullptr);
}

TEST(LinkCodec, AttentionOutOfTurn) {
  Pair p;
  // Attention packets before a request are consumed and reported with it;
  // the sender knows an attention is ahead until it sends something else.
  EXPECT_FALSE(p.a.AttentionAhead());
  p.a.SendAttentionPacket();
  p.a.SendAttentionPacket();
  EXPECT_TRUE(p.a.AttentionAhead());
  p.a.OpenRequest(1004, 0);
  p.a.AppendPacketData(kParamString, "line");
  p.a.SendData();
  EXPECT_FALSE(p.a.AttentionAhead());
  CSCommand* c = p.b.AwaitCommand();
  EXPECT_EQ(c->command(), 1004);
  EXPECT_EQ(p.b.HadInterrupt(), 1);
  // A response being built takes the bit instead of a packet of its own,
  // and is the attention ahead once sent.
  p.a.OpenResponse(0);
  p.a.SendAttentionPacket();
  p.a.SendData();
  EXPECT_TRUE(p.a.AttentionAhead());
  p.b.WaitForData();
  EXPECT_EQ(p.b.ReceivedCommand(), 3000);
  EXPECT_EQ(p.b.HadInterrupt(), 1);
  p.a.OpenResponse(0);
  p.a.SendData();
  EXPECT_FALSE(p.a.AttentionAhead());
  p.b.WaitForData();
  EXPECT_EQ(p.b.HadInterrupt(), 0);
  // The server's poll: nothing waiting, an attention packet, then any other
  // packet is a link error.
  EXPECT_EQ(p.b.CheckAttentionPacket(), 0);
  p.a.SendAttentionPacket();
  EXPECT_EQ(p.b.CheckAttentionPacket(), 1);
  p.a.OpenRequest(1005, 0);
  p.a.SendData();
  EXPECT_THROW(p.b.CheckAttentionPacket(), LinkError);
}

TEST(LinkCodec, GrownBuffersCarryLargePackets) {
  Pair p;
  std::vector<uint8_t> big(3 * 1024 * 1024 + 5);
  std::mt19937 rng(7);
  for (uint8_t& x : big) x = uint8_t(rng());
  std::thread writer([&] {
    p.a.OpenRequest(2027, int64_t(big.size()) + 4096);
    p.a.AppendPacketBlob(big.data(), uint32_t(big.size()));
    p.a.SendData();
    // Back to the standard buffer for a small one.
    p.a.OpenRequest(2029, 0);
    const int32_t h = 1;
    p.a.AppendPacketData(kParamHandle, &h);
    p.a.SendData();
  });
  p.b.WaitForData();
  uint32_t n;
  const uint8_t* got = p.b.GetBlobData(0, &n);
  ASSERT_EQ(n, big.size());
  EXPECT_EQ(std::memcmp(got, big.data(), n), 0);
  p.b.WaitForData();
  EXPECT_EQ(p.b.ReceivedCommand(), 2029);
  writer.join();
  // A record that does not fit the send buffer is a link error.
  APLLink l;
  l.OpenRequest(2027, 0);
  EXPECT_THROW(l.AppendPacketBlob(big.data(), uint32_t(big.size())), LinkError);
}

TEST(LinkCodec, MalformedPacketsAreLinkErrors) {
  auto header = [](uint32_t bytes, uint16_t count, uint16_t code = 2005, uint8_t flags = 0, uint8_t order = 0) {
    std::vector<uint8_t> h(32, 0);
    std::memcpy(&h[4], &bytes, 4);
    h[8] = order;
    h[9] = 4;
    h[11] = flags;
    std::memcpy(&h[12], &code, 2);
    std::memcpy(&h[14], &count, 2);
    return h;
  };
  auto record = [](uint32_t type, uint32_t size, uint32_t n, std::vector<uint8_t> data) {
    std::vector<uint8_t> r(16, 0);
    std::memcpy(&r[0], &type, 4);
    std::memcpy(&r[4], &size, 4);
    std::memcpy(&r[8], &n, 4);
    r.insert(r.end(), data.begin(), data.end());
    return r;
  };
  auto packet = [&](std::vector<uint8_t> rec, uint16_t count = 1) {
    std::vector<uint8_t> p = header(uint32_t(rec.size()), count);
    p.insert(p.end(), rec.begin(), rec.end());
    return p;
  };
  std::vector<uint8_t> entry = char_vector("abcdefgh");
  std::vector<uint8_t> long_entry = entry;
  long_entry[4] = 200;  // its length beyond its record
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"record smaller than its head", packet(record(0, 8, 1, {0, 0, 0, 0, 0, 0, 0, 0}))},
      {"size not a multiple of 8", packet(record(0, 20, 1, {1, 0, 0, 0}))},
      {"record beyond the packet", packet(record(0, 48, 1, {1, 0, 0, 0, 0, 0, 0, 0}))},
      {"more records than bytes", packet(record(0, 24, 1, {1, 0, 0, 0, 0, 0, 0, 0}), 2)},
      {"unknown type", packet(record(9, 24, 1, {0, 0, 0, 0, 0, 0, 0, 0}))},
      {"string without its zero", packet(record(2, 24, 1, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}))},
      {"blob count beyond its record", packet(record(5, 24, 9, {1, 2, 3, 4, 5, 6, 7, 8}))},
      {"entry longer than its record", packet(record(3, uint32_t(16 + entry.size()), 1, long_entry))},
      {"entry too short", packet(record(3, 24, 1, {0, 0, 0, 0, 8, 0, 0, 0}))},
      {"packet over 64 MB", header(64u * 1024 * 1024, 0)},
      {"attention with parameters", header(8, 0, 1036, 1)},
      {"unknown byte order", header(0, 0, 2005, 0, 7)},
      {"peer gone in the header", std::vector<uint8_t>(10, 0)},
  };
  for (const auto& [what, bytes] : cases) {
    Pair p;
    p.raw(bytes);
    ::shutdown(p.a.Socket(), SHUT_WR);  // a short packet ends, not waits
    EXPECT_THROW(p.b.WaitForData(), LinkError) << what;
  }
}

}  // namespace
}  // namespace zolt
