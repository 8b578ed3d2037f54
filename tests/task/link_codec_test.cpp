// The link's packets on a socket pair: records of every type in both byte
// orders, attention out of turn, values of any size in any place, answers
// over their bound read past as WS FULL, what a peer announces held only as
// it comes, and malformed packets refused as link errors.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "support/fuzz_seeds.h"
#include "support/scaled_deadline.h"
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
  // A response opened again in a larger buffer (its value made anew there)
  // keeps the interrupt that came to the first.
  p.a.OpenResponse(0);
  p.a.SendAttentionPacket();
  p.a.OpenResponse(4 * int64_t(link::kStandardBuffer));
  p.a.SendData();
  p.b.WaitForData();
  EXPECT_EQ(p.b.HadInterrupt(), 1);
  p.a.OpenResponse(0);
  p.a.SendData();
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
  // A record that would make a packet larger than a peer takes is a link
  // error, before anything of it is read.
  APLLink l;
  l.OpenRequest(2027, 0);
  EXPECT_THROW(l.AppendPacketBlob(big.data(), uint32_t(link::kMaxPacket)), LinkError);
}

// A value image of a character vector of n characters (any bytes).
std::vector<uint8_t> chars_of(size_t n, std::mt19937& rng) {
  std::string text(n, ' ');
  for (char& c : text) c = char(1 + rng() % 255);
  return char_vector(text);
}

// Values of every size, in each place among small records, cross whole:
// those too large for the send buffer go to the socket from where they lie
// (the buffer is not grown for them), and a packet larger than the receive
// buffer is read whole; the link goes on with the next packet.
TEST(LinkCodec, ValuesOfAnySizeCrossWholeInAnyPlace) {
  const size_t room = size_t(link::kStandardBuffer) - 32 - 24 - 16;
  const size_t sizes[] = {0, 7, 8, 9, 1000, room - 64, room, room + 1, 3 * 1024 * 1024 + 5};
  enum Kind { kBlob, kEntry, kString };
  std::mt19937 rng(2017);
  for (const size_t n : sizes)
    for (const Kind kind : {kBlob, kEntry, kString}) {
      SCOPED_TRACE("size " + std::to_string(n) + " kind " + std::to_string(int(kind)));
      std::vector<uint8_t> bytes(n);
      for (uint8_t& b : bytes) b = uint8_t(1 + rng() % 255);
      std::vector<uint8_t> entry = chars_of(n, rng);
      std::string text(bytes.begin(), bytes.end());
      Pair p;
      auto append = [&] {
        if (kind == kBlob) p.a.AppendPacketBlob(bytes.data(), uint32_t(n));
        if (kind == kEntry) p.a.AppendPacketData(kParamWSEntry, entry.data());
        if (kind == kString) p.a.AppendPacketData(kParamString, text.c_str());
      };
      std::thread writer([&] {
        // The value first, in the middle, and twice with a small record
        // between; then a small packet.
        p.a.OpenRequest(2016, 0);
        append();
        const int32_t i = -7;
        p.a.AppendPacketData(kParamInteger, &i);
        append();
        p.a.AppendPacketData(kParamString, "between");
        append();
        const int32_t before = int32_t(*reinterpret_cast<const uint32_t*>(p.a.Sending() + 4));
        p.a.SendData();
        p.a.OpenRequest(2029, 0);
        p.a.AppendPacketData(kParamInteger, &before);
        p.a.SendData();
      });
      p.b.WaitForData();
      EXPECT_EQ(p.b.ReceivedCommand(), 2016);
      ASSERT_EQ(CSCommand{p.b.Received()}.parameters(), 5);
      EXPECT_EQ(p.b.GetIntegerData(1), -7);
      EXPECT_STREQ(p.b.GetCStringData(3), "between");
      for (int at : {0, 2, 4}) {
        if (kind == kBlob) {
          uint32_t got = 0;
          const uint8_t* b = p.b.GetBlobData(at, &got);
          ASSERT_EQ(got, n) << at;
          // (None for no bytes: a null record.)
          if (n != 0) {
            EXPECT_EQ(std::memcmp(b, bytes.data(), n), 0) << at;
          }
        }
        if (kind == kEntry) {
          std::vector<uint8_t> out(entry.size());
          ASSERT_EQ(p.b.TransferWSEntry(at, out.data(), int64_t(out.size())), 0) << at;
          EXPECT_EQ(out, entry) << at;
          EXPECT_EQ(p.b.TransferWSEntry(at, out.data(), int64_t(out.size()) - 1), 4) << at;
        }
        if (kind == kString) {
          EXPECT_EQ(std::string(p.b.GetCStringData(at)), text) << at;
        }
      }
      p.b.WaitForData();
      EXPECT_EQ(p.b.ReceivedCommand(), 2029);
      writer.join();
      // The header counted every byte of the packet, those sent from outside
      // the buffer too.
      const uint64_t value = kind == kBlob ? n : kind == kEntry ? entry.size() : n + 1;
      EXPECT_EQ(uint32_t(p.b.GetIntegerData(0)), 3 * link::record_size(value) + 24 + 24);
    }
}

