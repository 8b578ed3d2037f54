// Metafiles: recording through a canvas, the clipboard, picture files.
#include "forms/metafile.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/replacement_file.h"
#include "platform/exception.h"
#include "platform/image_import.h"
#include "platform/scrap.h"

namespace zolt {

// Holds one recorded picture and hands it to the clipboard or a file. A TMetafileCanvas opens the
// recording in its constructor, takes drawing on its own port, and gives the finished picture to
// the metafile only in its destructor. The canvas must therefore be destroyed before the new
// picture can be read, and the metafile must outlive the canvas.
TMetafile::TMetafile() : TGraphic(16) {}

TMetafile::~TMetafile() = default;

PicHandle TMetafile::GetPictureHandle() { return mPicture.get(); }

void TMetafile::CopyToClipboard() {
  if (mPicture) UScrap::SetData(kScrapFlavorTypePicture, mPicture->data, true);
}

void TMetafile::SaveToFile(const AnsiString& path) {
  if (!mPicture) return;
  const std::string file = host_process_filename(path.view(), 2);
  const std::vector<uint8_t>& data = mPicture->data;
  if (file.empty()) throw LException(-1, ENOENT);
  // Cleared so that an error left by an earlier call is not reported for this one; if errno is
  // still 0 after a failure, EIO stands in.
  errno = 0;
  const bool written = replace_file(file, [&](std::FILE* out) {
    static const uint8_t header[kPictureFileHeaderSize] = {};
    return std::fwrite(header, 1, sizeof header, out) == sizeof header &&
           std::fwrite(data.data(), 1, data.size(), out) == data.size();
  });
  if (!written) throw LException(-1, errno != 0 ? errno : EIO);
  SetFileCreatorAndType(file, "????", "PICT");
}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, int) : mMetafile(metafile) {
  if (!mMetafile) return;
  mPort = std::make_unique<GrafPort>(0, 0);
  StGWorldSaver current(mPort.get());
  OpenCPicParams params;
  params.srcRect = MakeRect(0, 0, mMetafile->GetProperty_Width(), mMetafile->GetProperty_Height());
  mPicture = OpenCPicture(params);
}

TMetafileCanvas::~TMetafileCanvas() {
  if (mPicture && mPort) {
    // The block ends, and the saver with it, before the port it was given is destroyed below.
    StGWorldSaver current(mPort.get());
    ClosePicture();
  }
  mPort.reset();
  if (mMetafile) mMetafile->mPicture.reset(mPicture);
}

void TMetafileCanvas::GetLocalCanvasRect(Rect& r) {
  r = mMetafile ? MakeRect(0, 0, mMetafile->GetProperty_Width(), mMetafile->GetProperty_Height()) : Rect{};
}

bool TMetafileCanvas::SetCanvasPort() {
  if (!mPort) return false;
  SetGWorld(mPort.get(), nullptr);
  return true;
}

bool TMetafileCanvas::RotatedTextOut(int, int, const AnsiString&) { return false; }

}  // namespace zolt
