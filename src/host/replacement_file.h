// Files the system writes are replaced whole: the new contents go into a
// file beside the old one that is renamed over it only once complete, so
// that a failure or a kill part way leaves the old file as it was. A
// symbolic link is written through: the file it names is replaced. Only a
// regular file the process may write is replaced: a FIFO, a socket or a
// device (named, or at the end of a link) is never renamed over, nor is a
// folder, a file whose mode gives its owner no write permission (made
// read-only), or one the process may not write (another user's). The last
// step cannot replace anything else, whatever takes the name meanwhile
// (the names are exchanged, what was there looked at, and exchanged back
// when it may not be replaced). A replacement keeps the old file's
// permission bits (not setuid or setgid), its owner and group where the
// process may give them, and its access ACL and user extended attributes
// where the file system and the process allow.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace zolt {

// A file's replacement while it is written. Where the folder's file system
// has unnamed files (O_TMPFILE), the data go into one, which gets a hidden
// name only when it is complete (linkat) and is then renamed over the path:
// a process killed while writing leaves nothing behind (unless killed in
// the moment between the naming and the rename). Elsewhere the data go into
// a hidden ".NAME.tmp-XXXXXX" from the start. On both roads the file is
// marked as our own temporary, and that path's hidden temporaries of our
// own left over a minute ago (by a process killed while writing) are
// removed first.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Discards a replacement not committed.
  ~ReplacementFile();
  // Opens a replacement of `path` with the permission bits `mode` (and the
  // old file's owner, group and attributes where the process may give
  // them); false with errno set: kNotRegularFile (host_utils.h, "Not a
  // regular file") for a FIFO, a socket or a device, EISDIR for a folder,
  // EACCES (or EROFS) for a file the process may not replace, nothing made.
  // Where `path` is a symbolic link the file it names (replacement_target)
  // is replaced and the link kept, as a file opened by the name is written
  // through it.
  bool Open(const std::string& path, mode_t mode);
  int fd() const { return fd_; }
  // Syncs and closes it (errors checked), names it and puts it in the
  // path's place (when that is still nothing, or a regular file the process
  // may replace); false with errno set, the replacement gone and what is
  // at the path as it was.
  bool Commit();
  // Whether new replacements may be unnamed files, and whether the last
  // step may exchange names (both on by default; tests of the fallbacks of
  // file systems without them turn them off).
  static void UseUnnamedFiles(bool on);
  static void UseExchange(bool on);
  // Whether a new file may be an unnamed one (O_TMPFILE, named through
  // /proc) here: the switch above, and /proc at hand.
  static bool UnnamedFilesAtHand();
  // A new unnamed file in `folder` ("" the working folder) with the
  // permissions `mode`, open for writing: its descriptor, or -1 with errno
  // (EOPNOTSUPP where there are none at hand: a named file is made then).
  static int OpenUnnamed(const std::string& folder, mode_t mode);
  // Gives the unnamed file `fd` the name `path`, never over a name that is
  // there (EEXIST): false with errno.
  static bool NameUnnamed(int fd, const std::string& path);

 private:
  void discard();
  std::string path_;
  std::string temp_;  // the hidden name; empty while the file has none
  int fd_ = -1;
  dev_t dev_ = 0;  // the replacement's own device and inode
  ino_t ino_ = 0;
};

// The file a name stands for when it is replaced: the name itself, or where
// it is a symbolic link (a chain of them) the file the last names, which
// need not exist yet; a relative link is taken from the link's folder.
// False with errno set (ELOOP for a chain past 40 links).
bool replacement_target(const std::string& path, std::string& target);
// A new file beside `path` to write its replacement in: a hidden name
// ".NAME.tmp-XXXXXX" in the same folder (the rename stays within one file
// system, and the name looks like no workspace or file of the system), made
// with O_EXCL (never an existing name or a link), close-on-exec, marked as
// our own, with the owner, group, attributes and permissions of the file
// at `path` (a new one's: `fresh` less the umask) where the process may
// give them; that path's temporaries of our own older than a minute are
// removed first. Returns the descriptor and sets `temp`, or -1 with errno
// set (as ReplacementFile::Open refuses what it may not replace).
int create_replacement_file(const std::string& path, std::string& temp, mode_t fresh = 0666);
// Puts such a replacement, written and closed, in the place of `path` as
// ReplacementFile::Commit does (its data synced first, its mark taken
// away); false with errno set, the temporary removed and what is at `path`
// as it was.
bool commit_replacement_file(const std::string& temp, const std::string& path);
// Whether a file name is such a replacement's (listings leave it out).
bool is_replacement_name(std::string_view name);
// Marks a new hidden temporary (a descriptor) as this system's own, and
// takes the mark away again (from a descriptor or a path) once the file is
// no temporary: only a marked file is ever swept, since a name alone does
// not tell ours from a file someone else made.
void mark_own_temporary(int fd);
void unmark_own_temporary(int fd);
void unmark_own_temporary(const std::string& path);
// Whether the file `name` in the folder `dir` is a regular file with the
// mark of a temporary of this system's own.
bool is_own_temporary(int dir, const char* name);
// Removes from the folder `dir` (a descriptor) the regular files named
// `prefix` and `random` characters more that are older than a minute and
// carry the mark of our own: hidden temporaries of a process killed while
// writing them.
void remove_stale_hidden_files(int dir, std::string_view prefix, size_t random);
// The rule of every road that opens an existing file to write it (a
// replacement, a native or component file tied for writing, ⎕NCREATE over
// a file, a database): a file whose mode gives its owner no write
// permission (one made read-only) is not written, even by root, whom the
// system would let write it, nor is one the process may not write judged
// with its effective ids (another user's). False with errno set (EACCES, or
// EROFS on a read-only file system).
bool may_write_file(const std::string& path, const struct stat& st);
// The same for the file an open descriptor reaches, whatever its name now.
bool may_write_file(int fd);
// The permission bits a replacement of `path` takes: the old file's, or for
// a new file `fresh` less the process's umask.
mode_t replacement_mode(const std::string& path, mode_t fresh);
// The permissions of a new file the user has the system write (a saved
// image or text, as a workspace or a native file takes them: less the
// umask), and of one that is the user's alone (preferences, the session's
// history).
inline constexpr mode_t kNewFileMode = 0666;
inline constexpr mode_t kPrivateFileMode = 0600;
// Replaces a file as the system writes every file: `write` fills a
// ReplacementFile, which is flushed, synced and closed with errors checked
// and then renamed over `path`; it has the old file's permissions, or for
// a new file `fresh` less the umask. When `write` returns false or anything
// fails, the old file stays as it was and the new one is gone. True when the
// file was replaced.
bool replace_file(const std::string& path, const std::function<bool(std::FILE*)>& write,
                  mode_t fresh = kNewFileMode);

}  // namespace zolt
