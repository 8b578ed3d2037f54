// The text style of a control: its text-traits record (by resource id) with
// the font style set on it (a control font-style record whose use-flags say
// which fields replace the record's), resolved into the font, size, face,
// colour and justification its titles and texts are drawn in.
#pragma once

#include <cstdint>

#include "platform/port.h"
#include "platform/text.h"
#include "platform/text_traits.h"

namespace zolt {

class LControlText {
 public:
  LControlText() = default;
  explicit LControlText(int16_t textTraitsID);
  LControlText(const LControlText&) = delete;
  LControlText& operator=(const LControlText&) = delete;
  virtual ~LControlText() = default;

  int16_t GetTextTraitsID() const { return mTextTraitsID; }
  // Loads the record; the font style set stays in force over it.
  virtual void SetTextTraitsID(int16_t id);
  const ControlFontStyleRec& GetFontStyle() const { return mFontStyle; }
  virtual void SetFontStyle(const ControlFontStyleRec& style);

  // What text is drawn in: the record with the font style's fields over it.
  TextStyle GetTextStyle() const;
  RGBColor GetTextColour() const;
  // 0 left (the system direction), 1 centre, -1 right.
  int16_t GetTextJustification() const;
  // Makes font, size, face and srcOr the current port's text settings.
  void UseTextStyle() const;

 protected:
  // The style changed: panes redraw.
  virtual void TextStyleChanged() {}

 private:
  int16_t mTextTraitsID = 0;
  TextTraitsRecord mRecord;
  ControlFontStyleRec mFontStyle;
};

}  // namespace zolt
