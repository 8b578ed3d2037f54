// TMemIniFile: an INI file held in memory. It reads a text file of sections
// ("[name]" lines) and key lines ("key=value") when it is made, answers reads
// and writes from memory, and writes the whole file back on UpdateFile.
// Section names and keys are case-sensitive and kept in the order they came.
//
// Reading: CR, LF and CR LF end lines (a line is at most 511 characters, the
// rest the next line); blanks start no line; "[" opens a section, named up to
// "]" or the line's end, even when one of that name exists; a key line before
// any section is ignored; the key is the text before the first "=" without
// trailing blanks, the value the text after it without blanks around it; a
// key line goes to the first section of the latest name, the last of equal
// keys winning. Nothing starts a comment. The lines before the first
// section (no key of the system's) are kept as they are, for the file
// written back.
// Writing: those lines, each ended by "\n"; then for each section
// "\n[name]\n", then "key=value\n", or "key\n" for an empty value ("=\n"
// when the key is empty too); a file with neither is empty. The file is
// written only when that text differs from what the file held when read
// (or last written): a file whose settings did not change is left as it is.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "forms/ansi_string.h"
#include "forms/objects.h"

namespace zolt {

class TStrings;

struct KeyStruct {
  AnsiString Key;
  AnsiString Value;
};

struct SectionStruct {
  AnsiString Name;
  std::list<KeyStruct> Keys;
};

class TMemIniFile : public TObject {
 public:
  // Reads the file; one that cannot be read gives an empty object.
  explicit TMemIniFile(const AnsiString& path);
  // Does not write the file.
  ~TMemIniFile() override;

  virtual void Clear();
  // Removes the key from the first section of that name; a section left
  // without keys goes too.
  virtual void DeleteKey(const AnsiString& section, const AnsiString& key);
  virtual bool SectionExists(const AnsiString& section);
  // Removes the first section of that name with its keys.
  virtual void EraseSection(const AnsiString& section);
  // The keys of the first section of that name.
  virtual void ReadSection(const AnsiString& section, TStrings* list);
  // Every section name, in order (a name opened twice is listed twice).
  virtual void ReadSections(TStrings* list);
  // key=value for each key of the first section of that name.
  virtual void ReadSectionValues(const AnsiString& section, TStrings* list);
  // The value, or def when the key is missing or its value is empty.
  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def);
  // Into the first section of that name (appended when there is none),
  // replacing the key's value or appending the key.
  virtual void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  // ReadString converted by AnsiString::ToInt: throws the int -1 for a value
  // that is not a whole number.
  virtual int ReadInteger(const AnsiString& section, const AnsiString& key, int def);
  virtual void WriteInteger(const AnsiString& section, const AnsiString& key, int n);
  // Writes the whole file (to a new file put in the old one's place) when
  // its text changed; when the file cannot be written, or was skipped when
  // read, nothing changes.
  virtual void UpdateFile();
  virtual AnsiString GetFileName() { return mFileName; }

  SectionStruct* FindSection(const AnsiString& name);
  KeyStruct* FindKey(SectionStruct* section, const AnsiString& key);
  SectionStruct* CreateSection(const AnsiString& name);
  const std::list<SectionStruct>& Sections() const { return mSections; }

 private:
  void read_file();
  // The file's text as UpdateFile writes it.
  std::string file_text() const;

  AnsiString mFileName;
  std::list<SectionStruct> mSections;
  // The lines before the first section, as read.
  std::vector<std::string> mLeading;
  // The text the file holds (file_text when it was read or last written).
  std::string mOnDisk;
  // The file was there but skipped (not a regular file, or too large).
  bool mSkipped = false;
};

}  // namespace zolt
