// Supervisor calls for workspace files: the path of a workspace name, save,
// load, drop, the lookup of a file's key, the library listing.
//
// A load reads the file into a block apart from the task's workspace and
// converts and checks it there: a file that cannot be read, is too large or
// is not sound is reported and refused with the workspace as it was.
#include <cerrno>
#include <cstring>
#include <memory>

#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/whole_command.h"
#include "interp/workspace/workspace_services.h"
#include "interp/workspace/ws_image.h"

namespace zolt {

using namespace wsf;

namespace {

std::string_view extension(Ws& ws) {
  return std::string_view(reinterpret_cast<const char*>(ws.host_p(th::fileext)), 4);
}

// A host message, with the workspace's state bit 0x10 set while it prints.
void message(std::basic_string_view<uint8_t> text, Ws& ws) {
  msgout(text, ws);
  msgout("\r", ws);
}

}  // namespace

void set_extension(std::string_view ext, Ws& ws) { std::memcpy(ws.host_p(th::fileext), ext.data(), 4); }

int io_error(Ws& ws, std::string_view path) {
  const int saved_errno = errno;
  // Stopped by the user's interrupt: nothing failed to report; the command
  // ends as it does after a failure and is then reported as interrupted.
  if (saved_errno == kInterruptedTransfer && ws.task) {
    note_command_interrupted(ws);
    return 4;
  }
  path_line(path, ws);
  errno = saved_errno;
  msgout("io error> ", ws);
  err_msg(ws);
  return 4;
}

int io_error(Ws& ws) { return io_error(ws, tried_path(ws)); }

std::string_view tried_path(Ws& ws) { return reinterpret_cast<const char*>(ws.host_p(th::filename)); }

std::string wsset(int32_t library, int16_t sign, const uint8_t*& name, Ws& ws) {
  const std::string_view ext = extension(ws);
  std::string path;
  if ((ext == ".atm" || ext == ".aff") && ws.task) {
    path = ws.task->names[ext == ".atm" ? 0 : 1];
  } else {
    if (sign >= 0) path = library == 99 ? "~" : workspace_services().library_to_path(library);
    const uint8_t len = *name++;
    path += workspace_services().utf8_from_internal(ITextView(name, len));
    name += len;
    if (ext != ".aws" && sign >= 0) path += ext;
  }
  set_tried_path(path, ws);
  return path;
}

void set_tried_path(std::string_view path, Ws& ws) {
  // The header's file-name buffer keeps the path (cut to its size) for the
  // host calls that read it there.
  uint8_t* buf = ws.host_p(th::filename);
  const size_t n = std::min<size_t>(path.size(), 1023);
  std::memcpy(buf, path.data(), n);
  buf[n] = 0;
}

int sup_save(int32_t library, const uint8_t* name, const uint8_t* /*key*/, int16_t sign, Ws& ws) {
  const std::string path = wsset(library, sign, name, ws);
  // An image the loader would refuse is not written: the file it would
  // replace stays as it is.
  if (std::string why; !image_loads_back(ws, why)) {
    path_line(path, ws);
    msgout("not saved, ws invalid: ", ws);
    msgout(why, ws);
    msgout("\r", ws);
    return 4;
  }
  const uint32_t len = pkws(ws);
  const int r = workspace_services().write_ws(path, len, ws.p(0));
  const int saved_errno = errno;
  unpkws(ws);
  if (r == 0) return 0;
  errno = saved_errno;
  return io_error(ws);
}

CheckedImage::CheckedImage() = default;
CheckedImage::~CheckedImage() = default;

int sup_read_image(int32_t library, const uint8_t* name, int16_t sign, CheckedImage& image, Ws& ws) {
  const bool named = extension(ws) == ".aws";
  const std::string path = wsset(library, sign, name, ws);
  const int64_t fsize = workspace_services().size_ws(path);
  if (fsize < 0) return io_error(ws);
  if (fsize > int64_t(ws.size())) {
    path_line(path, ws);
    message(convert_message(ConvertError::TooLarge), ws);
    return 4;
  }
  auto img = std::make_unique<ImageBlock>(ws.size());
  if (!img->ok()) {
    errno = ENOMEM;
    return io_error(ws);
  }
  const int r = workspace_services().read_ws(path, uint32_t(fsize), img->data());
  // Stopped by the user's interrupt: refused as at the command's point of
  // no return.
  if (r == kWsInterrupted && whole_command_interrupted(ws)) return 4;
  if (r == kWsNotWorkspace) {
    path_line(path, ws);
    msgout("file format not recognized\r", ws);
    return 4;
  }
  if (r != 0) return io_error(ws);
  std::string why;
  const ConvertError e = check_image(*img, uint32_t(fsize), ws.size(), &why);
  if (e != ConvertError::None) {
    path_line(path, ws);
    if (!why.empty()) {
      msgout(why, ws);
      msgout("\r", ws);
    }
    message(convert_message(e), ws);
    return 4;
  }
  image.block = std::move(img);
  image.library = library;
  image.named = named;
  return 0;
}

void sup_install_image(CheckedImage& image, Ws& ws) {
  install_checked_image(*image.block, ws);
  image.block.reset();
  if (image.named) ws[libnum] = image.library;
}

int sup_load(int32_t library, const uint8_t* name, const uint8_t* /*key*/, int16_t sign, Ws& ws) {
  CheckedImage image;
  if (sup_read_image(library, name, sign, image, ws) != 0) return 4;
  sup_install_image(image, ws);
  return 0;
}

int sup_drop(int32_t library, const uint8_t* name, const uint8_t* /*key*/, int16_t sign, Ws& ws) {
  const std::string path = wsset(library, sign, name, ws);
  return workspace_services().delete_ws(path) == 3 ? io_error(ws) : 0;
}

int sup_wsfnd(int32_t library, const uint8_t* name, const uint8_t* key, int16_t sign, int32_t& answer, Ws& ws) {
  const std::string path = wsset(library, sign, name, ws);
  uint8_t* first = ws.host_p(th::wsfirst);
  const int r = workspace_services().read_ws(path, 30, first);
  if (r == kWsInterrupted && whole_command_interrupted(ws)) return 4;
  if (r == kWsNotWorkspace) {
    path_line(path, ws);
    msgout("file format not recognized\r", ws);
    return 4;
  }
  if (r == 1) {
    answer = 0;
    return 0;
  }
  if (r != 0) return io_error(ws);
  answer = std::memcmp(first + wskey, key, 8) == 0 ? 1 : -1;
  return 0;
}

int sup_lib(int32_t library, uint8_t first, const uint8_t* name, Ws& ws) {
  std::string folder;
  if (name != nullptr && name[0] != 0)
    folder = workspace_services().utf8_from_internal(ITextView(name + 1, name[0]));
  else
    folder = library == 99 ? "~" : workspace_services().library_to_path(library);
  return workspace_services().print_lib(folder, first) == 0 ? 0 : io_error(ws, folder);
}

void resize_ws(uint32_t size, Ws& ws) {
  const uint32_t got = change_ws_size(size, ws);
  if (got == 0) off(ws);
  ws.host<uint32_t>(th::wssize) = (got & ~3u) - kHostAreaSize;
  sup_clear(ws);
}

void lioerr(Ws& ws) {
  io_error(ws);
  sup_clear(ws);
}

}  // namespace zolt
