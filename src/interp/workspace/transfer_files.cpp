// )OUT and )IN: named objects written to and read from a transfer file, one
// object as the records of its transfer text. Records written are 82 bytes:
// a mark (blank: more follow, X: the last), 71 characters, blanks, 0xF8 at
// 78 and 79, and CR LF. Records read are 80 bytes, marked by their first
// byte, with a line end after a text record (CR LF, CR or LF); mainframe
// records have none.
//
// The characters are in the font code. The font pair gives 240 internal
// codes back; the others (the codes without a character of their own) are
// written as font bytes that no character has, and the doubled 0xF8 tells
// the reader that the record's every byte is one character of that code.
// A record without it (an older file, another system's) is read through the
// font code as it always was, with the empty vector's byte as (⍳0).
//
// Texts from a file define objects only through the record readers: a form-1
// record (n, c, f … 2), a function's ⎕FX lines, or an expression record
// ("a") that assigns to its own name a value of constants, ⍴, ⊂ and , read
// by an evaluator of its own. Nothing in a file is run as APL, so that a file
// cannot run code of its own; anything else is listed after "not copied> ".
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/tferror.h"
#include "interp/workspace/transfer_value.h"
#include "interp/workspace/whole_command.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint32_t kRecText = 71;
constexpr uint32_t kRecIn = 80;
constexpr uint32_t kRecOut = 82;
// Bytes 78 and 79 of a record written here; ignored by readers of records,
// taken by this one as the mark of the record code.
constexpr uint32_t kRecCodeMark = 78;
constexpr uint8_t kRecMarkByte = 0xF8;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kLetterA = 97, kLetterC = 99, kLetterF = 102, kLetterN = 110, kLetterX = 120;
constexpr uint8_t kDigit2 = 50, kComma = 44, kOpenBracket = 59, kArrow = 91;

// The file's text code is the system's own font code.
uint8_t text_in(uint8_t c) { return workspace_services().mac_fontin(c); }

// The code that another system's empty vector comes in as through the font
// code: such a record's character of it stands for (⍳0).
constexpr uint8_t kEmptyVector = 150;

// Internal codes that the font code does not give back (they share font
// byte 0 or that of a control character), each with the font byte, read as
// "?" through the font code, that stands for it in the records written here.
constexpr uint8_t kOwnBytes[][2] = {
    {128, 16}, {129, 17}, {130, 18}, {131, 19}, {132, 20}, {133, 21}, {134, 22}, {136, 23},
    {138, 24}, {141, 25}, {215, 26}, {222, 29}, {223, 253}, {224, 254}, {254, 255},
};

// The record code: internal code to byte and back, one to one.
struct RecordCode {
  std::array<uint8_t, 256> out, in;
};
RecordCode record_code() {
  RecordCode c{};
  for (int i = 0; i < 256; i++) c.out[size_t(i)] = workspace_services().mac_fontout(uint8_t(i));
  for (const auto& b : kOwnBytes) c.out[b[0]] = b[1];
  for (int i = 0; i < 256; i++) c.in[c.out[size_t(i)]] = uint8_t(i);
  return c;
}

// Mainframe (EBCDIC) code to the file's text code, for the characters both
// share; anything else comes in as a blank.
const std::array<uint8_t, 256> kMainframe = [] {
  std::array<uint8_t, 256> t{};
  t.fill(' ');
  auto run = [&](uint8_t from, const char* s) {
    for (; *s; s++) t[from++] = uint8_t(*s);
  };
  run(0x40, " ");
  run(0x4A, "[.<(+|");
  run(0x50, "&");
  run(0x5A, "]$*);^");
  run(0x60, "-/");
  run(0x6A, "|,%_>?");
  run(0x79, "`:#@'=\"");
  run(0x81, "abcdefghi");
  run(0x91, "jklmnopqr");
  run(0xA1, "~stuvwxyz");
  run(0xC0, "{ABCDEFGHI");
  run(0xD0, "}JKLMNOPQR");
  run(0xE0, "\\");
  run(0xE2, "STUVWXYZ");
  run(0xF0, "0123456789");
  return t;
}();
uint8_t mainframe_in(uint8_t c) { return text_in(kMainframe[c]); }

