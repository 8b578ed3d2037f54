// The icon pane, the picture view, the printout's root view and the place
// holder.
#include "platform/framework_panes.h"

#include <cctype>

#include "platform/color_icon.h"
#include "platform/exception.h"
#include "platform/reanimator.h"
#include "platform/stream.h"

namespace zolt {

// --- Icon pane --------------------------------------------------------------------

LIconPane::LIconPane(const SPaneInfo& pane, int16_t iconID) : LPane(pane) { SetIconID(iconID); }

// The base class reads its pane data from the stream first, so the id is the next value; the two
// reads must stay in that order.
LIconPane::LIconPane(LStream* stream) : LPane(stream) { SetIconID(stream->ReadInt16()); }

LIconPane::~LIconPane() { DisposeCIcon(mIcon); }

// Both constructors come through here, with mIcon still null the first time. The id is kept even
// when no icon is found, so HasIcon, not GetIconID, tells whether there is one to draw. Setting
// the same id again loads the icon afresh.
void LIconPane::SetIconID(int16_t id) {
  DisposeCIcon(mIcon);
  mIconID = id;
  mIcon = GetCIcon(id);
  Refresh();
}

void LIconPane::DrawSelf() {
  Rect frame;
  if (mIcon && CalcLocalFrameRect(frame)) PlotCIcon(frame, mIcon);
}

// --- Picture view -----------------------------------------------------------------

namespace {

// A picture resource: the picture's bytes written as hexadecimal digits
// (blanks and line ends between them are ignored).
PicHandle picture_resource(int16_t id) {
  // Any character that is neither blank nor a hexadecimal digit makes the whole resource count as
  // no picture, as does an odd number of digits.
  const std::optional<std::string> text = ResourceStore::GetText(ResKind::kPicture, id);
  if (!text) return nullptr;
  std::vector<uint8_t> bytes;
  // The first digit of a pair waiting for its second; -1 when none is waiting.
  int high = -1;
  for (char c : *text) {
    // The casts keep a char above 127 from reaching the ctype functions as a negative number,
    // which they do not accept.
    if (std::isspace(uint8_t(c))) continue;
    if (!std::isxdigit(uint8_t(c))) return nullptr;
    const int v = std::isdigit(uint8_t(c)) ? c - '0' : std::tolower(uint8_t(c)) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      // For "4a", high is 4 and v is 10, so 4 << 4 | 10 gives the byte 0x4A.
      bytes.push_back(uint8_t(high << 4 | v));
      high = -1;
    }
  }
  return high < 0 ? NewPictureFromBytes(bytes) : nullptr;
}

}  // namespace

LPicture::LPicture(const SPaneInfo& pane, const SViewInfo& view, int16_t pictureID) : LView(pane, view) {
  SetPictureID(pictureID);
}

LPicture::LPicture(LStream* stream) : LView(stream) { SetPictureID(stream->ReadInt16()); }

LPicture::~LPicture() { KillPicture(mPicture); }

// An id without a resource still replaces the picture: SetPicture then gets null and the old one
// goes.
void LPicture::SetPictureID(int16_t id) {
  mPictureID = id;
  SetPicture(picture_resource(id));
}

// The view owns what it holds, so the old picture is killed here. Passing the picture it already
// has must not kill it, as the same handle is stored again. GetPictureID keeps the last id set,
// even after a picture made in code.
void LPicture::SetPicture(PicHandle picture) {
  if (picture != mPicture) KillPicture(mPicture);
  mPicture = picture;
  FitImage();
  Refresh();
}

void LPicture::FitImage() {
  Rect bounds{};
  if (mPicture) QDGetPictureBounds(mPicture, &bounds);
  // Without a picture, or with an empty one, the image keeps its former size.
  if (!EmptyRect(bounds)) ResizeImageTo(RectWidth(bounds), RectHeight(bounds), false);
}

