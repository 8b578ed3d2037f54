// The workspace commands: )CLEAR )SAVE )LOAD )XLOAD )DROP )WSID )CONTINUE
// )OFF )LIB )SYMBOLS )CS and the quiet twins. They decide what may be saved
// over, check workspace keys and print the confirmations; the file work is
// the supervisor's.
#include <algorithm>
#include <cstring>
#include <string>

#include "interp/kernel/control.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/intent.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/execute.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/time_format.h"
#include "interp/workspace/unsaved_work.h"
#include "interp/workspace/whole_command.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

namespace {

// The bit of a key's eighth byte that workspaces saved by this system set.
constexpr uint8_t kKeyMark = 2;

// A message on a line of its own.
void say_line(std::string_view ascii, Ws& ws) {
  crlm(0, ws);
  cmd_text(ascii, ws);
  ptcr(ws);
}

// The active workspace's full name (counted) with its library, printed.
void print_active(Ws& ws) { print_lib_name(ws[libnum], active_name(ws), ws); }

// An existing workspace the key opens: 0, or 12 after "ws not found",
// "ws locked" or the lookup's own message.
int find_workspace(int32_t library, const uint8_t* name, uint8_t key[8], uint16_t flags, Ws& ws) {
  int32_t answer;
  if (keyed_lookup(library, name, key, flags, answer, ws) != 0) return kCmdFailed;
  if (answer == 0) {
    path_line(tried_path(ws), ws);
    say_line("ws not found", ws);
  }
  if (answer < 0) say_line("ws locked", ws);
  return answer > 0 ? 0 : kCmdFailed;
}

bool is_clear_name(const uint8_t* counted) { return counted[0] == 8 && counted[6] == kChBlank; }

// What a save says once its image is written: its time stamp, and the
// workspace's name when STATUS_SAID_NAME; nothing when STATUS_SAID_NOTHING.
void say_saved(uint8_t said, Ws& ws) {
  if (said & cmd::STATUS_SAID_NOTHING) return;
  crlm(0, ws);
  fmttd(ws);
  if (said & cmd::STATUS_SAID_NAME) {
    pspace(ws);
    print_active(ws);
  }
  ptcr(ws);
}

// The text a save run from executed text says, held by `savesaid` while
// the image is written: say_saved's output, folded as the session is shown
// it, written into the free space as make_em writes ⎕EM and made an object
// where it lies. Nothing is kept when it says nothing or finds no room
// (the load then says it again, as images without it are loaded).
void keep_said_text(uint8_t said, Ws& ws) {
  const uint8_t df = ws[dflags];
  const int16_t col = ws[outcol];
  const uint32_t lines = ws[outlines], cap = ws[capptr];
  const wsoff o = ws[heaptop];
  const wsoff text = o + 16;
  ws[dflags] = uint8_t((df | DF_BUFFER) & ~DF_OVERFLOW);
  ws[capptr] = text;
  say_saved(said, ws);
  const bool whole = !(ws[dflags] & DF_OVERFLOW);
  const uint32_t len = ws[capptr] - text;
  ws[dflags] = df;
  ws[outcol] = col;
  ws[outlines] = lines;
  ws[capptr] = cap;
  const uint32_t size = (16 + len + 3) & ~3u;
  if (!whole || len == 0 || uint64_t(o) + size + 104 > ws[stktop]) return;
  keep_written_text(o, len, ws);
  ws[savesaid] = o;
  set_owner(ws, o, savesaid.off, OWN_WORD);
}

void drop_said_text(Ws& ws) {
  const wsoff o = ws[savesaid];
  ws[savesaid] = 0;
  mgarb(o, ws);
}

// The text a loaded image's save said (empty when it kept none), dropped
// from the workspace.
std::basic_string<uint8_t> take_said_text(Ws& ws) {
  std::basic_string<uint8_t> text;
  if (const wsoff o = ws[savesaid]; o != 0) text.assign(ws.p(o + 16), ws.u32(o + obj::dims));
  drop_said_text(ws);
  return text;
}

// The active workspace's identity: its name, short name, key and library.
class Identity {
 public:
  explicit Identity(Ws& ws) : library_(ws[libnum]) {
    std::memcpy(name_, active_name(ws), sizeof name_);
    std::memcpy(short_, ws.p(wsidlen.off), sizeof short_);
    std::memcpy(key_, ws.p(wskey), sizeof key_);
    std::memcpy(save_, ws.p(savename), sizeof save_);
  }
  void put_back(Ws& ws) const {
    std::memcpy(active_name(ws), name_, sizeof name_);
    std::memcpy(ws.p(wsidlen.off), short_, sizeof short_);
    std::memcpy(ws.p(wskey), key_, sizeof key_);
    std::memcpy(ws.p(savename), save_, sizeof save_);
    ws[libnum] = library_;
  }

