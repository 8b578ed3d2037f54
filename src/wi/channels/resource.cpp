// The resource channel.
#include "wi/channels/resource.h"

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "wi/channels/host_channels.h"
#include "wi/core/qwi_values.h"
#include "wi/channels/resource_file.h"

namespace zolt {

// Carries resource bytes between ResourceFile and character vectors, untranslated. A read needs
// room for the bytes and a 16-byte header. ResourceFile replaces whole resources, so an extending
// write fetches the old bytes, adds the new ones and puts everything back. The channel entries
// pass a as the type and b as the id.
int resource_read(int32_t subcode, int32_t type, int32_t id, uint8_t* result, int32_t space) {
  if (subcode != 1) return 24;
  bool missing = false;
  const auto bytes = ResourceFile::Get(uint32_t(type), int16_t(id), missing);
  if (!bytes) return missing ? 88 : 68;
  if (int64_t(bytes->size()) + 16 > int64_t(space)) return 4;
  return put_image(raw_text_image(std::basic_string_view<uint8_t>(bytes->data(), bytes->size())), result, space);
}

int resource_write(int32_t subcode, int32_t type, int32_t id, const uint8_t* value) {
  if (image_type_word(value) != kCharVector) return 12;
  if (subcode != 1 && subcode != 2) return 24;
  const uint32_t n = img::rd32(value + 12);
  std::vector<uint8_t> bytes;
  // Extending needs an existing, readable resource; replacing starts from no bytes and so also
  // creates.
  if (subcode == 2) {
    bool missing = false;
    auto old = ResourceFile::Get(uint32_t(type), int16_t(id), missing);
    if (!old) return 68;
    bytes = std::move(*old);
  }
  bytes.insert(bytes.end(), value + 16, value + 16 + n);
  return ResourceFile::Put(uint32_t(type), int16_t(id), bytes) ? 0 : 68;
}

ZOLT_CHANNEL_READ(mac_r1000_resource) { return resource_read(subcode, a, b, result, space); }
ZOLT_CHANNEL_WRITE(mac_w1000_resource) { return resource_write(subcode, a, b, value); }

}  // namespace zolt
