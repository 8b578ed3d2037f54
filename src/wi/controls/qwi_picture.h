// The Picture object (class 18): one picture in a scrolling area. The
// picture comes from an image file (our picture format, PNG, JPEG), from
// picture data or pixels given by APL, from drawing commands, or from an
// Image object made as the Picture's child, whose pixels the Picture takes
// whenever they have changed: each time the scroll box draws (unless
// "update" is 0), when "update" is set to 1, and on "refresh".
#pragma once

#include <string>

#include "wi/core/qwi_visbase.h"

namespace zolt {

class QwiImage;
class TImage;
class TScrollBox;

class QwiPicture : public QwiVisbase {
 public:
  QwiPicture(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiPicture() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;
  void HookStandardCallbacks() override;

  // Takes the child Image's pixels when they have changed since last taken;
  // a failure leaves the picture as it was.
  void PickUpChildImage();
  // The Image object made as this Picture's child (the first one), or null.
  QwiImage* ChildImage() const;

  TScrollBox* box() const;
  TImage* image() const { return image_; }
  bool updates_suspended() const { return suspended_; }

 private:
  int LoadFile(const uint8_t* value);
  // Why the image control could not load a file (its answer, and errno
  // as the load left it), for the line before FILE I/O ERROR.
  static std::string WhyNotRead(int rc, int error);
  int GetPictureData(uint8_t* result, int32_t space);
  int SetPictureData(const uint8_t* value);
  int SetPixels(const uint8_t* value);
  int GetPixels(uint8_t* result, int32_t space);
  int GetStyle() const;
  int SetStyle(int32_t style);
  // The scrolling area takes the picture's size.
  void FitArea();

  bool suspended_ = false;
  std::string file_;  // UTF-8, the host's path; the file last loaded
  TImage* image_ = nullptr;
};

}  // namespace zolt
