// System commands: the dispatcher the tokeniser hands a line to when its
// first non-blank character is ), the command table, the argument parsers,
// and the small readers and printers that the command handlers share.
#pragma once

#include <cstdint>
#include <string_view>

#include "interp/kernel/ws.h"

namespace zolt {

// Command state in the workspace, alive for one command.
namespace cmd {
inline constexpr wsoff scratch = 56;                   // 32 bytes: the command word, then names
inline constexpr Field<uint8_t, 95> aplnamelen{};      // the APL name of the )EDIT syntax
inline constexpr wsoff aplname = 96;                   // up to 30 characters
inline constexpr wsoff key = 108;                      // 8 bytes: the typed key, scrambled
inline constexpr Field<int32_t, 116> library{};        // typed library number, 0 when none
inline constexpr Field<int32_t, 136> aplnum{};         // the number before the )EDIT name
inline constexpr Field<uint8_t, 161> nfflags{};        // bit 0: "not found> " printed
inline constexpr Field<uint16_t, 162> flags{};         // row flags and run-time bits
inline constexpr Field<uint16_t, 216> range1len{};     // first name of a listing range
inline constexpr wsoff range1 = 218;
inline constexpr Field<uint16_t, 476> range2len{};     // last name of a listing range
inline constexpr wsoff range2 = 478;
inline constexpr uint8_t STATUS_FILECMD = 0x10;        // in sflags (296)
// In sflags of a saved image: what the save said after writing it (its time
// stamp, with the name, or nothing), which a text that was capturing the
// command's output takes as its result when the image is loaded.
inline constexpr uint8_t STATUS_SAID_NAME = 0x20;
inline constexpr uint8_t STATUS_SAID_NOTHING = 0x80;
inline constexpr uint8_t EF_NOTCOPIED = 0x40;          // in eflags (472)
}  // namespace cmd

// Flag bits of a command row, and the two the parser adds.
enum CmdFlag : uint16_t {
  CF_NODEFN = 0x0001,    // refused while a definition is open
  CF_ONENAME = 0x0002,   // exactly one APL name
  CF_WSLIST = 0x0004,    // a name list may follow the workspace name
  CF_WSNAME = 0x0008,    // the argument is a workspace name
  CF_LIST = 0x0010,      // a list of APL names
  CF_NUMBER = 0x0020,    // one unsigned decimal number
  CF_QUIET = 0x0040,     // the quiet twin: no confirmation, no new-name notice
  CF_TABS = 0x0080,      // tab positions
  CF_LIBONLY = 0x0100,   // a library number alone is an argument
  CF_EDITNAME = 0x0200,  // an optional number, then an APL name
  CF_NOLX = 0x0400,      // load without running the latent expression
  CF_QUADNAMES = 0x0800, // the names after the file name may be system names
  CF_RAW = 0x1000,       // the rest of the line goes to the handler unparsed
  CF_INDIRECT = 0x2000,  // names may be parenthesised (indirect lists)
  CF_SIZE = 0x4000,      // a workspace size
  // run time
  CF_LIBGIVEN = 0x4000,  // a library number came before the workspace name
  CF_PATH = 0x8000,      // the workspace name holds a path character
};

// Results of syscmd and of the handlers.
inline constexpr int kCmdDone = 0;
inline constexpr int kCmdFailed = 12;
inline constexpr int kCmdEmpty = 8;

// Runs the system command whose text starts at the ) (code 34). Returns 0
// when the command ran or was refused after its syntax was accepted, 12 when
// it failed, 8 for a ) followed by nothing.
int syscmd(const uint8_t* text, uint32_t len, Ws& ws);

// A line of its own with the message bit set: the text (ASCII, as cmd_text
// takes it), then the error text of `code` unless it is negative.
void report_line(std::string_view ascii, int code, Ws& ws);
// Prints the kernel's error text for an error number on a line of its own.
void display_error(int code, Ws& ws);
// INCORRECT COMMAND; clears the file-command bit; 0.
int c_incorrect(Ws& ws);
// Fails a command: clears the file-command bit; 12.
int cmd_failed(Ws& ws);

// Command output: a text written in ASCII (lower-case letters show as
// capitals; other characters translated), through the session output.
void cmd_text(std::string_view ascii, Ws& ws);
// Counted internal-code text through the session output.
void cmd_itext(const uint8_t* text, uint32_t len, Ws& ws);
// "is " / "was " and the 16-bit number n; the number goes on a new line when
// it would pass ⎕PW.
void cmpise(uint32_t n, Ws& ws);
void cmpwse(uint32_t n, Ws& ws);
// n in decimal with at least min_width digits (leading zeros).
void print_digits(uint32_t v, int min_width, Ws& ws);
// n with a leading 0 when at most 9; n without; one character.
void print_int(uint32_t n, Ws& ws);
void print_int_no0(uint32_t n, Ws& ws);
void print_sep(uint8_t c, Ws& ws);
// The name in the scratch buffer and a blank; "not found> " first, once per
// command.
void print_not_found(uint32_t len, Ws& ws);
// Blanks the 30 bytes from scratch byte 58; 30 bytes at p.
void blank_name(Ws& ws);
void blank_a1(uint8_t* p);
// The library number and a blank when it is not 0, then a counted name.
void print_lib_name(int32_t library, const uint8_t* counted, Ws& ws);

// The parsed workspace-name parameters: the command flag word, the name
// buffer (counted), the key (8 bytes); the result is the library number.
int32_t cprmfx(uint16_t& flags, const uint8_t*& name, const uint8_t*& key, Ws& ws);
// The typed-name buffer and the active workspace's full name (both counted,
// in the task header).
uint8_t* wsname_buffer(Ws& ws);
uint8_t* active_name(Ws& ws);
// Whether a counted name holds a path character (:, \ or /).
bool has_path_char(const uint8_t* counted);
// The 8-byte scrambled form of a key of n characters (zeros when n is 0).
void scramble_key(const uint8_t* chars, uint32_t n, uint8_t out[8]);

// Token readers. Each reads a name from the cursor (count left), storing at
// most 30 characters, and returns the character that stopped it (blank at
// the end of the text); `len` gets the name's full length.
uint8_t sysgnm(const uint8_t*& cur, uint32_t& count, uint32_t& len, Ws& ws);
uint8_t sysgnm_q(const uint8_t*& cur, uint32_t& count, uint32_t& len, Ws& ws);
uint8_t sysgns(const uint8_t*& cur, uint32_t& count, uint32_t& len, Ws& ws);
uint32_t sysgnb(uint32_t& count, const uint8_t*& cur, Ws& ws);
// Decimal digits up to a blank or the end: 1 with the number (saturating),
// or 0 with number -1 at any other character (`ch` gets it).
int cgnum(uint8_t& ch, int32_t& number, uint32_t& count, const uint8_t*& cur);

// The characters of names and texts.
inline constexpr uint8_t kChPrefix = 34;  // )
inline constexpr uint8_t kChColon = 62;
inline constexpr uint8_t kChBackslash = 63;
inline constexpr uint8_t kChSlash = 47;
inline constexpr uint8_t kChQuote = 75;
inline constexpr uint8_t kChOpen = 58;    // (
inline constexpr uint8_t kChBlank = 32;
inline constexpr uint8_t kChTab = 137;

// The path characters of workspace names: the colon, the backslash and "/".
inline bool is_path_char(uint8_t c) { return c == kChColon || c == kChBackslash || c == kChSlash; }

}  // namespace zolt
