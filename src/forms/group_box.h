// The form layer's two plain containers, each a view joined with
// TWinControl, an aligner and a tab group of its own (entered by Tab:
// TabStop is on). TGroupBox is the titled group box and a radio group: the
// radio buttons placed in it keep one of them on. TPanel is a bare view with
// an etched frame.
#pragma once

#include "forms/aligner.h"
#include "forms/tab_group.h"
#include "forms/win_control.h"
#include "platform/controls.h"

namespace zolt {

class TGroupBox : public LGroupBox, public LRadioGroup, public TWinControl, public CAligner, public CTabGroup {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TGRP");
  // 100 by 100 at 0, 0, bound to the left and top, untitled.
  explicit TGroupBox(TComponent* owner);
  // The group box's data, then the Name.
  explicit TGroupBox(LStream* stream);

  // A radio button added joins the radio group (the first one is turned
  // on); one taken out leaves it.
  void AddSubPane(LPane* sub) override;
  void RemoveSubPane(LPane* sub) override;
  // A radio button turned on (203): the group turns the one before off, and
  // the box is redrawn; one being destroyed (202) is forgotten.
  void ListenToMessage(MessageT message, void* param) override;
  // The local frame; with a caption, inset by 1 and 20 more at the top.
  void CalcAlignRect(Rect& r) override;
  void Draw(RgnHandle region) override;
  // Radio buttons a layout built inside the box join its group here (while
  // they were being built they were not radio buttons yet).
  void FinishCreateSelf() override;

 private:
  void init_group_box();
};

class TPanel : public LView, public TWinControl, public CAligner, public CTabGroup {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("PANL");
  // The view's data, then the Name. There is no panel built in code.
  explicit TPanel(LStream* stream);

  void Draw(RgnHandle region) override;
  // A white frame inset by one, then a grey frame one smaller at the
  // top-left corner over it.
  void DrawSelf() override;
};

}  // namespace zolt
