// Streams of object data (big-endian) from which panes are built, and the
// layout text that becomes such streams.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"
#include "platform/geometry.h"

namespace zolt {

struct SPaneInfo;

struct SWindowInfo;
class LView;

class LStream {
 public:
  LStream() = default;
  explicit LStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  std::size_t GetLength() const { return data_.size(); }
  std::size_t GetMarker() const { return pos_; }
  void SetMarker(std::size_t at) { pos_ = std::min(at, data_.size()); }
  bool AtEnd() const { return pos_ >= data_.size(); }
  // Reads past the end throw LException(err_NilPointer).
  uint8_t ReadUInt8();
  int16_t ReadInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32() { return uint32_t(ReadInt32()); }
  bool ReadBool() { return ReadUInt8() != 0; }
  // A length byte and that many characters.
  std::string ReadPString();
  Rect ReadRect();  // top, left, bottom, right
  std::vector<uint8_t> ReadBlock(std::size_t n);
  void ReadPaneInfo(SPaneInfo& info);
  template <typename T>
  void ReadViewInfo(T& v) {
    v.imageSize.width = ReadInt32();
    v.imageSize.height = ReadInt32();
    v.scrollPos.h = ReadInt32();
    v.scrollPos.v = ReadInt32();
    v.scrollUnit.h = ReadInt32();
    v.scrollUnit.v = ReadInt32();
    v.reconcileOverhang = ReadInt16();
  }

  void WriteUInt8(uint8_t v) { data_.push_back(v); }
  void WriteInt16(int16_t v);
  void WriteInt32(int32_t v);
  void WritePString(std::string_view s);
  void WriteBlock(std::span<const uint8_t> b) { data_.insert(data_.end(), b.begin(), b.end()); }
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  std::size_t pos_ = 0;
};

// Layout text: a window or a set of panes, one object after another,
// compiled into the tagged records that UReanimator reads. See layout.md.
// Throws LException on a malformed text; *error gets the line and reason.
std::vector<uint8_t> CompileLayout(std::string_view text, std::string* error = nullptr);

}  // namespace zolt
