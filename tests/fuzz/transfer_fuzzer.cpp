// libFuzzer target for the readers of outside input in transfer forms: an
// overlay image (first byte odd) is checked and defined, or a form-1 record
// (first byte even) is read. Either is refused or defines sound objects;
// the heap stays sound and no system error occurs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/overlay.h"
#include "interp/sysfn/transfer.h"
#include "support/testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zolt::test::Workspace w(1 << 20);
  zolt::Ws& ws = w.ws();
  try {
    if (data[0] & 1) {
      // The bytes behind the header words of an empty integer vector.
      std::vector<uint8_t> image(16, 0);
      image.insert(image.end(), data + 1, data + size);
      image.resize((image.size() + 3) & ~size_t(3), 0);
      const uint32_t total = uint32_t(image.size());
      const uint16_t r4 = 4;
      std::memcpy(&image[4], &total, 4);
      image[8] = zolt::T_INT;
      std::memcpy(&image[10], &r4, 2);
      zolt::unpack_overlay(image, data[0] & 2, ws);
    } else {
      zolt::tf_fix_form1(zolt::itext_view(data + 1, size - 1), ws);
    }
  } catch (const zolt::ParserResume&) {
    // refused with an APL error
  } catch (const zolt::test::SysErrorSeen&) {
    std::abort();
  }
  if (!zolt::test::verify_heap(ws).empty()) std::abort();
  return 0;
}