 private:
  uint8_t name_[256], short_[12], key_[8], save_[9];
  int32_t library_;
};

// Writes the workspace under its active identity with `key` (the identity
// typed first made active when `adopt`); on success, unless quiet, prints
// the time stamp and, when `show`, the name. A save the user interrupts
// before it begins is not made, the identity as it was; one begun ends
// whole: its file, its answer and its time stamp (the only word that the
// file was written). A write through the link that the interrupt stops
// leaves the old file, and the identity is put back.
int csavm2(bool show, uint16_t flags, const uint8_t key[8], bool adopt, Ws& ws) {
  if (whole_command_interrupted(ws)) return kCmdFailed;
  WholeCommand whole(ws);
  const Identity before(ws);
  if (adopt) cmwsid(flags, ws);
  uint32_t date;
  const uint32_t time = sup_tds(date, ws);
  ws[wsversion] = 603;
  ws.w8(2, 0x32);
  ws.w8(3, 0x32);
  ws.w16(4, 1011);
  ws[savetime] = time;
  ws[savedate] = date;
  std::memcpy(ws.p(wskey), key, 8);
  sc_clear_local_data(immlcl, ws);
  drop_said_text(ws);
  force_gcol(ws);
  const uint8_t said = (flags & CF_QUIET) ? cmd::STATUS_SAID_NOTHING : show ? cmd::STATUS_SAID_NAME : 0;
  // A save run from executed text ends the text with what it says: the
  // image carries that, for a load to end the text the same (in another
  // session's time format, under another name).
  if (ws[istate] & IS_XEQ) keep_said_text(said, ws);
  ws[sflags] |= uint8_t(cmd::STATUS_FILECMD | said);
  const int r = sup_save(ws[libnum], active_name(ws), key, int16_t(has_path_char(active_name(ws)) ? CF_PATH : 0), ws);
  ws[sflags] &= uint8_t(~(cmd::STATUS_FILECMD | said));
  drop_said_text(ws);
  if (r != 0) {
    if (adopt && ws.task && ws.task->command_interrupted) {
      before.put_back(ws);
      if (!(flags & CF_QUIET)) sup_new_wsid(ws);
    }
    return kCmdFailed;
  }
  note_workspace_saved(ws);
  say_saved(said, ws);
  return kCmdDone;
}

// The keyed lookup, then the write under the active name with `typed_key`
// (the identity typed made active first when `adopt`).
int csav00(bool show, uint16_t flags, const uint8_t* typed_key, bool adopt, Ws& ws) {
  uint8_t key[8];
  std::memcpy(key, typed_key, 8);
  int32_t answer;
  if (keyed_lookup(ws[libnum], active_name(ws), key, flags, answer, ws) != 0) return cmd_failed(ws);
  if (answer < 0) {
    say_line("not saved, ws locked", ws);
    return cmd_failed(ws);
  }
  return csavm2(show, flags, key, adopt, ws) == kCmdDone ? kCmdDone : cmd_failed(ws);
}

void not_saved_this_ws(Ws& ws) {
  crlm(0, ws);
  cmd_text("not saved, this ws is ", ws);
  print_active(ws);
  ptcr(ws);
}

// The short name: the part after the last path character, at most 11
// characters (the whole name's first 11 when that part is empty).
void set_short_name(const uint8_t* counted, Ws& ws) {
  uint32_t start = 1;
  for (uint32_t i = 1; i <= counted[0]; i++)
    if (is_path_char(counted[i])) start = i + 1;
  if (start > counted[0]) start = 1;
  const uint32_t n = std::min<uint32_t>(counted[0] + 1 - start, 11);
  std::memset(ws.p(wsidtext), kChBlank, 11);
  std::memcpy(ws.p(wsidtext), counted + start, n);
  ws[wsidlen] = uint8_t(n);
  // The name under which the image is saved: its length and first 8.
  std::memset(ws.p(savename), 0, 9);
  ws.w8(savename, uint8_t(std::min<uint32_t>(counted[0], 8)));
  std::memcpy(ws.p(savename + 1), counted + 1, std::min<uint32_t>(counted[0], 8));
}

// Ends the task's work in this workspace: the state indicator cleared, the
// shared variables retracted, captured command output dropped.
void leave_workspace(Ws& ws) {
  siclr(ws);
  brksh(ws);
  kill_syscmd_output(ws);
}

// The value word of a system variable.
void set_sysvar_word(SysVar v, uint32_t value, Ws& ws) { ws.w32(sysvar_entry(v) + se::value, value); }

}  // namespace