// A transfer run: its file's state and the "not copied" heading.
struct Run {
  bool heading = false;
  wsoff stack = 0;  // the stack top at the start
  RecordCode code = record_code();
};

void print_not_copied(Run& r, const uint8_t* name, uint32_t len, Ws& ws) {
  if (!r.heading) {
    crlm(0, ws);
    cmd_text("not copied> ", ws);
    r.heading = true;
  }
  cmd_itext(name, len, ws);
  cdisp(kBlank, ws);
}

// Drops what an object's transfer left on the stack, and compacts the heap.
void clear_stack(const Run& r, Ws& ws) {
  while (ws[stktop] < r.stack) {
    const wsoff e = ws[stktop];
    if ((ws.u8(e + ent::cls) & ent::OWNS) && ent_value(ws, e) != 0) mgarb(ent_value(ws, e), ws);
    ws[stktop] = e + ent::SIZE;
  }
  gcol(ws);
}

// Names of a list: separated by blanks, each cut to 30 characters.
std::vector<itext> split_names(const uint8_t* text, uint32_t len) {
  std::vector<itext> names;
  uint32_t i = 0;
  while (i < len) {
    while (i < len && text[i] == kBlank) i++;
    const uint32_t start = i;
    while (i < len && text[i] != kBlank) i++;
    if (i > start) names.emplace_back(text + start, text + std::min(i, start + kTfNameLen));
  }
  return names;
}

// --- )OUT ---------------------------------------------------------------------

void write_records(itext_view t, const RecordCode& code, Ws& ws) {
  uint8_t rec[kRecOut];
  size_t at = 0;
  do {
    const size_t left = t.size() - at;
    const size_t n = left > kRecText ? kRecText : left;
    std::memset(rec, ' ', sizeof rec);
    rec[0] = left > kRecText ? ' ' : 'X';
    for (size_t i = 0; i < n; i++) rec[1 + i] = code.out[t[at + i]];
    rec[kRecCodeMark] = rec[kRecCodeMark + 1] = kRecMarkByte;
    rec[80] = 13;
    rec[81] = 10;
    // A write that fails is named by its IO ERROR line: the old file stays.
    if (sup_out_write(rec, kRecOut, ws) != 0) tf_abort(68, ws);
    at += n;
  } while (at < t.size());
}

void out_object(Run& r, itext_view name, Ws& ws) {
  ws[eflags] |= EF_TRANSFER;
  const itext t = tf_produce(2, name, ws);
  ws[eflags] &= uint8_t(~EF_TRANSFER);
  if (t.empty())
    print_not_copied(r, name.data(), uint32_t(name.size()), ws);
  else
    write_records(t, r.code, ws);
  clear_stack(r, ws);
}

bool written_kind(uint8_t kind) {
  const int8_t k = int8_t(kind & 0x7f);
  return k <= 3 || (k >= 11 && k <= 14);
}

