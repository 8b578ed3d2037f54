// The current resource file: resources of any four-character type and
// 16-bit id that APL programs read, replace and extend through the resource
// channel, and toolbox calls load. On this platform the file is a folder,
// "resources" in the preference folder ($XDG_CONFIG_HOME/zolt), holding one
// file per resource: "<type as 8 hex digits>/<id>" with the resource's bytes.
// A resource is replaced as every file the system writes is: the new bytes
// go to a new file that is renamed over the old one, so a replacement that
// fails leaves the old resource as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolt {

class ResourceFile {
 public:
  // The folder in use: the one set, else the preference folder's
  // "resources" (made when first written).
  static std::string Folder();
  // Tests and callers with a file of their own; empty: the default again.
  static void SetFolder(std::string folder);

  // The resource's bytes; nullopt when there is none (missing is true) or
  // it cannot be read (missing is false).
  static std::optional<std::vector<uint8_t>> Get(uint32_t type, int16_t id, bool& missing);
  // Writes the resource, in place of any of the same type and id; false
  // when it could not be written (the old one stays).
  static bool Put(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes);
};

}  // namespace zolt
