// The Image object (class 54): a set of images in one ImageMagick image set
// with one current image. The program reads and writes image files, asks
// for and sets sizes, the format and the quality, exchanges the pixels of
// the current image as a matrix of pixel words, applies transforms and
// named filters, and copies to and pastes from the clipboard. The library
// is loaded when the first Image is made; without it "new" answers FILE NOT
// IN SYSTEM, and once installed it is found without a restart.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/image_magick.h"
#include "wi/core/qwi_obj.h"

namespace zolt {

class QwiDraw;
namespace Graphics {
class TBitmap;
}

class QwiImage : public QwiObj {
 public:
  // Throws 40 when the library cannot be had, 0 when no image set can be
  // made.
  QwiImage(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiImage() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  // Tells the user that the library could not be loaded (a message box;
  // tests replace it).
  static std::function<void(const std::string& message)> ReportMissingLibrary;

  // The current image's pixels into a bitmap (0 by 0 when there is none),
  // drawing still pending included: 0 or an error number. The Picture
  // showing this Image takes its pixels through here.
  int CopyToBitmap(Graphics::TBitmap* bitmap);

  // Set whenever the current image changes (the Picture showing it clears
  // it when it takes the image).
  bool changed = false;

 private:
  int Load(const uint8_t* value);
  int Save(const uint8_t* value);
  int SetBitmap(const uint8_t* value);
  int GetBitmap(uint8_t* result, int32_t space);
  int SetSize(const uint8_t* value);
  int GetFormats(uint8_t* result, int32_t space);
  int SetColourBack(const uint8_t* value);
  int Transform(const uint8_t* value);
  int Draw(const uint8_t* value);
  int Copy(uint8_t* result);
  int Paste(uint8_t* result);
  // The steps the operations share.
  size_t Count() const;
  // The task's interrupt, which ends a decoding or a transform (the task
  // waits for the main thread meanwhile; Ctrl-C in the terminal session
  // reaches it all the same).
  magick::Interrupted Interrupt() const;
  // Drawing waits in the drawing bitmap until the next request that needs
  // the image: the flush writes it back into the current image.
  void Flush();
  // The current image into a bitmap (0 by 0 when there is none).
  int ImageToBitmap(Graphics::TBitmap* bitmap);
  void SetLastImage();
  // Puts the images made or read into `staged` in the set: in place of the
  // current image with append 0 (removed only now, once what replaces it
  // is there), after the others with append 1; the last made current.
  // Refused with nothing changed when the set would pass its bounds
  // (DOMAIN ERROR) or the library has no room (FILE I/O ERROR), each named
  // on the line before.
  int Take(const std::string& what, magick::MagickWand* staged);
  // Whether the set, `removed` taken out of it and `added` put in, holds
  // at most kMaxSetImages images and kMaxSetPixels pixels; else false,
  // named on the line before.
  bool WithinSetBounds(const std::string& what, magick::ImageCount removed, magick::ImageCount added) const;
  // The current image's pixels (0 when there is none).
  uint64_t CurrentPixels() const;
  // What an image taken in removes from the set: the current image with
  // append 0, else nothing.
  magick::ImageCount Replaced() const;
  // A size refused before the library is asked (DOMAIN ERROR), and one the
  // library had no room for (FILE I/O ERROR), each named on the line before
  // with why (NoRoom: the cause its words on `said`, when given, tell).
  int RefuseSize(std::string_view what, uint64_t rows, uint64_t columns) const;
  int NoRoom(std::string_view what, uint64_t rows, uint64_t columns, magick::MagickWand* said = nullptr) const;
  // A request the library refused on the wand: FILE I/O ERROR when it had
  // no room for the rows by columns it was to make, else DOMAIN ERROR, its
  // reason named on the line before either way.
  int Refused(std::string_view what, uint64_t rows, uint64_t columns, magick::MagickWand* wand) const;
  // A new image of rows by columns in the background colour, added.
  bool MakeBlank(size_t rows, size_t columns);

  const magick::Routines* m_ = nullptr;
  magick::MagickWand* wand_ = nullptr;
  bool append_ = false;
  uint32_t background_ = 0xFFFFFF;
  std::string file_;  // the file last read
  std::unique_ptr<Graphics::TBitmap> drawing_;
  std::unique_ptr<QwiDraw> recorder_;
  bool drawing_pending_ = false;
};

}  // namespace zolt
