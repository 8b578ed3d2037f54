// Recording, reading and replaying pictures (format: picture_format.md).
#include "platform/picture.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/copybits.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Records drawing as a byte stream of opcodes with big-endian operands, and checks or replays such
// streams. A recorder writes the header when it is made, puts changed port state ahead of each
// command, and needs finish as its last call to end the stream and fill in the size. One
// interpreter, run, serves both validation and drawing: without a port it parses the operands and
// draws nothing. Replay maps the picture's frame onto a destination rectangle and alters the
// port's state as it goes, so DrawPicture saves that state and puts it back.
enum Op : uint8_t {
  kOpFgColor = 0x01,
  kOpBkColor = 0x02,
  kOpPenSize = 0x03,
  kOpPenMode = 0x04,
  kOpPenPat = 0x05,
  kOpBkPat = 0x06,
  kOpTxFont = 0x07,
  kOpTxFace = 0x08,
  kOpTxMode = 0x09,
  kOpTxSize = 0x0A,
  kOpClip = 0x0B,
  // Six kinds of eight codes each take 0x20 to 0x4F, clear of the opcodes from 0x60 on. Kind 2
  // with verb 1 is 0x20 + 16 + 1 = 0x31.
  kOpShape = 0x20,  // 0x20 + shape kind * 8 + verb
  kOpLine = 0x60,
  kOpText = 0x61,
  kOpRotatedText = 0x62,
  kOpPixels = 0x63,
  kOpEnd = 0xFF,
};

constexpr uint8_t kMagic[4] = {'Z', 'P', 'I', 'C'};
constexpr uint16_t kVersion = 1;
// Size word, frame, magic and version make 16 bytes, so the first opcode sits at offset 16.
constexpr std::size_t kHeaderSize = 2 + 8 + 4 + 2;
constexpr std::size_t kQuickDrawHeaderSize = 2 + 8;
// Limits a reader enforces on what a picture may ask for.
constexpr int32_t kMaxPixels = 1 << 24;
// The largest count a 16-bit count field can hold; the writers cut longer lists and texts to it.
constexpr uint16_t kMaxCount = 0xFFFF;

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint8_t v) { out_.push_back(v); }
  // High byte first, whatever the host's byte order: 0x1234 is stored as 0x12, 0x34. Reader::u16
  // relies on this.
  void u16(uint16_t v) {
    out_.push_back(uint8_t(v >> 8));
    out_.push_back(uint8_t(v));
  }
  void i16(int16_t v) { u16(uint16_t(v)); }
  // The order is top, left, bottom, right, and a point is v before h; Reader::rect and
  // Reader::point must keep to the same order.
  void rect(const Rect& r) {
    i16(r.top);
    i16(r.left);
    i16(r.bottom);
    i16(r.right);
  }
  void point(Point p) {
    i16(p.v);
    i16(p.h);
  }
  void colour(const RGBColor& c) {
    u16(c.red);
    u16(c.green);
    u16(c.blue);
  }
  void pattern(const Pattern& p) { out_.insert(out_.end(), p.pat.begin(), p.pat.end()); }
  void rgb(uint32_t px) {
    u8(uint8_t(px >> 16));
    u8(uint8_t(px >> 8));
    u8(uint8_t(px));
  }
  void bytes(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void region(const Region& r) {
    auto rects = r.rects();
    std::size_t n = std::min<std::size_t>(rects.size(), kMaxCount);
    u16(uint16_t(n));
    for (std::size_t i = 0; i < n; ++i) {
      // Region rectangles have 32-bit edges but the stream holds 16-bit ones, so an edge at 40000
      // is written as 32767 instead of wrapping to a negative number.
      auto c = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
      rect(Rect{c(rects[i].top), c(rects[i].left), c(rects[i].bottom), c(rects[i].right)});
    }
  }

 private:
  std::vector<uint8_t>& out_;
};