// Keyed lookup: the typed key is tried with the mark set, then, when it does
// not match, without. `key` is left in the form that matched (with the mark
// when nothing matched or no workspace exists). 0, or 12 after the lookup's
// own message.
int keyed_lookup(int32_t library, const uint8_t* name, uint8_t key[8], uint16_t flags,
                 int32_t& answer, Ws& ws) {
  key[7] |= kKeyMark;
  if (sup_wsfnd(library, name, key, int16_t(flags), answer, ws) != 0) return kCmdFailed;
  if (answer >= 0) return 0;
  key[7] &= uint8_t(~kKeyMark);
  if (sup_wsfnd(library, name, key, int16_t(flags), answer, ws) != 0) return kCmdFailed;
  if (answer < 0) key[7] |= kKeyMark;
  return 0;
}

// --- Identity -------------------------------------------------------------------------

void copy_wsid_name(Ws& ws) {
  const uint8_t* name = wsname_buffer(ws);
  std::memcpy(active_name(ws), name, size_t(name[0]) + 1);
  set_short_name(name, ws);
}

void cmwsid(uint16_t flags, Ws& ws) {
  ws[libnum] = ws[cmd::library];
  copy_wsid_name(ws);
  std::memcpy(ws.p(wskey), ws.p(cmd::key), 8);
  if (!(flags & CF_QUIET)) sup_new_wsid(ws);
}

void stamp_now(Ws& ws) {
  uint32_t date;
  ws[savetime] = sup_tds(date, ws);
  ws[savedate] = date;
  crlm(0, ws);
  fmttd(ws);
  ptcr(ws);
}

void cptsvd(uint16_t flags, Ws& ws) {
  if (flags & CF_QUIET) return;
  crlm(0, ws);
  cmd_text("saved  ", ws);
  fmttd(ws);
  ptcr(ws);
}

// --- Shared variables ------------------------------------------------------------------

namespace {

// Every user entry of kind 7 (the flag bit ignored), in table order.
template <class F>
void each_shared(Ws& ws, F f) {
  const uint32_t n = ws[nsyms];
  for (uint32_t i = 0; i < n; i++) {
    const wsoff e = usersyms + se::SIZE * i;
    if (ws.u8(e + se::namelen) != 0 && (ws.u8(e + se::kind) & 0x7f) == K_SHARED) f(e);
  }
}

}  // namespace

void brksh(Ws& ws) {
  each_shared(ws, [&](wsoff e) { retract_record(ws.u32(e + se::value), ws); });
}

void lbsh(Ws& ws) {
  auto unshare = [&](wsoff kindbyte, wsoff valueword) {
    ws.w8(kindbyte, uint8_t((ws.u8(kindbyte) & 0x80) | K_NOVALUE));
    const wsoff v = ws.u32(valueword);
    ws.w32(valueword, 0);
    if (v != 0) mgarb(v, ws);
  };
  each_shared(ws, [&](wsoff e) {
    unshare(e + se::kind, e + se::value);
    clnus2(e - symtab, ws);
  });
}

// --- The commands -------------------------------------------------------------------------

void cclear_no_args(uint16_t /*flags*/, Ws& ws) {
  leave_workspace(ws);
  sup_clear(ws);
}

int cclear_args(uint32_t size, uint16_t flags, Ws& ws) {
  if (size == 0) cclear_no_args(flags, ws);
  leave_workspace(ws);
  resize_ws(size, ws);
}

int csave_no_args(uint16_t flags, Ws& ws) {
  uint8_t* buf = wsname_buffer(ws);
  const uint8_t* active = active_name(ws);
  std::memcpy(buf, active, size_t(active[0]) + 1);
  buf[1 + active[0]] = kChBlank;
  if (has_path_char(active)) flags |= CF_PATH;
  ws[cmd::flags] = flags;
  std::memcpy(ws.p(cmd::key), ws.p(wskey), 8);
  ws[cmd::library] = ws[libnum];
  if (is_clear_name(active)) {
    not_saved_this_ws(ws);
    return kCmdDone;
  }
  return csav00(true, flags, ws.p(wskey), false, ws);
}

