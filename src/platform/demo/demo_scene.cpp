// The demonstration scene: every kind of shape, modes, a clip region, a
// scaled copy, text and turned text; clicks leave a red mark, keys are shown
// on the status line.
#include "platform/demo/demo_scene.h"

#include <string>

#include "platform/keys.h"
#include "platform/quickdraw.h"

namespace zolt::demo {

namespace {

// Draws the demo scene and answers the window's events. An update event redraws the whole scene,
// which ends with the status strip; a key redraws just that strip, and a click paints a mark over
// what is there. Marks are not recorded, so a later redraw does not bring them back. Drawing goes
// through the current port, whose pen, colours, font and clip persist between calls, so the code
// sets or restores them around each step.
const Rect kStatus = MakeRect(0, 214, kWidth, kHeight);

void draw_status(const std::string& text) {
  // The strip is erased first because srcOr text would otherwise mix with the old text.
  EraseRect(kStatus);
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  TextFont(mono);
  TextSize(12);
  TextMode(srcOr);
  MoveTo(8, 230);
  DrawText(text);
}

}  // namespace

void DrawScene() {
  GrafPtr port = CurrentPort();
  // The port keeps its pen and colours from earlier drawing, so the scene starts from a known
  // state.
  PenNormal();
  RGBForeColor(kBlackColor);
  RGBBackColor(kWhiteColor);
  EraseRect(port->portRect);

  FrameRect(MakeRect(10, 10, 60, 50));
  PenSize(3, 2);
  FrameOval(MakeRect(70, 10, 130, 50));
  PenNormal();
  RGBForeColor(RGBColor{0xFFFF, 0, 0});
  PaintRoundRect(MakeRect(140, 10, 200, 50), 16, 12);
  RGBForeColor(RGBColor{0, 0, 0xFFFF});
  // The angles are a start and a sweep: this fills 45 to 135 degrees, and the frame below runs
  // from 45 to 315.
  PaintArc(MakeRect(210, 10, 270, 60), 45, 90);
  RGBForeColor(kBlackColor);
  FrameArc(MakeRect(210, 10, 270, 60), 45, 270);

  // Until ClosePoly the lines are collected as the polygon's sides. The last one returns to the
  // starting point, and the polygon is released only after both uses.
  PolyHandle tri = OpenPoly();
  MoveTo(280, 10);
  LineTo(312, 50);
  LineTo(248, 50);
  LineTo(280, 10);
  ClosePoly();
  FillPoly(tri, kGrayPattern);
  FramePoly(tri);
  KillPoly(tri);

  PenSize(2, 2);
  MoveTo(10, 60);
  LineTo(100, 92);
  PenNormal();
  // Xor inverts the part of the line already under the rectangle; PenNormal then ends that mode.
  PenMode(patXor);
  PaintRect(MakeRect(40, 56, 80, 76));
  PenNormal();

  // An oval seen through a clip region of two rectangles.
  RgnHandle saved = NewRgn(), clip = NewRgn(), second = NewRgn();
  // The old clip is kept and put back after the oval, or the rest of the scene would be cut to the
  // two rectangles.
  GetClip(saved);
  SetRectRgn(clip, 110, 60, 150, 100);
  SetRectRgn(second, 130, 80, 190, 120);
  UnionRgn(clip, second, clip);
  SetClip(clip);
  RGBForeColor(RGBColor{0, 0x8000, 0});
  PaintOval(MakeRect(100, 55, 200, 125));
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(clip);
  DisposeRgn(second);
  RGBForeColor(kBlackColor);

  // A checkerboard drawn off-screen, copied eight times larger.
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, MakeRect(0, 0, 8, 8)) == noErr) {
    // The current port is remembered because SetGWorld redirects drawing; it is current again
    // before the copy and before the world is disposed of.
    GrafPtr keep = CurrentPort();
    SetGWorld(world, nullptr);
    EraseRect(world->portRect);
    FillRect(world->portRect, kGrayPattern);
    RGBForeColor(RGBColor{0xFFFF, 0x8000, 0});
    // One quarter of the 8 by 8 world, which the copy to a 64 by 64 rectangle turns into 32 by 32
    // pixels.
    PaintRect(MakeRect(0, 0, 4, 4));
    SetGWorld(keep, nullptr);
    // CopyBits colours source pixels with the current port's colours; black on white leaves them
    // as they are.
    RGBForeColor(kBlackColor);
    CopyBits(GetGWorldPixMap(world), GetPortPixMap(keep), world->portRect, MakeRect(220, 70, 284, 134), srcCopy,
             nullptr);
    DisposeGWorld(world);
  }

  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  TextFont(mono);
  TextSize(14);
  TextMode(srcOr);
  MoveTo(10, 150);
  DrawText("ZOLT \u2373\u2374\u233D APL");
  TextSize(12);
  TextFace(bold);
  TextMode(srcCopy);
  RGBBackColor(RGBColor{0xFFFF, 0xFFFF, 0});
  MoveTo(10, 172);
  DrawText("copy mode, bold");
  TextFace(normal);
  // Back to white before draw_status, whose erase fills with the background colour.
  RGBBackColor(kWhiteColor);
  TextMode(srcOr);
  RGBForeColor(RGBColor{0x8000, 0, 0x8000});
  DrawTextRotated("up", MakePoint(300, 200), 900, 12);
  RGBForeColor(kBlackColor);
  draw_status("click or type");
}

