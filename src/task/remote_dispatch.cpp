// The remote task's service of the server's requests: terminal and window
// work through the main-thread halves a local task uses (the session, the
// editor, quick charts, stops, the window-interface objects and the function
// keys), and the files of this machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/arg_helpers.h"
#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/na_call.h"
#include "host/native_files.h"
#include "host/preferences.h"
#include "host/replacement_file.h"
#include "host/shell.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "host/ws_files.h"
#include "interp/files/pseudo_files.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/unicode_table.h"
#include "task/apl_task_remote.h"
#include "task/link_codes.h"
#include "task/task_entry.h"

namespace zolt {

using namespace link;

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;

// The modes a server may open a client's stream with.
bool sound_mode(const char* mode) {
  static const char* const kModes[] = {"r", "rb", "w", "wb", "a", "ab", "r+", "r+b", "rb+", "w+", "w+b", "wb+"};
  for (const char* m : kModes)
    if (std::strcmp(mode, m) == 0) return true;
  return false;
}

// A character of a server's output text (font code) as the session shows
// it: the text is output, not terminal control, so it shows as local
// output does and nothing in it acts on a terminal. A line feed ends the
// line, as a carriage return does; any other control character (an escape,
// a bell, a backspace) is a blank, as a local session shows an escape.
uint8_t shown_output_char(uint8_t font) {
  if (font == kCR) return kCR;
  const uint8_t c = fontin(font);
  const uint32_t cp = convert_to_unicode(c);
  if (cp == '\n') return kCR;
  return cp < 32 || cp == 0x7F ? kBlank : c;
}

// A file's status after a failed host call: 1 not found, else 3.
int not_found_or_failed(int e) { return e == ENOENT || e == 0 ? 1 : 3; }

// What an older server, which says no room, takes: a value that its largest
// packet (64 MB) holds beside the answer's other parameters.
constexpr int64_t kOlderServerRoom = 64 * 1024 * 1024 - int64_t(kBesideValue);

// The room the server has for the value its request asks for: the request's
// parameter `index`, its last.
int64_t room_asked(APLLink& l, int index) {
  if (CSCommand{l.Received()}.parameters() <= index) return kOlderServerRoom;
  return std::clamp<int64_t>(l.GetIntegerData(index), 0, kLargestValue);
}

// A value the server asked for, made in place as parameter 1 of the answer
// by `make(area, room)`, with `beside` bytes kept after it for the
// parameters that follow. It is made once (a method, a command or an
// external function runs once), with the room it would have at the server:
// in a send buffer of that room, whose pages are taken only as they are
// written (where the system gives no address space for that much, with as
// much as it gives). What `make` answered.
template <class Make>
int32_t make_in_place(APLLink& l, int64_t room, int64_t beside, Make&& make) {
  int32_t got = 0;
  uint8_t* area = nullptr;
  for (int64_t want = room;; want /= 2) {
    l.OpenResponse(want + beside + 4096);
    area = l.AllocateParameterBuffer(1, &got);
    if (got - beside >= want || want + beside + 4096 <= kStandardBuffer) break;
  }
  return make(area, int32_t(std::min<int64_t>(got - beside, room)));
}

}  // namespace

std::FILE* APLTaskRemote::Stream(int32_t handle) const {
  const auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : it->second;
}

void APLTaskRemote::GUISetErrorColour() {
  // 1 an error report, 2 a message of the system, 0 (or another number)
  // output.
  if (!shell || !shell->session) return;
  shell->session->SetOutputKind(request_integer == 1   ? OutputKind::kError
                                : request_integer == 2 ? OutputKind::kSystemMessage
                                                       : OutputKind::kOutput);
}

void APLTaskRemote::GUISayLines() {
  if (!shell || !shell->session || lines_to_say.empty()) return;
  if (shell->count != 0) GUIFlushBuffer();
  shell->session->SayAbovePrompt(TakeLinesToSay());
}

void APLTaskRemote::AppendLinesToSay(bool with_error_line) {
  // Within the room kept: the lines, then the error line, each cut short.
  std::string lines;
  for (const std::string& line : lines_to_say) {
    if (!lines.empty()) lines.push_back('\n');
    lines += line;
  }
  lines_to_say.clear();
  if (lines.size() > 4096) lines.resize(4096);
  link_->AppendPacketData(kParamString, lines.c_str());
  if (with_error_line) link_->AppendPacketData(kParamString, qwi.error_line.substr(0, 1024).c_str());
}

