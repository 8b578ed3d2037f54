// The resource file as a folder of one file per resource.
#include "wi/channels/resource_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "host/host_utils.h"
#include "host/regular_file.h"
#include "host/replacement_file.h"

namespace zolt {

namespace {

// Stores each resource as a file whose path follows from the folder, the type and the id. Get and
// Put build that path anew on each call, so a folder given to SetFolder counts from the next call
// on. The chosen folder is one string for the whole process, with no lock around it here.
std::string& chosen_folder() {
  static std::string folder;
  return folder;
}

std::string type_folder(uint32_t type) {
  char name[9];
  // Eight digits and the closing zero fill the nine bytes.
  std::snprintf(name, sizeof name, "%08X", type);
  return ResourceFile::Folder() + "/" + name;
}

std::string resource_path(uint32_t type, int16_t id) { return type_folder(type) + "/" + std::to_string(id); }

// mkdir makes one level, so Put must make the outer folder before the type's.
bool make_folder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

}  // namespace

std::string ResourceFile::Folder() {
  if (!chosen_folder().empty()) return chosen_folder();
  return preferences_folder() + "/resources";
}

void ResourceFile::SetFolder(std::string folder) { chosen_folder() = std::move(folder); }

std::optional<std::vector<uint8_t>> ResourceFile::Get(uint32_t type, int16_t id, bool& missing) {
  const std::string path = resource_path(type, id);
  struct stat st{};
  // Any other stat failure leaves st zeroed, fails the regular-file test below and counts as
  // unreadable.
  missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  if (missing) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(fopen_regular_file(path), std::fclose);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  while (const size_t n = std::fread(block, 1, sizeof block, in.get())) bytes.insert(bytes.end(), block, block + n);
  // fread gives 0 at the end and on an error alike; this keeps a partly read resource from passing
  // as whole.
  if (std::ferror(in.get())) return std::nullopt;
  return bytes;
}

bool ResourceFile::Put(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes) {
  if (!make_folder(Folder()) || !make_folder(type_folder(type))) return false;
  return replace_file(resource_path(type, id), [&](std::FILE* out) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
}

}  // namespace zolt
