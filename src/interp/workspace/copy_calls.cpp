// The supervisor's side of )COPY: the active workspace set aside in the
// first temporary file while the source workspace is in its place, the
// copied objects carried across in the second (the task's sequential file),
// and the active workspace brought back.
//
// While the source is in place the user's workspace exists only in the
// temporary file: a failure never deletes that file unless the workspace
// is back. When it cannot be brought back, the file is kept and its path
// shown.
#include <cerrno>
#include <cstring>

#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/whole_command.h"
#include "interp/workspace/workspace_services.h"
#include "interp/workspace/ws_image.h"

namespace zolt {

using namespace wsf;

namespace {

// The copy record's size word, after its first word.
constexpr uint32_t kRecordHead = 8;
// Room kept free between the heap and the stack while records are read.
constexpr uint32_t kReadMargin = 108;

Ref<uint32_t> count(Ws& ws) { return ws.host<uint32_t>(th::copycount); }

// Set while the first temporary file holds the only copy of the user's
// workspace and must not be deleted.
constexpr uint8_t COPY_KEEP = 0x04;
constexpr uint8_t COPY_LOADING = 0x02;

const uint8_t kNone = 0;  // an empty length-prefixed name

// Brings the active workspace back from the first temporary file. When it
// cannot be read, the file is kept under a name of its own that no later
// )COPY takes (in library 0, else beside it), its path shown, and the
// workspace cleared (the source workspace must not pass for the user's).
void restore_active(Ws& ws) {
  set_extension(".atm", ws);
  const int r = sup_load(0, &kNone, &kNone, 0, ws);
  set_extension(".aws", ws);
  if (r == 0) return;
  std::string path = ws.task ? ws.task->names[0] : std::string();
  std::string kept;
  const std::string beside = path.substr(0, path.rfind('/') + 1);
  if (workspace_services().keep_ws(path, workspace_services().library_to_path(0), kept) == 0 ||
      workspace_services().keep_ws(path, beside, kept) == 0)
    path = kept;
  else
    ws.host<uint8_t>(th::copyflags) |= COPY_KEEP;
  msgout("active ws kept in ", ws);
  msgout(workspace_services().internal_from_utf8(path), ws);
  msgout("\r", ws);
  sup_copyd(ws);
  sup_clear(ws);
}

}  // namespace

int sup_copyi(int32_t library, const uint8_t* name, const uint8_t* /*key*/, int16_t sign, Ws& ws) {
  // The name is kept here: the workspace it lies in is replaced.
  const std::basic_string<uint8_t> n(name, name + 1 + name[0]);
  // The source is read and checked whole first: one that cannot be loaded
  // leaves the active workspace as it was, and nothing is written.
  CheckedImage source;
  if (sup_read_image(library, n.data(), sign, source, ws) != 0) return 4;
  // The copy's point of no return: an interrupt that came while the source
  // was read refuses it; from here on the copy ends whole (the engine ends
  // it), no interrupt taken while the source stands in for the active
  // workspace.
  if (whole_command_interrupted(ws)) return 4;
  const int16_t attention = whole_command_begin(ws);
  ws.host<int32_t>(th::copylib) = library;
  ws.host<uint8_t>(th::copyflags) = 0;
  count(ws) = 0;
  // The source in the image set aside: its library (the name and key are
  // host-side and not kept there).
  ws.w32(img::copylib, uint32_t(library));
  ws.w32(img::copyname, 0);
  ws.w32(img::copykey, 0);
  ws.w32(img::copyend, 0);
  set_extension(".atm", ws);
  if (sup_save(0, &kNone, &kNone, 0, ws) != 0) {
    set_extension(".aws", ws);
    whole_command_end(attention, ws);
    return 4;
  }
  set_extension(".aws", ws);
  ws.host<uint8_t>(th::copyflags) |= COPY_LOADING;
  sup_install_image(source, ws);
  ws.host<uint8_t>(th::copyflags) = 0;
  set_extension(".aff", ws);
  const uint8_t* none = &kNone;
  const std::string scratch = wsset(0, 0, none, ws);
  set_extension(".aws", ws);
  if (workspace_services().create_seq(scratch) != 0) {
    io_error(ws);
    restore_active(ws);
    sup_copyd(ws);
    whole_command_end(attention, ws);
    return 4;
  }
  return 0;
}

int sup_copyw(Ws& ws) {
  count(ws) += 1;
  const wsoff at = ws[heaptop];
  const uint32_t len = ws.u32(at + 4);
  if (len < kRecordHead || uint64_t(at) + len > ws[stktop]) {
    errno = EINVAL;
    return io_error(ws);
  }
  return workspace_services().write_seq(len, ws.p(at)) == 0 ? 0 : io_error(ws);
}

int sup_copys(Ws& ws) {
  workspace_services().close_seq();
  restore_active(ws);
  set_extension(".aff", ws);
  const uint8_t* none = &kNone;
  const std::string scratch = wsset(0, 0, none, ws);
  set_extension(".aws", ws);
  return workspace_services().open_seq(scratch) == 0 ? 0 : io_error(ws);
}

int sup_copyr(Ws& ws) {
  if (count(ws) == 0) {
    workspace_services().close_seq();
    return 8;
  }
  count(ws) -= 1;
  const wsoff at = ws[heaptop];
  const uint32_t room = ws[stktop] > at ? ws[stktop] - at : 0;
  if (room < kReadMargin) {
    workspace_services().close_seq();
    return 12;
  }
  if (workspace_services().read_seq(kRecordHead, ws.p(at)) != 0) {
    errno = EIO;
    return io_error(ws);
  }
  const uint32_t len = ws.u32(at + 4);
  if (len > room - kReadMargin) {
    workspace_services().close_seq();
    return 12;
  }
  if (len < kRecordHead || workspace_services().read_seq(len - kRecordHead, ws.p(at + kRecordHead)) != 0) {
    errno = EIO;
    return io_error(ws);
  }
  return 0;
}

int sup_copyd(Ws& ws) {
  workspace_services().close_seq();
  const bool keep = ws.host<uint8_t>(th::copyflags) & COPY_KEEP;
  ws.host<uint8_t>(th::copyflags) &= uint8_t(~COPY_KEEP);
  const uint8_t* none = &kNone;
  set_extension(".atm", ws);
  const std::string active = wsset(0, 0, none, ws);
  set_extension(".aff", ws);
  none = &kNone;
  const std::string scratch = wsset(0, 0, none, ws);
  set_extension(".aws", ws);
  if (!keep) workspace_services().delete_ws(active);
  return workspace_services().delete_ws(scratch);
}

}  // namespace zolt
