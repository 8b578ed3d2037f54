// TImage as the message box and the environment's alerts use it: an image
// pane joined with TControl that shows one of the alert icons (0 stop, 1
// note, 2 caution, 3 question) at 32 by 32, or nothing (-1). Pictures and
// bitmaps come with the image control's own build.
#pragma once

#include "forms/control.h"
#include "platform/pane.h"

namespace zolt {

class TImage : public LPane, public TControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("CICN");
  explicit TImage(TComponent* owner);
  // The pane's data and an icon id, which is dropped: the image starts
  // empty. No Name is read.
  explicit TImage(LStream* stream);

  // Shows icon id (-1 none) and sizes the image 32 by 32; nothing when
  // that icon is shown already.
  void SetIconID(int16_t id);
  int16_t GetIconID() const { return mIconID; }
  void DrawSelf() override;

 private:
  int16_t mIconID = -1;
};

}  // namespace zolt