void LPicture::DrawSelf() {
  if (!mPicture) return;
  Rect bounds{};
  QDGetPictureBounds(mPicture, &bounds);
  Point origin{};
  // The image's origin is converted at each drawing, so the picture moves with the image. Only the
  // size of its bounds counts: bounds from (10, 10) to (110, 60) draw as 100 by 50 at that origin.
  ImageToLocalPoint(SPoint32{0, 0}, origin);
  const Rect at = MakeRect(origin.h, origin.v, origin.h + RectWidth(bounds), origin.v + RectHeight(bounds));
  DrawPicture(mPicture, at);
}

// --- Printout ------------------------------------------------------------------------

LPrintout::LPrintout(const SPaneInfo& pane, const SViewInfo& view) : LView(pane, view) {}

LPrintout::LPrintout(LStream* stream) : LView(stream) {}

// RootPort returns page_, so the port is the root of the drawing only during this call. Focus is
// dropped after each change of page_, so that none set up for the other port is reused. The
// failing path does the same before it rethrows, and page_ does not outlive the job's port.
void LPrintout::DrawPage(GrafPort& port) {
  page_ = &port;
  LView::OutOfFocus(nullptr);
  try {
    Draw(nullptr);
  } catch (...) {
    page_ = nullptr;
    LView::OutOfFocus(nullptr);
    throw;
  }
  page_ = nullptr;
  LView::OutOfFocus(nullptr);
}

// --- Place holder ----------------------------------------------------------------------

LPlaceHolder::LPlaceHolder(const SPaneInfo& pane, const SViewInfo& view, int16_t alignment)
    : LView(pane, view), mAlignment(alignment) {}

LPlaceHolder::LPlaceHolder(LStream* stream) : LView(stream) { mAlignment = stream->ReadInt16(); }

// Gives a borrowed pane back while this view still exists to let it go.
LPlaceHolder::~LPlaceHolder() { RemoveOccupant(); }

// Installing the present occupant again does nothing; otherwise the holder would record itself as
// the place to return to. Another occupant goes home first, since there is one set of saved
// values.
void LPlaceHolder::InstallOccupant(LPane* occupant) {
  if (!occupant || occupant == mOccupant) return;
  RemoveOccupant();
  mOccupant = occupant;
  // The old view, size and place are read before PutInside changes them.
  mOldSuper = occupant->GetSuperView();
  occupant->GetFrameSize(mOldSize);
  SPoint32 at;
  occupant->GetFrameLocation(at);
  // PlaceInSuperFrameAt wants a place relative to the superview, so its location is subtracted: a
  // pane at (120, 80) in a view at (100, 50) is saved as (20, 30).
  if (mOldSuper) {
    SPoint32 super;
    mOldSuper->GetFrameLocation(super);
    at.h -= super.h;
    at.v -= super.v;
  }
  mOldLocation = at;
  occupant->PutInside(this, false);
  occupant->PlaceInSuperFrameAt(0, 0, false);
  if (mAlignment != 0) {
    SDimension16 size;
    GetFrameSize(size);
    occupant->ResizeFrameTo(size.width, size.height, false);
  }
  Refresh();
}

LPane* LPlaceHolder::RemoveOccupant() {
  LPane* occupant = mOccupant;
  if (!occupant) return nullptr;
  mOccupant = nullptr;
  occupant->PutInside(mOldSuper, false);
  occupant->ResizeFrameTo(mOldSize.width, mOldSize.height, false);
  // A pane that came without a superview has no frame to be placed in, so only its size is
  // restored.
  if (mOldSuper) occupant->PlaceInSuperFrameAt(mOldLocation.h, mOldLocation.v, false);
  mOldSuper = nullptr;
  Refresh();
  return occupant;
}

// Lets layouts create these classes by their class_ID, so it has to run before such a layout is
// read.
void RegisterFrameworkPanes() {
  TRegistrar<LIconPane>::Register();
  TRegistrar<LPicture>::Register();
  TRegistrar<LPrintout>::Register();
  TRegistrar<LPlaceHolder>::Register();
}

}  // namespace zolt