// An answer larger than the bound its requester set (the room it has for
// the value) is read past, nothing of it held, and stands as the answer WS
// FULL: one integer, 4, its interrupt kept. The bound is the next packet's
// only, and the link goes on in step.
TEST(LinkCodec, AnAnswerOverItsBoundIsReadPastAsWSFull) {
  const struct {
    uint64_t bound;
    size_t value;
    bool dropped;
  } cases[] = {
      {1000, 500, false},
      {1000, 100000, true},
      {0, 60000, false},  // within the room kept beside a value
      {0, 70000, true},
      {5u << 20, 3u << 20, false},
      {5u << 20, 6u << 20, true},
  };
  std::mt19937 rng(4);
  for (const auto& c : cases) {
    SCOPED_TRACE("bound " + std::to_string(c.bound) + " value " + std::to_string(c.value));
    const std::vector<uint8_t> entry = chars_of(c.value, rng);
    Pair p;
    std::thread writer([&] {
      for (int round = 0; round < 2; ++round) {
        p.a.OpenResponse(0);
        p.a.SendAttentionPacket();  // travels with the answer
        const int32_t code = 0;
        p.a.AppendPacketData(kParamInteger, &code);
        p.a.AppendPacketData(kParamWSEntry, entry.data());
        p.a.AppendPacketData(kParamString, "lines");
        p.a.SendData();
      }
      p.a.OpenRequest(2005, 0);
      p.a.AppendPacketData(kParamString, "next");
      p.a.SendData();
    });
    p.b.BoundAnswer(c.bound);
    p.b.WaitForData();
    EXPECT_EQ(p.b.ReceivedCommand(), 3000);
    EXPECT_EQ(p.b.HadInterrupt(), 1);
    EXPECT_EQ(p.b.Dropped(), c.dropped);
    if (c.dropped) {
      EXPECT_EQ(CSCommand{p.b.Received()}.parameters(), 1);
      EXPECT_EQ(p.b.GetIntegerData(0), 4);
      EXPECT_THROW(p.b.GetWSEntryData(1), LinkError);
    } else {
      EXPECT_EQ(std::memcmp(p.b.GetWSEntryData(1), entry.data(), entry.size()), 0);
      EXPECT_STREQ(p.b.GetCStringData(2), "lines");
    }
    // Unbounded, the same answer is taken whole.
    p.b.WaitForData();
    EXPECT_FALSE(p.b.Dropped());
    EXPECT_EQ(std::memcmp(p.b.GetWSEntryData(1), entry.data(), entry.size()), 0);
    p.b.WaitForData();
    EXPECT_STREQ(p.b.GetCStringData(0), "next");
    writer.join();
  }
  // A packet of the other byte order read past answers in this one.
  BigEndianPacket pk(3000);
  pk.record(kParamInteger, {0, 0, 0, 0});
  pk.record(kParamBlob, std::vector<uint8_t>(70000, 7), 70000);
  Pair p;
  p.raw(pk.finish());
  p.b.BoundAnswer(10);
  p.b.WaitForData();
  ASSERT_TRUE(p.b.Dropped());
  EXPECT_EQ(p.b.GetIntegerData(0), 4);
}

