// The system-command dispatcher: the command word is matched on its first
// four characters against the command table, the argument is checked
// against the syntax the row's flags select and left in the command state,
// and the row's handler for that form runs.
#include "interp/workspace/syscmd.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/scalar/qnd68k.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/unsaved_work.h"
#include "interp/workspace/whole_command.h"

namespace zolt {

using namespace wsf;

namespace {

// Handler labels (module 5).
enum CmdLabel : uint32_t {
  C_HOST = 0x501,
  C_INCORRECT = 0x502,
  C_CLEAR0 = 0x503,
  C_SAVE0 = 0x504,
  C_ORIG0 = 0x505,
  C_DIGI0 = 0x506,
  C_TAB0 = 0x507,
  C_SYMB0 = 0x508,
  C_WIDT0 = 0x509,
  C_WSID0 = 0x50A,
  C_FNS0 = 0x50B,
  C_VARS0 = 0x50C,
  C_GRPS0 = 0x50D,
  C_SI0 = 0x50E,
  C_SIV0 = 0x50F,
  C_SICL0 = 0x510,
  C_LIB0 = 0x511,
  C_OFF0 = 0x512,
  C_CONT0 = 0x513,
  C_EDIT0 = 0x514,
  C_CS0 = 0x515,
  C_TIME0 = 0x516,
  C_OPS0 = 0x517,
  C_NMS0 = 0x518,
  C_SIS0 = 0x519,
  C_CLEAR1 = 0x51A,
  C_ORIG1 = 0x51B,
  C_DIGI1 = 0x51C,
  C_SYMB1 = 0x51D,
  C_WIDT1 = 0x51E,
  C_SICL1 = 0x51F,
  C_SI1 = 0x520,
  C_SIV1 = 0x521,
  C_SIS1 = 0x522,
  C_CS1 = 0x523,
  C_TAB1 = 0x524,
  C_EDIT1 = 0x525,
  C_LIB1 = 0x526,
  C_SAVE1 = 0x527,
  C_DROP1 = 0x528,
  C_LOAD1 = 0x529,
  C_COPY1 = 0x52A,
  C_PCOPY1 = 0x52B,
  C_WSID1 = 0x52C,
  C_IN1 = 0x52D,
  C_OUT1 = 0x52E,
  C_COPYL = 0x52F,
  C_PCOPYL = 0x530,
  C_INL = 0x531,
  C_OUTL = 0x532,
  C_DISPLAY1 = 0x533,
  C_GRP1 = 0x534,
  C_GROUPL = 0x535,
  C_ERASEL = 0x536,
  C_FNSL = 0x537,
  C_VARSL = 0x538,
  C_GRPSL = 0x539,
  C_OPSL = 0x53A,
  C_NMSL = 0x53B,
  C_PIN1 = 0x53C,
  C_PINL = 0x53D,
};

struct CmdRow {
  char prefix[4];
  uint16_t flags;
  uint32_t none, one, list;
};

constexpr uint32_t X = C_INCORRECT;

// The command table, searched in order. Prefixes are the primary letters
// (the lower-case ASCII values), a blank and a zero byte filling short words.
constexpr CmdRow cmnds[45] = {
    {{'c', 'l', 'e', 'a'}, 0x4000, C_CLEAR0, C_CLEAR1, X},
    {{'s', 'a', 'v', 'e'}, 0x0008, C_SAVE0, C_SAVE1, X},
    {{'s', 's', 'a', 'v'}, 0x0048, C_SAVE0, C_SAVE1, X},
    {{'d', 'r', 'o', 'p'}, 0x0008, X, C_DROP1, X},
    {{'s', 'd', 'r', 'o'}, 0x0048, X, C_DROP1, X},
    {{'l', 'o', 'a', 'd'}, 0x0008, X, C_LOAD1, X},
    {{'s', 'l', 'o', 'a'}, 0x0048, X, C_LOAD1, X},
    {{'c', 'o', 'p', 'y'}, 0x2005, X, C_COPY1, C_COPYL},
    {{'s', 'c', 'o', 'p'}, 0x2045, X, C_COPY1, C_COPYL},
    {{'p', 'c', 'o', 'p'}, 0x2005, X, C_PCOPY1, C_PCOPYL},
    {{'s', 'p', 'c', 'o'}, 0x2045, X, C_PCOPY1, C_PCOPYL},
    {{'g', 'r', 'o', 'u'}, 0x0010, X, X, C_GROUPL},
    {{'e', 'r', 'a', 's'}, 0x2010, X, X, C_ERASEL},
    {{'o', 'r', 'i', 'g'}, 0x0020, C_ORIG0, C_ORIG1, X},
    {{'d', 'i', 'g', 'i'}, 0x0020, C_DIGI0, C_DIGI1, X},
    {{'t', 'a', 'b', 's'}, 0x0080, C_TAB0, C_TAB1, X},
    {{'s', 'y', 'm', 'b'}, 0x0020, C_SYMB0, C_SYMB1, X},
    {{'w', 'i', 'd', 't'}, 0x0020, C_WIDT0, C_WIDT1, X},
    {{'w', 's', 'i', 'd'}, 0x0008, C_WSID0, C_WSID1, X},
    {{'s', 'w', 's', 'i'}, 0x0048, C_WSID0, C_WSID1, X},
    {{'f', 'n', 's', ' '}, 0x0010, C_FNS0, X, C_FNSL},
    {{'v', 'a', 'r', 's'}, 0x0010, C_VARS0, X, C_VARSL},
    {{'g', 'r', 'p', 's'}, 0x0010, C_GRPS0, X, C_GRPSL},
    {{'g', 'r', 'p', ' '}, 0x0002, X, C_GRP1, X},
    {{'s', 'i', ' ', 0}, 0x0020, C_SI0, C_SI1, X},
    {{'s', 'i', 'v', ' '}, 0x0020, C_SIV0, C_SIV1, X},
    {{'s', 'i', 'n', 'l'}, 0x0020, C_SIV0, C_SIV1, X},
    {{'s', 'i', 'c', 'l'}, 0x0020, C_SICL0, C_SICL1, X},
    {{'r', 'e', 's', 'e'}, 0x0020, C_SICL0, C_SICL1, X},
    {{'s', 'i', 'c', ' '}, 0x0020, C_SICL0, C_SICL1, X},
    {{'l', 'i', 'b', ' '}, 0x0108, C_LIB0, C_LIB1, X},
    {{'o', 'f', 'f', ' '}, 0x0000, C_OFF0, X, X},
    {{'c', 'o', 'n', 't'}, 0x0000, C_CONT0, X, X},
    {{'e', 'd', 'i', 't'}, 0x0209, C_EDIT0, C_EDIT1, X},
    {{'x', 'l', 'o', 'a'}, 0x0408, X, C_LOAD1, X},
    {{'c', 's', ' ', 0}, 0x0020, C_CS0, C_CS1, X},
    {{'t', 'i', 'm', 'e'}, 0x0000, C_TIME0, X, X},
    {{'i', 'n', ' ', 0}, 0x0805, X, C_IN1, C_INL},
    {{'o', 'u', 't', ' '}, 0x0805, X, C_OUT1, C_OUTL},
    {{'p', 'i', 'n', ' '}, 0x0805, X, C_PIN1, C_PINL},
    {{'o', 'p', 's', ' '}, 0x0010, C_OPS0, X, C_OPSL},
    {{'n', 'm', 's', ' '}, 0x0010, C_NMS0, X, C_NMSL},
    {{'h', 'o', 's', 't'}, 0x1000, C_HOST, X, X},
    {{'s', 'i', 's', ' '}, 0x0020, C_SIS0, C_SIS1, X},
    {{'d', 'i', 's', 'p'}, 0x0002, X, C_DISPLAY1, X},
};

bool blank(uint8_t c) { return c == kChBlank || c == kChTab; }
bool namechar(uint8_t c) { return cmpalp(c) || cmpdig(c) || c == 64 || c == 70; }

// What a handler is called with.
struct CmdArgs {
  uint16_t flags = 0;
  uint32_t number = 0;
  const uint8_t* text = nullptr;
  uint32_t len = 0;
  bool several = false;
};

// Commands that only report or write files: they leave the workspace as it
// was.
bool only_reports(uint32_t label) {
  switch (label) {
    case C_INCORRECT: case C_HOST: case C_FNS0: case C_VARS0: case C_GRPS0: case C_SI0: case C_SIV0:
    case C_LIB0: case C_OFF0: case C_TIME0: case C_OPS0: case C_NMS0: case C_SIS0: case C_SI1: case C_SIV1:
    case C_SIS1: case C_LIB1: case C_DROP1: case C_OUT1: case C_OUTL: case C_DISPLAY1: case C_GRP1:
    case C_FNSL: case C_VARSL: case C_GRPSL: case C_OPSL: case C_NMSL: case C_WSID0: case C_ORIG0:
    case C_DIGI0: case C_WIDT0: case C_SYMB0: case C_TAB0: case C_CS0:
      return true;
    default:
      return false;
  }
}

// Commands whose point of no return lies inside them: they read or check a
// file first (whole_command.h).
bool own_point_of_no_return(uint32_t label) {
  switch (label) {
    case C_SAVE0: case C_SAVE1: case C_CONT0: case C_LOAD1: case C_COPY1: case C_COPYL: case C_PCOPY1:
    case C_PCOPYL: case C_IN1: case C_INL: case C_PIN1: case C_PINL:
      return true;
    default:
      return false;
  }
}

// Commands that change nothing an interrupt could leave half made: a
// listing stopped is said to be (INTERRUPT), and a host command's program
// is stopped by the interrupt as it runs.
bool stoppable(uint32_t label) {
  switch (label) {
    case C_DROP1: case C_OUT1: case C_OUTL: return false;
    case C_HOST: return true;
    default: return only_reports(label);
  }
}

int run_handler(uint32_t label, const CmdArgs& a, Ws& ws);

// Runs the row's handler for the form: every command that changes
// something is made whole or not at all (whole_command.h), from its start
// unless its point of no return lies inside it.
int run_label(uint32_t label, const CmdArgs& a, Ws& ws) {
  if (!only_reports(label)) note_workspace_changing(ws);
  if (own_point_of_no_return(label) || stoppable(label)) return run_handler(label, a, ws);
  if (whole_command_interrupted(ws)) return cmd_failed(ws);
  WholeCommand whole(ws);
  return run_handler(label, a, ws);
}

int run_handler(uint32_t label, const CmdArgs& a, Ws& ws) {
  const uint16_t f = a.flags;
  switch (label) {
    case C_INCORRECT: return c_incorrect(ws);
    case C_HOST: return chost_any_args(a.text, a.len, f, ws);
    case C_CLEAR0: cclear_no_args(f, ws);
    case C_SAVE0: return csave_no_args(f, ws);
    case C_ORIG0: return corig_no_args(f, ws);
    case C_DIGI0: return cdigi_no_args(f, ws);
    case C_TAB0: return ctab_no_args(f, ws);
    case C_SYMB0: return csymb_no_args(f, ws);
    case C_WIDT0: return cwidt_no_args(f, ws);
    case C_WSID0: return cwsid_no_args(f, ws);
    case C_FNS0: return cfns_no_args(f, ws);
    case C_VARS0: return cvars_no_args(f, ws);
    case C_GRPS0: return cgrps_no_args(f, ws);
    case C_SI0: return csi_no_args(f, ws);
    case C_SIV0: return csiv_no_args(f, ws);
    case C_SICL0: return csicl_no_args(f, ws);
    case C_LIB0: return clib_no_args(f, ws);
    case C_OFF0: coff_no_args(f, ws);
    case C_CONT0: return ccont_no_args(f, ws);
    case C_EDIT0: return cedit_no_args(f, ws);
    case C_CS0: return ccs_no_args(f, ws);
    case C_TIME0: return ctime_no_args(f, ws);
    case C_OPS0: return cops_no_args(f, ws);
    case C_NMS0: return cnms_no_args(f, ws);
    case C_SIS0: return csis_no_args(f, ws);
    case C_CLEAR1: return cclear_args(a.number, f, ws);
    case C_ORIG1: return corig_args(a.number, f, ws);
    case C_DIGI1: return cdigi_args(a.number, f, ws);
    case C_SYMB1: return csymb_args(a.number, f, ws);
    case C_WIDT1: return cwidt_args(a.number, f, ws);
    case C_SICL1: return csicl_args(a.number, f, ws);
    case C_SI1: return csi_args(a.number, f, ws);
    case C_SIV1: return csiv_args(a.number, f, ws);
    case C_SIS1: return csis_args(a.number, f, ws);
    case C_CS1: return ccs_args(a.number, f, ws);
    case C_TAB1: return ctab_args(a.text, a.len, a.several, a.number, f, ws);
    case C_EDIT1: return cedit_args(f, ws);
    case C_LIB1: return clib_args(f, ws);
    case C_SAVE1: return csave_args(f, ws);
    case C_DROP1: return cdrop_args(f, ws);
    case C_LOAD1: return cload_args(f, ws);
    case C_COPY1: return ccopy_args(f, ws);
    case C_PCOPY1: return cpcopy_args(f, ws);
    case C_WSID1: return cwsid_args(f, ws);
    case C_IN1: return cin_args(f, ws);
    case C_OUT1: return cout_args(f, ws);
    case C_PIN1: return cpin_args(f, ws);
    case C_COPYL: return ccopy_list(a.text, a.len, f, ws);
    case C_PCOPYL: return cpcopy_list(a.text, a.len, f, ws);
    case C_INL: return cin_list(a.text, a.len, f, ws);
    case C_OUTL: return cout_list(a.text, a.len, f, ws);
    case C_PINL: return cpin_list(a.text, a.len, f, ws);
    case C_DISPLAY1: return cdisplay_args(a.number, f, ws);
    case C_GRP1: return cgrp_args(a.number, f, ws);
    case C_GROUPL: return cgroup_list(a.text, a.len, f, ws);
    case C_ERASEL: return cerase_list(a.text, a.len, f, ws);
    case C_FNSL: return cfns_list(a.text, a.len, f, ws);
    case C_VARSL: return cvars_list(a.text, a.len, f, ws);
    case C_GRPSL: return cgrps_list(a.text, a.len, f, ws);
    case C_OPSL: return cops_list(a.text, a.len, f, ws);
    case C_NMSL: return cnms_list(a.text, a.len, f, ws);
    default: _qnd_flow_error_trap();
  }
}

int incorrect(Ws& ws) {
  display_error(E_INCORRECT, ws);
  return kCmdFailed;
}

// The common reader: a first character that `first` accepts, then name
// characters; at most 30 stored at `dest`. Returns the stopping character
// (blank at the end) and leaves the cursor on it.
template <class First>
uint8_t read_name(const uint8_t*& cur, uint32_t& count, uint32_t& len, uint8_t* dest, First first) {
  len = 0;
  if (count == 0) return kChBlank;
  if (!first(*cur)) return *cur;
  while (count > 0 && (len == 0 ? first(*cur) : namechar(*cur))) {
    if (len < 30) dest[len] = *cur;
    ++len;
    ++cur;
    --count;
  }
  return count == 0 ? kChBlank : *cur;
}

// A name list: names separated by blanks, each ending at a blank or the end;
// with indirect lists, "(name)" items too. `quad` accepts system names.
bool check_name_list(const uint8_t* cur, uint32_t count, bool indirect, bool quad, Ws& ws) {
  bool any = false;
  for (;;) {
    if (skipsp(count, cur)) return any;
    uint32_t len;
    if (indirect && *cur == kChOpen) {
      ++cur;
      --count;
      skipsp(count, cur);
      sysgnm(cur, count, len, ws);
      if (len == 0) return false;
      skipsp(count, cur);
      if (count == 0 || *cur != kChPrefix) return false;
      ++cur;
      --count;
    } else {
      if (quad)
        sysgnm_q(cur, count, len, ws);
      else
        sysgnm(cur, count, len, ws);
      if (len == 0) return false;
    }
    if (count > 0 && !blank(*cur)) return false;
    any = true;
  }
}

// Decimal digits up to a blank or the end (saturating at 2^32 - 1); false
// at any other character or when no digit comes first.
bool read_number(const uint8_t*& cur, uint32_t& count, uint32_t& n) {
  const uint8_t* c = cur;
  uint32_t k = count;
  if (k == 0 || !cmpdig(*c)) return false;
  uint64_t acc = 0;
  while (k > 0 && cmpdig(*c)) {
    acc = std::min<uint64_t>(acc * 10 + (*c - 48), 0xFFFFFFFFu);
    ++c;
    --k;
  }
  cur = c;
  count = k;
  n = uint32_t(acc);
  return true;
}

// The )CLEAR size: digits, then optionally K, M or G (after at most one
// blank); anything after the unit letter is not examined.
bool parse_size(const uint8_t* cur, uint32_t count, uint32_t& size) {
  uint32_t n;
  if (!read_number(cur, count, n)) return false;
  uint64_t bytes = n;
  if (count > 0) {
    uint8_t unit = *cur;
    if (blank(unit)) {
      ++cur;
      --count;
      if (count == 0) return false;
      unit = *cur;
    }
    switch (unit & 0x7f) {
      case 'k':
        if (n > 0x1FFFFF) return false;
        bytes = uint64_t(n) << 10;
        break;
      case 'm':
        if (n > 2048) return false;
        bytes = uint64_t(n) << 20;
        break;
      case 'g':
        if (n > 2) return false;
        bytes = uint64_t(n) << 30;
        break;
      default: return false;
    }
  }
  size = uint32_t(std::min<uint64_t>(bytes, 0x7F800000));
  return true;
}

// Tab positions: numbers separated by blanks; a further 0, or a first 0
// with more after it, is refused.
bool parse_tabs(const uint8_t* cur, uint32_t count, bool& several, uint32_t& first) {
  several = false;
  if (!read_number(cur, count, first)) return false;
  for (;;) {
    if (skipsp(count, cur)) return true;
    uint32_t n;
    if (!read_number(cur, count, n) || n == 0 || first == 0) return false;
    if (count > 0 && !blank(*cur)) return false;
    several = true;
  }
}

// The workspace-name syntaxes. Leaves the name, key and library in the
// command state and calls the row's one-argument or name-list label.
int parse_workspace_name(const CmdRow& row, const uint8_t* cur, uint32_t count, Ws& ws) {
  uint16_t flags = row.flags;
  // 1.
  std::memset(ws.p(cmd::key), 0, 8);
  ws[cmd::library] = 0;
  ws[cmd::aplnum] = 0;
  ws[cmd::aplnamelen] = 0;
  uint8_t* name = wsname_buffer(ws);
  name[0] = 0;
  // 2. A library number.
  bool libgiven = false;
  if (cmpdig(*cur)) {
    uint32_t n;
    if (!read_number(cur, count, n) || (count > 0 && !blank(*cur))) return incorrect(ws);
    ws[cmd::library] = int32_t(std::min<uint32_t>(n, 0x7FFFFFFF));
    flags |= CF_LIBGIVEN;
    libgiven = true;
    if (row.flags & CF_EDITNAME) ws[cmd::aplnum] = int32_t(std::min<uint32_t>(n, 0x7FFFFFFF));
    if (skipsp(count, cur)) {
      if (!(row.flags & CF_LIBONLY)) return incorrect(ws);
      ws[cmd::flags] = flags;
      CmdArgs a;
      a.flags = flags;
      return run_label(row.one, a, ws);
    }
  }
  // 3. The APL name of the )EDIT syntax.
  if (row.flags & CF_EDITNAME) {
    uint32_t len;
    const uint8_t stop = read_name(cur, count, len, ws.p(cmd::aplname), cmpalp);
    if (len == 0 || !blank(stop)) return incorrect(ws);
    ws[cmd::aplnamelen] = uint8_t(std::min<uint32_t>(len, 30));
    if (!skipsp(count, cur)) return incorrect(ws);
    ws[cmd::flags] = flags;
    CmdArgs a;
    a.flags = flags;
    return run_label(row.one, a, ws);
  }
  // 4. The workspace name.
  uint32_t len = 0;
  bool too_long = false;
  auto put = [&](uint8_t c) {
    if (len < 255)
      name[1 + len] = c;
    else
      too_long = true;
    ++len;
    if (is_path_char(c)) flags |= CF_PATH;
  };
  if (*cur == kChQuote) {
    ++cur;
    --count;
    while (count > 0) {
      if (*cur == kChQuote) {
        if (count > 1 && cur[1] == kChQuote) {
          put(kChQuote);
          cur += 2;
          count -= 2;
          continue;
        }
        ++cur;
        --count;
        break;
      }
      put(*cur);
      ++cur;
      --count;
    }
  } else {
    while (count > 0 && !blank(*cur) && !(libgiven && *cur == kChColon)) {
      put(*cur);
      ++cur;
      --count;
    }
  }
  if (len == 0 || too_long) return incorrect(ws);
  name[0] = uint8_t(len);
  name[1 + len] = kChBlank;
  // 5.
  if (libgiven && ws[cmd::library] != 99 && (flags & CF_PATH)) return incorrect(ws);
  // 6. A key, then a name list.
  skipsp(count, cur);
  if (count > 0 && (row.flags & (CF_LIBONLY | CF_EDITNAME))) return incorrect(ws);
  if (count > 0 && *cur == kChColon) {
    ++cur;
    --count;
    skipsp(count, cur);
    uint8_t chars[8];
    uint32_t n = 0;
    while (count > 0 && !blank(*cur)) {
      if (!cmpalp(*cur) && !cmpdig(*cur)) return incorrect(ws);
      if (n < 8) chars[n] = *cur;
      ++n;
      ++cur;
      --count;
    }
    scramble_key(chars, std::min<uint32_t>(n, 8), ws.p(cmd::key));
    skipsp(count, cur);
  }
  ws[cmd::flags] = flags;
  CmdArgs a;
  a.flags = flags;
  if (count == 0) return run_label(row.one, a, ws);
  if (!(row.flags & CF_WSLIST)) return incorrect(ws);
  const bool quad = row.flags & CF_QUADNAMES;
  if (!check_name_list(cur, count, row.flags & CF_INDIRECT, quad, ws)) return incorrect(ws);
  a.text = cur;
  a.len = count;
  if (quad) {
    const uint8_t* saved = cur;
    if (sup_svbf(count, saved, ws) != 0) return cmd_failed(ws);
    a.text = saved;
  }
  return run_label(row.list, a, ws);
}

uint32_t digit_count(uint32_t v) {
  uint32_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

void print_word_number(std::string_view word, uint32_t n, Ws& ws) {
  cmd_text(word, ws);
  n &= 0xFFFF;
  const int32_t pw = qpw(ws);
  if (pw > 0 && int32_t(ws[outcol]) + int32_t(digit_count(n)) > pw) ptcr(ws);
  print_digits(n, 1, ws);
}

}  // namespace

// --- Printing -----------------------------------------------------------------

void print_digits(uint32_t v, int min_width, Ws& ws) {
  uint8_t buf[12];
  int n = 0;
  do {
    buf[n++] = uint8_t(48 + v % 10);
    v /= 10;
  } while (v != 0 || n < min_width);
  while (n > 0) cdisp(buf[--n], ws);
}

void display_error(int code, Ws& ws) {
  // The command's error is the line's error, as a lexical error is: its
  // number, ⎕ET and ⎕EN are set. In executed text it is reported by the
  // error report of the line that executed it (and taken by ⎕EA or ⎕EC).
  ws[errnum] = uint16_t(code);
  set_qet(ws, 0, 1);
  ws[qen] = uint32_t(_ertabn[(code / 4) % kErrCount]);
  if (ws[istate] & IS_XEQ) return;
  report_line("", code, ws);
}

void report_line(std::string_view ascii, int code, Ws& ws) {
  // Shown whole, its line ended: an interrupt that comes meanwhile stops
  // nothing of it.
  HeldInterrupts held(ws);
  ws[istate] |= IS_REPORTED;
  crlm(0, ws);
  cmd_text(ascii, ws);
  if (code >= 0)
    for (char c : _ertab[(code / 4) % kErrCount]) cdisp(uint8_t(c), ws);
  ptcr(ws);
  ws[istate] &= uint16_t(~IS_REPORTED);
}

int cmd_failed(Ws& ws) {
  ws[sflags] &= uint8_t(~cmd::STATUS_FILECMD);
  return kCmdFailed;
}

int c_incorrect(Ws& ws) {
  display_error(E_INCORRECT, ws);
  ws[sflags] &= uint8_t(~cmd::STATUS_FILECMD);
  // In executed text the form refused is the text's error, as every
  // refusal is (the error is not shown there until it is raised).
  return (ws[istate] & IS_XEQ) ? kCmdFailed : kCmdDone;
}

void cmd_text(std::string_view ascii, Ws& ws) {
  for (char ch : ascii) cdisp(internal_of_ascii(ch), ws);
}

void cmd_itext(const uint8_t* text, uint32_t len, Ws& ws) { ldprt(text, len, ws); }

void cmpise(uint32_t n, Ws& ws) { print_word_number("is ", n, ws); }
void cmpwse(uint32_t n, Ws& ws) { print_word_number("was ", n, ws); }
void print_int(uint32_t n, Ws& ws) { print_digits(n, 2, ws); }
void print_int_no0(uint32_t n, Ws& ws) { print_digits(n, 1, ws); }
void print_sep(uint8_t c, Ws& ws) { cdisp(c, ws); }

void print_not_found(uint32_t len, Ws& ws) {
  if (!(ws[cmd::nfflags] & 1)) {
    crlm(0, ws);
    cmd_text("not found> ", ws);
    ws[cmd::nfflags] |= 1;
  }
  cmd_itext(ws.p(cmd::scratch), std::min<uint32_t>(len, 30), ws);
  pspace(ws);
}

void blank_a1(uint8_t* p) { std::memset(p, kChBlank, 30); }
void blank_name(Ws& ws) { blank_a1(ws.p(cmd::scratch + 2)); }

void print_lib_name(int32_t library, const uint8_t* counted, Ws& ws) {
  if (library != 0) {
    print_digits(uint32_t(library), 1, ws);
    pspace(ws);
  }
  cmd_itext(counted + 1, counted[0], ws);
}

// --- The names and keys of workspaces ---------------------------------------------

uint8_t* wsname_buffer(Ws& ws) { return ws.host_p(th::wsnamebuf); }
uint8_t* active_name(Ws& ws) { return ws.host_p(th::activename); }

bool has_path_char(const uint8_t* counted) {
  for (uint32_t i = 1; i <= counted[0]; i++)
    if (is_path_char(counted[i])) return true;
  return false;
}

int32_t cprmfx(uint16_t& flags, const uint8_t*& name, const uint8_t*& key, Ws& ws) {
  flags = ws[cmd::flags];
  name = wsname_buffer(ws);
  key = ws.p(cmd::key);
  return ws[cmd::library];
}

void scramble_key(const uint8_t* chars, uint32_t n, uint8_t out[8]) {
  std::memset(out, 0, 8);
  if (n == 0) return;
  // Each character mixed with its place, the bytes chained so that each
  // depends on all before it, and the whole folded into the first byte.
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (uint32_t i = 0; i < n && i < 8; i++) {
    h ^= uint64_t(chars[i]) + (uint64_t(i) << 8);
    h *= 0x100000001B3ull;
    h ^= h >> 29;
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  uint8_t total = 0;
  for (int i = 0; i < 8; i++) {
    out[i] = uint8_t(h >> (8 * i));
    if (i > 0) out[i] = uint8_t(out[i] ^ (out[i - 1] * 31 + 7));
    total = uint8_t(total + out[i]);
  }
  out[0] = uint8_t(out[0] ^ total);
  // Never the form of no key.
  if (std::all_of(out, out + 8, [](uint8_t b) { return (b & ~2) == 0; })) out[0] = 1;
}

// --- Token readers -----------------------------------------------------------------

uint8_t sysgnm(const uint8_t*& cur, uint32_t& count, uint32_t& len, Ws& ws) {
  uint8_t* dest = ws.p(cmd::scratch);
  const uint8_t stop = read_name(cur, count, len, dest, cmpalp);
  dest[std::min<uint32_t>(len, 30)] = kChBlank;
  return stop;
}

uint8_t sysgnm_q(const uint8_t*& cur, uint32_t& count, uint32_t& len, Ws& ws) {
  uint8_t* dest = ws.p(cmd::scratch);
  const uint8_t stop =
      read_name(cur, count, len, dest, [](uint8_t c) { return cmpalp(c) || c == kQuad; });
  dest[std::min<uint32_t>(len, 30)] = kChBlank;
  return stop;
}

uint8_t sysgns(const uint8_t*& cur, uint32_t& count, uint32_t& len, Ws& ws) {
  uint8_t* dest = ws.p(cmd::scratch);
  std::memset(dest, 0, 4);
  const uint8_t stop = read_name(cur, count, len, dest, cmpalp);
  dest[std::min<uint32_t>(len, 30)] = 0;
  return stop;
}

uint32_t sysgnb(uint32_t& count, const uint8_t*& cur, Ws& ws) {
  uint8_t* dest = ws.p(cmd::scratch);
  std::memset(dest, kChBlank, 32);
  uint32_t len;
  read_name(cur, count, len, dest, cmpalp);
  return len;
}

int cgnum(uint8_t& ch, int32_t& number, uint32_t& count, const uint8_t*& cur) {
  uint32_t n;
  if (read_number(cur, count, n) && (count == 0 || blank(*cur))) {
    ch = count == 0 ? kChBlank : *cur;
    number = int32_t(std::min<uint32_t>(n, 0x7FFFFFFF));
    return 1;
  }
  while (count > 0 && cmpdig(*cur)) {
    ++cur;
    --count;
  }
  ch = count == 0 ? kChBlank : *cur;
  number = -1;
  return 0;
}

// --- The dispatcher ----------------------------------------------------------------

namespace {
int run_syscmd(const uint8_t* text, uint32_t len, Ws& ws);
}  // namespace

int syscmd(const uint8_t* text, uint32_t len, Ws& ws) {
  if (!ws.task) return run_syscmd(text, len, ws);
  ws.task->command_interrupted = false;
  // While it runs, an interrupt that stops the command is said (intptr_attn).
  struct Running {
    TaskState& task;
    const bool was;
    explicit Running(TaskState& t) : task(t), was(t.command_running) { t.command_running = true; }
    ~Running() { task.command_running = was; }
  } running(*ws.task);
  const int r = run_syscmd(text, len, ws);
  // A file operation the user's interrupt stopped: the command, ended as
  // after a failure (its files closed, the old ones kept), is not made.
  if (ws.task->command_interrupted) {
    ws.task->command_interrupted = false;
    refuse_interrupted_command(ws);
    return kCmdFailed;
  }
  return r;
}

namespace {

int run_syscmd(const uint8_t* text, uint32_t len, Ws& ws) {
  // 1.
  uint8_t c;
  getchr(c, len, text);
  if (skipsp(len, text)) {
    // Typed, the prompt again with no second one after it; in executed
    // text nothing to run (no prompt is due there, and the text's level
    // ends as after any command).
    if (ws[istate] & IS_XEQ) return kCmdDone;
    sixsp(ws);
    sup_blot(ws);
    return kCmdEmpty;
  }
  // 2. The command word.
  uint8_t* word = ws.p(cmd::scratch);
  std::memset(word, 0, 4);
  uint32_t wlen;
  const uint8_t stop = read_name(text, len, wlen, word, cmpalp);
  if (wlen == 0 || !blank(stop)) return incorrect(ws);
  word[std::min<uint32_t>(wlen, 30)] = kChBlank;
  // 3. Its first four characters, either case.
  const CmdRow* row = nullptr;
  for (const CmdRow& r : cmnds) {
    bool eq = true;
    for (int i = 0; i < 4 && eq; i++) eq = uint8_t(word[i] & 0x7f) == uint8_t(r.prefix[i]);
    if (eq) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) return incorrect(ws);
  // 4.
  ws[eflags] &= uint8_t(~cmd::EF_NOTCOPIED);
  ws[cmd::flags] = row->flags;
  ws[cmd::nfflags] = 0;
  if ((row->flags & CF_NODEFN) && (ws[istate] & IS_DEFN)) {
    report_line("not with open definition", -1, ws);
    return kCmdDone;
  }
  CmdArgs a;
  a.flags = row->flags;
  // 5. The raw line, after the word's terminating blank.
  if (row->flags & CF_RAW) {
    if (len > 0) {
      ++text;
      --len;
    }
    a.text = text;
    a.len = len;
    return run_label(row->none, a, ws);
  }
  // 6.
  if (skipsp(len, text)) {
    ws[cmd::range1len] = 0;
    ws[cmd::range2len] = 0;
    return run_label(row->none, a, ws);
  }
  // 7. The argument.
  const uint16_t f = row->flags;
  if (f & CF_NUMBER) {
    if (!read_number(text, len, a.number) || !skipsp(len, text)) return incorrect(ws);
    return run_label(row->one, a, ws);
  }
  if (f & CF_SIZE) {
    if (!parse_size(text, len, a.number)) return incorrect(ws);
    return run_label(row->one, a, ws);
  }
  if (f & CF_ONENAME) {
    uint32_t n;
    uint8_t* dest = ws.p(cmd::scratch);
    const uint8_t s = read_name(text, len, n, dest, cmpalp);
    if (n == 0 || !blank(s) || !skipsp(len, text)) return incorrect(ws);
    dest[std::min<uint32_t>(n, 30)] = 0;
    a.number = std::min<uint32_t>(n, 30);
    return run_label(row->one, a, ws);
  }
  if (f & CF_LIST) {
    if (!check_name_list(text, len, f & CF_INDIRECT, false, ws)) return incorrect(ws);
    a.text = text;
    a.len = len;
    return run_label(row->list, a, ws);
  }
  if (f & CF_TABS) {
    if (!parse_tabs(text, len, a.several, a.number)) return incorrect(ws);
    a.text = text;
    a.len = len;
    return run_label(row->one, a, ws);
  }
  return parse_workspace_name(*row, text, len, ws);
}

}  // namespace

}  // namespace zolt
