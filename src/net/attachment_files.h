// Files saved from received mail: legal names and new files inside the
// attachment folder. A name from a message never leaves the folder: its
// separators are replaced, "." and ".." refused, its length capped, and
// the file is made relative to the opened folder without following links.
// A file gets its name only once complete, and never takes the place of
// one that exists: a kill part way leaves no file that looks received.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace zolt::net {

// The longest legal name: room for ".9999" within a file name of 255 bytes.
inline constexpr size_t kMaxLegalName = 250;
// The name of an attachment without a usable one.
inline constexpr std::string_view kDefaultAttachmentName = "Attachment";
// The beginning of the hidden name a file has while it is written, where
// the folder's file system has no unnamed files.
inline constexpr std::string_view kPartialPrefix = ".zolt-part-";

// A name made legal for a file in the folder: "/", ":" and "\" become "_",
// only printable characters (32 to 126) stay, at most kMaxLegalName of
// them; an empty result, "." and ".." give "Attachment", and a leading "."
// becomes "_" (no received file is hidden, nor named like a temporary).
std::string MakeLegalFileName(std::string_view name);

class AttachmentFolder {
 public:
  // `folder`: the attachment folder's path. Hidden files of writes that a
  // kill cut short (kPartialPrefix, over a minute old, marked as our own
  // temporaries) are removed.
  explicit AttachmentFolder(std::string_view folder);
  AttachmentFolder(const AttachmentFolder&) = delete;
  AttachmentFolder& operator=(const AttachmentFolder&) = delete;
  ~AttachmentFolder();

  // Saves the bytes as a new file under the first free name of the legal
  // name itself and the name followed by ".1" to ".9999"; for a name this
  // folder object saved before, the search goes on after the suffix taken
  // last. The bytes go into an unnamed file (O_TMPFILE; elsewhere a hidden
  // one) that is linked to its name when complete, without replacing
  // anything; whatever fails, it is removed. Answers the full name, or
  // empty with errno set (EEXIST: every name is taken).
  std::string Save(const std::string& legal, std::string_view bytes);
  // Whether new files may be unnamed ones (on by default; tests of the
  // hidden-name road turn it off).
  static void UseUnnamedFiles(bool on);

 private:
  // A file holding the bytes: its descriptor, and its hidden name when it
  // has one; -1 with errno set.
  int write_unnamed(std::string_view bytes, std::string& hidden);
  // Gives the complete file the name; false with errno set (EEXIST: taken).
  bool link_name(int fd, const std::string& hidden, const std::string& name);

  std::string path_;  // the folder, ending with "/"
  int dir_ = -1;
  std::unordered_map<std::string, int> next_suffix_;  // by legal name
};

// Writes all the bytes; 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes);

}  // namespace zolt::net
