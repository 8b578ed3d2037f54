// The workspace image: packing the stack region behind the heap for a file,
// and installing a converted image as a task's workspace.
#include "interp/workspace/ws_image.h"

#include <cstring>
#include <new>

#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"

namespace zolt {

using namespace wsf;

ImageBlock::ImageBlock(uint32_t size)
    : mem_(WsBlock::allocate(uint64_t(kHostAreaSize) + size)), bytes_(uint64_t(kHostAreaSize) + size) {
  if (!mem_) return;
  ws_.base = mem_.get() + kHostAreaSize;
  ws_.host<uint32_t>(11368) = size;
}

bool ImageBlock::give_to(WsBlock& block) {
  if (!block.exchange(mem_, bytes_)) return false;
  ws_.base = mem_.get() + kHostAreaSize;
  return true;
}

ConvertError check_image(ImageBlock& img, uint32_t file_size, uint32_t ws_size, std::string* why) {
  if (img.ws().size() != ws_size || file_size > ws_size) return ConvertError::Invalid;
  return convert_ws(file_size, img.ws(), why);
}

void install_checked_image(ImageBlock& img, Ws& ws) {
  Ws& im = img.ws();
  // The image runs where it was read, or is copied into the workspace.
  WsBlock* block = ws.task != nullptr ? ws.task->block : nullptr;
  const bool given = fast_paths.load && block != nullptr && &block->ws() == &ws && img.give_to(*block);
  if (!given) {
    std::memcpy(ws.base, im.base, im[heaptop]);
    std::memcpy(ws.p(im[stktop]), im.p(im[stktop]), im[stkbase] - im[stktop]);
  }
  // The fields that belong to the loading task: the places of its recovery
  // points and scratch buffers, its print width and time format, and the
  // garbage limit of its free space.
  ws[synjmp] = th::hostoff(th::synbuf);
  ws[lexjmp] = th::hostoff(th::lexbuf);
  setup_wstmp_rhos(ws);
  ws.w32(sysvar_entry(SV_PW) + se::value, uint32_t(ws.host<int16_t>(th::printwidth).get()));
  ws[lnflags] = 0;
  ws[tfmt] = ws.host<uint16_t>(th::timefmt);
  set_uncollected_garbage_limit(ws);
  // What is kept about objects by their place belongs to the image gone.
  ++heap_moves;
}

ConvertError install_image(ImageBlock& img, uint32_t file_size, Ws& ws, std::string* why) {
  const ConvertError e = check_image(img, file_size, ws.size(), why);
  if (e == ConvertError::None) install_checked_image(img, ws);
  return e;
}

bool image_loads_back(const Ws& ws, std::string& why) {
  const int rule = check_loadable(ws);
  why = integrity_reason(rule);
  return rule == 0;
}

uint32_t pkws(Ws& ws) {
  const uint32_t ht = ws[heaptop], sp = ws[stktop], len = ws[stkbase] - sp;
  std::memmove(ws.p(ht), ws.p(sp), len);
  return ht + len;
}

void unpkws(Ws& ws) {
  const uint32_t ht = ws[heaptop], sp = ws[stktop], len = ws[stkbase] - sp;
  std::memmove(ws.p(sp), ws.p(ht), len);
}

}  // namespace zolt
