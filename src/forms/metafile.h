// Recorded pictures: a TMetafile holds a picture in the system's picture
// format; a TMetafileCanvas records the drawing done on it into its
// metafile, which receives the picture when the canvas is destroyed. A
// metafile goes to the clipboard as 'PICT' or to a picture file: 512 zero
// bytes, then the picture's bytes.
#pragma once

#include <memory>

#include "forms/canvas.h"
#include "forms/graphic.h"
#include "platform/picture.h"

namespace zolt {

class TMetafile : public TGraphic {
 public:
  // Depth 16, no picture yet. Its image is not the picture.
  TMetafile();
  ~TMetafile() override;

  // Writes the picture file in place of any file of that name (a new file
  // renamed over the old one, so a failed write loses nothing); nothing
  // without a picture. Throws LException(-1) when the file cannot be
  // written, with the system's error number that says why.
  void SaveToFile(const AnsiString& path) override;
  // Puts the picture on the clipboard as 'PICT' (clearing it first); nothing
  // without a picture. The metafile keeps its picture.
  virtual void CopyToClipboard();
  virtual PicHandle GetPictureHandle();

 private:
  friend class TMetafileCanvas;
  struct PictureDeleter {
    void operator()(PicHandle p) const { KillPicture(p); }
  };
  std::unique_ptr<Picture, PictureDeleter> mPicture;
};

class TMetafileCanvas : public TCanvas {
 public:
  // Starts recording a picture whose frame is the metafile's size (nothing
  // is recorded without a metafile). The integer is not used.
  TMetafileCanvas(TMetafile* metafile, int unused);
  // Ends the recording and gives the picture to the metafile.
  ~TMetafileCanvas() override;

  // 0, 0, the metafile's height and width; all 0 without a metafile.
  void GetLocalCanvasRect(Rect& r) override;
  // The recording port; false without one.
  bool SetCanvasPort() override;
  // Pictures take text turned only by right angles: never the smooth way.
  bool RotatedTextOut(int x, int y, const AnsiString& s) override;

 private:
  TMetafile* mMetafile;
  PicHandle mPicture = nullptr;  // the metafile takes it
  std::unique_ptr<GrafPort> mPort;
};

}  // namespace zolt