int out_common(bool all, const uint8_t* list, uint32_t count, Ws& ws) {
  uint16_t f;
  const uint8_t* name;
  const uint8_t* key;
  const int32_t library = cprmfx(f, name, key, ws);
  const std::vector<itext> names = list ? split_names(list, count) : std::vector<itext>{};
  Run r;
  r.stack = ws[stktop];
  gcol(ws);
  ws[sflags] |= cmd::STATUS_FILECMD;
  const int opened = sup_out_open(library, name, int16_t(f), ws);
  ws[sflags] &= uint8_t(~cmd::STATUS_FILECMD);
  if (opened != 0) {
    crlm(0, ws);
    return kCmdFailed;
  }
  try {
    try {
      if (all) {
        static constexpr uint8_t kSysNames[7][2] = {{'p', 'p'}, {'i', 'o'}, {'c', 't'}, {'f', 'c'},
                                                   {'r', 'l'}, {'p', 'r'}, {'l', 'x'}};
        for (const auto& s : kSysNames) {
          const uint8_t q[3] = {kQuad, s[0], s[1]};
          out_object(r, itext_view(q, 3), ws);
        }
        // Every name in use with a function, operator or variable, in table order.
        for (uint32_t slot = 0; slot < ws[nsyms]; slot++) {
          const wsoff off = 256 + se::SIZE * slot;
          const wsoff e = symabs(off);
          if (ws.u8(e + se::namelen) == 0 || ws.u32(e + se::value) == 0) continue;
          if (!written_kind(ws.u8(e + se::kind))) continue;
          fmtnam(uint16_t(off / 8), ws);
          const itext n(ws.p(fmtbuf + 2), ws.p(fmtbuf + 2) + ws.u16(fmtbuf));
          if (!n.empty()) out_object(r, n, ws);
        }
      } else {
        for (const itext& n : names) out_object(r, n, ws);
      }
    } catch (const std::bad_alloc&) {
      // The text of an object is made outside the workspace: no memory
      // for it ends the command as a full workspace does.
      tf_error(E_WSFULL, ws);
    }
  } catch (const TransferAbort&) {
    // Reported already: what was written goes, and a file of the name
    // before the command stays as it was.
    ws[eflags] &= uint8_t(~EF_TRANSFER);
    clear_stack(r, ws);
    workspace_services().discard_seq();
    return kCmdFailed;
  }
  if (r.heading) ptcr(ws);
  // The file takes its name only when whole; a failure leaves the old one.
  if (sup_in_close(ws) != 0) return kCmdFailed;
  return kCmdDone;
}

// --- )IN ----------------------------------------------------------------------

enum : int { kReadError = -1, kInvalid = -2, kFull = -3, kCutShort = -4 };

// The input file read with one byte of look-ahead, for line ends of CR LF,
// CR alone, LF alone or none.
struct Input {
  int ahead = -1;
  bool begun = false;  // a record has been read
  // 0, 8 at the end of the file, or the host's error code.
  int read(uint8_t* buf, uint32_t n, Ws& ws) {
    if (n == 0) return 0;
    if (ahead >= 0) {
      buf[0] = uint8_t(ahead);
      ahead = -1;
      return n == 1 ? 0 : sup_in_read(buf + 1, n - 1, ws);
    }
    return sup_in_read(buf, n, ws);
  }
  // Drops the line end after a record in the text code.
  int line_end(Ws& ws) {
    uint8_t c;
    int e = read(&c, 1, ws);
    if (e != 0 || c == 10) return e;
    if (c != 13) {
      ahead = c;
      return 0;
    }
    e = read(&c, 1, ws);
    if (e == 0 && c != 10) ahead = c;
    return e;
  }
};

// The first byte of a record of one of the kinds read (the 0 that ends an
// object aside).
bool is_mark(uint8_t c) { return c == 'X' || c == ' ' || c == '*' || c == 0xE7 || c == 0x40 || c == 0x5C; }

