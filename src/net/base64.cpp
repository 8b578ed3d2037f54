// The base64 codec of the mail objects and the HTTP engine.
#include "net/base64.h"

#include <array>
#include <cstdint>

namespace zolt::net {

namespace {

// Encodes bytes as base64 text and decodes such text back. A Base64Writer keeps up to two
// unencoded bytes and the line position between calls, so Finish has to follow the last Add or
// those bytes are missing from the text. Base64Encode is one Add and one Finish on a fresh writer.
// Decoding goes through a table that is computed from the alphabet at compile time.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 128;
constexpr uint8_t kForeign = 64;

constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> t{};
  for (auto& e : t) e = kForeign;
  for (uint8_t i = 0; i < 64; ++i) t[uint8_t(kAlphabet[i])] = i;
  return t;
}
constexpr std::array<uint8_t, 256> kDecode = make_decode_table();

}  // namespace

void Base64Writer::put(char c, std::string& out) {
  out.push_back(c);
  if (break_lines_ && ++column_ == kLineLength) {
    out += "\r\n";
    column_ = 0;
  }
}

void Base64Writer::Add(std::string_view in, std::string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  size_t n = in.size();
  // A group begun by the last piece is completed first.
  while (held_count_ > 0 && held_count_ < 3 && n > 0) {
    // With two bytes held, the next byte completes the group. After "ab" and then "cde", c goes
    // out with a and b, while d and e are held in turn.
    if (held_count_ == 2) {
      const uint32_t v = uint32_t(held_[0]) << 16 | uint32_t(held_[1]) << 8 | *p;
      put(kAlphabet[v >> 18], out);
      put(kAlphabet[(v >> 12) & 63], out);
      put(kAlphabet[(v >> 6) & 63], out);
      put(kAlphabet[v & 63], out);
      held_count_ = 0;
    } else {
      held_[held_count_++] = *p;
    }
    ++p;
    --n;
  }
  // For 300 bytes this reserves 400 characters and 8 for line ends: three full lines, and one more
  // because an earlier piece may have begun the current line.
  out.reserve(out.size() + n / 3 * 4 + (break_lines_ ? 2 * (n / 3 * 4 / kLineLength + 1) : 0));
  for (; n >= 3; n -= 3, p += 3) {
    const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    put(kAlphabet[v >> 18], out);
    put(kAlphabet[(v >> 12) & 63], out);
    put(kAlphabet[(v >> 6) & 63], out);
    put(kAlphabet[v & 63], out);
  }
  // Here either held_count_ is 0 or n is, so at most two bytes are stored and held_ cannot
  // overflow.
  for (; n > 0; --n, ++p) held_[held_count_++] = *p;
}

void Base64Writer::Finish(std::string& out) {
  if (held_count_ > 0) {
    // A single held byte 77 gives the indexes 19 and 16, so the text is "TQ==".
    const uint32_t v = uint32_t(held_[0]) << 16 | (held_count_ == 2 ? uint32_t(held_[1]) << 8 : 0);
    put(kAlphabet[v >> 18], out);
    put(kAlphabet[(v >> 12) & 63], out);
    put(held_count_ == 2 ? kAlphabet[(v >> 6) & 63] : '=', out);
    put('=', out);
    held_count_ = 0;
  }
  out += "\r\n";
  column_ = 0;
}

std::string Base64Encode(std::string_view in, bool break_lines) {
  std::string out;
  Base64Writer writer(break_lines);
  writer.Add(in, out);
  writer.Finish(out);
  return out;
}

std::string Base64Decode(std::string_view in) {
  std::string out;
  out.reserve(in.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int count = 0;
  for (const char ch : in) {
    // This test has to come before the lookup, since the table marks "=" as foreign and it would
    // be skipped.
    if (ch == '=') break;
    const uint8_t v = kDecode[uint8_t(ch)];
    if (v == kForeign) continue;
    acc = acc << 6 | v;
    if (++count == 4) {
      out.push_back(char(acc >> 16));
      out.push_back(char(acc >> 8));
      out.push_back(char(acc));
      acc = 0;
      count = 0;
    }
  }
  // Two characters hold 12 bits, of which the low 4 are filler: 19 and 16 make 1232, and 1232 >> 4
  // is 77.
  if (count == 2) {
    out.push_back(char(acc >> 4));
  } else if (count == 3) {
    out.push_back(char(acc >> 10));
    out.push_back(char(acc >> 2));
  }
  return out;
}

}  // namespace zolt::net
