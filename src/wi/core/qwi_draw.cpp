// The drawing-command recorder: parsing a request, recording and replaying
// the command list, the commands on the recording as a whole (state, reset,
// copy, getbitmap, clear, default, groups) and the coordinate system.
#include "wi/core/qwi_draw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "forms/canvas.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/graphic.h"
#include "forms/metafile.h"
#include "forms/picture.h"
#include "host/arg_helpers.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_values.h"

namespace zolt {

// The picture's graphic takes precedence over the bitmap; null when the item has neither.
TGraphic* QwiDrawData::Item::graphic() const {
  if (picture) return picture->GetGraphic();
  return bitmap.get();
}

namespace {

// The Chart object's class: the owner whose drawings may take chart
// coordinates.
constexpr int32_t kChartClass = 51;

// Several names may share one command, as icon and picture do with Bitmap. Nonce stands for names
// that are recognised but answered with kQwiNonce.
enum class Cmd {
  State, Reset, Copy, GetBitmap, Clear, Default, Bitmap, Chord, Circle, Ellipse, Line, Nonce, Poly, Rect,
  Seg, Text, Brush, Colour, Font, Mode, Pen, Scale, TextSize, DeleteGroup, EnableGroup, DisableGroup, Group,
};

struct CmdRow {
  std::string_view name;
  Cmd cmd;
  bool simple;  // given as a character vector, not a list
};

// The command names, compared without regard to case in this order.
constexpr CmdRow kCommands[] = {
    {"state", Cmd::State, true},         {"reset", Cmd::Reset, true},
    {"copy", Cmd::Copy, true},           {"getbitmap", Cmd::GetBitmap, true},
    {"clear", Cmd::Clear, true},         {"default", Cmd::Default, true},
    {"bitmap", Cmd::Bitmap, false},      {"icon", Cmd::Bitmap, false},
    {"picture", Cmd::Bitmap, false},     {"chord", Cmd::Chord, false},
    {"circle", Cmd::Circle, false},      {"ellipse", Cmd::Ellipse, false},
    {"line", Cmd::Line, false},          {"point", Cmd::Nonce, false},
    {"clip", Cmd::Nonce, false},         {"window", Cmd::Nonce, false},
    {"poly", Cmd::Poly, false},          {"rect", Cmd::Rect, false},
    {"seg", Cmd::Seg, false},            {"text", Cmd::Text, false},
    {"brush", Cmd::Brush, false},        {"color", Cmd::Colour, false},
    {"colour", Cmd::Colour, false},      {"font", Cmd::Font, false},
    {"mode", Cmd::Mode, false},          {"pen", Cmd::Pen, false},
    {"scale", Cmd::Scale, false},        {"textsize", Cmd::TextSize, false},
    {"?text", Cmd::TextSize, false},     {"deletegroup", Cmd::DeleteGroup, false},
    {"enablegroup", Cmd::EnableGroup, false}, {"disablegroup", Cmd::DisableGroup, false},
    {"group", Cmd::Group, false},
};

// Null for an unknown name. Lengths are compared first, so a prefix does not match; only the given
// name is lowered, so the table's names must stay in lower case.
const CmdRow* find_command(const char* name) {
  for (const CmdRow& r : kCommands) {
    if (r.name.size() != std::strlen(name)) continue;
    bool same = true;
    for (size_t i = 0; i < r.name.size() && same; ++i)
      same = std::tolower(uint8_t(name[i])) == uint8_t(r.name[i]);
    if (same) return &r;
  }
  return nullptr;
}

// Commands that act at once and are not recorded. Group is absent because it is recorded like a
// drawing command, and Draw handles it before asking here.
bool is_immediate(Cmd c) {
  switch (c) {
    case Cmd::State: case Cmd::Reset: case Cmd::Copy: case Cmd::GetBitmap: case Cmd::TextSize:
    case Cmd::DeleteGroup: case Cmd::EnableGroup: case Cmd::DisableGroup: return true;
    default: return false;
  }
}

}  // namespace

// The default scales must be fetched before DrawDefault, which copies them into the current ones.
// The owner and canvas are used at once, so neither may be null.
QwiDraw::QwiDraw(QwiObj* owner, TCanvas* canvas) : canvas_(canvas), owner_(owner) {
  owner_->GetObjectScale(&default_xscale_, &default_yscale_, false);
  DrawDefault(true);
}

// The brush refers to a pattern that this object owns, so it must let go before the pattern is
// freed.
QwiDraw::~QwiDraw() {
  if (canvas_ && canvas_->Brush && canvas_->Brush->Bitmap == brush_pattern_.get()) canvas_->Brush->Bitmap = nullptr;
}

// Null unless chart units were chosen with scale 7 and the owner is a chart. The conversions below
// then use the linear scale and offset.
MChart* QwiDraw::chart() const {
  return chart_ && owner_->class_number == kChartClass ? dynamic_cast<MChart*>(owner_->control) : nullptr;
}

int QwiDraw::UserXtoPixels(double v) const {
  if (MChart* c = chart()) return pixels(c->UserXtoPixels(v));
  return pixels(v * xscale_ + xoffset_);
}
int QwiDraw::UserYtoPixels(double v) const {
  if (MChart* c = chart()) return pixels(c->UserYtoPixels(v));
  return pixels(v * yscale_ + yoffset_);
}
// Widths and heights are distances, so the offset is left out: at scale 4 and offset -40, the
// position 15 is pixel 20 but the width 15 is 60 pixels.
int QwiDraw::UserWidthtoPixels(double v) const {
  if (MChart* c = chart()) return pixels(c->UserWidthtoPixels(v));
  return pixels(v * xscale_);
}
int QwiDraw::UserHeighttoPixels(double v) const {
  if (MChart* c = chart()) return pixels(c->UserHeighttoPixels(v));
  return pixels(v * yscale_);
}
// The inverse for a width, not rounded: at 4 pixels to the unit, 10 pixels are 2.5 units.
double QwiDraw::PixelsWidthtoUser(int p) const {
  if (MChart* c = chart()) return c->PixelsWidthtoUser(p);
  return p / xscale_;
}
double QwiDraw::PixelsHeighttoUser(int p) const {
  if (MChart* c = chart()) return c->PixelsHeighttoUser(p);
  return p / yscale_;
}

bool QwiDraw::IsHiddenGroup(int32_t group) const {
  return std::find(disabled_.begin(), disabled_.end(), group) != disabled_.end();
}

// Puts the pen, brush, font and coordinates back to their starting state. The current group goes
// back to 0 only on request: the default command and a replay keep it.
void QwiDraw::DrawDefault(bool reset_group) {
  if (reset_group) group_ = 0;
  TCanvas* c = canvas_;
  c->Pen->Color = 0;
  c->Pen->Mode = 4;
  c->Pen->Style = 0;
  c->Pen->Width = 1;
  // Detached before the reset, which would otherwise free a bitmap the brush still uses.
  if (c->Brush->Bitmap == brush_pattern_.get()) c->Brush->Bitmap = nullptr;
  brush_pattern_.reset();
  c->Brush->Color = 0xFFFFFF;
  c->Brush->Style = 0;
  text_background_ = 0xFFFFFF;
  background_mode_ = 0;
  TFont* f = c->Font;
  f->Color = 0;
  f->Size = 10;
  f->Name = AnsiString("Arial");
  f->Style = 0;
  f->Orientation = 0;
  chart_ = false;
  yoffset_ = xoffset_ = 0;
  yscale_ = default_yscale_;
  xscale_ = default_xscale_;
  // With the extent off, RethinkScale leaves the default scales alone until another scale command
  // sets one.
  extent_ = false;
}

bool QwiDraw::SurfaceSize(int& width, int& height) const {
  TControl* control = owner_->control;
  if (!control) return false;
  width = control->ClientWidth;
  height = control->ClientHeight;
  return true;
}

void QwiDraw::Refresh() {
  if (owner_->control) owner_->control->Repaint();
}

// Draws the recording on the target from the default state, in recorded order, by pointing canvas_
// at it for the duration. Commands run without recording, so the list does not grow while it is
// walked, and each gets back the data kept from its first drawing.
void QwiDraw::Replay(TCanvas* target) {
  TCanvas* saved = canvas_;
  // The own canvas's brush keeps its pattern while another canvas is drawn.
  std::unique_ptr<Graphics::TBitmap> own_pattern;
  // Set aside because DrawDefault resets brush_pattern_, which would free the bitmap that the own
  // canvas's brush may still use.
  if (target != saved) own_pattern = std::move(brush_pattern_);
  canvas_ = target;
  DrawDefault(false);
  for (Recorded& r : commands_) {
    if (IsHiddenGroup(r.group)) continue;
    try {
      (void)Draw(r.value.data(), false, true, &r.data);
    } catch (...) {
      // A command that fails in a replay is skipped.
    }
  }
  if (target != saved) {
    // The target's brush lets go of the last replayed pattern before the next assignment frees it.
    if (target->Brush->Bitmap == brush_pattern_.get()) target->Brush->Bitmap = nullptr;
    brush_pattern_ = std::move(own_pattern);
  }
  canvas_ = saved;
}

void QwiDraw::ReplayCommands() { Replay(canvas_); }
void QwiDraw::DrawToCanvas(TCanvas* canvas) { Replay(canvas); }

// Fits the extent to the present client area. With a width of 400 pixels, an extent 100 wide and a
// left edge of 10, the scale is 4 and the offset -40, so 10 falls on pixel 0 and 110 on pixel 400.
void QwiDraw::RethinkScale() {
  if (!extent_) return;
  int w, h;
  // Without a control there is nothing to measure. A replay catches this throw and skips the
  // command; a direct Draw lets it through to its caller.
  if (!SurfaceSize(w, h)) throw 0;
  xscale_ = w / ext_width_;
  yscale_ = h / ext_height_;
  yoffset_ = -(yscale_ * ext_top_);
  xoffset_ = -(xscale_ * ext_left_);
}

// Takes a command as plain text, as a list beginning with its name, as a list of commands, or
// enclosed in a nested scalar. Immediate commands return from within; the others reach the end,
// where they are recorded.
int QwiDraw::Draw(const uint8_t* command, bool record, bool replaying, QwiDrawData* given) {
  QwiDrawData local;
  QwiDrawData& data = given ? *given : local;
  // Taken before a group command can change the group. In a replay `record` is false, and Replay
  // has already passed over the hidden groups.
  const bool hidden = record && IsHiddenGroup(group_);
  ValueView v(command);
  int rc = kQwiOk;

  if (v.chars() && v.rank() <= 1) {
    char name[32] = {};
    if (int e = get_translated_text(command, name, 30)) return e;
    const CmdRow* row = find_command(name);
    // The form must suit the command: a name that needs arguments is refused as plain text, just
    // as a simple one is refused in a list.
    if (!row || !row->simple) return kQwiDomain;
    switch (row->cmd) {
      // These four return at once and so are not recorded, unlike clear and default, which break
      // out to the recording step.
      case Cmd::State: return DrawState();
      case Cmd::Reset: return DrawReset();
      case Cmd::Copy: return DrawCopy();
      case Cmd::GetBitmap: return DrawGetBitmap();
      case Cmd::Clear:
        if (!hidden) DrawClear();
        break;
      default:
        if (!hidden) DrawDefault(false);
        break;
    }
  } else if (v.nested() && v.rank() == 1) {
    if (v.count() == 0) return kQwiOk;
    const uint8_t* first = v.item(0);
    if (!first) return kQwiDomain;
    ValueView f(first);
    // A nested first item means a list of commands. Each is drawn and recorded on its own, and the
    // first error stops the list, with the commands before it left drawn and recorded.
    if (f.nested()) {
      for (uint64_t i = 0; i < v.count(); ++i) {
        const uint8_t* it = v.item(i);
        if (!it) return kQwiDomain;
        if (int e = Draw(it, record, false, nullptr)) return e;
      }
      return kQwiOk;
    }
    if (!f.chars() || f.rank() > 1) return kQwiDomain;
    char name[32] = {};
    if (int e = get_translated_text(first, name, 30)) return e;
    const CmdRow* row = find_command(name);
    if (!row || row->simple) return kQwiDomain;
    if (row->cmd == Cmd::Group) {
      // A replay ignores the number, since each recorded command carries its own group.
      if (record) {
        // A group command needs its number: nothing after the name is
        // refused, never read from beyond the value.
        if (v.count() < 2) return kQwiLength;
        uint8_t error = 0;
        const int32_t g = get_nth_arg(1, command, 7, error);
        if (error || g < 0) return kQwiDomain;
        // Set before the recording step, so the group command itself belongs to the new group and
        // goes when that group is deleted.
        group_ = g;
      }
    } else if (is_immediate(row->cmd)) {
      switch (row->cmd) {
        case Cmd::TextSize: return DrawTextSize(command);
        default: {
          std::vector<int32_t> groups;
          if (int e = GroupNumbers(command, groups)) return e;
          if (row->cmd == Cmd::DeleteGroup) {
            for (int32_t g : groups) commands_.remove_if([g](const Recorded& r) { return r.group == g; });
            Refresh();
          } else if (row->cmd == Cmd::DisableGroup) {
            // Compared with the groups disabled before this request: with 2 already disabled, a
            // request for 2 and 3 adds just 3.
            std::vector<int32_t> before = disabled_;
            for (int32_t g : groups)
              if (std::find(before.begin(), before.end(), g) == before.end()) disabled_.push_back(g);
            Refresh();
          } else {
            const size_t n = disabled_.size();
            disabled_.erase(std::remove_if(disabled_.begin(), disabled_.end(),
                                           [&](int32_t d) {
                                             return std::find(groups.begin(), groups.end(), d) != groups.end();
                                           }),
                            disabled_.end());
            // Enabling groups that were not disabled changes nothing, so there is no repaint.
            if (disabled_.size() != n) Refresh();
          }
          return kQwiOk;
        }
      }
    } else if (!hidden) {
      rc = DrawCommand(command, row, data);
    }
  } else if (v.nested() && v.rank() == 0) {
    const uint8_t* inner = v.item(0);
    if (!inner) return kQwiDomain;
    ValueView w(inner);
    // One level of enclosure is removed and the inner value is what gets recorded. A scalar
    // enclosed in another scalar is refused, not unwrapped again.
    if ((w.chars() && w.rank() <= 1) || (w.nested() && w.rank() == 1)) return Draw(inner, record, replaying, given);
    return kQwiDomain;
  } else if (v.nested()) {
    return kQwiRank;
  } else {
    return kQwiDomain;
  }

  // A hidden command is recorded although it was not drawn, so that enabling its group can show it
  // later. A command that failed is not recorded, nor is any while the owner's autodraw is off.
  if ((rc == kQwiOk || hidden) && record && owner_->autodraw) {
    Recorded r;
    try {
      r.value.assign(command, command + v.total());
    } catch (const std::bad_alloc&) {
      return kQwiNoMemory;
    }
    std::memset(r.value.data(), 0, 4);
    r.group = group_;
    // Whatever the drawing stored in the data moves into the record, and Replay passes it back to
    // the same command.
    r.data = std::move(data);
    commands_.push_back(std::move(r));
    return kQwiOk;
  }
  return hidden ? kQwiOk : rc;
}

// `which` must point to a row of the command table; it is passed untyped because the row's type is
// local to this source.
int QwiDraw::DrawCommand(const uint8_t* c, const void* which, QwiDrawData& data) {
  const CmdRow* row = static_cast<const CmdRow*>(which);
  switch (row->cmd) {
    case Cmd::Bitmap: return DrawBitmap(c, data);
    case Cmd::Chord: return DrawCircle(c, true);
    case Cmd::Circle: return DrawCircle(c, false);
    case Cmd::Ellipse: return DrawRect(c, true);
    case Cmd::Line: return DrawLine(c, false);
    case Cmd::Poly: return DrawLine(c, true);
    case Cmd::Rect: return DrawRect(c, false);
    case Cmd::Seg: return DrawSeg(c);
    case Cmd::Text: return DrawText(c);
    case Cmd::Brush: return DrawBrush(c, data);
    case Cmd::Colour: return DrawColour(c);
    case Cmd::Font: return DrawFont(c);
    case Cmd::Mode: return DrawMode(c);
    case Cmd::Pen: return DrawPen(c);
    case Cmd::Scale: return DrawScale(c);
    default: return kQwiNonce;  // point, clip, window
  }
}

// Accepts the numbers as one vector after the name or as separate scalars. When the second item is
// a vector, later items are not looked at. No numbers at all is no error, and after an error `out`
// may be partly filled.
int QwiDraw::GroupNumbers(const uint8_t* command, std::vector<int32_t>& out) {
  ValueView v(command);
  if (v.count() < 2) return kQwiOk;
  const uint8_t* first = v.item(1);
  if (!first) return kQwiDomain;
  ValueView f(first);
  if (f.nested()) return kQwiDomain;
  if (f.rank() == 1) {
    for (uint64_t i = 0; i < f.count(); ++i) {
      int32_t g;
      if (!f.integer(i, g) || g < 0) return kQwiDomain;
      out.push_back(g);
    }
    return kQwiOk;
  }
  if (f.rank() != 0) return kQwiRank;
  for (uint64_t i = 1; i < v.count(); ++i) {
    double d;
    int32_t g;
    const uint8_t* it = v.item(i);
    if (!it || !ValueView::scalar_number(it, d) || ValueView(it).rank() != 0 || !ValueView(it).integer(0, g) || g < 0)
      return kQwiDomain;
    out.push_back(g);
  }
  return kQwiOk;
}

int QwiDraw::DrawState() {
  std::vector<Image> items;
  for (const Recorded& r : commands_) {
    ValueView v(r.value.data());
    // A text command is enclosed so that the state can be given back to Draw. If its first item
    // were the bare text 'clear', Draw would take the whole list for one command and refuse it.
    if (v.chars())
      items.push_back(nested_image({r.value}, {}));
    else
      items.push_back(r.value);
  }
  // Added as the last command, so that drawing the state again disables the same groups: groups 2
  // and 5 give a list of three items.
  if (!disabled_.empty()) {
    std::vector<Image> d{translated_text_image("DisableGroup")};
    for (int32_t g : disabled_) d.push_back(integer_image({g}, true));
    items.push_back(nested_image(d, {uint32_t(d.size())}));
  }
  // An empty recording gives an empty nested vector, which Draw accepts and does nothing with.
  Image result = items.empty() ? nested_image({empty_text_image()}, {0}) : nested_image(items, {uint32_t(items.size())});
  if (owner_->System()) owner_->System()->SetQwiResult(std::move(result));
  return kQwiOk;
}

// The lists are emptied before the repaint, so that a replay it leads to finds nothing to draw.
int QwiDraw::DrawReset() {
  commands_.clear();
  disabled_.clear();
  rescale_ = false;
  DrawDefault(true);
  Refresh();
  return kQwiOk;
}

void QwiDraw::DrawClear() {
  TControl* control = owner_->control;
  if (owner_->class_number == 20 && !control) {
    std::vector<uint8_t> ignored(64);
    (void)owner_->GetProperty(282, ignored.data(), int32_t(ignored.size()));
    return;
  }
  int w, h;
  if (!SurfaceSize(w, h)) return;
  // The rectangle is given as top, left, bottom, right, so the height comes before the width. The
  // fill uses the current brush, which an earlier brush command may have changed.
  canvas_->FillRect(TRect{0, 0, h, w});
}

int QwiDraw::DrawCopy() {
  int w, h;
  if (!SurfaceSize(w, h)) return kQwiNonce;
  TMetafile picture;
  picture.SetBoundsRect(Rect{0, 0, int16_t(h), int16_t(w)});
  {
    // The inner block destroys the metafile canvas before the picture is copied to the clipboard.
    TMetafileCanvas canvas(&picture, 0);
    Replay(&canvas);
  }
  picture.CopyToClipboard();
  return kQwiOk;
}

int QwiDraw::DrawGetBitmap() {
  int w, h;
  if (!SurfaceSize(w, h)) return kQwiNonce;
  // At most 67108864 pixels, so that the buffer below, four bytes a pixel and 64 more, still has a
  // size that fits int32_t.
  if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 26)) return kQwiNoMemory;
  Graphics::TBitmap bitmap(16);
  bitmap.SetBoundsRect(Rect{0, 0, int16_t(h), int16_t(w)});
  Graphics::TBitmapCanvas* target = bitmap.Canvas.get();
  // The background is painted here because Replay resets the drawing state but clears nothing.
  target->Brush->Color = 0xFFFFFF;
  target->Brush->Style = 0;
  target->FillRect(TRect{0, 0, h, w});
  Replay(target);
  // The 64 spare bytes cover the 20-byte header and the rule that the result be smaller than its
  // space: a 2 by 2 bitmap takes 36 of 80. The excess is trimmed afterwards.
  std::vector<uint8_t> space(size_t(int64_t(w) * h * 4 + 64));
  if (int rc = return_apl_data_from_bitmap(space.data(), &bitmap, int32_t(space.size()))) return rc;
  space.resize(image_total(space.data()));
  if (owner_->System()) owner_->System()->SetQwiResult(std::move(space));
  return kQwiOk;
}

