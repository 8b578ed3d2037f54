// Object-data streams and the layout text compiler.
#include "platform/stream.h"

#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

#include "platform/pane.h"
#include "platform/window.h"

namespace zolt {

// Reads and writes object data as big-endian bytes, and compiles layout text into the same form.
// Reads move pos_ forward and throw when the data runs out; writes append to data_. CompileLayout
// splits each line into tokens, and the first word picks a branch that appends fields to the open
// object's own stream, which is copied to the output behind a header once its size is known. The
// helpers report errors by throwing LayoutError, which CompileLayout turns into an LException. The
// order of fields in a branch is the data format, so it must change together with the code that
// reads it.
uint8_t LStream::ReadUInt8() {
  if (pos_ >= data_.size()) throw LException(err_NilPointer);
  return data_[pos_++];
}

int16_t LStream::ReadInt16() {
  // Read in a statement of its own, because C++ does not fix which operand of | is evaluated
  // first.
  uint16_t hi = ReadUInt8();
  return int16_t(hi << 8 | ReadUInt8());
}

int32_t LStream::ReadInt32() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | ReadUInt8();
  return int32_t(v);
}

std::string LStream::ReadPString() {
  uint8_t n = ReadUInt8();
  std::vector<uint8_t> b = ReadBlock(n);
  return std::string(b.begin(), b.end());
}

Rect LStream::ReadRect() {
  Rect r;
  // Top comes before left here, unlike the left, top order of the layout text; the window branch
  // of CompileLayout does the swap.
  r.top = ReadInt16();
  r.left = ReadInt16();
  r.bottom = ReadInt16();
  r.right = ReadInt16();
  return r;
}

std::vector<uint8_t> LStream::ReadBlock(std::size_t n) {
  // Compares with what is left rather than adding n to pos_, so a huge n cannot wrap around. On a
  // throw nothing has been consumed.
  if (data_.size() - pos_ < n) throw LException(err_NilPointer);
  std::vector<uint8_t> b(data_.begin() + long(pos_), data_.begin() + long(pos_ + n));
  pos_ += n;
  return b;
}

// Mirrors, field for field, what the pane branch of CompileLayout writes.
void LStream::ReadPaneInfo(SPaneInfo& info) {
  info.paneID = ReadInt32();
  info.width = ReadInt16();
  info.height = ReadInt16();
  info.visible = ReadBool();
  info.enabled = ReadBool();
  info.bindings.left = ReadBool();
  info.bindings.top = ReadBool();
  info.bindings.right = ReadBool();
  info.bindings.bottom = ReadBool();
  info.left = ReadInt32();
  info.top = ReadInt32();
  info.userCon = ReadInt32();
  int32_t super = ReadInt32();
  // -1 means the default view as it is at the moment of reading; any other number gives no
  // superview.
  info.superView = super == -1 ? LPane::sDefaultView : nullptr;
}

void LStream::WriteInt16(int16_t v) {
  data_.push_back(uint8_t(uint16_t(v) >> 8));
  data_.push_back(uint8_t(v));
}

void LStream::WriteInt32(int32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) data_.push_back(uint8_t(uint32_t(v) >> shift));
}

void LStream::WritePString(std::string_view s) {
  // The length is a single byte, so longer text is cut to 255 bytes without an error.
  s = s.substr(0, 255);
  data_.push_back(uint8_t(s.size()));
  data_.insert(data_.end(), s.begin(), s.end());
}

namespace {

struct Token {
  std::string key;    // empty for a bare value
  std::string value;
  bool quoted = false;
};

// Carries a message with its line number up to CompileLayout, and is not meant to leave this
// source.
class LayoutError {
 public:
  std::string text;
};

[[noreturn]] void fail(int line, const std::string& why) {
  throw LayoutError{"line " + std::to_string(line) + ": " + why};
}

// Splits a line into bare values and key=value pairs: id=5 title="A b" gives id with 5 and title
// with A b. An empty or comment line gives no tokens.
std::vector<Token> tokenise(std::string_view s, int line) {
  std::vector<Token> out;
  std::size_t i = 0;
  auto read_value = [&](Token& t) {
    if (i < s.size() && s[i] == '"') {
      t.quoted = true;
      ++i;
      while (i < s.size() && s[i] != '"') {
        // A backslash takes the next character as it is, so \" does not end the string and \n is a
        // plain n.
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        t.value += s[i++];
      }
      if (i >= s.size()) fail(line, "unterminated string");
      ++i;
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) t.value += s[i++];
    }
  };
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    // '#' starts a comment only where a token could begin; in a#b or inside quotes it is part of
    // the value.
    if (s[i] == '#') break;
    Token t;
    if (s[i] != '"') {
      std::size_t j = i;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '=') ++j;
      // The first '=' ends the key, so a=b=c has the value b=c. Without one, i stays put and
      // read_value takes the same word as a bare value.
      if (j < s.size() && s[j] == '=') {
        t.key = std::string(s.substr(i, j - i));
        i = j + 1;
      }
    }
    read_value(t);
    out.push_back(std::move(t));
  }
  return out;
}

