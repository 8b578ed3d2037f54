// TPicture: one image loaded from a file (a picture file, PNG, JPEG ...),
// held as a graphic of depth 16 whose size its Height and Width give.
#pragma once

#include <memory>

#include "forms/graphic.h"
#include "forms/objects.h"
#include "forms/property.h"

namespace zolt {

class TPicture : public TPersistent {
 public:
  TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture() override;

  // The graphic's LoadFromFile: the placeholder when the file cannot be read.
  virtual void LoadFromFile(const AnsiString& path);

  int GetProperty_Height() { return mGraphic->GetProperty_Height(); }
  int SetProperty_Height(int height) { return mGraphic->SetProperty_Height(height); }
  int GetProperty_Width() { return mGraphic->GetProperty_Width(); }
  int SetProperty_Width(int width) { return mGraphic->SetProperty_Width(width); }
  TGraphic* GetGraphic() const { return mGraphic.get(); }

  using PropertyPictureHeight =
      Property<TPicture, int, &TPicture::GetProperty_Height, &TPicture::SetProperty_Height>;
  using PropertyPictureWidth = Property<TPicture, int, &TPicture::GetProperty_Width, &TPicture::SetProperty_Width>;
  PropertyPictureHeight Height{this};
  PropertyPictureWidth Width{this};

 private:
  std::unique_ptr<TGraphic> mGraphic;
};

using PropertyPictureHeight = TPicture::PropertyPictureHeight;
using PropertyPictureWidth = TPicture::PropertyPictureWidth;

}  // namespace zolt