// The resident memory of this process, in bytes.
uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * uint64_t(::sysconf(_SC_PAGESIZE));
}

// A peer's packet is held only as far as its bytes came: one announcing a
// gigabyte and sending two megabytes takes about those two, however long it
// waits; one announcing more than the largest packet is refused at once,
// without a byte more read; one announcing more than this side can have is
// read past as WS FULL.
TEST(LinkCodec, WhatAPeerAnnouncesIsHeldOnlyAsItComes) {
  auto header = [](uint32_t bytes, uint16_t count) {
    std::vector<uint8_t> h(32, 0);
    std::memcpy(&h[4], &bytes, 4);
    h[9] = 4;
    const uint16_t code = 2016;
    std::memcpy(&h[12], &code, 2);
    std::memcpy(&h[14], &count, 2);
    return h;
  };
  {
    const uint32_t announced = 1u << 30;
    std::vector<uint8_t> start = header(announced, 1);
    const uint32_t type = kParamBlob, size = announced, n = announced - 16;
    start.resize(48, 0);
    std::memcpy(&start[32], &type, 4);
    std::memcpy(&start[36], &size, 4);
    std::memcpy(&start[40], &n, 4);
    Pair p;
    const uint64_t before = resident_bytes();
    std::atomic<bool> failed{false};
    std::thread reader([&] {
      try {
        p.b.WaitForData();
      } catch (const LinkError&) {
        failed = true;
      }
    });
    p.raw(start);
    const std::vector<uint8_t> part(2u << 20, 9);
    std::thread writer([&] { p.raw(part); });
    writer.join();
    // Every byte sent has been taken by the reader, which waits for more.
    int unread = 1;
    for (test::ScaledDeadline by(60); unread != 0 && !by.passed();) {
      ASSERT_EQ(::ioctl(p.b.Socket(), FIONREAD, &unread), 0);
      if (unread != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(unread, 0);
    EXPECT_LT(resident_bytes(), before + (64u << 20));
    ::shutdown(p.a.Socket(), SHUT_WR);
    reader.join();
    EXPECT_TRUE(failed);
  }
  {
    // Over the largest packet: refused with nothing more read (the peer
    // sends nothing more, and has not closed).
    Pair p;
    p.raw(header(uint32_t(link::kMaxPacket - 32 + 8), 0));
    EXPECT_THROW(p.b.WaitForData(), LinkError);
  }
}

// Random packets of every record type and of sizes up to a few pieces, in
// either byte order, some with a byte changed, read with and without a
// bound: each is taken, read past as WS FULL when over its bound, or refused
// as a link error; a sound one leaves the link in step for the next packet.
// (Each sound packet is also a seed of the link's fuzz target.)
TEST(LinkCodec, RandomPacketsAreTakenReadPastOrRefused) {
  std::mt19937 rng(1138);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  int taken = 0, dropped = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    const bool big_endian = pick(2) == 1;
    auto put32 = [&](std::vector<uint8_t>& v, size_t at, uint32_t x) {
      for (int k = 0; k < 4; ++k) v[at + size_t(k)] = uint8_t(big_endian ? x >> (24 - 8 * k) : x >> (8 * k));
    };
    std::vector<uint8_t> packet(32, 0);
    packet[8] = big_endian ? 1 : 0;
    packet[9] = 4;
    const uint16_t code = uint16_t(pick(2) ? 3000 : 2000 + pick(52));
    packet[12] = uint8_t(big_endian ? code >> 8 : code);
    packet[13] = uint8_t(big_endian ? code : code >> 8);
    const uint32_t count = pick(6);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t type = pick(7);
      uint32_t n = type == kParamInteger || type == kParamHandle ? 4 : type == kParamDouble ? 8 : 0;
      std::vector<uint8_t> data;
      if (type == kParamString || type == kParamBlob) {
        n = pick(8) == 0 ? 70000 + pick(3u << 20) : pick(300);
        data.resize(n, uint8_t(1 + pick(200)));
        if (type == kParamString) data.push_back(0);
      } else if (type == kParamWSEntry) {
        const size_t chars = pick(8) == 0 ? 70000 + pick(2u << 20) : pick(100);
        data.assign(16 + ((chars + 3) & ~size_t(3)), uint8_t('a'));
        std::fill(data.begin(), data.begin() + 16, 0);
        put32(data, 4, uint32_t(data.size()));
        data[8] = 11;
        data[10 + (big_endian ? 1 : 0)] = 4;
        put32(data, 12, uint32_t(chars));
      } else {
        data.resize(n, uint8_t(pick(256)));
      }
      const size_t at = packet.size();
      const size_t size = link::record_size(data.size());
      packet.resize(at + size, 0);
      put32(packet, at, type);
      put32(packet, at + 4, uint32_t(size));
      put32(packet, at + 8, type == kParamBlob ? uint32_t(data.size()) : 1);
      std::copy(data.begin(), data.end(), packet.begin() + std::ptrdiff_t(at + 16));
    }
    put32(packet, 4, uint32_t(packet.size() - 32));
    packet[big_endian ? 14 : 15] = 0;
    packet[big_endian ? 15 : 14] = uint8_t(count);
    const bool sound = pick(4) != 0;
    if (sound && round < 40) test::write_fuzz_seed("fuzz_link", "packet" + std::to_string(round), packet, 0);
    if (!sound) packet[pick(uint32_t(std::min<size_t>(packet.size(), 200)))] = uint8_t(rng());
    const uint64_t bounds[] = {0, 100, 1u << 20, 4u << 20};
    const uint64_t bound = bounds[pick(4)];
    Pair p;
    // The writer stops where the reader stopped reading.
    std::thread writer([&] {
      for (size_t at = 0; at < packet.size();) {
        const ssize_t k = ::send(p.a.Socket(), packet.data() + at, packet.size() - at, MSG_NOSIGNAL);
        if (k <= 0) return;
        at += size_t(k);
      }
      try {
        p.a.OpenRequest(2005, 0);
        p.a.AppendPacketData(kParamString, "next");
        p.a.SendData();
      } catch (const LinkError&) {
        return;
      }
      ::shutdown(p.a.Socket(), SHUT_WR);
    });
    try {
      if (bound != 0) p.b.BoundAnswer(bound);
      p.b.WaitForData();
      if (p.b.Dropped()) {
        ++dropped;
        EXPECT_GT(packet.size(), bound) << round;
        EXPECT_EQ(p.b.GetIntegerData(0), 4) << round;
      } else {
        ++taken;
        EXPECT_EQ(CSCommand{p.b.Received()}.parameters(), int(count)) << round;
      }
      p.b.WaitForData();
      EXPECT_STREQ(p.b.GetCStringData(0), "next") << round;
    } catch (const LinkError&) {
      ++refused;
      EXPECT_FALSE(sound) << round;
    }
    // What the reader left unread ends with its socket.
    ::shutdown(p.b.Socket(), SHUT_RD);
    writer.join();
  }
  EXPECT_GT(taken, 50);
  EXPECT_GT(dropped, 10);
  EXPECT_GT(refused, 5);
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
      {"packet over the largest", header(uint32_t(link::kMaxPacket - 32 + 8), 0)},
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
