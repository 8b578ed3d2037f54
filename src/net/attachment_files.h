// Files saved from received mail: legal names and new files inside the
// attachment folder. A name from a message never leaves the folder: its
// separators are replaced, "." and ".." refused, its length capped, and
// the file is made relative to the opened folder without following links.
#pragma once

#include <string>
#include <string_view>

namespace zolt::net {

// The longest legal name: room for ".9999" within a file name of 255 bytes.
inline constexpr size_t kMaxLegalName = 250;
// The name of an attachment without a usable one.
inline constexpr std::string_view kDefaultAttachmentName = "Attachment";

// A name made legal for a file in the folder: "/", ":" and "\" become "_",
// only printable characters (32 to 126) stay, at most kMaxLegalName of
// them; an empty result, "." and ".." give "Attachment".
std::string MakeLegalFileName(std::string_view name);

class AttachmentFolder {
 public:
  // `folder`: the attachment folder's path.
  explicit AttachmentFolder(std::string_view folder);
  AttachmentFolder(const AttachmentFolder&) = delete;
  AttachmentFolder& operator=(const AttachmentFolder&) = delete;
  ~AttachmentFolder();

  // A file made by Create: its descriptor (open for writing; -1 when none
  // was made, errno set), its name in the folder and its full name.
  struct NewFile {
    int fd = -1;
    std::string name, full;
  };
  // Makes a new file for a legal name under the first free name of the
  // name itself and the name followed by ".1" to ".9999"; none when every
  // one exists or the folder cannot be opened.
  NewFile Create(const std::string& legal);
  // Removes a file that Create made.
  void Remove(const NewFile& file);

 private:
  std::string path_;  // the folder, ending with "/"
  int dir_ = -1;
};

// Writes all the bytes; 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes);

}  // namespace zolt::net