void APLTaskRemote::DispatchAPL(CSCommand* command) {
  APLLink& l = *link_;
  const LINK_COMMAND_CODE code = command->command();
  SessionWindow* session = shell ? shell->session : nullptr;
  auto answer = [&] {
    l.ReturnOK();
    l.CloseResponse();
  };
  auto answer_int = [&](int32_t v) {
    l.OpenResponse(0);
    l.AppendPacketData(kParamInteger, &v);
    answer();
  };
  auto answer_none = [&] {
    l.OpenResponse(0);
    answer();
  };
  // Output still held in the shell's buffer goes to the session first.
  auto held_output = [&] {
    if (shell && shell->count != 0) Synchronize(&APLTask::GUIFlushBuffer);
  };
  auto text = [&](int i) {
    const char* s = l.GetCStringData(i);
    return std::string(s ? s : "");
  };
  // A request larger than this side can hold was read past: WS FULL, the
  // answer's first integer for every request that carries a value.
  if (l.Dropped()) return answer_int(kWSFull);
  switch (code) {
    case kEndAPLTask:
      answer_none();
      EndTask(0);
    case kGetInitialSettings: {
      l.OpenResponse(0);
      for (int i = 0; i < 10; ++i) l.AppendPacketData(kParamString, prefs.library(i).c_str());
      l.AppendPacketData(kParamString, get_home_path().c_str());
      l.AppendPacketData(kParamString, "/");
      l.AppendPacketData(kParamString, "LINUX");
      return answer();
    }
    case kCGet: {
      int32_t key = 3;
      if (session) {
        held_output();
        key = interrupt_pending.load() > 0 ? 3 : session->GetOneKeystroke();
        APLTask::SetAttnPending(false);
      }
      return answer_int(key);
    }
    case kGetCurLine: {
      std::string line;
      if (session) {
        held_output();
        // A line longer than a prompt is ended before the line is typed
        // (BeginInputLine): the line typed has no prompt then.
        Text current = session->CurrentLine();
        if (current.size() > kPromptReach) current.clear();
        for (size_t i = 0; i < current.size(); ++i) {
          const uint8_t f = fontout(current[i]);
          line.push_back(char(f == 0 ? ' ' : f));
        }
      }
      l.OpenResponse(0);
      l.AppendPacketData(kParamString, line.c_str());
      return answer();
    }
    case kLinein: {
      // An interrupt sent before this answer may reach the server with it;
      // later ones are held back until the line is sent.
      const bool ahead = l.HoldAttention();
      answer_none();
      return InputRequest(ahead);
    }
    case kFlushBuffer: {
      const char* t = l.GetCStringData(0);
      const bool overwrite = l.GetIntegerData(1) != 0;
      const int32_t width = pending_width_;
      pending_width_ = -1;
      if (!session || !t) return answer_int(width);
      // At most the buffer's 512 characters, whatever the server sent.
      size_t n = 0;
      for (; t[n] && n < APLShell::kBufferSize; ++n) shell->buffer[n] = shown_output_char(uint8_t(t[n]));
      shell->count = n;
      answer_int(width);
      if (shell && shell->session) {
        shell->session->overwrite = overwrite;
        if (shell->session->OutputFromAnyThread())
          GUIFlushBuffer();
        else
          Synchronize(&APLTask::GUIFlushBuffer);
        if (shell && shell->session) shell->session->overwrite = false;
      }
      return;
    }
    case kQuadCC:
      request_integer = l.GetIntegerData(0);
      result_code = 0;
      if (session) Synchronize(&APLTask::GUIQuadCC);
      return answer_int(result_code);
    case kCursorAdd:
      cursor_column = l.GetIntegerData(0);
      cursor_row = l.GetIntegerData(1);
      result_code = 0;
      if (session) Synchronize(&APLTask::GUICursorAdd);
      return answer_int(result_code);
    case kGetCursorAddress: {
      int32_t report[4] = {};
      if (session) {
        held_output();
        session->CursorReport(report);
      }
      l.OpenResponse(0);
      for (int32_t& v : report) l.AppendPacketData(kParamInteger, &v);
      return answer();
    }
    case kNewWSID:
      ws_name_ = text(0).substr(0, 255);
      answer_none();
      if (shell) shell->BroadcastMsg(201);
      return;
    case kStartFSE: {
      // The editor is the environment's; while it opens the server serves
      // its queries, until its result (1037) ends the exchange.
      request_text = text(0).substr(0, 30);
      request_integer = l.GetIntegerData(1);
      editor_modal = l.GetIntegerData(2);
      answer_none();
      result_code = 0;
      link_idle_ = true;
      Synchronize(&APLTask::GUIStartFSE);
      link_idle_ = false;
      const int32_t result = result_code;
      l.OpenRequest(kEditorDone, 0);
      l.AppendPacketData(kParamInteger, &result);
      l.SendRequest();
      l.CloseRequest();
      return;
    }
    case kOpenPendingWindow:
      answer_none();
      if (system_object && system_object->HasPendingWindow()) Synchronize(&APLTask::GUIOpenPendingWindow);
      return;
    case kSetErrorColour:
      request_integer = l.GetIntegerData(0);
      if (session) Synchronize(static_cast<Call>(&APLTaskRemote::GUISetErrorColour));
      return answer_none();
    case kQuickChart: {
      // The chart window is this environment's; while it draws, the
      // server's index origin answers for the server (the link is busy).
      auto image = [&](int i) {
        std::vector<uint8_t> v;
        if (const uint8_t* e = l.GetWSEntryData(i)) {
          uint32_t n = 0;
          std::memcpy(&n, e + 4, 4);
          v.assign(e, e + n);
        }
        return v;
      };
      request_value = image(0);
      chart_options = image(1);
      request_text = text(2).substr(0, 127);
      chart_index_origin_ = l.GetIntegerData(3) == 0 ? 0 : 1;
      result_code = 12;
      if (!request_value.empty()) Synchronize(&APLTask::GUIQuickChart);
      chart_index_origin_ = -1;
      request_value.clear();
      chart_options.clear();
      return answer_int(result_code);
    }
    case kQuadHC: {
      // The server's ⎕HC prints here; where the copy went is said there.
      if (!Printing) return answer_int(kNonce);
      FlushBuffer();
      const int32_t r = Printing->QuadHC(*this, l.GetIntegerData(0));
      l.OpenResponse(0);
      l.AppendPacketData(kParamInteger, &r);
      AppendLinesToSay(false);
      return answer();
    }
    case kSetPFKey:
    case kGetPFKey:
    case kQwiSetProperty:
    case kQwiGetProperty:
    case kR1000Events:
    case kCheckVisibleWindow:
    case kQWSelfRead:
      return ServeWindows(code);
    case kFunctionStopped: {
      // The server filtered stepped lines by depth and recorded the stop;
      // the environment here decides on it as for a local task.
      held_output();
      stopped_symbol = uint32_t(l.GetHandleData(0));
      stop_line = l.GetIntegerData(1);
      stop_kind = l.GetIntegerData(2);
      const uint8_t* message = l.GetWSEntryData(3);
      stop_text = text(4);
      has_stop_message = message != nullptr;
      stop_message.clear();
      stop_message_image.clear();
      if (message) {
        // A character vector: the header, one dimension, the characters.
        uint32_t size = 0, count = 0;
        std::memcpy(&size, message + 4, 4);
        std::memcpy(&count, message + 12, 4);
        if (size >= 16 && count <= size - 16) {
          stop_message.assign(message + 16, message + 16 + count);
          stop_message_image.assign(message, message + size);
        }
      }
      Synchronize(&APLTask::GUIFunctionStopped);
      return answer_int(result_code);
    }
    case kExecuteExternal: {
      if (!allow_host_commands) return answer_int(kNonce);
      const uint8_t* first = l.GetWSEntryData(0);
      const uint8_t* second = l.GetWSEntryData(1);
      const std::string name = text(2);
      const int64_t room = room_asked(l, 3);
      std::vector<uint8_t> a, b;
      if (first) a.assign(first, first + (first[4] | first[5] << 8 | first[6] << 16 | uint32_t(first[7]) << 24));
      if (second) b.assign(second, second + (second[4] | second[5] << 8 | second[6] << 16 | uint32_t(second[7]) << 24));
      const int32_t r = make_in_place(l, room, 0, [&](uint8_t* area, int32_t space) {
        return execute_external(first ? a.data() : nullptr, second ? b.data() : nullptr,
                                reinterpret_cast<const uint8_t*>(name.c_str()), area, space);
      });
      l.AppendPacketData(kParamInteger, &r);
      if (r == 0) l.AppendParameterSize(kParamWSEntry);
      return answer();
    }
    case kExecuteCommand: {
      const std::string command = text(0);
      const int32_t flag = l.GetIntegerData(1);
      // The output in a buffer of the server's room (never none, which
      // would be the stream of this session's own output).
      int64_t room = room_asked(l, 2);
      if (room <= 0) room = kOlderServerRoom;
      if (!allow_host_commands) return answer_int(kShellRefused);
      uint8_t* area = nullptr;
      int32_t made = 0;
      int32_t n = make_in_place(l, room, 0, [&](uint8_t* at, int32_t space) {
        area = at;
        made = space;
        at[0] = 0;
        return run_shell_command(command, at, space, flag, calling_task_shell());
      });
      if (n > made - 1) n = made - 1;
      l.AppendPacketData(kParamInteger, &n);
      if (n >= 0) {
        std::replace(area, area + n, uint8_t(0), uint8_t(' '));
        area[n] = 0;
        l.AppendParameterSize(kParamString);
      }
      return answer();
    }
    default:
      if (code >= kOpenFile && code <= kLock) return ServeFiles(code);
      break;
  }
  l.OpenResponse(0);
  l.ReturnError(kNonce);
  l.CloseResponse();
}