// Reads one object's text; its length, 0 at the end of the file, or one of
// the codes above. A file that ends within an object, before its last
// record, is cut short: what was read of it is no object.
int read_object(Input& in, const RecordCode& code, itext& t, Ws& ws) {
  const auto at_end = [&t] { return t.empty() ? 0 : int(kCutShort); };
  t.clear();
  uint8_t rec[kRecIn];
  for (;;) {
    const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - 256 - int64_t(t.size());
    if (room < 500) return kFull;
    // Cleared, so that a record the file ends within shows what it held.
    std::memset(rec, 0, sizeof rec);
    const int got = in.read(rec, kRecIn, ws);
    if (got == 8) {
      // A file that ends within a record holding more than line ends and
      // blanks is cut short when whole records came before and this one
      // begins as a record does; else (a text of shorter lines, say) it is
      // no transfer file.
      const bool more =
          std::any_of(rec, rec + kRecIn, [](uint8_t c) { return c != 0 && c != ' ' && c != 13 && c != 10; });
      if (!more) return at_end();
      return in.begun && is_mark(rec[0]) ? kCutShort : kInvalid;
    }
    if (got != 0) return kReadError;
    const bool first = !in.begun;
    in.begun = true;
    const uint8_t mark = rec[0];
    bool text = false, mainframe = false, last = false;
    switch (mark) {
      case 'X': text = true; last = true; break;
      case ' ': text = true; break;
      case '*': break;
      case 0xE7: mainframe = true; last = true; break;
      case 0x40: mainframe = true; break;
      case 0x5C: break;
      // At the start of the file, no transfer file's.
      case 0: return first ? kInvalid : int(t.size());
      default: return kInvalid;
    }
    const bool own = text && rec[kRecCodeMark] == kRecMarkByte && rec[kRecCodeMark + 1] == kRecMarkByte;
    for (uint32_t i = 1; i <= kRecText && (text || mainframe); i++) {
      const uint8_t c = own ? code.in[rec[i]] : text ? text_in(rec[i]) : mainframe_in(rec[i]);
      if (c == kEmptyVector && !own)
        t += {0x3A, 0x49, 0x30, 0x22};
      else
        t.push_back(c);
    }
    if (mark == 'X' || mark == ' ' || mark == '*') {
      const int e = in.line_end(ws);
      if (e == 8) return last ? int(t.size()) : at_end();
      if (e != 0) return kReadError;
    }
    if (last) return int(t.size());
  }
}

// The object's name: from the second character up to "[", "←" or a blank,
// at most 30 characters.
itext object_name(itext_view t) {
  size_t end = 1;
  while (end < t.size() && t[end] != kBlank && t[end] != kOpenBracket && t[end] != kArrow) end++;
  return itext(t.substr(1, std::min<size_t>(end - 1, kTfNameLen)));
}

// The lines of a form-2 function text: ⎕FX, an optional ravel, then quoted
// lines separated by blanks. False for anything else.
bool fx_lines(itext_view t, std::vector<itext>& lines) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < t.size() && t[i] == kBlank) i++;
  };
  blanks();
  if (t.size() < i + 3 || t[i] != kQuad || t[i + 1] != kLetterF || t[i + 2] != kLetterX) return false;
  i += 3;
  blanks();
  if (i < t.size() && t[i] == kComma) i++;
  while (blanks(), i < t.size()) {
    if (t[i] != kChQuote) return false;
    itext line;
    for (i++;; i++) {
      if (i >= t.size()) return false;
      if (t[i] == kChQuote) {
        if (i + 1 < t.size() && t[i + 1] == kChQuote) {
          line.push_back(kChQuote);
          i++;
          continue;
        }
        i++;
        break;
      }
      line.push_back(t[i]);
    }
    if (i < t.size() && t[i] != kBlank) return false;
    lines.push_back(line);
  }
  return !lines.empty();
}

void append_decimal(size_t n, itext& out) {
  for (char c : std::to_string(n)) out.push_back(uint8_t(c));
}

// An expression record: the record's own name, ← and a value expression.
bool fix_expression(itext_view t, const itext& name, Ws& ws) {
  const size_t arrow = t.find(kArrow);
  if (name.empty() || arrow == itext_view::npos) return false;
  itext_view target = t.substr(1, arrow - 1);
  while (!target.empty() && target.back() == kBlank) target.remove_suffix(1);
  if (target != itext_view(name)) return false;
  ws[eflags] |= EF_TRANSFER;
  const bool ok = tf_read_value(t.substr(arrow + 1), ws) && tf_assign_top(name, ws);
  ws[eflags] &= uint8_t(~EF_TRANSFER);
  return ok;
}