bool HandleEvent(HostWindow& window, const EventRecord& e, std::FILE* out) {
  // Set before GlobalToLocal, which converts to the current port's coordinates.
  SetPort(&window.port());
  Point local = e.where;
  GlobalToLocal(&local);
  switch (e.what) {
    case updateEvt:
      window.BeginUpdate();
      DrawScene();
      window.EndUpdate();
      break;
    case mouseDown:
      RGBForeColor(RGBColor{0xFFFF, 0, 0});
      // Right and bottom edges are excluded, so this is a 5 by 5 square around the point: a click
      // at 100, 50 covers 98 to 102 and 48 to 52.
      PaintRect(MakeRect(local.h - 2, local.v - 2, local.h + 3, local.v + 3));
      RGBForeColor(kBlackColor);
      std::fprintf(out, "mouseDown %d %d\n", local.h, local.v);
      break;
    case mouseUp: std::fprintf(out, "mouseUp %d %d\n", local.h, local.v); break;
    case keyDown:
    case autoKey: {
      // The message holds the virtual key above the character code: 0x351B gives key 35 and code
      // 27.
      uint8_t vk = uint8_t((e.message & keyCodeMask) >> 8);
      char buf[64];
      std::snprintf(buf, sizeof buf, " vk %02X code %u", vk, unsigned(e.message & charCodeMask));
      draw_status("key " + (e.character >= 0x20 ? UTF8Of(e.character) : std::string("-")) + buf);
      std::fprintf(out, "keyDown vk=%02X code=%u char=%u\n", vk, unsigned(e.message & charCodeMask),
                   unsigned(e.character));
      if (vk == kVK_Escape) return false;
      break;
    }
    // The menu id is in the high 16 bits and the item in the low ones: 0x00810001 prints "menu 129
    // 1".
    case menuSelectEvt: std::fprintf(out, "menu %u %u\n", e.message >> 16, e.message & 0xFFFF); break;
    case activateEvt: std::fprintf(out, "activate %d\n", (e.modifiers & activeFlag) ? 1 : 0); break;
    case windowCloseEvt:
      std::fprintf(out, "close\n");
      return false;
    case windowBoundsEvt:
      std::fprintf(out, "bounds %d %d %d %d\n", e.bounds.left, e.bounds.top, e.bounds.right, e.bounds.bottom);
      break;
    default: break;
  }
  // Flushed after the event so that a program reading through a pipe sees the line at once.
  std::fflush(out);
  return true;
}

}  // namespace zolt::demo