void APLTaskRemote::ServeWindows(LINK_COMMAND_CODE code) {
  APLLink& l = *link_;
  auto answer_int = [&](int32_t v) {
    l.OpenResponse(0);
    l.AppendPacketData(kParamInteger, &v);
    l.ReturnOK();
    l.CloseResponse();
  };
  // A window-interface request's code, with the lines it left to say.
  auto answer_request = [&](int32_t v) {
    l.OpenResponse(0);
    l.AppendPacketData(kParamInteger, &v);
    AppendLinesToSay(true);
    l.ReturnOK();
    l.CloseResponse();
  };
  auto name = [&](int i) {
    const char* s = l.GetCStringData(i);
    return Text(reinterpret_cast<const uint8_t*>(s ? s : ""), reinterpret_cast<const uint8_t*>(s ? s + std::strlen(s) : ""));
  };
  // Names as long as the interpreter's own requests have them, a property
  // name in 7 bits; longer ones are refused (LENGTH ERROR).
  auto fits = [](const Text& top, const Text& path, Text* property) {
    if (property) {
      for (uint8_t& c : *property) c &= 127;
      if (property->size() > ChannelState::kPropMax) return false;
    }
    return top.size() <= ChannelState::kObjMax && path.size() <= ChannelState::kObjMax;
  };
  // A result made in place as parameter 1 of the answer (a value image),
  // after its code, within the room the server has (the request's parameter
  // `room_at`); `serve` fills the area and answers the code.
  auto answer_value = [&](int room_at, auto&& serve) {
    const int32_t r = make_in_place(l, room_asked(l, room_at), 0, serve);
    l.AppendPacketData(kParamInteger, &r);
    if (r == 0) l.AppendParameterSize(kParamWSEntry);
    l.ReturnOK();
    l.CloseResponse();
  };
  switch (code) {
    case kSetPFKey: {
      const int32_t key = l.GetIntegerData(0);
      const uint8_t* entry = l.GetWSEntryData(1);
      Text chars;
      int32_t r = entry ? get_raw_chars(entry, 499, chars) : 12;
      if (r == 0) r = SetPFKey(key, chars);
      return answer_int(r);
    }
    case kGetPFKey: {
      const int32_t key = l.GetIntegerData(0);
      return answer_value(1, [&](uint8_t* area, int32_t room) {
        Text chars;
        const int r = GetPFKey(key, chars);
        return r != 0 ? r : return_raw_chars(area, chars.data(), uint32_t(chars.size()), room);
      });
    }
    case kQwiSetProperty: {
      const Text top = name(0), path = name(1);
      Text property = name(2);
      const uint8_t* value = l.GetWSEntryData(3);
      if (!fits(top, path, &property)) return answer_int(20);
      // A value as the interpreter hands one over: no progression stands
      // for its elements.
      if (!value || value[8] == T_PROG) return answer_int(12);
      return answer_request(entry::qwi_set_property(property, top, path, value));
    }
    case kQwiGetProperty: {
      // The texts are taken before the answer is built over them.
      const Text top = name(0), path = name(1);
      const bool has_property = l.GetCStringData(2) != nullptr;
      Text property = name(2);
      if (!fits(top, path, &property)) return answer_int(20);
      auto serve = [&](uint8_t* area, int32_t room) {
        return entry::qwi_get_property(has_property ? &property : nullptr, top, path, area, room);
      };
      // Room is kept after the value for the lines the request leaves.
      const int32_t r = make_in_place(l, room_asked(l, 3), kLinesRoom, serve);
      l.AppendPacketData(kParamInteger, &r);
      if (r == 0) l.AppendParameterSize(kParamWSEntry);
      AppendLinesToSay(true);
      l.ReturnOK();
      l.CloseResponse();
      return;
    }
    case kR1000Events: {
      const int32_t subcode = l.GetIntegerData(0), argument = l.GetIntegerData(1);
      return answer_value(3, [&](uint8_t* area, int32_t room) {
        // A wait for an event ends at an interrupt; the interrupt travels
        // with the answer and is not kept here.
        serving_events_ = true;
        const int r = entry::r1000_events(subcode, argument, area, room);
        serving_events_ = false;
        APLTask::SetAttnPending(false);
        return r;
      });
    }
    case kCheckVisibleWindow: {
      const Text window = name(0);
      if (!fits(window, Text(), nullptr)) return answer_int(20);
      return answer_value(1, [&](uint8_t* area, int32_t room) { return entry::check_visible_window(window, area, room); });
    }
    case kQWSelfRead:
      return answer_value(0, [&](uint8_t* area, int32_t room) { return entry::qwself_read(area, room); });
    default: break;
  }
  l.OpenResponse(0);
  l.ReturnError(kNonce);
  l.CloseResponse();
}

