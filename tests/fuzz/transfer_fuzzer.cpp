// libFuzzer target for the readers of outside input in transfer forms: an
// overlay image (first byte odd) is checked and defined, a form-1 record
// (first byte 0 mod 4) or the value expression of a transfer file's
// expression record (first byte 2 mod 4) is read. Each is refused or
// defines sound objects; the heap stays sound and no system error occurs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/overlay.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/tferror.h"
#include "interp/workspace/transfer_value.h"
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
    } else if (data[0] & 2) {
      // Assigned to the name N, as )IN assigns it to the record's name.
      const zolt::itext name(1, 110);
      ws[zolt::wsf::eflags] |= zolt::EF_TRANSFER;
      if (zolt::tf_read_value(zolt::itext_view(data + 1, size - 1), ws)) zolt::tf_assign_top(name, ws);
      ws[zolt::wsf::eflags] &= uint8_t(~zolt::EF_TRANSFER);
    } else {
      zolt::tf_fix_form1(zolt::itext_view(data + 1, size - 1), ws);
    }
  } catch (const zolt::ParserResume&) {
    // refused with an APL error
  } catch (const zolt::TransferAbort&) {
    // refused by the transfer error exit (WS FULL)
  } catch (const zolt::test::SysErrorSeen&) {
    std::abort();
  }
  if (!zolt::test::verify_heap(ws).empty()) std::abort();
  return 0;
}
