// The clipboard ("scrap"): data kept by type, four-character flavours such as
// 'TEXT', 'styl', 'utxt' and 'PICT'. Putting data may first clear what is
// there, so that the clipboard holds one item in several flavours.
//
// Where the item lives is the host's affair (HostClipboard): without a host
// clipboard the flavours are kept in the process; the GTK host puts the
// text flavours on the system clipboard as UTF-8 and keeps the others
// beside it. 'TEXT' is 8-bit text in the font code, 'utxt' UTF-16 in
// big-endian order; the font code meets Unicode through the codec that the
// layer owning the font's table installs (Latin-1 until then).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace zolt {

using FlavorType = uint32_t;
inline constexpr FlavorType kScrapFlavorTypeText = FourCharCode("TEXT");
inline constexpr FlavorType kScrapFlavorTypeTextStyle = FourCharCode("styl");
inline constexpr FlavorType kScrapFlavorTypeUnicode = FourCharCode("utxt");
inline constexpr FlavorType kScrapFlavorTypePicture = FourCharCode("PICT");

// Between 8-bit text of the font code and Unicode.
struct ScrapTextCodec {
  char32_t (*to_unicode)(uint8_t fontCode) = nullptr;
  uint8_t (*from_unicode)(char32_t codePoint) = nullptr;
};

// A clipboard a host provides. Sizes are in bytes.
class HostClipboard {
 public:
  virtual ~HostClipboard() = default;
  virtual void SetData(FlavorType type, std::span<const uint8_t> data, bool clear) = 0;
  // The size of the data of a type (0 when there is none), copied into out
  // when out is given.
  virtual int32_t GetData(FlavorType type, std::vector<uint8_t>* out) = 0;
  virtual bool HasData(FlavorType type) = 0;
  virtual void Clear() = 0;
};

class UScrap {
 public:
  // Stores data of a type, clearing every other type first when asked.
  static void SetData(FlavorType type, std::span<const uint8_t> data, bool clear = true);
  // The size of the data of a type, 0 when there is none; copies it into out
  // when out is given.
  static int32_t GetData(FlavorType type, std::vector<uint8_t>* out);
  static bool HasData(FlavorType type);
  static void ClearData();

  static void SetTextCodec(const ScrapTextCodec& codec);
  static const ScrapTextCodec& TextCodec();
};

// The conversions of text between the font code (through the installed
// codec), UTF-8 and UTF-16BE, used by a host clipboard for its text
// flavours and by text files. Line ends become LF on the way out to UTF-8
// (CR, LF and CR LF alike) and CR on the way in.
std::string FontTextToUTF8(std::span<const uint8_t> fontText);
std::vector<uint8_t> UTF8ToFontText(std::string_view utf8);
// An odd last byte is not used; a lone surrogate reads as U+FFFD.
std::string UTF16BEToUTF8(std::span<const uint8_t> utf16);
// The code points of UTF-16BE text, a surrogate pair as one; a lone
// surrogate stays as it is, and an odd last byte is not used.
std::u32string UTF16BECodePoints(std::span<const uint8_t> utf16);
std::vector<uint8_t> UTF8ToUTF16BE(std::string_view utf8);

}  // namespace zolt
