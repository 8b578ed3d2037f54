// The clipboard ("scrap"): data kept by type, four-character flavours such as
// 'TEXT', 'styl', 'utxt' and 'PICT'. Putting data may first clear what is
// there, so that the clipboard holds one item in several flavours. The data
// is kept in the process.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/exception.h"

namespace zolt {

using FlavorType = uint32_t;
inline constexpr FlavorType kScrapFlavorTypeText = FourCharCode("TEXT");
inline constexpr FlavorType kScrapFlavorTypeTextStyle = FourCharCode("styl");
inline constexpr FlavorType kScrapFlavorTypeUnicode = FourCharCode("utxt");
inline constexpr FlavorType kScrapFlavorTypePicture = FourCharCode("PICT");

class UScrap {
 public:
  // Stores data of a type, clearing every other type first when asked.
  static void SetData(FlavorType type, std::span<const uint8_t> data, bool clear = true);
  // The size of the data of a type, 0 when there is none; copies it into out
  // when out is given.
  static int32_t GetData(FlavorType type, std::vector<uint8_t>* out);
  static bool HasData(FlavorType type);
  static void ClearData();
};

}  // namespace zolt
