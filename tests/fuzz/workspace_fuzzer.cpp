// libFuzzer target for workspace images: any bytes handed to the loader's
// conversion are refused or become a workspace whose heap is sound, whose
// values can be shown and whose suspended functions can be left (→) without
// a system error; a system error or a damaged heap is a finding. Built only
// with clang (build/bin/fuzz_workspace; tools/fuzz.sh runs it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "interp/kernel/si_frames.h"
#include "interp/workspace/convert_ws.h"
#include "interp/workspace/ws_image.h"
#include "support/wskit.h"

namespace {

constexpr uint32_t kSize = 256 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt;
  if (size > kSize) return 0;
  // A fresh workspace for each input, so that a finding replays alone.
  const auto w = std::make_unique<test::Workspace>(kSize);
  const std::vector<uint8_t> file(data, data + size);
  if (test::load_bytes(file, w->ws()) != ConvertError::None) return 0;
  if (check_integrity(w->ws()) != 0 || !test::verify_heap(w->ws()).empty()) std::abort();
  if (!test::use_loaded(*w).empty()) std::abort();
  siclr(w->ws());
  return 0;
}
