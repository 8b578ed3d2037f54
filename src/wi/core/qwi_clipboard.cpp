// Reading and writing the clipboard as APL values, by flavour.
#include "wi/core/qwi_clipboard.h"

#include <cstring>
#include <span>
#include <vector>

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_values.h"

namespace zolt {

using namespace img;

namespace {

// The elements of a simple value of rank 2 or less; a character matrix
// must have one row (16), other ranks are refused (16).
int simple_count(const uint8_t* value, uint32_t& n) {
  const uint32_t rank = rd16(value + 10) / 4;
  if (rank > 2) return kQwiRank;
  if (rank == 2 && value[8] == kChar && rd32(value + 12) != 1) return kQwiRank;
  n = 1;
  for (uint32_t i = 0; i < rank; ++i) n *= rd32(value + 12 + 4 * i);
  return kQwiOk;
}

const uint8_t* data_of(const uint8_t* value) { return value + 12 + rd16(value + 10); }

// An integer vector of n elements whose data bytes are `bytes` (zero
// padded to whole elements), each element's most significant byte first as
// the system shows the bytes of numbers on every host.
Image bytes_as_integers(const std::vector<uint8_t>& bytes) {
  const uint32_t n = uint32_t((bytes.size() + 3) / 4);
  Image out(16 + 4 * size_t(n), 0);
  wr32(out.data() + 4, uint32_t(out.size()));
  out[8] = kInt;
  wr16(out.data() + 10, 4);
  wr32(out.data() + 12, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) {
      const size_t at = 4 * size_t(i) + k;
      word = word << 8 | (at < bytes.size() ? bytes[at] : 0);
    }
    wr32(out.data() + 16 + 4 * size_t(i), word);
  }
  return out;
}

}  // namespace

int mac_read_clipboard(FlavorType flavour, uint8_t* result, int32_t space) {
  std::vector<uint8_t> bytes;
  const int32_t size = UScrap::GetData(flavour, nullptr);
  if (size <= 0) {
    if (flavour == kScrapFlavorTypeText) return put_image(empty_text_image(), result, space);
    if (space < 16) return kQwiTooSmall;
    return return_empty_vector(result);
  }
  if (int64_t(size) + 20 > int64_t(space)) return kQwiTooSmall;
  UScrap::GetData(flavour, &bytes);
  if (flavour == kScrapFlavorTypeText)
    return put_image(translated_text_image(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                     result, space);
  if (flavour == kScrapFlavorTypeUnicode) {
    // Units big-endian, as the clipboard holds them.
    std::vector<uint8_t> units;
    units.reserve(bytes.size() * 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const uint8_t word[4] = {0, 0, bytes[i], bytes[i + 1]};
      units.insert(units.end(), word, word + 4);
    }
    return put_image(bytes_as_integers(units), result, space);
  }
  return put_image(bytes_as_integers(bytes), result, space);
}

int mac_write_clipboard(FlavorType flavour, const uint8_t* value) {
  const uint8_t type = value[8];
  uint32_t n = 0;
  if (type != kChar && type != kInt) return kQwiDomain;
  if (int rc = simple_count(value, n)) return rc;
  const uint8_t* d = data_of(value);
  std::vector<uint8_t> bytes;
  if (flavour == kScrapFlavorTypeText) {
    if (type != kChar) return kQwiDomain;
    bytes.reserve(n);
    for (uint32_t i = 0; i < n; ++i) bytes.push_back(fontout(d[i]));
  } else if (flavour == kScrapFlavorTypeUnicode) {
    bytes.reserve(2 * size_t(n));
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t unit = type == kChar ? convert_to_unicode(d[i]) & 0xFFFF : rd32(d + 4 * i) & 0xFFFF;
      bytes.push_back(uint8_t(unit >> 8));
      bytes.push_back(uint8_t(unit));
    }
  } else {
    // Characters as they are; integers most significant byte first.
    if (type == kChar) {
      bytes.assign(d, d + n);
    } else {
      bytes.reserve(4 * size_t(n));
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = rd32(d + 4 * i);
        for (int k = 3; k >= 0; --k) bytes.push_back(uint8_t(v >> (8 * k)));
      }
    }
  }
  UScrap::SetData(flavour, std::span<const uint8_t>(bytes.data(), bytes.size()), true);
  return kQwiOk;
}

}  // namespace zolt
