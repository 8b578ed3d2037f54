// The bases of every window-interface object with a control on the screen:
// QwiVisbase (windows, and objects that draw themselves or never take the
// keyboard) and QwiVisctrl (controls that take the focus). They serve the
// geometry, visibility, caption, cursor, alignment, anchors, tool tip,
// drag-and-drop formats and drawing of the object's control, and bind the
// control's mouse, key, paint and focus events to queued events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/closures.h"
#include "wi/core/qwi_obj.h"

namespace zolt {

class QwiDraw;
class TCanvas;
class TDragObject;

class QwiVisbase : public QwiObj {
 public:
  QwiVisbase(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiVisbase() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override;
  void HookCallback(int32_t event) override;
  void HookStandardCallbacks() override;
  void OnPaintHandler(TObject*) override;
  void DeleteYourself() override;
  void ValidAtThisLevel(bool* props, bool* events);

  void OnStartDragHandler(TObject*, TDragObject*&) {}
  void OnEndDragHandler(TObject*, TObject* target, int x, int y);
  void OnDragDropHandler(TObject*, TObject* source, int x, int y);
  void OnDragOverHandler(TObject*, TObject* source, int x, int y, TDragState state, bool& accept);

  // A window object: class number 0.
  bool IsWindow() const { return class_number == 0; }
  QwiDraw* recorder() const { return draw_.get(); }
  // Ends the modal state when the object is the task's modal window.
  virtual void StopModal() {}

 protected:
  // The form-layer closures take these shapes.
  void MouseDown(TObject* s, TMouseButton b, TShiftState sh, int x, int y) { OnMouseDownHandler(s, b, int(sh), x, y); }
  void MouseUp(TObject* s, TMouseButton b, TShiftState sh, int x, int y) { OnMouseUpHandler(s, b, int(sh), x, y); }
  void MouseMove(TObject* s, TShiftState sh, int x, int y) { OnMouseMoveHandler(s, int(sh), x, y); }
  void KeyDown(TObject* s, unsigned short& k, TShiftState sh) { OnKeyDownHandler(s, k, int(sh)); }
  void KeyUp(TObject* s, unsigned short& k, TShiftState sh) { OnKeyUpHandler(s, k, int(sh)); }
  void Paint(TObject* s) { OnPaintHandler(s); }

  // Sets the size of the control (height and width in pixels) with the
  // class's adjustment.
  void SetPixelSize(int height, int width);
  // Whether the form layer can keep the control at that place and size (in
  // pixels; a size `given` by APL before the class's adjustment, else the
  // control's own): a frame's size is held in 16 bits, and so is a window's
  // place on the screen with its size. What does not fit is refused (DOMAIN
  // ERROR) rather than wrapped.
  bool FrameFits(int64_t top, int64_t left, int64_t height, int64_t width, bool given) const;
  int Show();
  int Hide(bool mark);

  std::unique_ptr<QwiDraw> draw_;
  std::unique_ptr<TCanvas> draw_canvas_;  // a canvas made for the recorder
  // The controls whose object this is in the drag handlers' map: forgotten
  // one by one, however many objects the map holds.
  std::vector<const TObject*> bound_controls_;
  std::vector<uint8_t> source_formats_, target_formats_;
  Text drag_source_, drop_target_;
  std::string tooltip_;  // UTF-8
};

class QwiVisctrl : public QwiVisbase {
 public:
  using QwiVisbase::QwiVisbase;
  ~QwiVisctrl() override;
  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override;
  void HookCallback(int32_t event) override;
  void HookStandardCallbacks() override;
  void ValidAtThisLevel(bool* props, bool* events);
};

}  // namespace zolt
