// The remaining supervisor calls of the system commands: host commands
// (⎕HOST, )HOST), the editor, terminal control, the library table, the
// command buffer, transfer files, the host's error text, and the block and
// sequential file calls.
#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/files/file_services.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace wsf;

namespace {

// The name of this platform, as ⎕HOST '' and )HOST report it.
constexpr uint8_t kPlatform[5] = {'l', 'i', 'n', 'u', 'x'};

}  // namespace

// --- Host commands -------------------------------------------------------------

int sup_qhost(const uint8_t* command, uint32_t length, uint8_t* buffer, int32_t& size,
              int32_t timeout, Ws& ws) {
  if (length == 0) {
    if (size <= 5) return 4;
    std::memcpy(buffer, kPlatform, 5);
    size = 5;
    return 0;
  }
  const int32_t given = size;
  const int32_t room = given - 8;
  if (int64_t(length) >= int64_t(room)) {
    if (given == 0) msgout("ws full\r", ws);
    return 4;
  }
  std::vector<uint8_t> text(command, command + length);
  text.push_back(0);
  const int32_t n = workspace_services().exec_cmd(text.data(), buffer, room, timeout, nullptr);
  if (n == kShellRefused) return 24;
  if (n < 0) {
    size = 0;
    return given != 0 ? 4 : 0;
  }
  size = n;
  return 0;
}

int sup_host(const uint8_t* command, uint32_t length, uint8_t* /*buffer*/, int32_t size, Ws& ws) {
  if (length == 0) {
    msgout("is ", ws);
    msgout(std::basic_string_view<uint8_t>(kPlatform, 5), ws);
    msgout("\r", ws);
    return 0;
  }
  if (int64_t(length) >= int64_t(size) - 8) {
    msgout("ws full\r", ws);
    return 4;
  }
  std::vector<uint8_t> text(command, command + length);
  text.push_back(0);
  if (workspace_services().exec_cmd(text.data(), nullptr, 0, 10000, nullptr) == kShellRefused) return E_NONCE;
  return 0;
}

// --- Editor, hard copy, terminal --------------------------------------------------

int sup_fse(const uint8_t* name, uint32_t length, int32_t flags, Ws& ws) {
  uint8_t* field = ws.host_p(th::editorname);
  const uint32_t n = std::min<uint32_t>(length, 31);
  for (uint32_t i = 0; i < n; i++) field[i] = workspace_services().fontout(name[i]);
  field[n] = 0;
  return start_fse(field, flags & 0xFFFF, (ws[istate] & IS_IMMED) ? 0 : -1, ws);
}

int32_t sup_hc(int32_t request, Ws& ws) { return quadhc(request, ws); }

int sup_qccadr(int32_t& code, const int32_t* params, int32_t nparams, QccAnswer& out, Ws& ws) {
  if (code == -1) return 4;
  out = QccAnswer{};
  if (code < -1) {
    code = 12;
    return 0;
  }
  if (code == 20) {
    int32_t rec[3] = {0, 0, 0};
    get_cursor_add(rec, ws);
    out.kind = rec[0];
    out.a = rec[1];
    out.b = rec[2];
    code = 0;
    return 0;
  }
  if (code > 0) {
    code = quadcc(code, out.sequence, ws);
    out.kind = 0;
    return 0;
  }
  if (nparams >= 2) {
    code = cursor_add(params[1], params[0], ws);
    out.kind = 2;
    return 0;
  }
  code = 20;
  return 0;
}

// --- Library table --------------------------------------------------------------

void sup_qmt(uint32_t count, const uint8_t* rows, uint8_t* buffer, Ws& ws) {
  uint8_t* table = ws.host_p(th::libtable);
  const uint32_t total = th::kLibRows * th::kLibRowLen;
  if (count != 0) std::memcpy(table, rows, std::min(count, total));
  std::memcpy(buffer, table, total);
}

int32_t get_qmntcs() { return int32_t(th::kLibRowLen); }

// --- The command buffer -----------------------------------------------------------

int sup_svbf(uint32_t length, const uint8_t*& text, Ws& ws) {
  uint8_t* buf = ws.host_p(th::cmdbuf);
  if (length <= 512) {
    std::memmove(buf, text, length);
    text = buf;
    return 0;
  }
  text = buf;
  // Said also under a trap: in executed text the command's output is held,
  // and this line is the error's message that ⎕EA and ⎕EC take.
  atntrp(ws);
  msgout("copy buffer full\r", ws);
  return 4;
}

// --- Transfer files -----------------------------------------------------------------

namespace {

// Whether the last name of a path has an extension (a point after its
// first character).
bool has_extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.size() > 1 && name.find('.', 1) != std::string_view::npos;
}

