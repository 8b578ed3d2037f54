// Reading colour-icon records and drawing colour icons.
#include "platform/color_icon.h"

#include <array>
#include <memory>
#include <string>

#include "platform/copybits.h"
#include "platform/reanimator.h"
#include "platform/resource_text.h"

namespace zolt {

namespace {

// Builds colour icons from two sources, a binary record and a text resource, and draws them
// through a mask. NewCIconFromRecord reads its fields in sequence through the bounds-checked
// Reader, while GetCIcon turns rows of key characters into the same layout of indexes, colours and
// mask bits. Both hold the unfinished icon in a unique_ptr, so every early return frees it, and
// release it to the caller, who ends it with DisposeCIcon. PlotCIcon then reads pixels only
// through colour and masked.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  void skip(std::size_t n) { take(n); }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p ? uint16_t(p[0] << 8 | p[1]) : 0;
  }
  uint32_t u32() {
    // The high half is read in a statement of its own, because the operands of | may be evaluated
    // in either order.
    const uint32_t hi = u16();
    return hi << 16 | u16();
  }
  Rect rect() {
    Rect r;
    r.top = int16_t(u16());
    r.left = int16_t(u16());
    r.bottom = int16_t(u16());
    r.right = int16_t(u16());
    return r;
  }
  std::vector<uint8_t> bytes(int64_t n) {
    // A negative length would turn into a huge one when converted to size_t.
    if (n < 0) {
      ok_ = false;
      return {};
    }
    const uint8_t* p = take(std::size_t(n));
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
  }

