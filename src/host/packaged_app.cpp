// Packaged applications: finding the running package, reading its image,
// and building a package from a workspace image.
#include "host/packaged_app.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "host/host_utils.h"

namespace zolt {

// Reads the workspace image kept in an application bundle and builds new bundles around such an
// image. Reading takes two calls in order: check_packaged_bundle opens the image file and records
// its length and its folder, and read_packaged_ws works from those two records, returning 68 while
// no package is recorded. Building starts at make_packaged_app, which derives the names, makes a
// Stage folder beside the target, has fill_package write into it and has put_in_place rename it to
// the target. A failure on the way returns 68 and leaves the Stage destructor to delete what was
// built.
int64_t packaged_ws_size = 0;

namespace {

// The package whose image check_packaged_bundle found.
std::string& checked_bundle() {
  // Forms one record with packaged_ws_size: check_packaged_bundle clears both and sets both, so an
  // empty text here means there is nothing to read.
  static std::string bundle;
  return bundle;
}

namespace fs = std::filesystem;

constexpr int kFailed = 68;
constexpr std::string_view kSuffix = ".app";
constexpr std::string_view kImageFile = "/Contents/Resources/Workspace";
constexpr std::string_view kBundleIdentifier = "org.zolt.packaged-application";

bool ends_with_suffix(std::string_view s) { return ends_with_nocase(s, kSuffix); }

// An open file descriptor, closed when it goes.
struct Fd {
  // -1 stands for nothing to close, as 0 is a valid descriptor. Keep one holder per descriptor: a
  // copy would close the same number twice.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// write may take less than it is given: if 4096 of 10000 bytes go, the next turn starts 4096
// further on with 5904 left. A zero count is a failure, so the loop cannot spin.
bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

// Writes a new file of the parts in order, every write and the close
// checked.
bool write_new_file(const fs::path& path, std::initializer_list<std::span<const uint8_t>> parts) {
  // O_EXCL makes an existing file an error, so nothing is ever written over.
  Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644)};
  if (f.fd < 0) return false;
  for (std::span<const uint8_t> part : parts)
    if (!write_all(f.fd, part.data(), part.size())) return false;
  const int fd = f.fd;
  // Ownership leaves `f` before the close, or its destructor would close the number again. The
  // result counts because some file systems report a failed write only at the close.
  f.fd = -1;
  return ::close(fd) == 0;
}

std::span<const uint8_t> bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A text as XML character data.
std::string xml_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string info_plist(std::string_view name) {
  // Must outlive `keys`, whose views point into it.
  const std::string n = xml_text(name);
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n";
  const std::pair<std::string_view, std::string_view> keys[] = {
      {"CFBundleDevelopmentRegion", "English"},
      {"CFBundleExecutable", n},
      {"CFBundleIdentifier", kBundleIdentifier},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleName", n},
      {"CFBundlePackageType", "APPL"},
      {"CFBundleSignature", "????"},
      {"CFBundleVersion", "1.0"},
  };
  for (const auto& [key, value] : keys) {
    s += "\t<key>";
    s += key;
    s += "</key>\n\t<string>";
    s += value;
    s += "</string>\n";
  }
  s += "</dict>\n</plist>\n";
  return s;
}

// The package being built beside its target, removed unless it is kept.
class Stage {
 public:
  explicit Stage(const fs::path& target) {
    // Standing in the target's own folder keeps the later rename on one file system. mkdtemp fills
    // in the X's in place; when it fails, path_ stays empty, which the caller has to test.
    std::string templ = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~Stage() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

// The package's contents in `root`: the program, its plug-ins, the
// property list, PkgInfo and the image.
bool fill_package(const fs::path& root, const std::string& name, uint32_t kilobytes,
                  std::span<const uint8_t> image, const std::string& program) {
  std::error_code ec;
  const fs::path contents = root / "Contents";
  const fs::path program_folder = contents / "MacOS";
  const fs::path resources = contents / "Resources";
  // create_directories returns false for a folder that already exists, so `root` must be as fresh
  // as Stage makes it.
  if (!fs::create_directories(program_folder, ec) || !fs::create_directories(resources, ec)) return false;
  // The temporary folder was made private; the package is as open as any
  // program's folder.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, ec);
  if (ec) return false;

  // The copy's name has to equal CFBundleExecutable in the property list, which is made from the
  // same `name`.
  if (program.empty() || !fs::copy_file(program, program_folder / name, ec)) return false;
  // The plug-ins (SQL drivers and the like) that the program finds in its bin
  // folder go with it.
  const fs::path plugins = root_of_directory(folder_as_started(fs::path(program).parent_path().string() + "/")) + "bin";
  if (fs::is_directory(plugins, ec)) {
    const fs::path to = program_folder / "bin";
    if (!fs::create_directory(to, ec)) return false;
    for (const fs::directory_entry& e : fs::directory_iterator(plugins, ec)) {
      if (e.path().extension() != ".so" || !e.is_regular_file(ec)) continue;
      if (!fs::copy_file(e.path(), to / e.path().filename(), ec)) return false;
    }
    // A folder that cannot be opened gives a loop of no turns, with `ec` as the only sign.
    if (ec) return false;
  }

  if (!write_new_file(contents / "Info.plist", {bytes(info_plist(name))})) return false;
  if (!write_new_file(contents / "PkgInfo", {bytes("APPL????")})) return false;
  // Low byte first on any machine: 20480 is 0x5000 and is stored as 00 50 00 00.
  // check_packaged_bundle joins the bytes in the same order.
  const uint8_t header[4] = {uint8_t(kilobytes), uint8_t(kilobytes >> 8), uint8_t(kilobytes >> 16),
                             uint8_t(kilobytes >> 24)};
  return write_new_file(resources / "Workspace", {std::span<const uint8_t>(header), image});
}

// Puts the finished package at the target: what stood there is moved aside
// first and removed only once the package has its place.
bool put_in_place(const fs::path& stage, const fs::path& target) {
  std::error_code ec;
  // Looks at a link itself, so that a dangling link at the target counts as something to move
  // aside.
  const fs::file_status st = fs::symlink_status(target, ec);
  if (!fs::exists(st)) {
    fs::rename(stage, target, ec);
    return !ec;
  }
  std::string aside = (target.parent_path() / ("." + target.filename().string() + ".old.XXXXXX")).string();
  if (::mkdtemp(aside.data()) == nullptr) return false;
  const fs::path old = fs::path(aside) / "old";
  fs::rename(target, old, ec);
  if (ec) {
    fs::remove(aside, ec);
    return false;
  }
  fs::rename(stage, target, ec);
  if (ec) {
    std::error_code back;
    fs::rename(old, target, back);
    fs::remove_all(aside, back);
    return false;
  }
  fs::remove_all(aside, ec);
  return true;
}

}  // namespace

std::string package_folder(std::string_view target) {
  // "work/demo/" gives "work/demo.app", and "Demo.APP" stays as it is. A lone "/" becomes "/.app",
  // whose empty name make_packaged_app refuses.
  std::string folder(target);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!ends_with_suffix(folder)) folder += kSuffix;
  return folder;
}

std::string package_name(std::string_view folder) {
  const size_t slash = folder.rfind('/');
  std::string_view last = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
  if (ends_with_suffix(last)) last.remove_suffix(kSuffix.size());
  return std::string(last);
}

std::string get_bundle_path() {
  // "…/X.app/Contents/MacOS/" holds the program of a package.
  std::string dir = get_executable_directory();
  constexpr std::string_view kProgramFolder = "/Contents/MacOS/";
  if (!dir.ends_with(kProgramFolder)) return {};
  dir.resize(dir.size() - kProgramFolder.size());
  if (!ends_with_suffix(dir)) return {};
  return dir;
}

int32_t check_packaged_bundle(const std::string& bundle) {
  // Cleared before anything can fail, so a failed check does not leave an earlier package
  // readable.
  packaged_ws_size = 0;
  checked_bundle().clear();
  if (bundle.empty()) return 0;
  Fd f{::open((bundle + std::string(kImageFile)).c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return 0;
  const off_t length = ::lseek(f.fd, 0, SEEK_END);
  // A file of 503 bytes is refused; one of 504 passes with a packaged_ws_size of 500.
  if (length < 0 || int64_t(length) - 4 < kPackagedImageMin) return 0;
  uint8_t header[4];
  if (::pread(f.fd, header, 4, 0) != 4) return 0;
  // Recorded before the size is judged: a header of 0 returns -1, yet its image must still be
  // readable.
  packaged_ws_size = int64_t(length) - 4;
  checked_bundle() = bundle;
  const uint32_t kb = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                      uint32_t(header[3]) << 24;
  if (kb == 0) return -1;
  // A size beyond what a 32-bit workspace can hold is taken as the largest.
  return kb > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(kb);
}

int32_t check_packaged_ws() { return check_packaged_bundle(get_bundle_path()); }

int read_packaged_ws(uint8_t* buffer, int64_t count) {
  const std::string& bundle = checked_bundle();
  if (bundle.empty() || count < 0) return kFailed;
  Fd f{::open((bundle + std::string(kImageFile)).c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return kFailed;
  // An image longer than `count` is cut there without an error.
  int64_t want = std::min(packaged_ws_size, count);
  int64_t at = 4;
  while (want > 0) {
    const ssize_t k = ::pread(f.fd, buffer, size_t(std::min<int64_t>(want, 1 << 30)), off_t(at));
    if (k < 0 && errno == EINTR) continue;
    // Zero means the file ends sooner than it did at the check.
    if (k <= 0) return kFailed;
    buffer += k;
    at += k;
    want -= k;
  }
  return 0;
}

int make_packaged_app(std::string_view target, uint32_t kilobytes, std::span<const uint8_t> image,
                      const std::string& program) {
  const std::string folder = package_folder(target);
  const std::string name = package_name(folder);
  // The suffix is off again here, so a target of ".." (by now "...app") is caught as well.
  if (name.empty() || name == "." || name == "..") return kFailed;
  const fs::path dest = fs::path(folder).lexically_normal();
  // A bare "demo.app" becomes "./demo.app", giving the temporary folders a parent to stand in.
  const fs::path full = dest.has_parent_path() ? dest : fs::path(".") / dest;
  Stage stage(full);
  if (stage.path().empty()) return kFailed;
  if (!fill_package(stage.path(), name, kilobytes, image, program.empty() ? get_bundle_name() : program))
    return kFailed;
  if (!put_in_place(stage.path(), full)) return kFailed;
  // Only after the rename: from here on the temporary name is no longer this function's to delete.
  stage.release();
  return 0;
}

}  // namespace zolt
