// The clipboard ("scrap"): data kept by type, four-character flavours such as
// 'TEXT', 'styl', 'utxt' and 'PICT'. Putting data may first clear what is
// there, so that the clipboard holds one item in several flavours. The data
// is kept in the process; a host with a system clipboard (the GTK host)
// shares the text flavour with it: 'TEXT' (UTF-8) put here goes there too,
// and text another program put there is what 'TEXT' reads here.
#pragma once

#include <cstdint>
#include <optional>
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

// The system clipboard's text, as a host offers it. Reached only from the
// thread that installed it (the one that runs the host).
class ScrapSystemClipboard {
 public:
  virtual ~ScrapSystemClipboard() = default;
  virtual void PutText(std::string_view utf8) = 0;
  // Text another program put on the system clipboard since it was last
  // asked; nullopt when there is none.
  virtual std::optional<std::string> ForeignText() = 0;
};

class UScrap {
 public:
  // Installs (or, with null, removes) the system clipboard, for the calling
  // thread.
  static void SetSystemClipboard(ScrapSystemClipboard* system);
  // Stores data of a type, clearing every other type first when asked.
  static void SetData(FlavorType type, std::span<const uint8_t> data, bool clear = true);
  // The size of the data of a type, 0 when there is none; copies it into out
  // when out is given.
  static int32_t GetData(FlavorType type, std::vector<uint8_t>* out);
  static bool HasData(FlavorType type);
  static void ClearData();
};

}  // namespace zolt