 private:
  const uint8_t* take(std::size_t n) {
    // Subtracting from the size can't wrap, as pos_ never passes it, whereas pos_ + n could. A
    // failure sticks: later reads give zeros or nothing, so callers can read a run of fields and
    // check ok() once.
    if (!ok_ || in_.size() - pos_ < n) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = in_.data() + pos_;
    pos_ += n;
    return p;
  }
  std::span<const uint8_t> in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

bool CIcon::masked(int x, int y) const {
  const std::size_t at = std::size_t(y) * maskRowBytes + std::size_t(x / 8);
  // Pixels beyond the mask data count as transparent. For x = 10 the test reads byte 1 of the row,
  // bit 5.
  return at < mask.size() && (mask[at] >> (7 - x % 8)) & 1;
}

int CIcon::index(int x, int y) const {
  const int bit = x * pixelSize;
  const std::size_t at = std::size_t(y) * rowBytes + std::size_t(bit / 8);
  if (at >= indexes.size()) return 0;
  // With 4 bits a pixel, x = 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half. Depths
  // of 1, 2, 4 and 8 never make a pixel straddle two bytes.
  const int shift = 8 - pixelSize - bit % 8;
  return (indexes[at] >> shift) & ((1 << pixelSize) - 1);
}

RGBColor CIcon::colour(int x, int y) const {
  const int i = index(x, y);
  return std::size_t(i) < colours.size() ? colours[std::size_t(i)] : kBlackColor;
}

CIconHandle NewCIconFromRecord(std::span<const uint8_t> record) {
  Reader r(record);
  auto icon = std::make_unique<CIcon>();
  // The pixel map.
  r.skip(4);
  icon->rowBytes = int16_t(r.u16() & 0x3FFF);
  icon->bounds = r.rect();
  r.skip(2 + 2 + 4 + 4 + 4 + 2);  // version, packing, resolutions, pixel type
  icon->pixelSize = int16_t(r.u16());
  r.skip(2 + 2 + 4 + 4 + 4);  // components, format, table, reserved
  // The mask and the icon bitmap.
  r.skip(4);
  icon->maskRowBytes = int16_t(r.u16() & 0x3FFF);
  const Rect maskBounds = r.rect();
  r.skip(4);
  const int64_t bitmapRowBytes = r.u16() & 0x3FFF;
  r.rect();
  r.skip(4);  // the data handle
  if (!r.ok()) return nullptr;
  const int64_t w = icon->width(), h = icon->height();
  const int ps = icon->pixelSize;
  if (w <= 0 || h <= 0 || w > kMaxCIconSide || h > kMaxCIconSide) return nullptr;
  if (ps != 1 && ps != 2 && ps != 4 && ps != 8) return nullptr;
  // A row must hold its whole width: 32 pixels of 4 bits need at least 16 bytes. Longer rows are
  // accepted as padding.
  if (int64_t(icon->rowBytes) * 8 < w * ps || int64_t(icon->maskRowBytes) * 8 < w) return nullptr;
  if (RectWidth(maskBounds) != w || RectHeight(maskBounds) != h) return nullptr;
  icon->mask = r.bytes(int64_t(icon->maskRowBytes) * h);
  icon->bitmap = r.bytes(bitmapRowBytes * h);
  // The colour table: seed, flags, the number of entries less one, then
  // value and colour of each.
  r.skip(4 + 2);
  // Read as signed, so a stored 0xFFFF is -1 and means an empty table, while 255 means 256
  // entries.
  const int64_t entries = int64_t(int16_t(r.u16())) + 1;
  if (!r.ok() || entries < 0 || entries > 256) return nullptr;
  // One slot for each index the depth can express, 16 for 4 bits, black until an entry fills it.
  // Entries with a larger value are read, to keep the position right, but dropped.
  icon->colours.assign(std::size_t(1) << ps, kBlackColor);
  for (int64_t i = 0; i < entries; ++i) {
    const uint16_t value = r.u16();
    RGBColor c;
    c.red = r.u16();
    c.green = r.u16();
    c.blue = r.u16();
    if (value < icon->colours.size()) icon->colours[value] = c;
  }
  icon->indexes = r.bytes(int64_t(icon->rowBytes) * h);
  if (!r.ok()) return nullptr;
  return icon.release();
}

void DisposeCIcon(CIconHandle icon) { delete icon; }

CIconHandle GetCIcon(int16_t id) {
  auto text = ResourceStore::GetText(ResKind::kColourIcon, id);
  if (!text) return nullptr;
  auto icon = std::make_unique<CIcon>();
  int w = 0, h = 0;
  // Index 0 is transparent; key characters take 1, 2 ... in order.
  std::array<int, 256> index{};
  std::vector<std::string> rows;
  // Slot 0 belongs to the transparent pixels, so the first key gets 1 and a 0 in index can mean an
  // undefined key.
  icon->colours.assign(1, kWhiteColor);
  for (auto& words : ResourceWords(*text)) {
    const std::string& key = words[0];
    if (key == "coloricon") continue;
    if (key == "size" && words.size() == 3) {
      if (!ResourceNumber(words[1], 1, 256, w) || !ResourceNumber(words[2], 1, 256, h)) return nullptr;
    } else if (key == "colour" && words.size() == 5 && words[1].size() == 1 && words[1] != ".") {
      auto k = static_cast<unsigned char>(words[1][0]);
      // Defining a key twice fails, and so does a colour past the 256th slot, since indexes are
      // stored in one byte.
      if (index[k] != 0 || icon->colours.size() >= 256) return nullptr;
      int c[3];
      for (int i = 0; i < 3; ++i)
        if (!ResourceNumber(words[std::size_t(i) + 2], 0, 65535, c[i])) return nullptr;
      index[k] = int(icon->colours.size());
      icon->colours.push_back(RGBColor{uint16_t(c[0]), uint16_t(c[1]), uint16_t(c[2])});
    } else if (key == "row" && words.size() == 2) {
      rows.push_back(words[1]);
    } else {
      return nullptr;
    }
  }
  if (w == 0 || int(rows.size()) != h) return nullptr;
  icon->bounds = MakeRect(0, 0, w, h);
  icon->pixelSize = 8;
  icon->rowBytes = int16_t(w);
  // Mask rows are rounded up to whole 16-bit units: a width of 20 gives 35 / 16 = 2 units, or 4
  // bytes.
  icon->maskRowBytes = int16_t((w + 15) / 16 * 2);
  icon->indexes.assign(std::size_t(w) * std::size_t(h), 0);
  icon->mask.assign(std::size_t(icon->maskRowBytes) * std::size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const std::string& row = rows[std::size_t(y)];
    if (int(row.size()) != w) return nullptr;
    for (int x = 0; x < w; ++x) {
      auto k = static_cast<unsigned char>(row[std::size_t(x)]);
      if (k == '.') continue;
      if (index[k] == 0) return nullptr;
      icon->indexes[std::size_t(y) * std::size_t(w) + std::size_t(x)] = uint8_t(index[k]);
      // For x = 10 this sets 0x80 >> 2 = 0x20 in byte 1, the bit that masked tests.
      icon->mask[std::size_t(y) * std::size_t(icon->maskRowBytes) + std::size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
  icon->bitmap = icon->mask;
  return icon.release();
}

void PlotCIcon(const Rect& r, CIconHandle icon) {
  GrafPtr port = CurrentPort();
  if (!icon || !port) return;
  const int w = icon->width(), h = icon->height();
  const int dw = RectWidth(r), dh = RectHeight(r);
  if (dw <= 0 || dh <= 0) return;
  PixMap image;
  image.resize(w, h);
  image.bounds = MakeRect(0, 0, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.row(y)[x] = PixelOf(icon->colour(x, y));
  // The mask, scaled as the copy scales the pixels.
  RegionBuilder mask;
  for (int y = 0; y < dh; ++y) {
    // Samples at the centre of each destination pixel: drawing 32 rows into 16 takes rows 1, 3, 5
    // and so on. The result stays below h, and the product is 64-bit so large rectangles don't
    // overflow.
    const int sy = int((int64_t(2 * y + 1) * h) / (2 * dh));
    for (int x = 0; x < dw; ++x) {
      const int sx = int((int64_t(2 * x + 1) * w) / (2 * dw));
      if (icon->masked(sx, sy)) mask.add_span(r.top + y, r.left + x, r.left + x + 1);
    }
  }
  Region maskRgn = mask.finish();
  // Black on white is the pair that leaves source colours unmixed, so it is set for the copy and
  // the port's own colours are put back afterwards.
  const RGBColor fg = port->rgbFgColor, bk = port->rgbBkColor;
  RGBForeColor(kBlackColor);
  RGBBackColor(kWhiteColor);
  CopyBits(&image, GetPortPixMap(port), image.bounds, r, srcCopy, &maskRgn);
  RGBForeColor(fg);
  RGBBackColor(bk);
}

}  // namespace zolt
