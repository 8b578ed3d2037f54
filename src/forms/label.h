// TLabel: the form layer's static text, a platform static text joined with
// TControl (a label takes no part in tab order) and a border style. It sizes
// itself to its caption while AutoSize is on, with or without word wrap.
// In one of the system's APL fonts ("ZOLT Bitmapped", "ZOLT Mac") it draws
// its caption itself, wrapped by the rule it sizes with, black turning to
// the inactive text colour and other colours dimmed while the label is
// inactive or disabled; in any other font the static text draws it.
#pragma once

#include <string_view>
#include <vector>

#include "forms/control.h"
#include "platform/controls.h"
#include "platform/text.h"
#include "platform/text_traits.h"

namespace zolt {

class TLabel : public LStaticText, public TControl, public BorderStyleOwner {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TLAB");
  // 75 by 16 at 0, 0, captioned "Label" and sized to it.
  explicit TLabel(TComponent* owner);
  // The static text's data, the Name, then AutoSize and WordWrap (a byte
  // each).
  explicit TLabel(LStream* stream);

  // The names of the APL fonts the label draws itself.
  static constexpr const auto& kAPLFontNames = kAPLFontAliases;

  // Stores the caption (line ends as given), sizes the label, and gives the
  // pane its text with CR LF and LF made CR (all of it: the static text has
  // no length limit here).
  void SetProperty_Caption(const AnsiString& caption) override;
  unsigned long SetProperty_Color(unsigned long colour) override;
  int GetProperty_BorderStyle() override { return mBorderStyle; }
  int SetProperty_BorderStyle(int style) override;
  virtual bool GetProperty_Transparent() { return mTransparent != 0; }
  virtual bool SetProperty_Transparent(bool on);
  // The pane's text becomes the caption.
  void SetDescriptor(std::string_view text) override;
  void Draw(RgnHandle region) override;
  void DrawSelf() override;
  // The text-traits record and the pane's font style follow Font; the
  // label is sized and redrawn.
  void FontChanged() override;
  // The pane, then the canvas, take the record.
  void SetTextTraitsID(int16_t id) override;
  // Whether the label draws itself: its font is one of kAPLFontNames.
  bool DrawsOwnText() const;

  // Caption := the pane's current text.
  void UpdateCaption();
  // Sizes the label to its caption while AutoSize is on.
  void ResizeControl();
  // The height of the caption's lines at the label's present width (which
  // may be narrower than a word: the word then breaks across lines).
  void FitHeightToWidth();
  // The caption's lines as the label shows them: split at CR and LF, and,
  // with WordWrap, broken to the width.
  std::vector<std::string_view> CaptionLines();

  using PropertyTransparent =
      Property<TLabel, bool, &TLabel::GetProperty_Transparent, &TLabel::SetProperty_Transparent>;

  PropertyBorderStyle BorderStyle{this};
  PropertyBool AutoSize{true};
  PropertyTransparent Transparent{this};
  PropertyBool WordWrap{false};

 protected:
  // The label's font as text traits, and as the style it measures and
  // draws with; rebuilt from Font on every font change.
  TextTraitsRecord mTextTraits;
  TextStyle mTextStyle{systemFont, 0, 0};
  int32_t mBorderStyle = 0;
  int32_t mTransparent = 0;

 private:
  void init_label();
  static bool sRecursive;
};

// The footer label of a window's layout ('FOOT'): a label built from the
// same data, the framework's static text ('istx') beneath it.
class CFooter : public TLabel {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("FOOT");
  using TLabel::TLabel;
};

using PropertyTransparent = TLabel::PropertyTransparent;

}  // namespace zolt