// The count of numbers picks the form: one is a scale mode, two are height and width from the
// origin, four are top, left, height and width, and five are those four after a leading 0.
int QwiDraw::DrawScale(const uint8_t* command) {
  ValueView v(command);
  const uint64_t n = v.count() - 1;
  uint8_t error = 0;
  if (n == 1) {
    const int32_t mode = get_nth_arg(1, command, 7, error);
    if (error) return kQwiDomain;
    if (mode == 7 && owner_->class_number == kChartClass) {
      chart_ = true;
      extent_ = false;
      return kQwiOk;
    }
    if (mode < 1 || mode > 6) return kQwiDomain;
    const int32_t saved = owner_->scale_mode;
    // The owner's mode is borrowed while its scale is worked out and then put back, so the command
    // changes the drawing's scale but not the owner's property.
    owner_->scale_mode = mode;
    owner_->GetObjectScale(&xscale_, &yscale_, false);
    owner_->scale_mode = saved;
    chart_ = extent_ = false;
    return kQwiOk;
  }
  double top = 0, left = 0, h, w;
  if (n == 2) {
    h = get_nth_float(1, command, error);
    w = get_nth_float(2, command, error);
  } else if (n == 4 || n == 5) {
    uint32_t at = 1;
    if (n == 5) {
      const int32_t zero = get_nth_arg(1, command, 7, error);
      if (error || zero != 0) return kQwiDomain;
      at = 2;
    }
    top = get_nth_float(at, command, error);
    left = get_nth_float(at + 1, command, error);
    h = get_nth_float(at + 2, command, error);
    w = get_nth_float(at + 3, command, error);
  } else {
    return kQwiLength;
  }
  // RethinkScale divides by both, so zero is refused. Negative extents are accepted and turn an
  // axis round: top 100 and height -100 on 200 pixels give scale -2 and offset 200, so 0 is at the
  // bottom and 100 at the top.
  if (error || h == 0 || w == 0) return kQwiDomain;
  chart_ = false;
  rescale_ = true;
  ext_top_ = top;
  ext_left_ = left;
  ext_height_ = h;
  ext_width_ = w;
  // Must be set before the call below, which returns at once while no extent is in force.
  extent_ = true;
  RethinkScale();
  return kQwiOk;
}

}  // namespace zolt
