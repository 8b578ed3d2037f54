// The miscellaneous channel: each subcode's service.
#include "wi/channels/misc.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "forms/application.h"
#include "host/arg_helpers.h"
#include "host/host_files.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/image_words.h"
#include "host/native_files.h"
#include "host/preferences.h"
#include "host/replacement_file.h"
#include "host/translate.h"
#include "interp/kernel/wsobj.h"
#include "interp/kernel/ws.h"
#include "task/apl_task.h"
#include "task/client_vars.h"
#include "task/host_channels.h"
#include "task/task_entry.h"
#include "wi/channels/host_channels.h"
#include "platform/host.h"
#include "platform/print_job.h"
#include "platform/print_spec.h"
#include "platform/scrap.h"
#include "textengine/apl_rich_edit.h"
#include "wi/channels/dialog.h"
#include "wi/channels/windows.h"
#include "wi/core/qwi_values.h"
#include "wi/channels/toolbox_calls.h"

namespace zolt {

namespace {

using namespace img;

// Carries out the miscellaneous channel's subcodes, with one switch for writes and one for reads.
// A write often prepares a later read through the task's ClientTaskVars: write 33 stores the
// folder that read 33 lists, writes 25 and 26 store the answer that read 26 gives, and write 35
// stores settings kept in the same variables that read 35 hands to the dialog. The channel entries
// at the end look up the calling task's workspace and variables and pass them in. Answers are
// built as value images and handed to put_image together with the space there is.
constexpr int kOk = 0, kNoRoom = 4, kDomain = 12, kLength = 20, kNonce = 24, kNoWindow = 88;
constexpr uint8_t kCR = 13;
// The screen cursors of writes 5 and 6 (the form layer's numbers).
constexpr int kCursorArrowNumber = 1, kCursorBusyNumber = 10;

// The value's integers when it is a number scalar or vector.
bool integers_of(const uint8_t* value, std::vector<int32_t>& out) {
  // The halfword at 10 holds four bytes per dimension, so a quarter of it is the rank. A scalar's
  // data starts at 12; a vector has its length there and its data at 16.
  const uint32_t rank = rd16(value + 10) / 4;
  const uint8_t type = value[8];
  if (rank > 1 || (type != kInt && type != kBool)) return false;
  const uint32_t n = rank == 0 ? 1 : rd32(value + 12);
  const uint8_t* d = value + 12 + 4 * rank;
  out.clear();
  // Booleans are packed 32 to a word with the first element in the top bit: element 33 comes from
  // the second word (33 / 32 = 1), shifted right by 30 (31 - 1).
  for (uint32_t i = 0; i < n; ++i)
    out.push_back(type == kInt ? int32_t(rd32(d + 4 * i)) : int32_t(rd32(d + 4 * (i / 32)) >> (31 - i % 32) & 1));
  return true;
}

// Accepts a vector alone, so the length is at 12 and the characters at 16. A scalar or matrix
// gives false and leaves out unchanged.
bool char_vector(const uint8_t* value, std::basic_string<uint8_t>& out) {
  if (image_type_word(value) != kCharVector) return false;
  out.assign(value + 16, rd32(value + 12));
  return true;
}

// The workspace offset of a value that lies in the task's workspace, or 0.
wsoff in_workspace(const uint8_t* value, const Ws* ws) {
  // Offset 0 doubles as the answer for a value outside the workspace: below its base, at or past
  // heaptop, or with no workspace at all.
  if (ws == nullptr || value < ws->base) return 0;
  const size_t at = size_t(value - ws->base);
  return at < (*ws)[wsf::heaptop] ? wsoff(at) : 0;
}

void set_screen_cursor(int number) {
  if (Screen != nullptr) Screen->Cursor = number;
}

// A folder path of the channel ("a:b:A", UTF-8) as a POSIX folder.
std::string posix_folder(const ClientTaskVars& vars) {
  // The first byte of the field is the length of the path, which follows it.
  const size_t n = vars.folder_path[0];
  std::string path(reinterpret_cast<const char*>(vars.folder_path.data() + 1), n);
  // Less the dummy file name "A" and its separator.
  if (path.size() >= 2 && path.ends_with(":A")) path.resize(path.size() - 2);
  std::replace(path.begin(), path.end(), ':', '/');
  // "a:b:A" has become "a/b" here. A bare ":A" and an unset field both end up empty and mean the
  // current directory.
  return path.empty() ? std::string(".") : path;
}

// Read 33: a line for each file of the folder: its four-byte type, its name
// and a carriage return.
int list_folder(const ClientTaskVars& vars, uint8_t* result, int32_t space) {
  const std::string folder = posix_folder(vars);
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened is no channel error: the call succeeds and its answer is the
  // integer -43.
  if (dir == nullptr) {
    if (space < 16) return kNoRoom;
    return return_integer_scalar(result, -43);
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || is_replacement_name(name)) continue;
    struct stat st{};
    // stat follows symbolic links, so a link to a regular file is listed. A file that went away
    // since readdir fails here and is passed over.
    if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the answer repeatable.
  std::sort(names.begin(), names.end());
  IText out;
  for (const std::string& name : names) {
    // The 21 bytes are the 16-byte header, the four type bytes and the carriage return. With
    // nothing listed yet, a five-byte name needs a space of 26.
    if (int64_t(out.size()) + int64_t(name.size()) + 21 > int64_t(space)) return kNoRoom;
    // The blanks stand as the type of a file without the attribute, since the result of getxattr
    // is not looked at.
    char type[4] = {' ', ' ', ' ', ' '};
    const std::string path = folder + "/" + name;
    ::getxattr(path.c_str(), "user.zolt.type", type, sizeof type);
    // The type's four bytes are font code; the name is the host's UTF-8.
    for (char c : type) out.push_back(fontin(uint8_t(c)));
    out += internal_from_utf8(name);
    out.push_back(kCR);
  }
  return put_image(raw_text_image(out), result, space);
}

int integers_answer(std::initializer_list<int32_t> v, uint8_t* result, int32_t space) {
  return put_image(integer_image(v, v.size() == 1), result, space);
}

}  // namespace

int misc_write(int32_t subcode, int32_t a, int32_t, const uint8_t* value, Ws* ws, ClientTaskVars& vars) {
  switch (subcode) {
    case 1: {
      // Programs name the task's variables: only a task whose workspace is
      // here runs them.
      const wsoff program = in_workspace(value, ws);
      // A task without a workspace here gets 0 from in_workspace too, and so the same error.
      if (program == 0) return kNonce;
      return quickdraw_op(program, *ws, vars);
    }
    case 5:
    case 6:
      set_screen_cursor(subcode == 5 ? kCursorArrowNumber : kCursorBusyNumber);
      vars.busy_cursor = 1;
      return kOk;
    case 7:
    case 8: {
      const bool on = prefs.apl_keyboard != 0;
      // Subcode 7 wants the APL keyboard on and 8 wants it off. When that is already so, neither
      // the layout is set nor the windows are told.
      if ((subcode == 7) == on) return kOk;
      SetKeyboardLayout(subcode == 7 ? 3 : 4);
      channel_windows().KeyboardChanged();
      return kOk;
    }
    case 15: prefs.safety = 0; return kOk;
    case 16: prefs.safety = 1; return kOk;
    case 23: {
      std::vector<int32_t> v;
      // A vector of one element is as good as a scalar here.
      if (!integers_of(value, v) || v.size() != 1) return kDomain;
      prefs.id = v[0];
      return kOk;
    }
    case 25:
    case 26: {
      bool answer = false;
      // The lambda stores into a local by reference and the answer is read right after, so this
      // relies on OnMainThread returning only when the dialog is done.
      channel_windows().OnMainThread(
          [&] { answer = subcode == 25 ? UPrinting::AskPageSetup(gPrintSpec) : UPrinting::AskPrintJob(gPrintSpec); });
      vars.print_dialog_answer = answer ? 1 : 0;
      return kOk;
    }
    case 27: return save_resources() ? kOk : 68;
    case 31: *get_task_native_errno() = 0; return kOk;
    case 33: {
      std::basic_string<uint8_t> text;
      if (!char_vector(value, text)) return kDomain;
      // 253 characters leave room for the ":A" added below within the 255 that the length byte can
      // count. The path is measured again after translation because UTF-8 can take more bytes than
      // the text had characters.
      if (text.size() > 253) return kLength;
      // The folder as the host names it: UTF-8, which must fit the field.
      std::string path = utf8_from_internal(text);
      // "a:b" and "a:b:" both become "a:b:A"; an empty name becomes ":A", which posix_folder turns
      // into the current directory.
      if (path.empty() || path.back() != ':') path.push_back(':');
      path.push_back('A');
      if (path.size() > 255) return kLength;
      vars.folder_path.fill(0);
      vars.folder_path[0] = uint8_t(path.size());
      std::copy(path.begin(), path.end(), vars.folder_path.begin() + 1);
      return kOk;
    }
    case 34: {
      std::basic_string<uint8_t> name;
      if (!char_vector(value, name)) return kDomain;
      uint8_t type[4];
      // The first type character is the most significant byte of a: shifts of 24, 16, 8 and 0 take
      // them in order.
      for (int i = 0; i < 4; ++i) type[i] = fontin(uint8_t(uint32_t(a) >> (24 - 8 * i)));
      return ntype(name.data(), uint32_t(name.size()), 0, type, 4, nullptr, 0);
    }
    case 35: {
      if (image_type_word(value) == kCharVector && rd32(value + 12) == 8) {
        const uint8_t* b = value + 16;
        // The eight characters are used as raw bytes, two to a signed number with the high byte
        // first: 1 and 44 make 300.
        for (int i = 0; i < 4; ++i) vars.dialog_bounds[size_t(i)] = int16_t(uint16_t(b[2 * i] << 8 | b[2 * i + 1]));
        return kOk;
      }
      // A matrix that is a variable's own value: that variable.
      const wsoff v = in_workspace(value, ws);
      // The matrix must be owned by a symbol, and it is that owner which is stored, not the offset
      // of the matrix itself.
      if (v != 0 && image_type_word(value) == kCharMatrix && (obj_state(*ws, v) & obj::KIND_MASK) == OWN_SYM) {
        vars.dialog_description = int32_t(obj_owner(*ws, v));
        return kOk;
      }
      return kDomain;
    }
    case 36: {
      std::vector<int32_t> v;
      if (!integers_of(value, v)) return kDomain;
      if (v.size() != 2) return kLength;
      // The first integer picks the option and the second is cut to its low byte, so 256 counts as
      // 0.
      if (v[0] == 0) gReproduceQuadMountBug = uint8_t(v[1]);
      else if (v[0] == 1) gRightArrowExtendsSession = uint8_t(v[1]) != 0;
      else return kDomain;
      return kOk;
    }
    default: return kNonce;
  }
}

int misc_read(int32_t subcode, int32_t a, int32_t, uint8_t* result, int32_t space, Ws* ws, ClientTaskVars& vars) {
  switch (subcode) {
    case 2: {
      if (space < 20) return kNoRoom;
      std::basic_string<uint8_t> keys;
      // Typeahead is removed as it is read, so the limit goes in beforehand: 20 bytes are held
      // back for the 16-byte header and a little over.
      if (int rc = channel_windows().TakeTypeahead(space - 20, keys)) return rc;
      return put_image(raw_text_image(keys), result, space);
    }
    case 3: {
      // Room for the header and three integers: 16 + 3 * 4.
      if (space < 28) return kNoRoom;
      GrafPtr port = nullptr;
      if (channel_windows().PortOf(vars.current_window, port) != 0 || port == nullptr) return kNoWindow;
      Host* host = CurrentHost();
      Point p = host ? host->GetMouse() : Point{};
      {
        // GlobalToLocal works on the current port, so the window's port is made current for this
        // block and the previous one comes back when keep goes.
        StGWorldSaver keep(port);
        GlobalToLocal(&p);
      }
      return integers_answer({p.v, p.h, host && host->Button() ? 1 : 0}, result, space);
    }
    case 24:
      // The machine: version 2, then system version, processor, keyboard
      // and machine as this system names them on Linux.
      return integers_answer({2, 0x1000, 0, 0, 0}, result, space);
    case 25: {
      const std::time_t now = std::time(nullptr);
      std::tm t{};
      ::localtime_r(&now, &t);
      // The C library counts years from 1900 and months from 0: 124 and 0 are answered as 2024 and
      // 1.
      return integers_answer({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0}, result,
                             space);
    }
    case 26: return integers_answer({vars.print_dialog_answer}, result, space);
    case 29: {
      IText out;
      for (const std::string& path : channel_windows().LaunchDocuments()) {
        if (int64_t(out.size()) + int64_t(path.size()) + 1 + 10 > int64_t(space)) return kNoRoom;
        out += internal_from_utf8(path);
        out.push_back(kCR);
      }
      return put_image(raw_text_image(out), result, space);
    }
    case 30:
      return integers_answer({channel_windows().PrintLaunchDocuments() ? 1 : 0,
                              int32_t(channel_windows().LaunchDocuments().size())},
                             result, space);
    case 31: return integers_answer({*get_task_native_errno()}, result, space);
    case 32: {
      // The code arrives negated: an a of -2 looks up the text for 2, while the fallback below
      // shows a as it came, -2.
      std::basic_string<uint8_t> text = error_text(-a);
      // The host's text for a code it has none for.
      std::string font;
      // The text is in the internal code and must be turned into the font code before it can be
      // compared with a plain literal; a replacement text is translated back.
      for (uint8_t c : text) font.push_back(char(fontout(c)));
      if (font.starts_with("Unknown error")) {
        const std::string unknown = "Unknown error: " + std::to_string(a);
        text.assign(unknown.begin(), unknown.end());
        for (uint8_t& c : text) c = fontin(c);
      }
      return put_image(raw_text_image(text), result, space);
    }
    case 33: return list_folder(vars, result, space);
    case 35: {
      // The dialog runs under the arrow, and whatever cursor was showing returns afterwards, also
      // when the dialog fails with an error number.
      const int before = Screen != nullptr ? int(Screen->Cursor) : kCursorArrowNumber;
      set_screen_cursor(kCursorArrowNumber);
      const int rc = ws != nullptr ? mac_display_dialog(*ws, vars, result, space) : kNonce;
      set_screen_cursor(before);
      return rc;
    }
    default: return kNonce;
  }
}

namespace {

// The workspace of the calling task when its interpreter runs in this
// process; null for any other.
Ws* task_workspace() {
  // The cast gives null both for no task and for a task of another kind.
  auto* task = dynamic_cast<APLTaskLocal*>(entry::find_my_task());
  return task != nullptr ? task->GetWSBase() : nullptr;
}

}  // namespace

ZOLT_CHANNEL_READ(mac_r1000_misc) {
  return misc_read(subcode, a, b, result, space, task_workspace(), get_client_side_task_vars());
}

// A cleared workspace names no dialog description.
static void forget_description(APLTask* task) {
  // The description was taken from a symbol of the old workspace and would point at something
  // unrelated in the cleared one.
  if (task != nullptr) task->client_vars.dialog_description = 0;
}

ZOLT_CHANNEL_WRITE(mac_w1000_misc) {
  // The static's initializer runs once, at the first write. That is early enough, because in this
  // channel a description is set by a write.
  static const bool tidy = (AddChannelTidy(forget_description), true);
  (void)tidy;
  return misc_write(subcode, a, b, value, task_workspace(), get_client_side_task_vars());
}

}  // namespace zolt
