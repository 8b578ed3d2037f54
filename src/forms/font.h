// TFont: the font a control or a canvas draws text in, kept as the control
// font-style record (font number, size, face, mode, justification, colours)
// with the family name and an orientation. Every change goes to the font's
// owner, a CFontOwner (a control or a canvas), which restyles itself.
//
// Fonts are named by family, found through fontconfig (the platform's font
// registry); font number 0 is the system font (DejaVu Sans), and the APL
// font is kAPLFontName.
#pragma once

#include <cstdint>
#include <string_view>

#include "forms/ansi_string.h"
#include "forms/objects.h"
#include "forms/property.h"
#include "platform/text.h"
#include "platform/text_traits.h"

namespace zolt {

class CFontOwner;

inline constexpr std::string_view kAPLFontName = kMonoFontName;

// A styled text as a font reads it when it takes the style of a selection;
// the text engine implements it (offsets count characters from 0).
class CStyledTextSource {
 public:
  // Start and end of the selection; both the caret when nothing is selected.
  virtual void GetSelectionRange(int* start, int* end) = 0;
  // Font number, point size, face bits and colour word (0x00BBGGRR) of the
  // style run holding the character at offset.
  virtual int GetTextFontNumber(int offset) = 0;
  virtual int GetTextFontPointSize(int offset) = 0;
  virtual int GetTextStyle(int offset) = 0;
  virtual uint32_t GetTextColour(int offset) = 0;

 protected:
  ~CStyledTextSource() = default;
};

// The attributes object of a rich edit: the styled text it stands for.
class TTextAttributes {
 public:
  explicit TTextAttributes(CStyledTextSource* engine) : mEngine(engine) {}
  CStyledTextSource* GetTextEngine() const { return mEngine; }

 private:
  CStyledTextSource* mEngine;
};

class TFont : public TPersistent {
 public:
  // No owner, the system font (text traits 0), orientation 0.
  TFont();
  // The given owner and text-traits record, without notification.
  TFont(CFontOwner* owner, int16_t textTraitsId);
  // The given owner with the record, name and orientation of src.
  TFont(CFontOwner* owner, const TFont* src);
  // A free-standing copy: no owner.
  TFont(const TFont& src);
  // Assign(&src): the owner stays and hears of a change.
  TFont& operator=(const TFont& src);
  ~TFont() override;

  // Takes record, name and orientation of src; the owner's FontChanged when
  // anything differed.
  virtual void Assign(const TFont* src);
  // Takes the style of the character before the end of a text selection
  // (the first character when the selection ends at 0); always notifies.
  virtual void Assign(const TTextAttributes* attrs);
  virtual uint32_t GetProperty_FontColor();
  virtual uint32_t SetProperty_FontColor(uint32_t colour);
  // Whether a size (or height, whose sign does not count) can be kept: the
  // font-style record holds it in 16 bits.
  static constexpr bool FitsSize(int64_t size) { return size >= -INT16_MAX && size <= INT16_MAX; }
  virtual int GetProperty_FontHeight();
  // The size becomes |height|.
  virtual int SetProperty_FontHeight(int height);
  // A stored size of 0 is replaced by the font's default line height (ascent
  // + descent + leading), which is kept from then on.
  virtual int GetProperty_FontSize();
  virtual int SetProperty_FontSize(int size);
  virtual int GetProperty_FontStyle();
  virtual int SetProperty_FontStyle(int style);
  virtual const AnsiString& GetProperty_FontName();
  // The name reads back as set. A family that is not installed leaves the
  // font number (what text is drawn in) as it is; an empty name changes
  // nothing.
  virtual const AnsiString& SetProperty_FontName(const AnsiString& name);

  // Loads text-traits record id (use-flags 0x6F, background 0, orientation
  // 0; an empty name becomes the font number's); notifies when asked.
  void SetFontRecord(int16_t textTraitsId, bool notify);
  // The control font-style record, for controls restyling their panes.
  ControlFontStyleRec* GetFontStyle() { return &mStyle; }
  const ControlFontStyleRec* GetFontStyle() const { return &mStyle; }
  // The font as a text-traits record.
  void MakeTextTraitsRecord(TextTraitsRecord& out) const;
  CFontOwner* GetOwner() const { return mOwner; }

  using PropertyFontColor =
      Property<TFont, uint32_t, &TFont::GetProperty_FontColor, &TFont::SetProperty_FontColor>;
  using PropertyFontHeight = Property<TFont, int, &TFont::GetProperty_FontHeight, &TFont::SetProperty_FontHeight>;
  using PropertyFontName = Property<TFont, AnsiString, &TFont::GetProperty_FontName, &TFont::SetProperty_FontName>;
  using PropertyFontSize = Property<TFont, int, &TFont::GetProperty_FontSize, &TFont::SetProperty_FontSize>;
  using PropertyFontStyle = Property<TFont, int, &TFont::GetProperty_FontStyle, &TFont::SetProperty_FontStyle>;

  PropertyFontColor Color{this};
  PropertyFontHeight Height{this};
  PropertyFontName Name{this};
  PropertyFontSize Size{this};
  PropertyFontStyle Style{this};
  // The angle of text drawn in this font, tenths of a degree counter-
  // clockwise; drawing code sets it directly, only the canvas reads it.
  int32_t Orientation = 0;

 private:
  friend class TCanvas;

  void notify_changed();

  ControlFontStyleRec mStyle;
  AnsiString mName;
  CFontOwner* mOwner = nullptr;
};

using PropertyFontColor = TFont::PropertyFontColor;
using PropertyFontHeight = TFont::PropertyFontHeight;
using PropertyFontName = TFont::PropertyFontName;
using PropertyFontSize = TFont::PropertyFontSize;
using PropertyFontStyle = TFont::PropertyFontStyle;

// The mixin that gives a control or a canvas its font and hears of its
// changes. The four notifications do nothing here; owners override them.
class CFontOwner {
 public:
  CFontOwner();
  CFontOwner(const CFontOwner&) = delete;
  CFontOwner& operator=(const CFontOwner&) = delete;
  virtual ~CFontOwner();

  virtual void FontChanged() {}
  virtual void FontColourChanged() {}
  virtual void FontSizeChanged() {}
  virtual void FontStyleChanged() {}
  virtual TFont& GetProperty_Font() { return mFont; }
  virtual void SetProperty_Font(const TFont& font) { mFont.Assign(&font); }

 protected:
  TFont mFont;
};

// The Font member of a control or a canvas: reads give the owner's font,
// assignments copy a font into it.
class PropertyFont {
 public:
  explicit PropertyFont(CFontOwner* owner) : owner_(owner) {}
  PropertyFont(const PropertyFont&) = delete;

  operator TFont&() const { return owner_->GetProperty_Font(); }
  operator TFont*() const { return &owner_->GetProperty_Font(); }
  TFont* operator->() const { return &owner_->GetProperty_Font(); }
  PropertyFont& operator=(const TFont& font) {
    owner_->SetProperty_Font(font);
    return *this;
  }
  // A null font changes nothing.
  PropertyFont& operator=(const TFont* font) {
    if (font) owner_->SetProperty_Font(*font);
    return *this;
  }
  PropertyFont& operator=(const PropertyFont& other) {
    owner_->SetProperty_Font(other.owner_->GetProperty_Font());
    return *this;
  }

 private:
  CFontOwner* owner_;
};

}  // namespace zolt
