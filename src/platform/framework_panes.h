// The framework's small pane classes that layouts may name beside the
// controls and views: an icon pane ('icnp'), a picture view ('pict'), the
// root view of a printout ('prnt') and a place holder that lends its frame to
// another pane for a while ('plac').
#pragma once

#include <cstdint>
#include <memory>

#include "platform/color_icon.h"
#include "platform/picture.h"
#include "platform/views.h"

namespace zolt {

// A pane that draws a colour icon ('cicn' resource) scaled to its frame.
class LIconPane : public LPane {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("icnp");
  LIconPane(const SPaneInfo& pane, int16_t iconID);
  // The pane's data, then the icon's resource id (int16).
  explicit LIconPane(LStream* stream);
  ~LIconPane() override;

  int16_t GetIconID() const { return mIconID; }
  // Takes the icon of that id (none when there is no such resource).
  void SetIconID(int16_t id);
  bool HasIcon() const { return mIcon != nullptr; }
  void DrawSelf() override;

 private:
  int16_t mIconID = 0;
  CIconHandle mIcon = nullptr;
};

// A view that draws a picture ('PICT' resource of the resource store's
// pictures/, or one given in code) at its image's top-left; its image is
// the picture's size.
class LPicture : public LView {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("pict");
  LPicture(const SPaneInfo& pane, const SViewInfo& view, int16_t pictureID);
  // The view's data, then the picture's resource id (int16).
  explicit LPicture(LStream* stream);
  ~LPicture() override;

  int16_t GetPictureID() const { return mPictureID; }
  // Takes the picture of that id (none when there is no such resource).
  void SetPictureID(int16_t id);
  // Takes a picture made in code (owned from now on); null for none.
  void SetPicture(PicHandle picture);
  PicHandle GetPicture() const { return mPicture; }
  void DrawSelf() override;

 private:
  void FitImage();
  int16_t mPictureID = 0;
  PicHandle mPicture = nullptr;
};

// The root view of a printout's layout: a view without a window whose
// panes are drawn, one page at a time, into the port of a print job.
class LPrintout : public LView {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("prnt");
  LPrintout(const SPaneInfo& pane, const SViewInfo& view);
  explicit LPrintout(LStream* stream);

  // Draws the printout with its panes into the port (its coordinates are
  // the view's port coordinates).
  void DrawPage(GrafPort& port);
  GrafPtr RootPort() const override { return page_; }

 private:
  GrafPtr page_ = nullptr;
};

// A view that holds another pane in its frame for a while (a text pane
// borrowed for printing, say): installed, the occupant takes the holder's
// frame, aligned as the holder says; removed, it goes back to its own view
// and frame.
class LPlaceHolder : public LView {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("plac");
  // Alignment of an occupant smaller than the holder: 0 keeps its size at
  // the top-left; any other value stretches it to the holder's frame.
  LPlaceHolder(const SPaneInfo& pane, const SViewInfo& view, int16_t alignment);
  // The view's data, then the alignment (int16).
  explicit LPlaceHolder(LStream* stream);
  ~LPlaceHolder() override;

  void InstallOccupant(LPane* occupant);
  // The occupant, back in its own view and frame; null when none.
  LPane* RemoveOccupant();
  LPane* GetOccupant() const { return mOccupant; }

 private:
  int16_t mAlignment = 0;
  LPane* mOccupant = nullptr;
  LView* mOldSuper = nullptr;
  SDimension16 mOldSize{};
  SPoint32 mOldLocation{};
};

// Registers the four classes (RegisterFrameworkViews calls it).
void RegisterFrameworkPanes();

}  // namespace zolt