int open_transfer(int32_t library, const uint8_t* name, int16_t sign, bool create, Ws& ws) {
  // The name or path as typed; ".atf" is added only when its file name has
  // no extension of its own (EXPENSES.atf names that file). To read, a path
  // without one names the file as named when there is no ".atf" one.
  std::string path = wsset(library, sign, name, ws);
  std::string asNamed;
  if (!has_extension(path)) {
    if (sign < 0) asNamed = path;
    path += ".atf";
    set_tried_path(path, ws);
  }
  WorkspaceServices& host = workspace_services();
  if (create) {
    // A transfer file never takes the place of a workspace.
    if (host.seq_is_workspace && host.seq_is_workspace(path)) {
      path_line(path, ws);
      msgout("not written, the file is a workspace", ws);
      return 4;
    }
    return host.create_seq(path) == 0 ? 0 : io_error(ws);
  }
  int r = host.open_seq(path);
  if (r == 1 && !asNamed.empty()) {
    set_tried_path(asNamed, ws);
    r = host.open_seq(asNamed);
    if (r == 1) set_tried_path(path, ws);
  }
  if (r == 0) return 0;
  if (r == 1) return 8;
  return io_error(ws);
}

}  // namespace

int sup_out_open(int32_t library, const uint8_t* name, int16_t sign, Ws& ws) {
  return open_transfer(library, name, sign, true, ws);
}

int sup_in_open(int32_t library, const uint8_t* name, int16_t sign, Ws& ws) {
  return open_transfer(library, name, sign, false, ws);
}

int sup_out_write(const uint8_t* text, uint32_t length, Ws& ws) {
  return workspace_services().write_seq(length, text) == 0 ? 0 : io_error(ws);
}

int sup_in_read(uint8_t* buffer, uint32_t length, Ws& ws) {
  const int r = workspace_services().read_seq(length, buffer);
  if (r == 0) return 0;
  if (r == 5) return 8;
  return io_error(ws);
}

int sup_in_close(Ws& ws) { return workspace_services().close_seq() == 0 ? 0 : io_error(ws); }

int sup_out_erase(Ws& ws) {
  return workspace_services().delete_ws(std::string(reinterpret_cast<const char*>(ws.host_p(th::filename))));
}

// --- Error text ---------------------------------------------------------------------

uint32_t my_error_text(int code, std::basic_string<uint8_t>& text) {
  text = workspace_services().error_text(code);
  return uint32_t(text.size());
}

// --- Block and sequential files -------------------------------------------------------

namespace {

const char* file_name(Ws& ws) { return reinterpret_cast<const char*>(ws.host_p(th::filename)); }

int& block_file(Ws& ws) {
  static int no_task = -1;
  return ws.task ? ws.task->block_file : no_task;
}

}  // namespace

int fdirop(bool write, Ws& ws) {
  int error = 0;
  int& ref = block_file(ws);
  const int r = write ? file_services().host_open_afl_write(file_name(ws), false, ref, error)
                      : file_services().host_open_afl_read(file_name(ws), ref, error);
  return r == 0 ? 0 : error;
}

int fopeno(Ws& ws) {
  int error = 0;
  if (file_services().host_create_afl(file_name(ws), error) != 0) return error;
  return fdirop(true, ws);
}

int rread(uint32_t block, uint32_t count, uint8_t* buffer, Ws& ws) {
  int error = 0;
  const int r = file_services().host_read_afl(count * 256, int64_t(block) * 256, buffer, block_file(ws), error);
  return r == 0 ? 0 : error;
}

int rwrite(uint32_t block, uint32_t count, const uint8_t* buffer, Ws& ws) {
  int error = 0;
  const int r = file_services().host_write_afl(count * 256, int64_t(block) * 256, buffer, block_file(ws), error);
  return r == 0 ? 0 : error;
}

int fdclos(Ws& ws) {
  int error = 0;
  return file_services().host_close_afl(block_file(ws), error) == 0 ? 0 : error;
}

int fopeni(Ws& ws) { return workspace_services().open_seq(file_name(ws)); }
int fcreate(Ws& ws) { return workspace_services().create_seq(file_name(ws)); }
int sread(uint32_t count, uint8_t* buffer, Ws& /*ws*/) {
  return workspace_services().read_seq(count, buffer);
}
int swrite(uint32_t count, const uint8_t* buffer, Ws& /*ws*/) {
  return workspace_services().write_seq(count, buffer);
}
int sup_fclose(Ws& /*ws*/) { return workspace_services().close_seq(); }
int ferase(Ws& ws) { return workspace_services().delete_ws(file_name(ws)); }

}  // namespace zolt