// Fixes one object from its text; false when it could not be defined.
bool in_fix_object(itext& t, const itext& name, Ws& ws) {
  const uint8_t kind = t.empty() ? 0 : t[0];
  itext record;
  if (kind == kLetterN || kind == kLetterC) {
    record = t;
  } else if (kind == kLetterF) {
    const size_t blank = t.find(kBlank);
    if (blank == itext::npos) return false;
    if (blank + 1 < t.size() && t[blank + 1] == kDigit2) {
      record = t;
    } else {
      // ⎕FX of the lines: fixed as the rows of a matrix.
      std::vector<itext> lines;
      if (!fx_lines(itext_view(t).substr(blank), lines)) return false;
      size_t width = 0;
      for (const itext& l : lines) width = std::max(width, l.size());
      if (width == 0) return false;
      record.push_back(kLetterF);
      record += name;
      record += {kBlank, kDigit2, kBlank};
      append_decimal(lines.size(), record);
      record.push_back(kBlank);
      append_decimal(width, record);
      record.push_back(kBlank);
      for (const itext& l : lines) {
        record += l;
        record.append(width - l.size(), kBlank);
      }
    }
  } else if (kind == kLetterA) {
    return fix_expression(t, name, ws);
  } else {
    tf_error(0, ws);
  }
  ws[eflags] |= EF_TRANSFER;
  const itext fixed = tf_fix_form1(record, ws);
  ws[eflags] &= uint8_t(~EF_TRANSFER);
  return !fixed.empty();
}

// Whether a name has a global value (a system name always has one).
bool has_value(const itext& name, Ws& ws) {
  if (name.empty() || name[0] == kQuad) return true;
  std::memcpy(ws.p(fmtbuf), name.data(), name.size());
  wsoff freeslot, entryoff;
  if (symfnd(freeslot, entryoff, uint32_t(name.size()), ws) != 0) return false;
  return (ws.u8(gtglbl(uint16_t(entryoff / 8), ws) + se::kind) & 0x7f) != K_NOVALUE;
}

// Opens the command's transfer file for reading: 0, or kCmdFailed once the
// failure is reported ("ws not found" for a file that is not there).
int open_input(int32_t library, const uint8_t* name, uint16_t f, Ws& ws) {
  ws[sflags] |= cmd::STATUS_FILECMD;
  const int opened = sup_in_open(library, name, int16_t(f), ws);
  ws[sflags] &= uint8_t(~cmd::STATUS_FILECMD);
  if (opened == 8) {
    path_line(tried_path(ws), ws);
    crlm(0, ws);
    cmd_text("ws not found", ws);
    ptcr(ws);
    return kCmdFailed;
  }
  if (opened != 0) {
    crlm(0, ws);
    return kCmdFailed;
  }
  return 0;
}

// Reports an object that could not be read (one of the codes above) and
// closes the file; kCmdFailed.
int refuse_input(int n, const std::string& path, Ws& ws) {
  if (n != kReadError) {
    // A file that is no transfer file, or not a whole one, is named, as
    // one that cannot be read is.
    if (n != kFull) path_line(path, ws);
    if (n == kCutShort) {
      crlm(0, ws);
      cmd_text("it is cut short", ws);
      ptcr(ws);
    }
    crlm(0, ws);
    cmd_text(n == kFull ? "ws full" : "ws invalid", ws);
  }
  ptcr(ws);
  sup_in_close(ws);
  return kCmdFailed;
}

