// TOpenDialog and TSaveDialog: choosing files to open, and a place and name
// to save, through the host's file chooser, with full POSIX paths.
//
// A filter is written as texts each followed by a pattern list, separated by
// '|': "Image files|JPEG;*.jpeg;*.jpg|All files|****". Each text is an item of
// the chooser's filter pop-up; its patterns, separated by ';' (blanks around
// texts and patterns skipped), are "*.ext" (names ending in .ext, without
// regard to case; "*.*" any name), a file type of up to four characters
// (the type recorded with the file, else the type its content shows: a
// workspace, a component file; "****" any) or nothing (any type). A
// filter without '|' is one pattern list without a pop-up. The patterns are
// kept as a table of at most 49 FileTypeData entries; FilterIndex is the
// pop-up item in use, and the open dialog lists the files that an entry of
// that item matches (folders always).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/common_dialog.h"
#include "forms/component.h"

namespace zolt {

// One pattern of a filter.
struct FileTypeData {
  // The 1-based number of the filter entry (pop-up item) it belongs to.
  int32_t entry = 0;
  // An extension pattern's text from its '.' (at most 18 characters);
  // empty for a type pattern.
  char extension[20] = {};
  // A type pattern's four characters ('****' any type); for an extension
  // pattern the entry's 0-based number.
  uint32_t type = 0;
};

// One item of the filter pop-up.
struct NavMenuItemSpec {
  uint16_t version = 0;
  uint32_t menuCreator = 0;
  // The type field of the entry's first pattern.
  uint32_t menuType = 0;
  // The entry's text, at most 255 bytes.
  std::string menuItemName;
};

inline constexpr uint32_t kAnyFileType = 0x2A2A2A2A;  // '****'
inline constexpr int kFileTypeCapacity = 50;
// Options bit: several files can be chosen.
inline constexpr int32_t ofAllowMultiSelect = 0x1;

// Parses a filter into at most capacity - 1 file types (count) and, when
// the filter has '|', one pop-up item per entry.
void ParseFileFilter(const AnsiString& filter, int capacity, int& count, FileTypeData* types,
                     std::vector<NavMenuItemSpec>& items);

class TOpenDialog : public TCommonDialog {
 public:
  // Filter "****", FilterIndex 1; the owner is not kept.
  explicit TOpenDialog(TComponent* owner);
  // True when files were chosen (FileName the first one's path); false when
  // cancelled (FileName empty).
  bool Execute() override;
  // The files chosen by the last Execute (0 when cancelled).
  virtual int CountFiles();
  // The n-th (0-based) chosen file's path; false with an empty name when
  // there is none.
  virtual bool GetNthFileName(int n, AnsiString& name);

  // Whether the running dialog lists a file: folders always; files that an
  // entry of the current pop-up item matches. Everything without a dialog.
  static bool OurNavFilterProc(const std::string& path, bool folder);
  // The user chose pop-up item `item`: FilterIndex becomes the entry whose
  // type is that item's type.
  static void OurNavEventProc(int item);

  AnsiString InitialDir;
  AnsiString Filter{"****"};
  // Kept for the caller; the dialog does not use it.
  AnsiString DefaultExt;
  AnsiString FileName;
  int32_t Options = 0;
  int32_t FilterIndex = 1;

  FileTypeData mFileTypes[kFileTypeCapacity];
  int mFileTypeCount = 0;
  std::vector<NavMenuItemSpec> mMenuItems;

  // The dialog being run, null otherwise.
  static TOpenDialog* sOpenDialog;

 private:
  std::vector<std::string> mChosen;
};

class TSaveDialog : public TCommonDialog {
 public:
  // Everything empty, FilterIndex 1, FileType '????'; the owner is not kept.
  explicit TSaveDialog(TComponent* owner);
  // True when the user confirmed (FileName the path of the file to write);
  // false otherwise (FileName empty). A FileName with a folder opens there
  // with its name; else InitialDir is the folder.
  bool Execute() override;
  // Whether the running dialog lists a file: folders always; files that an
  // entry of the current pop-up item matches (every file for a filter
  // without patterns).
  static bool OurNavFilterProc(const std::string& path, bool folder);
  static void OurNavEventProc(int item);

  AnsiString InitialDir;
  AnsiString Filter;
  // Kept for the caller; with AddDefaultExt the dialog offers FileName with
  // it and adds it to a name chosen without an extension (FileName is then
  // the file to write, and the replace the dialog confirms is of that one).
  AnsiString DefaultExt;
  bool AddDefaultExt = false;
  AnsiString FileName;
  int32_t FilterIndex = 1;
  // The type of the saved file, for the caller to record.
  uint32_t FileType = 0x3F3F3F3F;  // '????'
  int32_t Options = 0;

  FileTypeData mFileTypes[kFileTypeCapacity];
  int mFileTypeCount = 0;
  std::vector<NavMenuItemSpec> mMenuItems;

  static TSaveDialog* sSaveDialog;
};

}  // namespace zolt