int64_t number(const std::string& v, int line) {
  int64_t n = 0;
  const char* b = v.data();
  const char* e = v.data() + v.size();
  int base = 10;
  bool neg = false;
  // The sign comes off before the prefix is looked for, so -0x10 reads as -16.
  if (b < e && *b == '-') {
    neg = true;
    ++b;
  }
  if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
    base = 16;
    b += 2;
  }
  auto r = std::from_chars(b, e, n, base);
  // Characters left over are an error, so 12px is refused rather than read as 12.
  if (r.ec != std::errc() || r.ptr != e || b == e) fail(line, "not a number: " + v);
  return neg ? -n : n;
}

// Blanks around the commas are not skipped: a quoted "1, 2" fails on its second part.
std::vector<int64_t> numbers(const std::string& v, std::size_t count, int line) {
  std::vector<int64_t> out;
  std::string part;
  std::istringstream in(v);
  while (std::getline(in, part, ',')) out.push_back(number(part, line));
  if (out.size() != count) fail(line, "expected " + std::to_string(count) + " numbers: " + v);
  return out;
}

uint32_t four_chars(const std::string& v, int line) {
  std::string s = v;
  // Single quotes mean nothing to tokenise, so an id containing a blank has to stand in double
  // quotes to arrive in one piece.
  if (s.size() == 6 && s.front() == '\'' && s.back() == '\'') s = s.substr(1, 4);
  if (s.size() != 4) fail(line, "a class id has four characters: " + v);
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

// Fields given as key=value, with defaults; refuses keys it does not know.
class Fields {
 public:
  Fields(const std::vector<Token>& tokens, std::initializer_list<std::pair<const char*, const char*>> known,
         int line)
      : line_(line) {
    for (auto& [k, d] : known) values_[k] = d;
    // Token 0 is the line's own word. Defaults are already in place, so a given field replaces its
    // default and the last of two equal keys wins.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      std::string key = t.key.empty() ? t.value : t.key;
      if (!values_.count(key)) fail(line, "unknown field " + key);
      // A bare field name counts as 1: visible is the same as visible=1.
      values_[key] = t.key.empty() ? "1" : t.value;
    }
  }
  // at() throws std::out_of_range for a name missing from the known list, and CompileLayout does
  // not catch that, so a branch must list each field it asks for.
  int64_t num(const char* k) const { return number(values_.at(k), line_); }
  std::vector<int64_t> nums(const char* k, std::size_t n) const { return numbers(values_.at(k), n, line_); }
  const std::string& str(const char* k) const { return values_.at(k); }

 private:
  std::map<std::string, std::string> values_;
  int line_;
};

uint32_t window_attributes(const std::string& list, int line) {
  static const std::map<std::string, uint32_t> names = {
      {"modal", windAttr_Modal},           {"floating", windAttr_Floating},   {"regular", windAttr_Regular},
      {"closebox", windAttr_CloseBox},     {"titlebar", windAttr_TitleBar},   {"resizable", windAttr_Resizable},
      {"sizebox", windAttr_SizeBox},       {"zoomable", windAttr_Zoomable},   {"shownew", windAttr_ShowNew},
      {"enabled", windAttr_Enabled},       {"targetable", windAttr_Targetable},
      {"getselectclick", windAttr_GetSelectClick}, {"hideonsuspend", windAttr_HideOnSuspend},
      {"delayselect", windAttr_DelaySelect}, {"eraseonupdate", windAttr_EraseOnUpdate},
  };
  // The two presets stand for the whole list and cannot be mixed with other names: document,modal
  // fails on document. Single names are combined with OR, and an empty list gives 0.
  if (list == "document") return windAttrs_Document;
  if (list == "dialog") return windAttrs_Dialog;
  uint32_t a = 0;
  std::string part;
  std::istringstream in(list);
  while (std::getline(in, part, ',')) {
    auto it = names.find(part);
    if (it == names.end()) fail(line, "unknown window attribute " + part);
    a |= it->second;
  }
  return a;
}

}  // namespace

