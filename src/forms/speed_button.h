// TSpeedButton: a small bevel button that shows one frame of its glyph (a
// bitmap of NumGlyphs equal frames side by side: up, disabled, unused, down)
// and can stay pressed (Down). Buttons of one view with the same non-zero
// GroupIndex form a set in which at most one is down; a click puts a grouped
// button down, and takes it up again only with AllowAllUp. A click never
// changes an ungrouped button: it only reports the click.
#pragma once

#include <array>
#include <memory>

#include "forms/graphic.h"
#include "forms/win_control.h"
#include "platform/bevel_button.h"

namespace zolt {

// Where the title goes against the glyph.
enum TButtonLayout : int { blGlyphLeft = 0, blGlyphRight = 1, blGlyphTop = 2, blGlyphBottom = 3 };

class TSpeedButton : public LBevelButton, public TWinControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TSPD");
  // 23 by 22 at 0, 0, bound to the left and top; a normal bevel, text only,
  // the title below the glyph (Layout 2).
  explicit TSpeedButton(TComponent* owner);
  // The bevel button's data, then the Name.
  explicit TSpeedButton(LStream* stream);
  ~TSpeedButton() override;

  void FontChanged() override;
  virtual bool GetProperty_AllowAllUp() { return mAllowAllUp != 0; }
  // Also given to every other speed button of the same view in the same
  // group (ungrouped ones too, when this one is).
  virtual bool SetProperty_AllowAllUp(bool allow);
  virtual bool GetProperty_Down() { return GetValue() != 0; }
  virtual bool SetProperty_Down(bool down);
  virtual bool GetProperty_Flat() { return mFlat != 0; }
  virtual bool SetProperty_Flat(bool flat);
  virtual int GetProperty_GroupIndex() { return mGroupIndex; }
  // A down button moved into a group releases that group's down button.
  virtual int SetProperty_GroupIndex(int index);
  virtual Graphics::TBitmap* GetProperty_Glyph() { return mGlyph.get(); }
  // Copies the bitmap into Glyph and makes the frames anew.
  virtual Graphics::TBitmap* SetProperty_Glyph(Graphics::TBitmap* glyph);
  virtual int GetProperty_NumGlyphs() { return mNumGlyphs; }
  // 1 to 4; other values are ignored.
  virtual int SetProperty_NumGlyphs(int n);
  virtual int GetProperty_Layout();
  virtual int SetProperty_Layout(int layout);
  virtual bool GetProperty_Transparent() { return mTransparent != 0; }
  virtual bool SetProperty_Transparent(bool transparent);
  virtual void InitSpeedButton();
  // The frames as colour icons, then the current one shown.
  virtual void UpdateImages();
  // Shows frame i (0 to 3) when it was made; other values are ignored.
  virtual void SetGlyphIndex(int i);
  int GetGlyphIndex() const { return mGlyphIndex; }

  // A value of 1 releases the other down button of the group.
  void SetValue(int32_t value) override;
  void HotSpotResult(int16_t hotSpot) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  void Draw(RgnHandle region) override;

  using PropertyBtnAllowAllUp =
      Property<TSpeedButton, bool, &TSpeedButton::GetProperty_AllowAllUp, &TSpeedButton::SetProperty_AllowAllUp>;
  using PropertyBtnDown = Property<TSpeedButton, bool, &TSpeedButton::GetProperty_Down, &TSpeedButton::SetProperty_Down>;
  using PropertyBtnFlat = Property<TSpeedButton, bool, &TSpeedButton::GetProperty_Flat, &TSpeedButton::SetProperty_Flat>;
  using PropertyBtnGroupIndex =
      Property<TSpeedButton, int, &TSpeedButton::GetProperty_GroupIndex, &TSpeedButton::SetProperty_GroupIndex>;
  using PropertyBtnGlyph = Property<TSpeedButton, Graphics::TBitmap*, &TSpeedButton::GetProperty_Glyph,
                                    &TSpeedButton::SetProperty_Glyph>;
  using PropertyBtnNumGlyphs =
      Property<TSpeedButton, int, &TSpeedButton::GetProperty_NumGlyphs, &TSpeedButton::SetProperty_NumGlyphs>;
  using PropertyBtnLayout =
      Property<TSpeedButton, int, &TSpeedButton::GetProperty_Layout, &TSpeedButton::SetProperty_Layout>;
  using PropertyBtnTransparent = Property<TSpeedButton, bool, &TSpeedButton::GetProperty_Transparent,
                                          &TSpeedButton::SetProperty_Transparent>;

  PropertyBtnAllowAllUp AllowAllUp{this};
  PropertyBtnDown Down{this};
  PropertyBtnFlat Flat{this};
  PropertyBtnGroupIndex GroupIndex{this};
  PropertyBtnGlyph Glyph{this};
  PropertyBtnNumGlyphs NumGlyphs{this};
  PropertyBtnLayout Layout{this};
  PropertyBtnTransparent Transparent{this};

 protected:
  void EnableSelf() override;
  void DisableSelf() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;

 private:
  // 1 disabled, else 3 down, else 0.
  int chosen_glyph(bool down) const;
  void dispose_icons();

  std::unique_ptr<Graphics::TBitmap> mGlyph;
  int32_t mGlyphIndex = 0;
  std::array<CIconHandle, 4> mIcons{};
  int32_t mNumGlyphs = 1;
  int32_t mGroupIndex = 0;
  int32_t mAllowAllUp = 0;
  int32_t mFlat = 0;
  int32_t mTransparent = 0;
};

using PropertyBtnAllowAllUp = TSpeedButton::PropertyBtnAllowAllUp;
using PropertyBtnDown = TSpeedButton::PropertyBtnDown;
using PropertyBtnFlat = TSpeedButton::PropertyBtnFlat;
using PropertyBtnGroupIndex = TSpeedButton::PropertyBtnGroupIndex;
using PropertyBtnGlyph = TSpeedButton::PropertyBtnGlyph;
using PropertyBtnNumGlyphs = TSpeedButton::PropertyBtnNumGlyphs;
using PropertyBtnLayout = TSpeedButton::PropertyBtnLayout;
using PropertyBtnTransparent = TSpeedButton::PropertyBtnTransparent;

}  // namespace zolt
