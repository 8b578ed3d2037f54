// Three small controls on a bare pane joined with TWinControl, each drawing
// itself: TBevel, a raised or lowered two-colour box, frame or line; TShape,
// an empty pane whose whole drawing is its OnPaint; MColourButton, a swatch
// of the control's Color drawn as a raised button, raising OnClick when
// clicked while enabled, or when Space is typed while it has the keyboard.
#pragma once

#include <cstdint>

#include "forms/key_focus.h"
#include "forms/win_control.h"
#include "platform/pane.h"

namespace zolt {

// Bevel shapes.
enum TBevelShape : int { bsBox = 0, bsFrame = 1, bsTopLine = 2, bsBottomLine = 3, bsLeftLine = 4, bsRightLine = 5 };
// Bevel styles: 1 raised, any other value lowered.
enum TBevelStyle : int { bsLowered = 0, bsRaised = 1 };

class TBevel : public LPane, public TWinControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TBEV");
  // 100 by 100 at 0, 0, bound to the left and top: a lowered box.
  explicit TBevel(TComponent* owner);
  // The pane's data, the Name, then two int16s: the shape, and the stored
  // style (1 lowered, anything else raised).
  explicit TBevel(LStream* stream);

  virtual int GetProperty_Shape() { return mShape; }
  // Stores the low 16 bits of a different value and redraws the enclosing
  // view; the stored value.
  virtual int SetProperty_Shape(int shape);
  virtual int GetProperty_Style() { return mStyle; }
  // Stores the low 16 bits of a different value and redraws the bevel; the
  // stored value.
  virtual int SetProperty_Style(int style);

  void Draw(RgnHandle region) override;
  // The first colour (white raised, grey lowered) on the top and left of a
  // box, the second on its bottom and right; a frame is two rectangles a
  // pixel apart; a line is two lines side by side. Other shapes draw
  // nothing.
  void DrawSelf() override;

  using PropertyBevelShape = Property<TBevel, int, &TBevel::GetProperty_Shape, &TBevel::SetProperty_Shape>;
  using PropertyBevelStyle = Property<TBevel, int, &TBevel::GetProperty_Style, &TBevel::SetProperty_Style>;

  PropertyBevelShape Shape{this};
  PropertyBevelStyle Style{this};

 private:
  int16_t mShape = 0;
  int16_t mStyle = 0;
};

class TShape : public LPane, public TWinControl {
 public:
  // 65 by 65 at 0, 0, bound to the left and top.
  explicit TShape(TComponent* owner);
  // The pane's data, then the Name.
  explicit TShape(LStream* stream);
  // Raises OnPaint, which draws everything.
  void Draw(RgnHandle region) override;
};

class MColourButton : public LPane, public TWinControl, public CKeyFocus {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("MCOL");
  // The pane's data, then the Name. There is no colour button built in code.
  explicit MColourButton(LStream* stream);
  // The frame painted in Color, white on the top and left edges, grey on
  // the bottom and right; the keyboard's ring while it has it.
  void DrawSelf() override;
  // Enabled: OnClick. Disabled: nothing.
  void EventMouseUp(const EventRecord& e) override;
  // Space, with the keyboard (CKeyFocus): as a click.
  void ClickByKey(const EventRecord& e) override;

 protected:
  LPane& FocusPane() override { return *this; }
};

using PropertyBevelShape = TBevel::PropertyBevelShape;
using PropertyBevelStyle = TBevel::PropertyBevelStyle;

}  // namespace zolt