int csave_args(uint16_t flags, Ws& ws) {
  const uint8_t* typed = wsname_buffer(ws);
  const uint8_t* active = active_name(ws);
  if (ws[cmd::library] == ws[libnum] && std::memcmp(typed, active, size_t(typed[0]) + 1) == 0)
    return csav00(false, flags, ws.p(cmd::key), true, ws);
  uint8_t key[8];
  std::memcpy(key, ws.p(cmd::key), 8);
  int32_t answer;
  if (keyed_lookup(ws[cmd::library], typed, key, flags, answer, ws) != 0) return cmd_failed(ws);
  if (answer > 0) {
    not_saved_this_ws(ws);
    return cmd_failed(ws);
  }
  if (answer < 0) {
    say_line("not saved, ws locked", ws);
    return cmd_failed(ws);
  }
  return csavm2(false, flags, key, true, ws) == kCmdDone ? kCmdDone : cmd_failed(ws);
}

int cload_args(uint16_t /*flags*/, Ws& ws) {
  uint16_t f;
  const uint8_t* name;
  const uint8_t* keyp;
  const int32_t library = cprmfx(f, name, keyp, ws);
  // 1. The typed name and key are kept: the load replaces the command state.
  uint8_t typed[260];
  std::memcpy(typed, name, size_t(name[0]) + 2);
  uint8_t key[8];
  std::memcpy(key, keyp, 8);
  if (find_workspace(library, typed, key, f, ws) != 0) return cmd_failed(ws);
  // 2. The file is read and checked whole before anything of the active
  // workspace is touched: a refused one leaves it as it was, its state
  // indicator too, and is an ordinary error of the executed text that ran
  // the command.
  CheckedImage image;
  if (sup_read_image(library, typed, int16_t(f), image, ws) != 0) return cmd_failed(ws);
  // From here the load ends every step below, the loaded workspace's name,
  // lines, and ⎕LX or the resumption of its executed text among them,
  // whatever the user interrupts; an interrupt that came while the file was
  // read refuses it, with the active workspace as it was.
  if (whole_command_interrupted(ws)) return cmd_failed(ws);
  WholeCommand whole(ws);
  leave_workspace(ws);
  sup_install_image(image, ws);
  note_workspace_saved(ws);
  // 3.
  ws[cmd::flags] = f;
  // What the save that wrote the image said, for a text saved capturing it:
  // its very text when the image keeps it, else what kind of text it was.
  const uint8_t said = ws[sflags] & (cmd::STATUS_SAID_NAME | cmd::STATUS_SAID_NOTHING);
  ws[sflags] &= uint8_t(~said);
  const std::basic_string<uint8_t> said_text = take_said_text(ws);
  // 4.
  lbsh(ws);
  // 5. (Attention is switched as the loaded workspace has it at the end.)
  sup_qpr(int16_t(sysvar_value(ws, SV_PR)), ws);
  // An image marked so (a first word of 0) loses its state indicator: its
  // stack was saved from a larger workspace than this one and moved down.
  if (ws[wsversion] == 0) {
    if (ws[sitop] != ws[stkbase] - 4) say_line("si cleared: ws saved in a larger workspace", ws);
    siclr(ws);
  }
  // 6.
  cptsvd(f, ws);
  std::memcpy(wsname_buffer(ws), typed, size_t(typed[0]) + 2);
  copy_wsid_name(ws);
  if (!(f & CF_QUIET)) sup_new_wsid(ws);
  // 7. The interpreter starts again in the loaded workspace. One saved
  // inside executed text (a ⍎, ⎕EA or ⎕EC, a callback) goes on from there
  // as the saving session went on: the text ends with the result the save
  // gave it, and the line and functions that called it run on.
  if (ws[istate] & IS_XEQ) {
    if (xeq_level_captures_output(ws)) {
      record_syscmd_output(ws);
      if (said_text.empty()) {
        say_saved(said, ws);
      } else {
        send_captured(said_text, ws);
        ws[outcol] = 0;  // it ends its line
      }
    }
    const int state = xeqload(ws);
    whole.end(int16_t(ws[atnset]));
    resume_apl(state, ws);
  }
  whole.end(int16_t(ws[atnset]));
  if (!(ws[istate] & IS_DEFN) && (ws[atnset] == 0 || !(f & CF_NOLX))) {
    static const uint8_t kLatent[4] = {24, kQuad, 108, 120};  // ⍎⎕LX
    inten4(kLatent, 4, ws);
  }
  inten_runtime(ws);
}

