// The roots of the form layer's class tree. TObject is the common base whose
// pointer is the Sender of every event handler; TPersistent is the base of
// everything that can be owned or copied (components, fonts, pens, brushes,
// graphics, canvases, string lists); TDragObject is the base of drag payloads.
#pragma once

namespace zolt {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};

class TPersistent : public TObject {};

class TDragObject : public TObject {};

}  // namespace zolt
