// TColorDialog: choosing a colour with the host's colour chooser, placed in
// the middle of the screen, starting from Color (a 0x00BBGGRR word).
#pragma once

#include <cstdint>

#include "forms/common_dialog.h"
#include "forms/component.h"

namespace zolt {

class TColorDialog : public TCommonDialog {
 public:
  // Color 0; the owner is not kept.
  explicit TColorDialog(TComponent* owner);
  // True with Color the colour chosen; false, Color unchanged, when
  // cancelled.
  bool Execute() override;

  uint32_t Color = 0;
};

}  // namespace zolt
