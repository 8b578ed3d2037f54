// Pictures loaded from files.
#include "forms/picture.h"

namespace zolt {

TPicture::TPicture() : mGraphic(std::make_unique<TGraphic>(16)) {}

TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const AnsiString& path) { mGraphic->LoadFromFile(path); }

}  // namespace zolt
