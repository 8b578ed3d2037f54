// Host utilities: clock, folders, temporary names, error texts.
#include "host/host_utils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/zolt_version.h"

namespace zolt {

// The casts to uint8_t matter: tolower is undefined for a negative char, which a byte above 127
// can be.
bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

bool ends_with_nocase(std::string_view s, std::string_view tail) {
  // The length test must come first, or the subtraction would wrap and substr would throw.
  return s.size() >= tail.size() && equal_nocase(s.substr(s.size() - tail.size()), tail);
}

namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An unset and an empty HOME count alike. The password entry is tried next, and "/" is the last
// resort, so the result is never an empty default.
std::string home_folder() {
  std::string h = env_or_empty("HOME");
  if (!h.empty()) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// mkdir -p with mode 0700 for the folders it makes.
void make_folders(const std::string& path) {
  // Starting at 1 keeps the leading "/" from giving an empty name: "/a/b" makes "/a" at i = 2 and
  // "/a/b" at i = 4. The results of mkdir are ignored because the upper folders usually exist; a
  // real failure shows only when the folder is used.
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0700);
  }
}

}  // namespace

// --- Time -------------------------------------------------------------------

SystemTime get_system_time() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // The local date and time of the second last asked for are kept: a burst
  // of stamps (a component written after another) converts the clock once
  // a second rather than every time.
  thread_local time_t kept_secs = -1;
  thread_local std::tm kept{};
  const time_t secs = ts.tv_sec;
  if (secs != kept_secs) {
    ::localtime_r(&secs, &kept);
    kept_secs = secs;
  }
  const std::tm& tm = kept;
  SystemTime t;
  // Milliseconds since local midnight: 13:05:09.250 gives 47109 seconds, so 47109250. The
  // milliseconds come from the fresh clock reading, not from the kept time, which is good for a
  // whole second only.
  t.ms = (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + int32_t(ts.tv_nsec / 1000000);
  // A leap second reads as second 60: keep the value below a day.
  if (t.ms >= 86400000) t.ms = 86399999;
  t.year = tm.tm_year + 1900;
  t.date = date_word(t.year, tm.tm_mon + 1, tm.tm_mday);
  return t;
}

uint32_t tick_count() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds and nanoseconds are scaled apart, in 64 bits: half a second adds 500000000 * 60 /
  // 1000000000 = 30. The result wraps at 32 bits, after some 828 days of the clock, so intervals
  // should be taken as unsigned differences.
  return uint32_t(uint64_t(ts.tv_sec) * 60 + uint64_t(ts.tv_nsec) * 60 / 1000000000);
}

uint32_t get_cpu_time() {
  timespec ts{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  // Wraps after 2^32 milliseconds, about 49 days of processor time.
  return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

namespace {

// Only the date and the time to the second are read; day_of_week is worked out anew by the
// conversion and the milliseconds are dropped.
std::tm to_tm(const DateRecord& d) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  // A negative value makes mktime find out itself whether summer time holds on that date; 0 would
  // shift summer times by the hour.
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);  // normalises the fields and the weekday
  std::tm out{};
  ::localtime_r(&t, &out);
  return out;
}

std::string format_tm(const std::tm& tm, const char* fmt) {
  char buf[64];
  // strftime returns 0 when the text does not fit the buffer, which gives an empty string here.
  const size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
  return std::string(buf, n);
}

}  // namespace

// %x follows the process's LC_TIME locale, so the order of day, month and year is not fixed.
std::string get_local_date_string(const DateRecord& d) { return format_tm(to_tm(d), "%x"); }
std::string get_local_time_string(const DateRecord& d) { return format_tm(to_tm(d), "%H:%M"); }

// --- The system's own folders ------------------------------------------------

