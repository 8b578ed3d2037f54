// Packaged applications on the workspace side: building one from the
// running workspace, and loading the image of the package a program runs
// from.
#include "interp/workspace/packaged_ws.h"

#include <cstdint>
#include <span>

#include "interp/kernel/heap.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/workspace_services.h"
#include "interp/workspace/ws_image.h"

namespace zolt {

using namespace wsf;

int make_packaged_ws(const std::string& path, Ws& ws) {
  const int32_t field = int32_t(uint32_t(ws[pkgwssize]));
  const int64_t bytes = field > 0 ? int64_t(field) : int64_t(workspace_services().wssize_pref()) * 1024;
  const uint32_t kilobytes = uint32_t(bytes / 1024);
  force_gcol(ws);
  // A package whose image would not load is not written.
  if (std::string why; !image_loads_back(ws, why)) return 68;
  const uint32_t length = pkws(ws);
  const int r =
      workspace_services().make_packaged_app(path, kilobytes, std::span<const uint8_t>(ws.p(0), length), {});
  unpkws(ws);
  return r;
}

int load_packaged_ws(Ws& ws) {
  const IText name = workspace_services().internal_from_utf8("pack");
  std::basic_string<uint8_t> counted(1, uint8_t(name.size()));
  counted += name;
  constexpr uint8_t kNoKey[8] = {};
  return sup_load(0, counted.data(), kNoKey, 0, ws);
}

}  // namespace zolt
