// libFuzzer target for the readers of image data from outside: the first
// byte picks picture bytes (from files or the clipboard), a picture file
// (header and picture) or a colour-icon record. Each is refused or read
// into something that replays or plots without touching memory it does
// not own.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/color_icon.h"
#include "platform/image_import.h"
#include "platform/picture.h"
#include "platform/port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt;
  if (size == 0) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, MakeRect(0, 0, 64, 48)) != noErr) return 0;
  {
    StGWorldSaver current(world);
    switch (data[0] % 3) {
      case 0:
        if (PicHandle p = NewPictureFromBytes(bytes)) {
          DrawPicture(p, MakeRect(-3, 2, 70, 40));
          KillPicture(p);
        }
        break;
      case 1:
        if (PicHandle p = PictureFromFileBytes(bytes)) {
          DrawPicture(p, MakeRect(0, 0, 64, 48));
          KillPicture(p);
        }
        break;
      default:
        if (CIconHandle icon = NewCIconFromRecord(bytes)) {
          PlotCIcon(MakeRect(1, 1, 40, 30), icon);
          DisposeCIcon(icon);
        }
        break;
    }
  }
  DisposeGWorld(world);
  return 0;
}