// Reads the big-endian values Writer produces. Failure sticks: after one read past the end,
// further reads yield zeros or empty values and ok() stays false, so a caller may read several
// operands and test once.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  bool ok() const { return ok_; }
  bool at_end() const { return pos_ >= in_.size(); }
  std::size_t remaining() const { return in_.size() - pos_; }
  uint8_t u8() {
    if (!need(1)) return 0;
    return in_[pos_++];
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = uint16_t(in_[pos_] << 8 | in_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  int16_t i16() { return int16_t(u16()); }
  Rect rect() {
    Rect r;
    r.top = i16();
    r.left = i16();
    r.bottom = i16();
    r.right = i16();
    return r;
  }
  Point point() {
    Point p;
    p.v = i16();
    p.h = i16();
    return p;
  }
  RGBColor colour() {
    RGBColor c;
    c.red = u16();
    c.green = u16();
    c.blue = u16();
    return c;
  }
  Pattern pattern() {
    Pattern p;
    for (auto& b : p.pat) b = u8();
    return p;
  }
  // Pixels as red, green, blue bytes.
  void rgb(std::vector<uint32_t>& out) {
    for (auto& px : out) {
      // The three reads are separate statements because the operands of | have no fixed order of
      // evaluation; in a single expression the colour bytes could be swapped.
      uint32_t c = uint32_t(u8()) << 16;
      c |= uint32_t(u8()) << 8;
      px = c | u8();
    }
  }
  // The result points into the input bytes and is not a copy, so it is valid only as long as they
  // are.
  std::string_view bytes(std::size_t n) {
    if (!need(n)) return {};
    std::string_view s(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  Region region() {
    uint16_t n = u16();
    // Each rectangle takes 8 bytes, so a count the remaining input cannot cover fails here, before
    // the list grows. The result is then an empty region.
    if (!need(std::size_t(n) * 8)) return Region();
    std::vector<IRect> rects;
    for (uint16_t i = 0; i < n; ++i) {
      Rect q = rect();
      rects.push_back(IRect{q.left, q.top, q.right, q.bottom});
    }
    return Region::FromRects(rects);
  }
  void fail() { ok_ = false; }

 private:
  bool need(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap; testing pos_ + n against the size
    // could overflow for a large n.
    if (!ok_ || in_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  std::span<const uint8_t> in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The frame of a picture's bytes (valid header assumed).
Rect frame_of(std::span<const uint8_t> bytes) {
  // Skips the size word; the frame follows it directly.
  Reader r(bytes.subspan(2));
  return r.rect();
}

// Maps picture coordinates onto the destination.
struct Mapping {
  Rect frame, dst;
  int32_t fw, fh, dw, dh;
  Mapping(const Rect& f, const Rect& d) : frame(f), dst(d) {
    // An empty frame counts as one pixel wide and high, which keeps scale from dividing by zero.
    fw = std::max(1, RectWidth(f));
    fh = std::max(1, RectHeight(f));
    dw = RectWidth(d);
    dh = RectHeight(d);
  }
  static int32_t scale(int32_t v, int32_t num, int32_t den) {
    int64_t p = int64_t(v) * num;
    int64_t q = p / den;
    // Division truncates toward zero, so a negative quotient with a remainder is lowered by one to
    // round down. Scaling -5 by 1/2 gives -2 and then -3, while 5 gives 2, so steps stay even
    // across the frame's origin.
    if ((p % den != 0) && ((p < 0) != (den < 0))) --q;
    return int32_t(std::clamp<int64_t>(q, -65536, 65536));
  }
  static int16_t c16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }
  int16_t x(int32_t v) const { return c16(int64_t(dst.left) + scale(v - frame.left, dw, fw)); }
  int16_t y(int32_t v) const { return c16(int64_t(dst.top) + scale(v - frame.top, dh, fh)); }
  // Lengths, unlike positions, ignore the frame's origin, and a positive one scales to at least 1
  // so that thin pens survive shrinking. Width 1 in a frame of 100 drawn 20 wide gives 0, raised
  // to 1. Zero and negative values pass unchanged.
  int16_t w(int32_t v) const { return v > 0 ? int16_t(std::max(1, scale(v, dw, fw))) : int16_t(v); }
  int16_t h(int32_t v) const { return v > 0 ? int16_t(std::max(1, scale(v, dh, fh))) : int16_t(v); }
  Point pt(Point p) const { return MakePoint(x(p.h), y(p.v)); }
  Rect rect(const Rect& r) const { return MakeRect(x(r.left), y(r.top), x(r.right), y(r.bottom)); }
  Region region(const Region& r) const {
    std::vector<IRect> rects;
    // Edges are mapped, not sizes, so rectangles that shared an edge still share it after scaling
    // and no gaps open between them.
    for (auto& q : r.rects()) rects.push_back(IRect{x(q.left), y(q.top), x(q.right), y(q.bottom)});
    return Region::FromRects(rects);
  }
};

// Replays (port non-null) or only checks (port null) a picture's commands.
bool run(std::span<const uint8_t> bytes, GrafPort* port, const Rect& dst) {
  if (bytes.size() < kHeaderSize) return false;
  Reader r(bytes);
  // The size word is read past and not compared, since it holds only the low 16 bits of the
  // length. The end opcode finishes the stream, and bytes after it are ignored.
  r.u16();
  Rect frame = r.rect();
  std::string_view magic = r.bytes(4);
  if (magic != std::string_view(reinterpret_cast<const char*>(kMagic), 4)) return false;
  if (r.u16() != kVersion) return false;
  Mapping map(frame, dst);
  Region base_clip;
  // Recorded clips are each cut against this starting clip and not against the one before, so a
  // later clip may grow again but never beyond what the caller allowed.
  if (port) base_clip = port->clipRgn;
  for (;;) {
    uint8_t op = r.u8();
    if (!r.ok()) return false;
    if (op == kOpEnd) return true;
    switch (op) {
      case kOpFgColor: {
        RGBColor c = r.colour();
        // Operands are read with or without a port, so that checking consumes the same bytes as
        // replaying. The port changes only once the whole operand was there; the other state
        // opcodes follow the same pattern.
        if (port && r.ok()) port->rgbFgColor = c;
        break;
      }
      case kOpBkColor: {
        RGBColor c = r.colour();
        if (port && r.ok()) port->rgbBkColor = c;
        break;
      }
      case kOpPenSize: {
        // Declarators are evaluated left to right, so h is read before v, the order sync writes
        // them in. This differs from points, which store v first.
        int16_t h = r.i16(), v = r.i16();
        if (port && r.ok()) port->pen.pnSize = MakePoint(map.w(h), map.h(v));
        break;
      }
      case kOpPenMode: {
        int16_t m = r.i16();
        if (port && r.ok()) port->pen.pnMode = m;
        break;
      }
      case kOpPenPat: {
        Pattern p = r.pattern();
        if (port && r.ok()) port->pen.pnPat = p;
        break;
      }
      case kOpBkPat: {
        Pattern p = r.pattern();
        if (port && r.ok()) port->bkPat = p;
        break;
      }
      case kOpTxFont: {
        uint8_t n = r.u8();
        std::string name(r.bytes(n));
        if (port && r.ok()) {
          // An empty name means the system font. The recorder writes one for both the system and
          // the application font.
          int16_t num = systemFont;
          if (!name.empty()) GetFNum(name, &num);
          port->txFont = num;
        }
        break;
      }
      case kOpTxFace: {
        int16_t f = r.i16();
        if (port && r.ok()) port->txFace = f;
        break;
      }
      case kOpTxMode: {
        int16_t m = r.i16();
        if (port && r.ok()) port->txMode = m;
        break;
      }
      case kOpTxSize: {
        int16_t s = r.i16();
        // A size of zero or less stands for the default size, which has to be put in before
        // scaling because map.h leaves such values unscaled.
        if (port && r.ok()) port->txSize = map.h(s > 0 ? s : kDefaultTextSize);
        break;
      }
      case kOpClip: {
        Region c = r.region();
        if (port && r.ok()) port->clipRgn = base_clip.intersected(map.region(c));
        break;
      }
      case kOpLine: {
        Point a = r.point(), b = r.point();
        if (port && r.ok()) {
          // MoveTo, LineTo and the text calls take no port and draw into the current one, so the
          // port passed to run has to be the current port.
          MoveTo(map.x(a.h), map.y(a.v));
          LineTo(map.x(b.h), map.y(b.v));
        }
        break;
      }
      case kOpText: {
        Point at = r.point();
        uint16_t n = r.u16();
        std::string_view s = r.bytes(n);
        if (port && r.ok()) {
          MoveTo(map.x(at.h), map.y(at.v));
          DrawText(s);
        }
        break;
      }
      case kOpRotatedText: {
        Point at = r.point();
        int16_t tenths = r.i16(), drop = r.i16();
        uint16_t n = r.u16();
        std::string_view s = r.bytes(n);
        if (port && r.ok()) DrawTextRotated(s, map.pt(at), tenths, map.h(drop));
        break;
      }
      case kOpPixels: {
        uint16_t w = r.u16(), h = r.u16();
        Rect d = r.rect();
        int16_t mode = r.i16();
        // Tested before the pixel map is sized, so a few bytes cannot ask for a huge allocation.
        // 5000 by 4000 is 20,000,000 pixels, above the limit of 16,777,216, and is refused; a
        // smaller image must also have its 3 bytes per pixel present.
        if (!r.ok() || int64_t(w) * h > kMaxPixels || r.remaining() < std::size_t(w) * h * 3) return false;
        PixMap pm;
        pm.resize(w, h);
        pm.bounds = MakeRect(0, 0, w, h);
        r.rgb(pm.pixels);
        if (port && r.ok()) CopyBits(&pm, &port->pixmap, pm.bounds, map.rect(d), mode, nullptr);
        break;
      }
      default: {
        // Accepts 0x20 to 0x4F with verbs 0 to 5, so codes 6 and 7 of each group of eight are
        // refused. For 0x31 the offset is 17: 17 >> 3 is kind 2 and 17 & 7 is verb 1.
        if (op < kOpShape || op >= kOpShape + 6 * 8 || (op & 7) > 5) return false;
        Shape s;
        s.kind = ShapeKind((op - kOpShape) >> 3);
        Verb verb = Verb(op & 7);
        switch (s.kind) {
          case ShapeKind::kRect:
          case ShapeKind::kOval: s.rect = r.rect(); break;
          case ShapeKind::kRoundRect:
          case ShapeKind::kArc:
            s.rect = r.rect();
            s.a = r.i16();
            s.b = r.i16();
            break;
          case ShapeKind::kPoly: {
            uint16_t n = r.u16();
            // A point takes 4 bytes, so a count larger than the data can hold is refused before
            // the list grows.
            if (r.remaining() < std::size_t(n) * 4) return false;
            for (uint16_t i = 0; i < n; ++i) s.points.push_back(r.point());
            break;
          }
          case ShapeKind::kRgn: s.rgn = r.region(); break;
        }
        Pattern pat;
        PixPat tile;
        if (verb == Verb::kFill) pat = r.pattern();
        if (verb == Verb::kFillC) {
          tile.width = r.u16();
          tile.height = r.u16();
          std::size_t count = std::size_t(tile.width) * tile.height;
          // The tile's size is checked before its pixels are allocated, as for images. A 0 by 0
          // tile passes, which the recorder writes for one that is too large.
          if (!r.ok() || count > std::size_t(kMaxPixels) || r.remaining() < count * 3) return false;
          tile.pixels.resize(count);
          r.rgb(tile.pixels);
        }
        // A shape with missing operands ends the run before anything of it is drawn; commands
        // already replayed stay on the port.
        if (!r.ok()) return false;
        if (port) {
          switch (s.kind) {
            case ShapeKind::kRoundRect:
              s.rect = map.rect(s.rect);
              // A round rectangle's a and b scale as lengths along with it, while an arc keeps its
              // recorded a and b and only its rectangle is mapped.
              s.a = map.w(s.a);
              s.b = map.h(s.b);
              break;
            case ShapeKind::kRect:
            case ShapeKind::kOval:
            case ShapeKind::kArc: s.rect = map.rect(s.rect); break;
            case ShapeKind::kPoly:
              for (auto& p : s.points) p = map.pt(p);
              break;
            case ShapeKind::kRgn: s.rgn = map.region(s.rgn); break;
          }
          DrawShape(s, verb, &pat, &tile);
        }
        break;
      }
    }
    if (!r.ok()) return false;
  }
}

}  // namespace

// The size is a placeholder until finish overwrites the first two bytes, so the picture's data
// must be empty at this point. The recorder keeps the plain pointer, and the picture has to
// outlive it.
PictureRecorder::PictureRecorder(Picture* pic, const Rect& frame) : pic_(pic) {
  Writer w(pic_->data);
  w.u16(0);
  w.rect(frame);
  w.bytes(std::string_view(reinterpret_cast<const char*>(kMagic), 4));
  w.u16(kVersion);
}

// Compares the port with the state last written and emits only the differences. The first call
// writes everything, since a replay starts from whatever state its port has. Text state has its
// own flag, so it is first written when text is drawn.
void PictureRecorder::sync(const GrafPort& port, bool text) {
  Writer w(pic_->data);
  if (!have_state_ || port.rgbFgColor != fg_) {
    w.u8(kOpFgColor);
    w.colour(fg_ = port.rgbFgColor);
  }
  if (!have_state_ || port.rgbBkColor != bk_) {
    w.u8(kOpBkColor);
    w.colour(bk_ = port.rgbBkColor);
  }
  if (!have_state_ || port.pen.pnSize != pen_.pnSize) {
    w.u8(kOpPenSize);
    w.i16(port.pen.pnSize.h);
    w.i16(port.pen.pnSize.v);
  }
  if (!have_state_ || port.pen.pnMode != pen_.pnMode) {
    w.u8(kOpPenMode);
    w.i16(port.pen.pnMode);
  }
  if (!have_state_ || port.pen.pnPat != pen_.pnPat) {
    w.u8(kOpPenPat);
    w.pattern(port.pen.pnPat);
  }
  // Copied only after the size, mode and pattern were compared; updating it sooner would hide a
  // change in the fields still to be tested.
  pen_ = port.pen;
  if (!have_state_ || port.bkPat != bkpat_) {
    w.u8(kOpBkPat);
    w.pattern(bkpat_ = port.bkPat);
  }
  if (!have_state_ || !(port.clipRgn == clip_)) {
    w.u8(kOpClip);
    w.region(clip_ = port.clipRgn);
  }
  have_state_ = true;
  if (!text) return;
  if (!have_text_ || port.txFont != font_) {
    std::string name;
    if (port.txFont != systemFont && port.txFont != applFont) GetFontName(port.txFont, &name);
    w.u8(kOpTxFont);
    // The length has one byte, so the count and the name are both cut to 255 bytes; they have to
    // agree or the reader loses its place.
    w.u8(uint8_t(std::min<std::size_t>(name.size(), 255)));
    w.bytes(std::string_view(name).substr(0, 255));
    font_ = port.txFont;
  }
  if (!have_text_ || port.txFace != face_) {
    w.u8(kOpTxFace);
    w.i16(face_ = port.txFace);
  }
  if (!have_text_ || port.txMode != mode_) {
    w.u8(kOpTxMode);
    w.i16(mode_ = port.txMode);
  }
  if (!have_text_ || port.txSize != size_) {
    w.u8(kOpTxSize);
    w.i16(size_ = port.txSize);
  }
  have_text_ = true;
}

void PictureRecorder::shape(const GrafPort& port, const Shape& s, Verb verb, const Pattern* pat, const PixPat* tile) {
  // Leaves before sync and the opcode, because a reader expects a tile's size and pixels after
  // this verb.
  if (verb == Verb::kFillC && !tile) return;
  sync(port, false);
  Writer w(pic_->data);
  w.u8(uint8_t(kOpShape + uint8_t(s.kind) * 8 + uint8_t(verb)));
  switch (s.kind) {
    case ShapeKind::kRect:
    case ShapeKind::kOval: w.rect(s.rect); break;
    case ShapeKind::kRoundRect:
    case ShapeKind::kArc:
      w.rect(s.rect);
      w.i16(s.a);
      w.i16(s.b);
      break;
    case ShapeKind::kPoly: {
      std::size_t n = std::min<std::size_t>(s.points.size(), kMaxCount);
      w.u16(uint16_t(n));
      for (std::size_t i = 0; i < n; ++i) w.point(s.points[i]);
      break;
    }
    case ShapeKind::kRgn: w.region(s.rgn); break;
  }
  // The reader takes eight pattern bytes for each plain fill, so a missing pattern is written as
  // black.
  if (verb == Verb::kFill) w.pattern(pat ? *pat : kBlackPattern);
  if (verb == Verb::kFillC) {
    int32_t tw = std::min(tile->width, 0xFFFF), th = std::min(tile->height, 0xFFFF);
    // A tile over the pixel limit would make the reader refuse the whole picture, so it goes out
    // as 0 by 0 with no pixels, and the shape stays readable.
    if (int64_t(tw) * th > kMaxPixels) tw = th = 0;
    w.u16(uint16_t(tw));
    w.u16(uint16_t(th));
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) w.rgb(tile->pixels[std::size_t(y) * tile->width + x]);
  }
}

void PictureRecorder::line(const GrafPort& port, Point from, Point to) {
  sync(port, false);
  Writer w(pic_->data);
  w.u8(kOpLine);
  w.point(from);
  w.point(to);
}

void PictureRecorder::text(const GrafPort& port, Point baseline, std::string_view utf8) {
  sync(port, true);
  Writer w(pic_->data);
  // The cut counts bytes, not characters, so that the length fits its 16-bit field.
  utf8 = utf8.substr(0, kMaxCount);
  w.u8(kOpText);
  w.point(baseline);
  w.u16(uint16_t(utf8.size()));
  w.bytes(utf8);
}

void PictureRecorder::rotated_text(const GrafPort& port, Point anchor, int16_t tenths, int16_t drop,
                                   std::string_view utf8) {
  sync(port, true);
  Writer w(pic_->data);
  utf8 = utf8.substr(0, kMaxCount);
  w.u8(kOpRotatedText);
  w.point(anchor);
  w.i16(tenths);
  w.i16(drop);
  w.u16(uint16_t(utf8.size()));
  w.bytes(utf8);
}

void PictureRecorder::pixels(const GrafPort& port, const PixMap& src, const Rect& srcRect, const Rect& dstRect,
                             int16_t mode) {
  int32_t w = RectWidth(srcRect), h = RectHeight(srcRect);
  // Empty images and those over the limit are left out before any byte is written; the reader
  // would reject the entire picture for one that is too large.
  if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels) return;
  sync(port, false);
  Writer wr(pic_->data);
  wr.u8(kOpPixels);
  wr.u16(uint16_t(w));
  wr.u16(uint16_t(h));
  wr.rect(dstRect);
  wr.i16(mode);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Source coordinates are relative to the map's bounds: with srcRect.left 10 and bounds.left
      // 4, the first column is 6. Places outside the map are written white, so exactly w * h
      // pixels follow, as the header promises.
      int32_t px = srcRect.left + x - src.bounds.left, py = srcRect.top + y - src.bounds.top;
      wr.rgb((px >= 0 && px < src.width && py >= 0 && py < src.height) ? src.at(px, py) : 0xFFFFFF);
    }
}

void PictureRecorder::finish() {
  auto& d = pic_->data;
  d.push_back(kOpEnd);
  // Only the low 16 bits fit: a picture of 70000 bytes stores 4464, bytes 0x11 and 0x70.
  // GetPictureSize gives the full length.
  uint16_t size = uint16_t(d.size() & 0xFFFF);
  d[0] = uint8_t(size >> 8);
  d[1] = uint8_t(size);
}

PicHandle OpenCPicture(const OpenCPicParams& params) {
  GrafPort* port = CurrentPort();
  auto* pic = new Picture();
  // Discards the recorder of a recording that was not closed, so a port has at most one. The
  // picture returned is filled by later drawing and belongs to the caller, who frees it with
  // KillPicture.
  delete port->picSave;
  port->picSave = new PictureRecorder(pic, params.srcRect);
  return pic;
}

void ClosePicture() {
  GrafPort* port = CurrentPort();
  if (!port || !port->picSave) return;
  port->picSave->finish();
  delete port->picSave;
  port->picSave = nullptr;
}

void KillPicture(PicHandle pic) {
  GrafPort* port = CurrentPort();
  // A picture still being recorded loses its recorder first, or the next drawing on the port would
  // write into freed memory. Only the current port is looked at.
  if (port && port->picSave && port->picSave->picture() == pic) {
    delete port->picSave;
    port->picSave = nullptr;
  }
  delete pic;
}

// QuickDraw picture data (PICT): the toolbox's 10-byte header (size and
// frame) but commands of its own, which are not drawn here.
static bool is_quickdraw_picture(std::span<const uint8_t> bytes) {
  // Ten bytes or more without the magic at offset 10 count as QuickDraw data. Shorter data is left
  // to run, which refuses it, so nothing is drawn.
  return bytes.size() >= kQuickDrawHeaderSize &&
         !(bytes.size() >= kHeaderSize && bytes[10] == 'Z' && bytes[11] == 'P' && bytes[12] == 'I' && bytes[13] == 'C');
}

void DrawPicture(PicHandle pic, const Rect& dst) {
  GrafPort* port = CurrentPort();
  if (!pic || !port) return;
  if (is_quickdraw_picture(pic->data)) {
    // No renderer: the picture shows its frame.
    PenState pen = port->pen;
    // The frame is drawn with a standard pen whatever the port's pen was, which is put back
    // afterwards.
    PenNormal();
    FrameRect(dst);
    port->pen = pen;
    return;
  }
  PenState pen = port->pen;
  RGBColor fg = port->rgbFgColor, bk = port->rgbBkColor;
  Pattern bkpat = port->bkPat;
  Region clip = port->clipRgn;
  int16_t font = port->txFont, face = port->txFace, mode = port->txMode, size = port->txSize;
  // The result is not looked at: a picture that breaks off shows what came before, and the port's
  // state is restored either way. A new state opcode in run needs its field saved and restored
  // here too.
  run(pic->data, port, dst);
  port->pen = pen;
  port->rgbFgColor = fg;
  port->rgbBkColor = bk;
  port->bkPat = bkpat;
  port->clipRgn = clip;
  port->txFont = font;
  port->txFace = face;
  port->txMode = mode;
  port->txSize = size;
}

// Works for both kinds of picture, as the size word and frame come first in each. A null picture
// or one under 10 bytes gives an empty rectangle; out must not be null.
Rect* QDGetPictureBounds(PicHandle pic, Rect* out) {
  *out = pic && pic->data.size() >= kQuickDrawHeaderSize ? frame_of(pic->data) : Rect{};
  return out;
}

std::size_t GetPictureSize(PicHandle pic) { return pic ? pic->data.size() : 0; }

// The empty destination has no effect, since run maps coordinates only when it has a port.
bool ValidatePicture(std::span<const uint8_t> bytes) { return run(bytes, nullptr, Rect{}); }

PicHandle NewPictureFromBytes(std::span<const uint8_t> bytes) {
  // Malformed bytes give null, and so does QuickDraw data, which lacks the magic. Otherwise the
  // caller owns the new picture, which holds its own copy of the bytes.
  if (!ValidatePicture(bytes)) return nullptr;
  auto* pic = new Picture();
  pic->data.assign(bytes.begin(), bytes.end());
  return pic;
}

}  // namespace zolt