std::string get_bundle_name() {
  char buf[4096];
  // readlink adds no final zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

std::string get_executable_name() {
  std::string path = get_bundle_name();
  // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole text, even an empty one, is
  // taken as the name.
  std::string name = path.substr(path.rfind('/') + 1);
  if (ends_with_nocase(name, ".app")) name.resize(name.size() - 4);
  return name;
}

std::string get_executable_directory() {
  const std::string path = get_bundle_name();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The final "/" is kept because folder_as_started and root_of_directory match their endings with
  // it.
  return folder_as_started(std::string_view(path).substr(0, slash + 1));
}

// "/usr/lib/zolt/" becomes "/usr/bin/", which root_of_directory then cuts to "/usr/", so both
// places of an executable lead to the same root.
std::string folder_as_started(std::string_view dir) {
  constexpr std::string_view kSessionFolder = "/lib/zolt/";
  std::string folder(dir);
  if (ends_with_nocase(folder, kSessionFolder))
    folder.replace(folder.size() - kSessionFolder.size(), kSessionFolder.size(), "/bin/");
  return folder;
}

// Cutting 4 characters removes "bin/" and leaves the slash before it. An empty folder, as when the
// executable's path cannot be read, becomes "/".
std::string root_of_directory(std::string_view dir) {
  std::string root(dir);
  if (ends_with_nocase(root, "/bin/"))
    root.resize(root.size() - 4);
  else if (root.empty() || root.back() != '/')
    root += '/';
  return root;
}

std::string GetRootFolder() { return root_of_directory(get_executable_directory()); }

std::string get_apl_path(std::string_view sub, std::string_view file) {
  std::string path = GetRootFolder();
  if (!sub.empty()) {
    path += sub;
    path += '/';
  }
  path += file;
  return path;
}

// --- The user's folders --------------------------------------------------------

std::string preferences_folder() {
  std::string base = env_or_empty("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
  if (base.empty() || base[0] != '/') base = home_folder() + "/.config";
  const std::string folder = base + "/zolt";
  make_folders(folder);
  return folder;
}

std::string GetPreferencesFileName() { return preferences_folder() + "/ZOLT Preferences"; }

std::string get_prefs_path(std::string_view name) { return preferences_folder() + "/" + std::string(name); }

std::string user_dirs_entry(std::string_view text, std::string_view key, std::string_view home) {
  std::string found;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    // The "=" must follow the key at once, so a longer name that begins with the key does not
    // match, nor does a comment line.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") continue;
    line.remove_prefix(key.size() + 1);
    // The value, in double quotes or bare, with \ escapes.
    const bool quoted = line.starts_with('"');
    if (quoted) {
      // A lone quote or a missing closing quote makes the line invalid; it is passed over and an
      // earlier good value stands.
      if (line.size() < 2 || line.back() != '"') continue;
      line = line.substr(1, line.size() - 2);
    }
    // The value is unescaped into its own string while the $HOME test below reads the raw line. A
    // value written \$HOME is therefore not replaced, and as it does not begin with "/" it is
    // skipped. When the raw line does begin with $HOME, the first five characters of both are the
    // same, so substr(5) cuts exactly that word.
    std::string value;
    for (size_t i = 0; i < line.size(); i++) {
      // A backslash at the very end has nothing to escape and is kept.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value.push_back(line[i]);
    }
    // "$HOME" may begin the value; any other value must be a full path.
    if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/'))
      value = std::string(home) + value.substr(5);
    else if (!value.starts_with('/'))
      continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    found = value;  // the last such line counts
  }
  return found;
}

// This only works out the path and makes nothing; make_documents_folder is the one that creates
// it. Reading of the entries file stops once 64 KB are held, so an entry beyond that is not seen.
std::string documents_folder_path() {
  std::string docs = env_or_empty("XDG_DOCUMENTS_DIR");
  if (!docs.empty() && docs[0] == '/') return docs;
  std::string config = env_or_empty("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home_folder() + "/.config";
  const std::string home = home_folder();
  if (std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "rb")) {
    std::string text;
    char buf[4096];
    size_t n;
    while (text.size() < 65536 && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    docs = user_dirs_entry(text, "XDG_DOCUMENTS_DIR", home);
    if (!docs.empty()) return docs;
  }
  return home + "/Documents";
}

std::string get_home_path(std::string_view name) {
  const std::string docs = documents_folder_path();
  if (name.empty()) return docs;
  return docs + "/" + std::string(name);
}

std::string make_documents_folder() {
  const std::string docs = documents_folder_path();
  struct stat st {};
  // stat follows links, so a link to an existing folder is accepted, and a folder already there
  // keeps its mode.
  if (::stat(docs.c_str(), &st) != 0) make_folders(docs);
  return docs;
}

// --- Temporary files ----------------------------------------------------------

namespace {

// A folder of ours, not a link, that nobody else can enter.
bool is_private_folder(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a link fails the S_ISDIR test below even when it leads to a
  // folder of this user.
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // Any right for group or others is taken away rather than refused: mode 0755 leaves 055 under
  // the mask, and the folder is set to 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string make_private_folder(const std::string& parent, const std::string& name) {
  const std::string path = parent + "/" + name;
  // An existing name is no failure yet; is_private_folder decides whether it can be used. Other
  // errors go straight to the random name.
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    if (is_private_folder(path)) return path;
  }
  std::string templ = path + "-XXXXXX";
  // mkdtemp writes the chosen letters over the X's in templ and makes the folder with mode 0700,
  // so the string holds the real path afterwards.
  if (::mkdtemp(templ.data()) == nullptr) return {};
  return templ;
}

namespace {
std::atomic<int> private_folder_error{0};
}  // namespace

std::string private_temp_folder_place() {
  std::string parent = env_or_empty("TMPDIR");
  if (parent.empty() || parent[0] != '/') parent = "/tmp";
  return parent + "/zolt-" + std::to_string(::getuid());
}

const std::string& private_temp_folder() {
  // The static initialiser runs once, even with several threads calling. A failure is kept as
  // well: the empty path stays for the life of the process, whatever TMPDIR becomes later.
  static const std::string folder = [] {
    const std::string place = private_temp_folder_place();
    // A "/" is always found, since private_temp_folder_place puts one before the folder's name.
    const size_t slash = place.rfind('/');
    std::string made = make_private_folder(place.substr(0, slash), place.substr(slash + 1));
    // ENOENT stands in when errno is 0, so that an empty folder always comes with an error.
    if (made.empty()) private_folder_error = errno != 0 ? errno : ENOENT;
    return made;
  }();
  return folder;
}

// Asking for the folder first makes sure the attempt has been made; before it the error would read
// 0.
int private_temp_folder_error() {
  (void)private_temp_folder();
  return private_folder_error;
}

std::string my_tmpnam() {
  // The counter tells apart names made within the same tick, and being atomic it gives each thread
  // its own number.
  static std::atomic<uint32_t> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, "APL%x_%x.$%u", unsigned(::getpid() & 0xFFFF), unsigned(tick_count()),
                unsigned(counter.fetch_add(1)));
  return private_temp_folder() + "/" + name;
}

int create_private_file(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// --- Files ----------------------------------------------------------------------

std::string full_path(std::string_view path) {
  // An empty path stays empty instead of becoming the working folder.
  if (path.empty() || path.front() == '/') return std::string(path);
  // With a null buffer the C library allocates the text itself, so it must be released with free.
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return std::string(path);
  std::string full = cwd;
  std::free(cwd);
  // The working folder "/" already ends in a slash.
  if (full.back() != '/') full += '/';
  while (path.starts_with("./")) path.remove_prefix(2);
  // Only leading "./" parts are removed; ".." and links stay as they are.
  return full + std::string(path);
}

int check_file_exists(const std::string& path) {
  struct stat st {};
  // Anything stat can reach counts as existing, folders included; a link to nothing does not.
  if (::stat(path.c_str(), &st) == 0) return 0;
  return mac_error_code(errno);
}

namespace {
const char* finder_attribute(bool creator) { return creator ? "user.zolt.creator" : "user.zolt.type"; }
}  // namespace

int SetFileFinderCode(const std::string& path, bool creator, std::string_view code) {
  // The code is stored by its length without a final zero, and flags of 0 let it replace an
  // earlier one.
  return ::setxattr(path.c_str(), finder_attribute(creator), code.data(), code.size(), 0) != 0 ? errno : 0;
}

int GetFileFinderCode(const std::string& path, bool creator, std::string& code) {
  code.clear();
  char buf[64];
  const ssize_t n = ::getxattr(path.c_str(), finder_attribute(creator), buf, sizeof buf);
  if (n >= 0) {
    code.assign(buf, size_t(n));
    return 0;
  }
  // No code recorded, or no extended attributes here: none.
  if (errno == ENODATA || errno == ENOTSUP || errno == ERANGE) return 0;
  return errno;
}

int SetFileCreatorAndType(const std::string& path, std::string_view creator, std::string_view type) {
  // The type is written first; if the creator then fails, the new type stays recorded.
  if (const int e = SetFileFinderCode(path, false, type); e != 0) return e;
  return SetFileFinderCode(path, true, creator);
}

int SetPreferencesFinderInfo(const std::string& path) { return SetFileCreatorAndType(path, "APLp", "APLp"); }

// --- Version ---------------------------------------------------------------------

const VersionRecord& version() {
  static const VersionRecord v{ZOLT_VERSION_MAJOR, ZOLT_VERSION_MINOR, ZOLT_VERSION_PATCH};
  return v;
}

// --- Error texts ----------------------------------------------------------------

std::string_view mac_error_text(int code) {
  switch (code) {
    case -33: return "Disk directory full";
    case -34: return "Disk full";
    case -35: return "Volume does not exist";
    case -36: return "I/O error";
    case -37: return "Illegal file name";
    case -38: return "File not open";
    case -39: return "End of file";
    case -42: return "Too many files open";
    case -43: return "File not found";
    case -44: return "Volume is write protected";
    case -45: return "File is locked";
    case -46: return "Volume is locked";
    case -47: return "File is busy";
    case -48: return "Duplicate filename";
    case -49: return "File already open";
    case -53: return "Volume not on line error";
    case -54: return "Permissions error ";
    case -61: return "Write permissions error";
    case -120: return "Directory not found";
    case -124: return "Server volume has been disconnected";
    // An errno value that mac_error_code passed through also ends here, so callers need another
    // source for its text.
    default: return {};
  }
}

// Table codes are negative and errno values positive, so one int can carry either. Several errno
// values share a code (EACCES and EPERM both give -54), so the original cannot be recovered from
// it.
int mac_error_code(int err) {
  switch (err) {
    case ENOENT: return -43;
    case ENOSPC:
    case EDQUOT: return -34;
    case ENODEV:
    case ENXIO: return -35;
    case EIO: return -36;
    case ENAMETOOLONG:
    case EILSEQ: return -37;
    case EBADF: return -38;
    case EMFILE:
    case ENFILE: return -42;
    case EROFS: return -44;
    case EBUSY:
    case ETXTBSY: return -47;
    case EEXIST: return -48;
    case EACCES:
    case EPERM: return -54;
    case ENOTDIR: return -120;
    case ENOTCONN:
    case ESTALE: return -124;
    default: return err;
  }
}

// Read this before any other library call, which may overwrite errno.
int latest_error() { return errno; }

}  // namespace zolt
