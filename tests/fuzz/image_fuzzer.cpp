// libFuzzer target for the image control's readers of outside data: the
// JPEG marker walk and frame header, the PICT byte-order test, and the
// conversion of JPEG and PNG data into pictures (decoded only when the
// header's size is sound). Each answers a result, never touching memory
// outside the bytes it was given.
#include <cstdint>
#include <span>
#include <vector>

#include "forms/image.h"
#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt;
  // Exactly as long as the input, so that a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  Rect bounds;
  TImage::GetJPEGBounds(bytes, &bounds);
  TImage::IsWordSwappedPICT(std::span<const uint8_t>(data, size));
  bytes.assign(data, data + size);
  if (PicHandle p = TImage::ConvertJPEGToPICT(bytes)) KillPicture(p);
  if (PicHandle p = TImage::ConvertPNGToPICT(std::span<const uint8_t>(data, size))) KillPicture(p);
  return 0;
}