// `protect` ()PIN): a name that has a value keeps it; a user's name is
// listed after "not copied> ", a system variable's is not.
//
// The file is read whole before anything is defined: one that cannot be
// read, is no transfer file, is cut short or holds an object the workspace
// has no room for is refused with the workspace as it was. Then it is read
// again from its start, and the objects are defined.
int in_common(bool all, bool protect, const uint8_t* list, uint32_t count, Ws& ws) {
  uint16_t f;
  const uint8_t* name;
  const uint8_t* key;
  const int32_t library = cprmfx(f, name, key, ws);
  // The name, which the reading may not keep in place.
  const std::basic_string<uint8_t> counted(name, name + 2 + name[0]);
  const std::vector<itext> names = list ? split_names(list, count) : std::vector<itext>{};
  std::vector<bool> found(names.size(), false);
  Run r;
  r.stack = ws[stktop];
  gcol(ws);
  if (const int e = open_input(library, counted.data(), f, ws); e != 0) return e;
  const std::string path(tried_path(ws));
  itext t;
  try {
    Input check;
    for (int n; (n = read_object(check, r.code, t, ws)) != 0;)
      if (n < 0) return refuse_input(n, path, ws);
    t.clear();
  } catch (const std::bad_alloc&) {
    // An object whose text host memory cannot hold: refused before anything
    // is defined.
    return refuse_input(kFull, path, ws);
  }
  sup_in_close(ws);
  // The point of no return: an interrupt that came while the file was read
  // refuses the command, nothing defined; from here on every object is
  // defined and the command ends whole, whatever the user interrupts.
  if (whole_command_interrupted(ws)) return kCmdFailed;
  WholeCommand whole(ws);
  if (const int e = open_input(library, counted.data(), f, ws); e != 0) return e;
  Input in;
  try {
    try {
      for (;;) {
        const int n = read_object(in, r.code, t, ws);
        if (n == 0) break;
        if (n < 0) return refuse_input(n, path, ws);
        const itext oname = object_name(t);
        bool wanted = all;
        for (size_t i = 0; i < names.size(); i++)
          if (names[i] == oname) wanted = found[i] = true;
        if (!wanted) continue;
        if (protect && has_value(oname, ws)) {
          if (oname[0] != kQuad) print_not_copied(r, oname.data(), uint32_t(oname.size()), ws);
          continue;
        }
        if (!in_fix_object(t, oname, ws)) print_not_copied(r, oname.data(), uint32_t(oname.size()), ws);
        clear_stack(r, ws);
      }
    } catch (const std::bad_alloc&) {
      // Records and definitions are read outside the workspace too.
      tf_error(E_WSFULL, ws);
    }
  } catch (const TransferAbort&) {
    ws[eflags] &= uint8_t(~EF_TRANSFER);
    clear_stack(r, ws);
    sup_in_close(ws);
    return kCmdFailed;
  }
  bool heading = false;
  for (size_t i = 0; i < names.size(); i++) {
    if (found[i]) continue;
    if (!heading) {
      crlm(0, ws);
      cmd_text("not found> ", ws);
      heading = true;
    }
    cmd_itext(names[i].data(), uint32_t(names[i].size()), ws);
    cdisp(kBlank, ws);
  }
  if (heading || r.heading) ptcr(ws);
  sup_in_close(ws);
  return kCmdDone;
}

// The list is kept in the task's command buffer for the command's time.
const uint8_t* saved_list(const uint8_t* text, uint32_t len, Ws& ws) {
  const uint8_t* p = text;
  if (sup_svbf(len, p, ws) != 0) return nullptr;
  return p;
}

}  // namespace

int cout_args(uint16_t, Ws& ws) { return out_common(true, nullptr, 0, ws); }
int cin_args(uint16_t, Ws& ws) { return in_common(true, false, nullptr, 0, ws); }
int cpin_args(uint16_t, Ws& ws) { return in_common(true, true, nullptr, 0, ws); }

int cout_list(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) {
  const uint8_t* list = saved_list(text, len, ws);
  if (!list) return cmd_failed(ws);
  return out_common(false, list, len, ws);
}

int cin_list(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) {
  const uint8_t* list = saved_list(text, len, ws);
  if (!list) return cmd_failed(ws);
  return in_common(false, false, list, len, ws);
}

int cpin_list(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) {
  const uint8_t* list = saved_list(text, len, ws);
  if (!list) return cmd_failed(ws);
  return in_common(false, true, list, len, ws);
}

}  // namespace zolt
