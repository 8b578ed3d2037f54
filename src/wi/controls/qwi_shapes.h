// The shape objects: Line (class 11), Rectangle (12), RoundRect (13) and Arc
// (14), each one figure drawn in its parent by a TShapeChild. They share
// QwiShape: the pen, the filled flag and the colours (the pen colour draws,
// and fills). A shape has no caption and no font.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TShapeChild;

class QwiShape : public QwiVisbase {
 public:
  QwiShape(APLTask* task, const Text& name, QwiObj* parent) : QwiVisbase(task, name, parent) {}

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TShapeChild* shape() const;

 protected:
  // The steps every shape constructor shares: its class number, its pane
  // of that kind in the parent's view, drawn at once.
  TShapeChild* MakeShape(int32_t kind, QwiObj* parent);
};

class QwiLine : public QwiShape {
 public:
  QwiLine(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  // Places the pane around the line from (x, y) along (dx, dy): it encloses
  // the line with up to 5 pixels to spare for the pen; 12 (and nothing
  // changed) when the place does not fit 32 bits.
  int RethinkCoordinates(int32_t y, int32_t x, int32_t dy, int32_t dx);

 private:
  // The start point and the vector to the end, in pixels of the parent.
  int32_t y_ = 0, x_ = 0, dy_ = 0, dx_ = 0;
};

class QwiRectangle : public QwiShape {
 public:
  QwiRectangle(APLTask* task, const Text& name, QwiObj* parent);
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
};

class QwiRoundRect : public QwiShape {
 public:
  QwiRoundRect(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
};

class QwiArc : public QwiShape {
 public:
  QwiArc(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
};

}  // namespace zolt