int cdrop_args(uint16_t /*flags*/, Ws& ws) {
  uint16_t f;
  const uint8_t* name;
  const uint8_t* keyp;
  const int32_t library = cprmfx(f, name, keyp, ws);
  uint8_t key[8];
  std::memcpy(key, keyp, 8);
  if (find_workspace(library, name, key, f, ws) != 0) return cmd_failed(ws);
  if (sup_drop(library, name, key, int16_t(f), ws) != 0) return cmd_failed(ws);
  if (!(f & CF_QUIET)) stamp_now(ws);
  return kCmdDone;
}

int cwsid_no_args(uint16_t /*flags*/, Ws& ws) {
  crlm(0, ws);
  print_active(ws);
  ptcr(ws);
  return kCmdDone;
}

int cwsid_args(uint16_t flags, Ws& ws) {
  if (!(flags & CF_QUIET)) {
    crlm(0, ws);
    cmd_text("was ", ws);
    print_active(ws);
    ptcr(ws);
  }
  cmwsid(flags, ws);
  return kCmdDone;
}

int ccont_no_args(uint16_t flags, Ws& ws) {
  // The identity to put back when the workspace cannot be written: the task
  // then stays, so that nothing is lost.
  const Identity before(ws);
  static const uint8_t kContinue[10] = {8, 'c', 'o', 'n', 't', 'i', 'n', 'u', 'e', kChBlank};
  std::memcpy(wsname_buffer(ws), kContinue, sizeof kContinue);
  ws[libnum] = 0;
  copy_wsid_name(ws);
  const uint8_t nokey[8] = {0, 0, 0, 0, 0, 0, 0, kKeyMark};
  if (csavm2(true, flags & uint16_t(~CF_QUIET), nokey, false, ws) != kCmdDone) {
    before.put_back(ws);
    return cmd_failed(ws);
  }
  leave_workspace(ws);
  sup_off(ws);
}

void coff_no_args(uint16_t /*flags*/, Ws& ws) {
  leave_workspace(ws);
  sup_off(ws);
}

int clib_no_args(uint16_t /*flags*/, Ws& ws) {
  static const uint8_t kEmpty[1] = {0};
  if (sup_lib(0, 0, kEmpty, ws) != 0) ws[sflags] &= uint8_t(~cmd::STATUS_FILECMD);
  return kCmdDone;
}

int clib_args(uint16_t /*flags*/, Ws& ws) {
  uint16_t f;
  const uint8_t* name;
  const uint8_t* key;
  const int32_t library = cprmfx(f, name, key, ws);
  static const uint8_t kEmpty[1] = {0};
  int r;
  if (name[0] == 0)
    r = sup_lib(library, 0, kEmpty, ws);
  else if (name[0] == 1)
    r = sup_lib(library, name[1], kEmpty, ws);
  else
    r = sup_lib(library, 0, name, ws);
  return r == 0 ? kCmdDone : cmd_failed(ws);
}

int csymb_no_args(uint16_t /*flags*/, Ws& ws) {
  crlm(0, ws);
  cmpise(ws[nsyms], ws);
  cmd_text(", used ", ws);
  print_int_no0(csymct(ws), ws);
  ptcr(ws);
  return kCmdDone;
}

int csymb_args(uint32_t n, uint16_t /*flags*/, Ws& ws) {
  const int32_t old = set_symbol_capacity(int32_t(std::min<uint32_t>(n, 0x7FFFFFFF)), ws);
  if (old < 0) {
    display_error(E_INCORRECT, ws);
    return cmd_failed(ws);
  }
  crlm(0, ws);
  cmpwse(uint32_t(old), ws);
  ptcr(ws);
  set_uncollected_garbage_limit(ws);
  setup_wstmp_rhos(ws);
  return kCmdDone;
}

int ccs_no_args(uint16_t /*flags*/, Ws& ws) {
  crlm(0, ws);
  cmpise(uint32_t(get_qcs(ws)), ws);
  ptcr(ws);
  return kCmdDone;
}

int ccs_args(uint32_t n, uint16_t /*flags*/, Ws& ws) {
  if (n > 7) {
    display_error(E_INCORRECT, ws);
    return cmd_failed(ws);
  }
  crlm(0, ws);
  cmpwse(uint32_t(get_qcs(ws)), ws);
  ptcr(ws);
  set_sysvar_word(SV_CS, n, ws);
  return kCmdDone;
}

}  // namespace zolt