void APLTaskRemote::ServeFiles(LINK_COMMAND_CODE code) {
  APLLink& l = *link_;
  auto answer = [&] {
    l.ReturnOK();
    l.CloseResponse();
  };
  auto answer_int = [&](int32_t v) {
    l.OpenResponse(0);
    l.AppendPacketData(kParamInteger, &v);
    answer();
  };
  auto text = [&](int i) {
    const char* s = l.GetCStringData(i);
    return std::string(s ? s : "");
  };
  auto fail = [&](int status) {
    last_host_error_ = errno;
    return status;
  };
  auto open_stream = [&](const std::string& path, const char* mode, int32_t& handle) {
    handle = 0;
    // Only a regular file (or a new one), opened without waiting.
    const bool reading = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    // A file written anew is written as a replacement of it, named at the
    // stream's close when whole (as every file the system writes).
    const bool anew = mode[0] == 'w' && std::strchr(mode, '+') == nullptr;
    std::unique_ptr<ReplacementFile> replacement;
    std::FILE* f = nullptr;
    if (anew) {
      replacement = std::make_unique<ReplacementFile>();
      if (replacement->Open(path, replacement_mode(path, kNewFileMode))) {
        const int fd = ::dup(replacement->fd());
        f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (f == nullptr && fd >= 0) {
          const int e = errno;
          ::close(fd);
          errno = e;
        }
      }
    } else {
      f = reading ? fopen_input_file(path) : fopen_output_file(path, mode);
    }
    if (!f) return fail(not_found_or_failed(errno));
    handle = next_stream_++;
    streams_[handle] = f;
    if (replacement) replacing_[handle] = Replacing{std::move(replacement), 0};
    return 0;
  };
  auto answer_status_handle = [&](int32_t status, int32_t handle) {
    l.OpenResponse(0);
    l.AppendPacketData(kParamInteger, &status);
    l.AppendPacketData(kParamHandle, &handle);
    answer();
  };
  // A descriptor this link opened; anything else is refused.
  auto own = [&](int fd) {
    if (descriptors_.count(fd)) return true;
    errno = EBADF;
    last_host_error_ = EBADF;
    return false;
  };
  switch (code) {
    case kOpenFile: {
      const std::string path = text(0), mode = text(1);
      int32_t handle = 0;
      int32_t status;
      if (!sound_mode(mode.c_str())) {
        errno = EINVAL;
        status = fail(3);
      } else {
        status = open_stream(path, mode.c_str(), handle);
      }
      return answer_status_handle(status, handle);
    }
    case kReadFile: {
      std::FILE* f = Stream(l.GetHandleData(0));
      const int32_t piece = l.GetIntegerData(1);
      l.OpenResponse(int64_t(std::clamp<int32_t>(piece, 0, int32_t(kTransferPiece))) + 4096);
      int32_t room = 0;
      uint8_t* area = l.AllocateParameterBuffer(1, &room);
      int32_t status;
      size_t got = 0;
      if (!f || piece < 0 || piece > room) {
        errno = f ? EINVAL : EBADF;
        status = fail(3);
      } else {
        got = std::fread(area, 1, size_t(piece), f);
        status = got == size_t(piece) ? 0 : std::feof(f) ? 5 : fail(3);
      }
      l.AppendPacketData(kParamInteger, &status);
      if (status == 0 || status == 5) l.AppendBlobSize(uint32_t(got));
      return answer();
    }
    case kWriteFile: {
      std::FILE* f = Stream(l.GetHandleData(0));
      uint32_t n = 0;
      const uint8_t* bytes = l.GetBlobData(1, &n);
      int32_t status = 0;
      if (!f) {
        errno = EBADF;
        status = fail(3);
      } else if (n != 0 && std::fwrite(bytes, 1, n, f) != n) {
        status = fail(3);
        const auto r = replacing_.find(l.GetHandleData(0));
        if (r != replacing_.end() && r->second.error == 0) r->second.error = errno != 0 ? errno : EIO;
      }
      return answer_int(status);
    }
    case kSeekFile: {
      std::FILE* f = Stream(l.GetHandleData(0));
      const int32_t high = l.GetIntegerData(1), low = l.GetIntegerData(2);
      return answer_int(f && our_fseek64(f, high, low) == 0 ? 0 : fail(3));
    }
    case kCloseFile: {
      const int32_t handle = l.GetHandleData(0);
      std::FILE* f = Stream(handle);
      int32_t status = 3;
      if (f) {
        streams_.erase(handle);
        status = std::fclose(f) == 0 ? 0 : fail(3);
        if (const auto r = replacing_.find(handle); r != replacing_.end()) {
          // A file written anew takes its place only when every write
          // went; else the replacement goes and the file stays.
          Replacing replacing = std::move(r->second);
          replacing_.erase(r);
          if (status == 0 && replacing.error != 0) {
            errno = replacing.error;
            status = fail(3);
          }
          if (status == 0 && !replacing.file->Commit()) status = fail(3);
        }
      } else {
        errno = EBADF;
        fail(3);
      }
      return answer_int(status);
    }
    case kDeleteFile: {
      const std::string path = text(0);
      return answer_int(::unlink(path.c_str()) == 0 ? 0 : fail(not_found_or_failed(errno)));
    }
    case kReadWS: {
      const std::string name = text(0);
      int32_t handle = 0, status;
      if (menu_save.exchange(false))
        status = 1;
      else
        status = open_stream(expand_file_selector_path(name, true), "rb", handle);
      return answer_status_handle(status, handle);
    }
    case kSizeWS: {
      const std::string name = text(0);
      int32_t high = -1, low = -1;
      if (std::FILE* f = fopen_input_file(expand_file_selector_path(name, true))) {
        if (std::fseek(f, 0, SEEK_END) != 0 || our_ftell64(f, high, low) != 0) high = low = -1;
        std::fclose(f);
      } else {
        fail(3);
      }
      l.OpenResponse(0);
      l.AppendPacketData(kParamInteger, &high);
      l.AppendPacketData(kParamInteger, &low);
      return answer();
    }
    case kDeleteWS: {
      const int32_t status = delete_ws(text(0));
      if (status == 3) fail(3);
      return answer_int(status);
    }
    case kWriteWS: {
      // Written under a hidden temporary name beside it, with the old
      // file's permissions, and put in its place only when whole (the
      // server's rename of the two names, below); through a link, over the
      // file it names.
      std::string final_path = expand_file_selector_path(text(0), true);
      std::string temporary;
      int32_t status = 0, handle = 0;
      const int fd = replacement_target(std::string(final_path), final_path)
                         ? create_replacement_file(final_path, temporary, kNewFileMode)
                         : -1;
      std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
      if (!f) {
        const int e = errno;
        if (fd >= 0) {
          ::close(fd);
          ::unlink(temporary.c_str());
        }
        errno = e;
        status = fail(3);
      } else {
        handle = next_stream_++;
        streams_[handle] = f;
        pending_ws_[temporary] = final_path;
      }
      l.OpenResponse(0);
      l.AppendPacketData(kParamInteger, &status);
      l.AppendPacketData(kParamHandle, &handle);
      l.AppendPacketData(kParamString, final_path.c_str());
      l.AppendPacketData(kParamString, temporary.c_str());
      return answer();
    }
    case kOpenDir: {
      const std::string folder = expand_file_selector_path(text(0), false);
      const int32_t status = host_opendir(folder.c_str());
      if (status != 0) fail(status);
      return answer_int(status);
    }
    case kGetNextWS: {
      const std::u32string kind = decode_utf8(text(0));
      l.OpenResponse(0);
      int32_t room = 0;
      char* area = reinterpret_cast<char*>(l.AllocateParameterBuffer(1, &room));
      area[0] = 0;
      const int32_t r = room >= 256 ? host_get_next_ws(area, kind.empty() ? 0 : kind[0]) : 0;
      area[r] = 0;
      l.AppendPacketData(kParamInteger, &r);
      l.AppendParameterSize(kParamString);
      return answer();
    }
    case kCloseDir:
      host_closedir();
      l.OpenResponse(0);
      return answer();
    case kErrorText: {
      const std::string message = host_error_text(last_host_error_);
      l.OpenResponse(0);
      l.AppendPacketData(kParamString, message.c_str());
      return answer();
    }
    case kQuadLib: {
      const std::string folder = text(0);
      const bool flag = l.GetIntegerData(1) != 0;
      const int32_t r = make_in_place(l, room_asked(l, 2), 0, [&](uint8_t* area, int32_t room) {
        return quadlib_local(folder, flag, area, uint32_t(room));
      });
      l.AppendPacketData(kParamInteger, &r);
      if (r == 0) l.AppendParameterSize(kParamWSEntry);
      return answer();
    }
    case kCreate: {
      const std::string name = text(0);
      const int fd = cs_create(name, 0, l.GetIntegerData(1));
      if (fd < 0) fail(-1); else descriptors_.insert(fd);
      return answer_int(fd);
    }
    case kOpen: {
      const std::string name = text(0);
      const int fd = cs_open(name, 0, l.GetIntegerData(1));
      if (fd < 0) fail(-1); else descriptors_.insert(fd);
      return answer_int(fd);
    }
    case kClose: {
      const int fd = l.GetIntegerData(0);
      int32_t r = -1;
      if (own(fd)) {
        descriptors_.erase(fd);
        r = cs_close(fd);
        if (r == -1) fail(-1);
      }
      return answer_int(r);
    }
    case kRemove: {
      pending_ws_.erase(text(0));
      const int32_t r = cs_remove(text(0));
      if (r != 0) fail(r);
      return answer_int(r);
    }
    case kLSeek: {
      const int fd = l.GetIntegerData(0);
      const int32_t high = l.GetIntegerData(1), low = l.GetIntegerData(2), whence = l.GetIntegerData(3);
      int32_t h = -1, w = -1;
      if (own(fd) && (whence == SEEK_SET || whence == SEEK_CUR || whence == SEEK_END)) {
        const off_t at = our_lseek64(fd, high, uint32_t(low), whence);
        if (at >= 0) {
          h = int32_t(uint64_t(at) >> 32);
          w = int32_t(uint32_t(uint64_t(at)));
        } else {
          fail(-1);
        }
      }
      l.OpenResponse(0);
      l.AppendPacketData(kParamInteger, &h);
      l.AppendPacketData(kParamInteger, &w);
      return answer();
    }
    case kRead: {
      const int fd = l.GetIntegerData(0);
      const int32_t count = l.GetIntegerData(1);
      l.OpenResponse(int64_t(std::clamp<int32_t>(count, 0, int32_t(kTransferPiece))) + 4096);
      int32_t room = 0;
      uint8_t* area = l.AllocateParameterBuffer(1, &room);
      int32_t n = -1;
      if (own(fd) && count >= 0) {
        n = int32_t(cs_read(fd, 0, area, uint64_t(std::min(count, room))));
        if (n < 1) fail(n);
      }
      l.AppendPacketData(kParamInteger, &n);
      if (n > 0) l.AppendBlobSize(uint32_t(n));
      return answer();
    }
    case kWrite: {
      const int fd = l.GetIntegerData(0);
      const int32_t count = l.GetIntegerData(1);
      uint32_t n = 0;
      const uint8_t* bytes = l.GetBlobData(2, &n);
      int32_t written = -1;
      if (own(fd) && count >= 0 && uint32_t(count) <= n) {
        written = int32_t(cs_write(fd, 0, bytes, uint64_t(count)));
        if (written == -1) fail(-1);
      }
      return answer_int(written);
    }
    case kRename: {
      const std::string a = text(0), b = text(1);
      int32_t r;
      const auto pending = pending_ws_.find(a);
      if (pending != pending_ws_.end() && pending->second == b) {
        // A workspace written for the server takes its name as every
        // replacement does: only over a regular file this process may
        // write, whatever took the name meanwhile; on a failure the
        // temporary goes.
        pending_ws_.erase(pending);
        r = commit_replacement_file(a, b) ? 0 : -1;
      } else {
        pending_ws_.erase(a);
        r = cs_rename(a, b);
      }
      if (r == -1) fail(-1);
      return answer_int(r);
    }
    case kResize: {
      const int fd = l.GetIntegerData(0);
      const int32_t h1 = l.GetIntegerData(1), l1 = l.GetIntegerData(2), h2 = l.GetIntegerData(3), l2 = l.GetIntegerData(4);
      int32_t status = 104;
      if (h1 == 0 && h2 == 0 && l1 >= 0 && l2 >= 0) status = !own(fd) ? 68 : cs_resize(fd, 0, l1, l2) == 0 ? 0 : fail(68);
      return answer_int(status);
    }
    case kNType: {
      const std::string name = text(0);
      uint32_t tn = 0, cn = 0;
      const uint8_t* type = l.GetBlobData(1, &tn);
      const uint8_t* creator = l.GetBlobData(2, &cn);
      int32_t status = cs_ntype(name, 0, type, tn, creator, cn);
      if (status == -1) status = fail(68);
      return answer_int(status);
    }
    case kNReadType: {
      const std::string name = text(0);
      uint8_t info[511] = {};
      uint32_t first = 0, second = 0;
      int32_t status = cs_nreadtype(name, 0, info, first, second, sizeof info);
      if (status == -1) status = fail(68);
      l.OpenResponse(0);
      l.AppendPacketData(kParamInteger, &status);
      l.AppendPacketBlob(info, 20);
      const int32_t a = int32_t(first), b = int32_t(second);
      l.AppendPacketData(kParamInteger, &a);
      l.AppendPacketData(kParamInteger, &b);
      return answer();
    }
    case kLock: {
      const int fd = l.GetIntegerData(0);
      const int32_t type = l.GetIntegerData(1), start = l.GetIntegerData(2), length = l.GetIntegerData(3);
      int32_t status = 68;
      // A lock type other than 0 (unlock), 1 (read) and 2 (write) is refused.
      if (own(fd) && (type < 0 || type > 2)) errno = EINVAL;
      else if (own(fd) && cs_lock(fd, 0, type, start, length) == 0) status = 0;
      l.OpenResponse(0);
      l.AppendPacketData(kParamInteger, &status);
      if (status == 68) {
        last_host_error_ = errno;
        l.AppendPacketData(kParamString, host_error_text(errno).c_str());
      }
      return answer();
    }
    default: break;
  }
  l.OpenResponse(0);
  l.ReturnError(kNonce);
  l.CloseResponse();
}

}  // namespace zolt
