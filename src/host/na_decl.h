// ⎕NA declarations: the text that describes a routine of a shared library
// (result type, library, routine, argument types with their marks and
// counts, structures), the element types with their sizes and structure
// alignment, and the conversion of native data into APL items.
//
// A declaration is read afresh at every call, after translation into the
// font code, where the letters, digits and signs it uses are ASCII:
//   [>|=][type[count]] library[{a=N}]|routine [arg ...]
//   arg:  [<|>|=]type[count]   or   <|>|={type[count] type[count] ...}
//   count: [n] or [*]
// Every reader returns an APL error number (0 for success).
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

// Element types (the type values of a declaration).
enum ParseType : int {
  PT_U1 = 0,
  PT_I1 = 1,
  PT_U2 = 2,
  PT_I2 = 3,
  PT_U4 = 4,
  PT_I4 = 5,
  PT_U8 = 6,
  PT_I8 = 7,
  PT_C = 8,    // 8-bit character in the font code (C, CT)
  PT_CU = 9,   // 8-bit character, untranslated
  PT_W = 10,   // 16-bit Unicode character
  PT_F4 = 11,  // F4, F, D4
  PT_F8 = 12,  // F8, D8, D
  PT_P = 13,   // length-prefixed string in the font code (P, PT)
  PT_PU = 14,  // length-prefixed string, untranslated
  PT_NONE = 16,
  PT_STRUCT = 17,
  PT_INVALID = 18,
};

// Errors of the declaration readers and conversions.
enum NaError : int {
  NA_OK = 0,
  NA_WSFULL = 4,
  NA_SYNTAX = 8,
  NA_DOMAIN = 12,
  NA_RANK = 16,
  NA_LENGTH = 20,
  NA_NONCE = 24,
  NA_NO_ROUTINE = 44,
  NA_NO_LIBRARY = 88,
  NA_LIMIT = 104,
  NA_DEFN = 112,
};

// Reads a type code at `pos` (blanks skipped first): its value, or
// PT_INVALID when none stands there or it is not followed by a blank, `[`,
// `}` or the end. Moves `pos` past the code only on success.
int parse_type_string(const char*& pos);
// Element size in bytes (0 for the values outside the table).
int size_of(int type);
// Padding bytes before a structure member of the type at `offset` in
// alignment mode 1, 2, 4 or 8.
int align_as_required(int64_t offset, int type, int mode);
// The size of the structure whose `{` is at `brace` (rounded up to a
// multiple of 4), with its member count; -1 when a member is malformed.
int64_t calc_struct_size(const char* brace, int32_t& members, int mode);

// The part of a declaration before its arguments.
struct NaHead {
  bool pointer_result = false;
  int result_type = PT_NONE;
  int64_t result_count = -1;  // a pointer result's count; -1: found after the call
  std::string library;        // font code
  int align = 8;
  std::string routine;        // font code
  int32_t outputs = 0;        // the result, if any, and every > and = after the routine
  const char* args = nullptr; // where the arguments begin, inside the text
};

// Translates the declaration (internal code, zero-terminated) into `text`
// (font code) and reads it up to its arguments.
int read_declaration_head(const uint8_t* declaration, std::string& text, NaHead& head);

// One argument of a declaration, or one member of a structure.
struct NaArg {
  char mark = 0;            // 0 (by value), '<', '>' or '='
  int type = PT_INVALID;    // PT_STRUCT for a structure
  int64_t count = 1;        // elements; [*] gives -1
  const char* brace = nullptr;  // a structure's `{`
  bool star() const { return count < 0; }
};

// The answers of read_argument besides the error numbers.
inline constexpr int kArgRead = 0;
inline constexpr int kArgEnd = -1;    // the end of the text
inline constexpr int kArgClose = -2;  // the `}` that closes a structure

// Reads the next argument at `pos`, or with `in_struct` the next member of a
// structure. A structure argument stops after its `{`: its members follow.
int read_argument(const char*& pos, bool in_struct, NaArg& arg);

// The result being built: a value image growing from `base`; buffers are
// carved from the end of the room, which each carving lowers.
struct NaArea {
  uint8_t* base = nullptr;
  int64_t room = 0;
  bool nested = false;  // one item per output, in slots after the header
  uint32_t used() const;
  void set_used(uint32_t n);
};

// Lays out the empty nested value of an output structure with `members`
// members read from `brace`: at the end of a nested result, its offset in
// `slot`, or as the whole result. `value` receives its offset in the area.
int build_returned_nest(NaArea& area, int32_t slot, uint32_t& value, const char* brace, int32_t members);
// Fills the value built by build_returned_nest from the structure's native
// bytes.
int copy_struct_to_nest(uint8_t* value, const uint8_t* buffer, int mode);
// Fills a vector item (value image) from `count` native elements of the
// type; a character item takes the characters up to the first zero, and its
// length and size follow. `native` may be the item's own data.
int copy_and_convert(uint8_t* item, const uint8_t* native, int64_t count, int type);

}  // namespace zolt
