// TMemIniFile: reading the file's lines, the section and key lists, and
// writing the file back.
#include "forms/ini_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "forms/string_list.h"
#include "host/host_utils.h"
#include "host/line_io.h"
#include "host/replacement_file.h"
#include "host/settings_file.h"

namespace zolt {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, not a copy, so it is good only while that text
// lives. A line of blanks alone comes back empty.
std::string_view trim_left(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

TMemIniFile::TMemIniFile(const AnsiString& path) : mFileName(path) {
  read_file();
  // The text is rebuilt from what was parsed, not taken raw from the file. So "a = 1", held as
  // "a=1", does not count as a change, and UpdateFile leaves the file's own spacing alone until a
  // setting really differs.
  mOnDisk = file_text();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::read_file() {
  if (mFileName.c_str() == nullptr) return;
  // Only a regular file, opened without waiting (anything else is named
  // and skipped): a FIFO in its place would hold the program for good.
  std::string text;
  // When reading fails the object stays empty. mSkipped, passed by pointer, is what later keeps
  // UpdateFile from replacing the file with that emptiness.
  if (!read_settings_file(mFileName.c_str(), text, &mSkipped)) return;
  AnsiString section;
  // A flag of its own, because "[]" opens a section whose name is empty: an empty name cannot
  // stand for "no section yet".
  bool inSection = false;
  for_each_settings_line(text, [&](std::string_view whole) {
    std::string_view line = trim_left(whole);
    if (line.empty()) return;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // For "[abc]" close is 4, so 3 characters are taken from offset 1. Without "]" the count is
      // npos and the name runs to the line's end; text after "]" is dropped.
      section = AnsiString(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      CreateSection(section);
      inSection = true;
      return;
    }
    if (!inSection) {
      // No key of the system's, but the file's all the same.
      mLeading.emplace_back(whole);
      return;
    }
    const std::size_t eq = line.find('=');
    // With no "=", eq is npos and the whole line is the key. "a = b = c" gives the key "a" and the
    // value "b = c", as only the first "=" divides.
    const std::string_view key = trim_right(line.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : trim_right(trim_left(line.substr(eq + 1)));
    // Going through WriteString merges repeats: "[A]", "x=1", "[A]", "x=2" leaves x=2 in the first
    // A and the second A without keys.
    WriteString(section, AnsiString(key), AnsiString(value));
  });
}

// The leading lines stay, so an UpdateFile after this still writes them.
void TMemIniFile::Clear() { mSections.clear(); }

void TMemIniFile::DeleteKey(const AnsiString& section, const AnsiString& key) {
  SectionStruct* s = FindSection(section);
  if (s == nullptr) return;
  const std::size_t before = s->Keys.size();
  s->Keys.remove_if([&](const KeyStruct& k) { return k.Key == key; });
  // The size test spares a section that had no keys to begin with: it goes only when this call
  // removed its last one.
  if (s->Keys.size() < before && s->Keys.empty()) EraseSection(section);
}

bool TMemIniFile::SectionExists(const AnsiString& section) { return FindSection(section) != nullptr; }

void TMemIniFile::EraseSection(const AnsiString& section) {
  for (auto it = mSections.begin(); it != mSections.end(); ++it) {
    if (it->Name == section) {
      mSections.erase(it);
      return;
    }
  }
}

void TMemIniFile::ReadSection(const AnsiString& section, TStrings* list) {
  list->Clear();
  if (SectionStruct* s = FindSection(section))
    for (const KeyStruct& k : s->Keys) list->Add(k.Key);
}

void TMemIniFile::ReadSections(TStrings* list) {
  list->Clear();
  for (const SectionStruct& s : mSections) list->Add(s.Name);
}

void TMemIniFile::ReadSectionValues(const AnsiString& section, TStrings* list) {
  list->Clear();
  if (SectionStruct* s = FindSection(section))
    for (const KeyStruct& k : s->Keys) list->Add(k.Key + "=" + k.Value);
}

AnsiString TMemIniFile::ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) {
  if (SectionStruct* s = FindSection(section))
    if (KeyStruct* k = FindKey(s, key); k != nullptr && !k->Value.IsEmpty()) return k->Value;
  return def;
}

void TMemIniFile::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  SectionStruct* s = FindSection(section);
  if (s == nullptr) s = CreateSection(section);
  if (KeyStruct* k = FindKey(s, key))
    k->Value = value;
  else
    s->Keys.push_back(KeyStruct{key, value});
}

int TMemIniFile::ReadInteger(const AnsiString& section, const AnsiString& key, int def) {
  // The default travels as text too: 5 becomes "5" and converts back to 5. An empty value is
  // replaced by it before ToInt sees it.
  return ReadString(section, key, AnsiString(def)).ToInt();
}

void TMemIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, int n) {
  WriteString(section, key, AnsiString(n));
}

// The constructor and UpdateFile both build the text here, so the two can be compared. Key a with
// value 1 in section A gives "\n[A]\na=1\n"; the blank line before the heading is skipped on
// reading.
std::string TMemIniFile::file_text() const {
  std::string text;
  for (const std::string& line : mLeading) {
    text += line;
    text += '\n';
  }
  for (const SectionStruct& s : mSections) {
    text += "\n[";
    text += s.Name.view();
    text += "]\n";
    for (const KeyStruct& k : s.Keys) {
      text += k.Key.view();
      // An empty key with an empty value would be an empty line, which no
      // reader sees: it is written "=".
      if (!k.Value.IsEmpty() || k.Key.IsEmpty()) {
        text += '=';
        text += k.Value.view();
      }
      text += '\n';
    }
  }
  return text;
}

void TMemIniFile::UpdateFile() {
  // A file skipped when read (not a regular file, too large, unreadable) is
  // left.
  if (mSkipped) return;
  if (mFileName.IsEmpty()) return;
  // Nothing changed: the file already holds it (a missing file stays
  // missing).
  std::string text = file_text();
  if (text == mOnDisk) return;
  // mOnDisk moves on only after the replacement succeeds, so after a failure the texts still
  // differ and the next call tries again.
  if (replace_file(mFileName.c_str(), [&](std::FILE* out) { return my_fputs(text, out) == 0; }))
    mOnDisk = std::move(text);
}

// The pointer leads into a std::list, so it outlives the adding or removing of other sections, but
// not the erasing of this one or Clear.
SectionStruct* TMemIniFile::FindSection(const AnsiString& name) {
  for (SectionStruct& s : mSections)
    if (s.Name == name) return &s;
  return nullptr;
}

// A null section is accepted, so the result of FindSection can be passed straight in.
KeyStruct* TMemIniFile::FindKey(SectionStruct* section, const AnsiString& key) {
  if (section == nullptr) return nullptr;
  for (KeyStruct& k : section->Keys)
    if (k.Key == key) return &k;
  return nullptr;
}

// Appends without looking for an equal name; WriteString looks first, while read_file relies on
// getting a second entry.
SectionStruct* TMemIniFile::CreateSection(const AnsiString& name) {
  mSections.push_back(SectionStruct{name, {}});
  return &mSections.back();
}

}  // namespace zolt