// Output is a run of records, each opening with a four-character tag: objd and comm carry a size,
// dopl and user a class id, and begs, ends and the closing end. stand alone. On bad input error
// gets the message, when given, and an LException is thrown.
std::vector<uint8_t> CompileLayout(std::string_view text, std::string* error) {
  LStream out;
  LStream object;
  uint32_t object_class = 0;
  bool in_object = false;
  int depth = 0;
  // Writes out the pending object, if there is one. Branches that write to out directly call it
  // first, otherwise their record would land ahead of the object it follows in the text.
  auto close_object = [&]() {
    if (!in_object) return;
    out.WriteInt32(int32_t(FourCharCode("objd")));
    // The size covers the class id as well: 10 bytes of fields are written as 14.
    out.WriteInt32(int32_t(object.data().size() + 4));
    out.WriteInt32(int32_t(object_class));
    out.WriteBlock(object.data());
    object = LStream();
    in_object = false;
  };
  try {
    int line_no = 0;
    std::size_t at = 0;
    // <= lets an empty text, or the empty piece after a final newline, pass once as a blank line;
    // at = nl + 1 then goes past the end and stops the loop.
    while (at <= text.size()) {
      std::size_t nl = text.find('\n', at);
      if (nl == std::string_view::npos) nl = text.size();
      std::string_view line = text.substr(at, nl - at);
      at = nl + 1;
      ++line_no;
      std::vector<Token> t = tokenise(line, line_no);
      if (t.empty()) continue;
      const std::string& word = t[0].value;
      auto need_object = [&]() {
        if (!in_object) fail(line_no, word + " outside an object");
      };
      if (word == "object") {
        // Has to come before object_class is set, because the pending object is written with the
        // old class.
        close_object();
        if (t.size() != 2) fail(line_no, "object takes one class id");
        object_class = four_chars(t[1].value, line_no);
        in_object = true;
      } else if (word == "dopl" || word == "user") {
        // The class of the next object: a substitute used when it is
        // registered, or the superclass used when the object's own is not.
        close_object();
        if (t.size() != 2) fail(line_no, word + " takes one class id");
        out.WriteInt32(int32_t(word == "dopl" ? FourCharCode("dopl") : FourCharCode("user")));
        out.WriteInt32(int32_t(four_chars(t[1].value, line_no)));
      } else if (word == "comment") {
        close_object();
        std::string text;
        // Words are joined again with one blank each, whatever the spacing was in the text.
        for (std::size_t i = 1; i < t.size(); ++i) text += (i > 1 ? " " : "") + t[i].value;
        out.WriteInt32(int32_t(FourCharCode("comm")));
        out.WriteInt32(int32_t(text.size()));
        out.WriteBlock(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
      } else if (word == "begin") {
        close_object();
        out.WriteInt32(int32_t(FourCharCode("begs")));
        ++depth;
      } else if (word == "end") {
        close_object();
        // An extra end is caught on its own line; a missing one shows only after the last line,
        // when depth is still above 0.
        if (--depth < 0) fail(line_no, "end without begin");
        out.WriteInt32(int32_t(FourCharCode("ends")));
      } else if (word == "pane") {
        need_object();
        Fields f(t, {{"id", "0"}, {"size", "0,0"}, {"at", "0,0"}, {"visible", "1"}, {"enabled", "1"},
                     {"bind", "0,0,0,0"}, {"user", "0"}, {"super", "default"}},
                 line_no);
        auto size = f.nums("size", 2), pos = f.nums("at", 2), bind = f.nums("bind", 4);
        object.WriteInt32(int32_t(f.num("id")));
        object.WriteInt16(int16_t(size[0]));
        object.WriteInt16(int16_t(size[1]));
        object.WriteUInt8(f.num("visible") != 0);
        object.WriteUInt8(f.num("enabled") != 0);
        for (auto b : bind) object.WriteUInt8(b != 0);
        object.WriteInt32(int32_t(pos[0]));
        object.WriteInt32(int32_t(pos[1]));
        object.WriteInt32(int32_t(f.num("user")));
        const std::string& super = f.str("super");
        if (super != "default" && super != "none") fail(line_no, "super is default or none");
        // The same -1 that ReadPaneInfo tests for.
        object.WriteInt32(super == "default" ? -1 : 0);
      } else if (word == "view") {
        need_object();
        Fields f(t, {{"image", "0,0"}, {"scroll", "0,0"}, {"unit", "1,1"}, {"reconcile", "0"}}, line_no);
        for (auto v : f.nums("image", 2)) object.WriteInt32(int32_t(v));
        for (auto v : f.nums("scroll", 2)) object.WriteInt32(int32_t(v));
        for (auto v : f.nums("unit", 2)) object.WriteInt32(int32_t(v));
        object.WriteInt16(int16_t(f.num("reconcile")));
      } else if (word == "window") {
        need_object();
        Fields f(t, {{"id", "0"}, {"layer", "0"}, {"attrs", "document"}, {"min", "32,32"}, {"max", "16000,16000"},
                     {"std", "0,0"}, {"user", "0"}, {"title", ""}, {"bounds", "80,50,400,290"}},
                 line_no);
        object.WriteInt16(int16_t(f.num("id")));
        object.WriteInt16(int16_t(f.num("layer")));
        object.WriteInt32(int32_t(window_attributes(f.str("attrs"), line_no)));
        for (auto v : f.nums("min", 2)) object.WriteInt16(int16_t(v));
        for (auto v : f.nums("max", 2)) object.WriteInt16(int16_t(v));
        for (auto v : f.nums("std", 2)) object.WriteInt16(int16_t(v));
        object.WriteInt32(int32_t(f.num("user")));
        object.WritePString(f.str("title"));
        auto b = f.nums("bounds", 4);
        // Given as left, top, right, bottom but written in ReadRect's order: 80,50,400,290 goes
        // out as 50, 80, 290, 400.
        object.WriteInt16(int16_t(b[1]));
        object.WriteInt16(int16_t(b[0]));
        object.WriteInt16(int16_t(b[3]));
        object.WriteInt16(int16_t(b[2]));
      } else if (word == "control") {
        need_object();
        Fields f(t, {{"value", "0"}, {"min", "0"}, {"max", "0"}, {"message", "0"}, {"title", ""}}, line_no);
        object.WriteInt32(int32_t(f.num("value")));
        object.WriteInt32(int32_t(f.num("min")));
        object.WriteInt32(int32_t(f.num("max")));
        object.WriteInt32(int32_t(f.num("message")));
        object.WritePString(f.str("title"));
      } else if (word == "string") {
        need_object();
        if (t.size() != 2) fail(line_no, "string takes one text");
        // Refused here because WritePString would cut the text silently.
        if (t[1].value.size() > 255) fail(line_no, "a string holds at most 255 bytes");
        object.WritePString(t[1].value);
      } else if (word == "int8" || word == "int16" || word == "int32" || word == "bool") {
        need_object();
        for (std::size_t i = 1; i < t.size(); ++i) {
          int64_t v = number(t[i].value, line_no);
          // Out-of-range numbers are not refused but keep their low bits: int8 -1 is stored as
          // 255, and int16 0xFFFF reads back as -1. A bool is stored as 0 or 1.
          if (word == "int8" || word == "bool") object.WriteUInt8(uint8_t(word == "bool" ? v != 0 : v));
          if (word == "int16") object.WriteInt16(int16_t(v));
          if (word == "int32") object.WriteInt32(int32_t(v));
        }
      } else if (word == "ostype") {
        need_object();
        for (std::size_t i = 1; i < t.size(); ++i) object.WriteInt32(int32_t(four_chars(t[i].value, line_no)));
      } else {
        fail(line_no, "unknown word " + word);
      }
    }
    // The last object has no later line to close it.
    close_object();
    if (depth != 0) fail(line_no, "begin without end");
    out.WriteInt32(int32_t(FourCharCode("end.")));
  } catch (const LayoutError& e) {
    if (error) *error = e.text;
    throw LException(err_NilPointer);
  }
  return out.data();
}

}  // namespace zolt
