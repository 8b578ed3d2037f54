// Text through Pango and Cairo: the font registry, metrics, widths, and
// glyph masks composited onto the port's pixels.
#include "platform/text.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/blit.h"
#include "platform/picture.h"

namespace zolt {

namespace {

std::mutex gTextMutex;

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Installed families and their numbers. A number comes from a hash of the
// name, so that it is the same on every machine that has the family.
struct FontRegistry {
  PangoFontMap* fontmap = nullptr;
  PangoContext* context = nullptr;
  std::map<std::string, int16_t> by_name;  // lower-case name -> number
  std::map<int16_t, std::string> by_number;

  FontRegistry() {
    fontmap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontmap);
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);

    PangoFontFamily** families = nullptr;
    int n = 0;
    pango_font_map_list_families(fontmap, &families, &n);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
    g_free(families);
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
      std::string key = lower(name);
      if (by_name.count(key)) continue;
      uint32_t h = 2166136261u;
      for (unsigned char c : key) h = (h ^ c) * 16777619u;
      int16_t num = int16_t(256 + h % 32000);
      while (by_number.count(num)) num = int16_t(num == 32767 ? 256 : num + 1);
      by_name[key] = num;
      by_number[num] = name;
    }
    if (auto mono = by_name.find(lower(kMonoFontName)); mono != by_name.end()) {
      int16_t num = mono->second;
      for (std::string_view alias : kAPLFontAliases) by_name.emplace(lower(alias), num);
    }
  }

  std::string family(int16_t num) const {
    if (num == systemFont || num == applFont) return std::string(kSystemFontName);
    auto it = by_number.find(num);
    return it == by_number.end() ? std::string(kSystemFontName) : it->second;
  }
};

FontRegistry& registry() {
  static FontRegistry* r = new FontRegistry();
  return *r;
}

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

PangoFontDescription* describe(const TextStyle& st) {
  PangoFontDescription* d = pango_font_description_new();
  std::string fam = registry().family(st.font);
  pango_font_description_set_family(d, fam.c_str());
  int size = st.size > 0 ? st.size : kDefaultTextSize;
  pango_font_description_set_absolute_size(d, double(size) * PANGO_SCALE);
  if (st.face & bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  if (st.face & italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  if (st.face & condense) pango_font_description_set_stretch(d, PANGO_STRETCH_CONDENSED);
  if (st.face & extend) pango_font_description_set_stretch(d, PANGO_STRETCH_EXPANDED);
  return d;
}

LayoutPtr make_layout(const TextStyle& st, std::string_view utf8) {
  LayoutPtr layout(pango_layout_new(registry().context));
  PangoFontDescription* d = describe(st);
  pango_layout_set_font_description(layout.get(), d);
  pango_font_description_free(d);
  // Text that is not UTF-8 shows replacement characters.
  if (g_utf8_validate(utf8.data(), gssize(utf8.size()), nullptr)) {
    pango_layout_set_text(layout.get(), utf8.data(), int(utf8.size()));
  } else {
    gchar* valid = g_utf8_make_valid(utf8.data(), gssize(utf8.size()));
    pango_layout_set_text(layout.get(), valid, -1);
    g_free(valid);
  }
  if (st.face & underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

// Layouts kept per font, size and face, each given the text of the call in
// turn: making a layout and its font description for every text cost more
// than drawing it.
PangoLayout* layout_for(const TextStyle& st, std::string_view utf8) {
  static std::map<std::tuple<int16_t, int16_t, int16_t>, PangoLayout*> cache;
  auto key = std::make_tuple(st.font, st.size, st.face);
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() >= 64) {
      for (auto& entry : cache) g_object_unref(entry.second);
      cache.clear();
    }
    it = cache.emplace(key, make_layout(st, "").release()).first;
  }
  PangoLayout* layout = it->second;
  if (g_utf8_validate(utf8.data(), gssize(utf8.size()), nullptr)) {
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  } else {
    gchar* valid = g_utf8_make_valid(utf8.data(), gssize(utf8.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
  }
  return layout;
}

FontInfo metrics_uncached(const TextStyle& st) {
  PangoFontDescription* d = describe(st);
  PangoFontMetrics* m = pango_context_get_metrics(registry().context, d, nullptr);
  FontInfo fi;
  fi.ascent = int16_t(PANGO_PIXELS(pango_font_metrics_get_ascent(m)));
  fi.descent = int16_t(PANGO_PIXELS(pango_font_metrics_get_descent(m)));
  fi.widMax = int16_t(PANGO_PIXELS_CEIL(pango_font_metrics_get_approximate_char_width(m)));
  int height = PANGO_PIXELS(pango_font_metrics_get_height(m));
  fi.leading = int16_t(std::max(0, height - fi.ascent - fi.descent));
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
  return fi;
}

// Metrics are asked for often and cost much: kept per font, size and face.
FontInfo metrics_locked(const TextStyle& st) {
  static std::map<std::tuple<int16_t, int16_t, int16_t>, FontInfo> cache;
  auto key = std::make_tuple(st.font, st.size > 0 ? st.size : kDefaultTextSize, st.face);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FontInfo fi = metrics_uncached(st);
  cache.emplace(key, fi);
  return fi;
}

int32_t layout_width(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return PANGO_PIXELS(logical.width);
}

int32_t width_locked(const TextStyle& st, std::string_view utf8) {
  if (utf8.empty()) return 0;
  return layout_width(layout_for(st, utf8));
}

TextStyle port_style(const GrafPort& p) { return TextStyle{p.txFont, p.txSize, p.txFace}; }

// A glyph mask: alpha values over a rectangle of local coordinates, rows
// as wide as the box, held by the mask or read in place from the scratch
// buffer (valid until the next mask is rendered).
struct Mask {
  IRect box;
  std::vector<uint8_t> own;
  const uint8_t* scratch = nullptr;
  // The alpha values of row y (inside the box), from the box's left.
  const uint8_t* row(int32_t y) const {
    return (own.empty() ? scratch : own.data()) + std::size_t(y - box.top) * std::size_t(box.right - box.left);
  }
  uint8_t at(int32_t x, int32_t y) const {
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return 0;
    return row(y)[x - box.left];
  }
};

// Renders the layout into a mask: the layout's origin goes to (ox, oy) turned
// by angle radians (counter-clockwise on the screen) about (ax, ay).
// The glyphs are drawn black over white on a 24-bit surface (Cairo's glyph
// compositing has its quick way there; onto an alpha-only surface it goes
// pixel by pixel through a general path), the alpha read back as how far
// each pixel went from white. They are drawn on a scratch surface kept for
// the next call, or (fresh) on a surface of their own. Only the part within
// `within` (local coordinates: what the port lets drawing reach) is
// rendered: a text far wider than the port (a long line) needs a surface no
// bigger than the port, where a surface of its whole width would be beyond
// what Cairo makes (32767 pixels a side) and draw nothing.
Mask render_mask(PangoLayout* layout, double ax, double ay, double angle, double dx, double dy, const IRect& within,
                 bool fresh = false) {
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  int32_t l = std::min(ink.x, logical.x), t = std::min(ink.y, logical.y);
  int32_t r = std::max(ink.x + ink.width, logical.x + logical.width);
  int32_t b = std::max(ink.y + ink.height, logical.y + logical.height);
  double c = std::cos(angle), s = std::sin(angle);
  // Corners of the layout's box in local coordinates.
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (double px : {double(l) - 1, double(r) + 1})
    for (double py : {double(t) - 1, double(b) + 1}) {
      double x = px + dx, y = py + dy;
      double gx = ax + x * c + y * s, gy = ay - x * s + y * c;
      minx = std::min(minx, gx);
      maxx = std::max(maxx, gx);
      miny = std::min(miny, gy);
      maxy = std::max(maxy, gy);
    }
  Mask m;
  auto to_int = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN / 2), double(INT32_MAX / 2))); };
  m.box = IRect{to_int(std::floor(minx)), to_int(std::floor(miny)), to_int(std::ceil(maxx)) + 1,
                to_int(std::ceil(maxy)) + 1};
  m.box = IRect{std::max(m.box.left, within.left), std::max(m.box.top, within.top),
                std::min(m.box.right, within.right), std::min(m.box.bottom, within.bottom)};
  int32_t w = m.box.right - m.box.left, h = m.box.bottom - m.box.top;
  if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 26)) {
    m.box = IRect{};
    return m;
  }
  // A big mask gets a surface of its own, so that the scratch stays small.
  if (int64_t(w) * h > (int64_t(1) << 20)) fresh = true;
  // One scratch surface, grown when a mask needs more; each mask whitens
  // its own part first, and ink falling beyond it is never read.
  static cairo_surface_t* scratch = nullptr;
  static std::vector<uint8_t> scratchAlpha;
  cairo_surface_t* surf = nullptr;
  if (fresh) {
    surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  } else {
    if (!scratch || cairo_image_surface_get_width(scratch) < w || cairo_image_surface_get_height(scratch) < h) {
      int sw = scratch ? std::max(w, cairo_image_surface_get_width(scratch)) : std::max(w, 256);
      int sh = scratch ? std::max(h, cairo_image_surface_get_height(scratch)) : std::max(h, 64);
      if (scratch) cairo_surface_destroy(scratch);
      scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
    }
    surf = scratch;
  }
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
    if (fresh) cairo_surface_destroy(surf);
    m.box = IRect{};
    return m;
  }
  cairo_surface_flush(surf);
  auto stride = std::size_t(cairo_image_surface_get_stride(surf));
  uint8_t* data = cairo_image_surface_get_data(surf);
  for (int32_t y = 0; y < h; ++y) {
    auto* px = reinterpret_cast<uint32_t*>(data + std::size_t(y) * stride);
    std::fill_n(px, w, 0xFFFFFFFFu);
  }
  cairo_surface_mark_dirty(surf);
  cairo_t* cr = cairo_create(surf);
  cairo_translate(cr, ax - m.box.left, ay - m.box.top);
  cairo_rotate(cr, -angle);
  cairo_translate(cr, dx, dy);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Telling Pango of the transformation marks its context changed, which
  // lays the text out again; upright text on a context without a turn of
  // its own is laid out alike without that.
  const PangoMatrix* turned = pango_context_get_matrix(pango_layout_get_context(layout));
  bool upright = !turned || (turned->xx == 1 && turned->yy == 1 && turned->xy == 0 && turned->yx == 0);
  if (fresh || angle != 0.0 || !upright) pango_cairo_update_layout(cr, layout);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(surf);
  uint8_t* alpha = nullptr;
  if (fresh) {
    m.own.resize(std::size_t(w) * h);
    alpha = m.own.data();
  } else {
    if (scratchAlpha.size() < std::size_t(w) * h) scratchAlpha.resize(std::size_t(w) * h);
    alpha = scratchAlpha.data();
    m.scratch = alpha;
  }
  // Black ink over white: every channel holds 255 less the coverage.
  for (int32_t y = 0; y < h; ++y) {
    const auto* px = reinterpret_cast<const uint32_t*>(data + std::size_t(y) * stride);
    uint8_t* out = alpha + std::size_t(y) * w;
    for (int32_t x = 0; x < w; ++x) out[x] = uint8_t(255 - (px[x] & 0xFF));
  }
  if (fresh) cairo_surface_destroy(surf);
  return m;
}

uint32_t blend(uint32_t dst, uint32_t colour, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t d = (dst >> shift) & 0xFF, c = (colour >> shift) & 0xFF;
    out |= ((c * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// Puts a mask onto the port with a text transfer mode; cell (local
// coordinates) is filled with the background first in copy mode. In or
// mode the area lies inside the mask: its alpha rows are read directly,
// and pixels it leaves alone are skipped (a general pixel-by-pixel pass is
// kept for the comparison that shows both agree).
void composite(GrafPort& p, const Mask& m, int16_t mode, const IRect& cell, bool general = false) {
  uint32_t fg = PixelOf(p.rgbFgColor), bk = PixelOf(p.rgbBkColor);
  int16_t base = int16_t(mode & 3);
  if (mode < 0 || mode > notSrcBic) base = srcOr;
  Region area = Region::FromRect(m.box);
  if (base == srcCopy) area = area.united(Region::FromRect(cell));
  area = area.intersected(DrawableRegion(p));
  if (area.empty()) return;
  int32_t ox = p.portRect.left, oy = p.portRect.top;
  if (base == srcOr && !general) {
    for (auto& band : area.bands()) {
      for (int32_t y = band.top; y < band.bottom; ++y) {
        uint32_t* row = p.pixmap.row(y - oy);
        const uint8_t* alpha = m.row(y);
        for (std::size_t k = 0; k < band.xs.size(); k += 2) {
          for (int32_t x = band.xs[k]; x < band.xs[k + 1]; ++x) {
            uint32_t a = alpha[x - m.box.left];
            if (a == 0) continue;
            uint32_t& px = row[x - ox];
            px = a == 255 ? fg : blend(px, fg, a);
          }
        }
      }
    }
    IRect b = area.bounds();
    p.mark_dirty(IRect{b.left - ox, b.top - oy, b.right - ox, b.bottom - oy});
    return;
  }
  auto in_cell = [&](int32_t x, int32_t y) {
    return x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom;
  };
  for (auto& band : area.bands()) {
    for (int32_t y = band.top; y < band.bottom; ++y) {
      uint32_t* row = p.pixmap.row(y - oy);
      for (std::size_t k = 0; k < band.xs.size(); k += 2) {
        for (int32_t x = band.xs[k]; x < band.xs[k + 1]; ++x) {
          uint32_t& px = row[x - ox];
          uint32_t a = m.at(x, y);
          switch (base) {
            case srcCopy:
              px = blend(in_cell(x, y) ? bk : px, fg, a);
              break;
            case srcOr: px = blend(px, fg, a); break;
            case srcXor:
              if (a >= 128) px ^= 0xFFFFFF;
              break;
            default: px = blend(px, bk, a); break;
          }
        }
      }
    }
  }
  IRect b = area.bounds();
  p.mark_dirty(IRect{b.left - ox, b.top - oy, b.right - ox, b.bottom - oy});
}

}  // namespace

std::string UTF8Of(char32_t c) {
  char buf[8];
  int n = g_unichar_to_utf8(gunichar(c), buf);
  return std::string(buf, std::size_t(n));
}

void GetFNum(std::string_view name, int16_t* num) {
  std::lock_guard lock(gTextMutex);
  auto& reg = registry();
  auto it = reg.by_name.find(lower(name));
  *num = it == reg.by_name.end() ? 0 : it->second;
}

std::vector<std::string> InstalledFontFamilies() {
  std::lock_guard lock(gTextMutex);
  std::vector<std::string> names;
  for (const auto& [number, name] : registry().by_number) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

void GetFontName(int16_t num, std::string* name) {
  std::lock_guard lock(gTextMutex);
  if (num == systemFont || num == applFont) {
    *name = std::string(kSystemFontName);
    return;
  }
  auto& reg = registry();
  auto it = reg.by_number.find(num);
  *name = it == reg.by_number.end() ? std::string() : it->second;
}

FontInfo MeasureFont(const TextStyle& style) {
  std::lock_guard lock(gTextMutex);
  return metrics_locked(style);
}

int32_t MeasureText(const TextStyle& style, std::string_view utf8) {
  std::lock_guard lock(gTextMutex);
  return width_locked(style, utf8);
}

void GetFontInfo(FontInfo* info) { *info = MeasureFont(port_style(*CurrentPort())); }

int16_t TextWidth(std::string_view utf8) { return int16_t(MeasureText(port_style(*CurrentPort()), utf8)); }

namespace {

// DrawText with its fast ways (a kept layout, a scratch surface, the or
// mode's direct pass) or, general, without them; the baseline starting at
// (h, v), which may lie beyond 16-bit coordinates, and the pen moved to its
// end when asked (DrawText).
void draw_text(std::string_view utf8, bool general, int32_t h, int32_t v, bool movePen) {
  GrafPort& p = *CurrentPort();
  TextStyle st = port_style(p);
  if (p.picSave) {
    // (A picture keeps 16-bit places.)
    const Point at = MakePoint(int16_t(std::clamp(h, -32767, 32767)), int16_t(std::clamp(v, -32767, 32767)));
    p.picSave->text(p, at, utf8);
    if (movePen) p.pen.pnLoc.h = int16_t(at.h + MeasureText(st, utf8));
    return;
  }
  if (p.rgnSave || p.polySave) return;
  if (utf8.empty()) return;
  std::lock_guard lock(gTextMutex);
  LayoutPtr own = general ? make_layout(st, utf8) : nullptr;
  PangoLayout* layout = general ? own.get() : layout_for(st, utf8);
  int32_t width = layout_width(layout);
  if (movePen) p.pen.pnLoc.h = int16_t(h + width);
  if (p.pnVis < 0) return;
  FontInfo fi = metrics_locked(st);
  const IRect cell{h, v - fi.ascent, int32_t(std::min<int64_t>(int64_t(h) + width, INT32_MAX)), v + fi.descent};
  if (p.textSave && (p.txMode == srcOr || p.txMode == srcCopy)) {
    // The cell's background goes in the pixels, the glyphs into the page
    // as text.
    if (p.txMode == srcCopy) composite(p, Mask{}, srcCopy, cell);
    IRect clip = DrawableRegion(p).bounds();
    clip = IRect{p.pixel_x(clip.left), p.pixel_y(clip.top), p.pixel_x(clip.right), p.pixel_y(clip.bottom)};
    p.textSave->KeepText(KeptText{std::string(utf8), st, p.rgbFgColor, p.pixel_x(h), p.pixel_y(v), clip});
    return;
  }
  double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  Mask m = render_mask(layout, h, v, 0.0, 0.0, -baseline, DrawableRegion(p).bounds(), general);
  composite(p, m, p.txMode, cell, general);
}

}  // namespace

void DrawText(std::string_view utf8) {
  const Point at = CurrentPort()->pen.pnLoc;
  draw_text(utf8, false, at.h, at.v, true);
}

void DrawTextGeneral(std::string_view utf8) {
  const Point at = CurrentPort()->pen.pnLoc;
  draw_text(utf8, true, at.h, at.v, true);
}

void DrawTextFrom(std::string_view utf8, int32_t h, int32_t v) { draw_text(utf8, false, h, v, false); }

void DrawTextFromGeneral(std::string_view utf8, int32_t h, int32_t v) { draw_text(utf8, true, h, v, false); }

void DrawTextRotated(std::string_view utf8, Point anchor, int32_t tenths, int32_t drop) {
  GrafPort& p = *CurrentPort();
  if (p.picSave) {
    p.picSave->rotated_text(p, anchor, int16_t(tenths), int16_t(drop), utf8);
    return;
  }
  if (p.rgnSave || p.polySave || utf8.empty() || p.pnVis < 0) return;
  std::lock_guard lock(gTextMutex);
  LayoutPtr layout = make_layout(port_style(p), utf8);
  double baseline = double(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
  double angle = double(tenths) * M_PI / 1800.0;
  Mask m = render_mask(layout.get(), anchor.h, anchor.v, angle, 0.0, drop - baseline, DrawableRegion(p).bounds());
  composite(p, m, srcOr, IRect{});
  // The turn stays with the shared context: take it off again, so that
  // widths and upright text are laid out unturned.
  if (angle != 0.0) pango_context_set_matrix(pango_layout_get_context(layout.get()), nullptr);
}

void DrawKeptText(cairo_t* cr, const KeptText& t, double dx, double dy) {
  if (t.utf8.empty() || t.clip.empty()) return;
  std::lock_guard lock(gTextMutex);
  cairo_save(cr);
  cairo_rectangle(cr, dx + t.clip.left, dy + t.clip.top, t.clip.right - t.clip.left, t.clip.bottom - t.clip.top);
  cairo_clip(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* d = describe(t.style);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  if (g_utf8_validate(t.utf8.data(), gssize(t.utf8.size()), nullptr)) {
    pango_layout_set_text(layout, t.utf8.data(), int(t.utf8.size()));
  } else {
    gchar* valid = g_utf8_make_valid(t.utf8.data(), gssize(t.utf8.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
  }
  if (t.style.face & underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  cairo_set_source_rgb(cr, t.colour.red / 65535.0, t.colour.green / 65535.0, t.colour.blue / 65535.0);
  cairo_move_to(cr, dx + t.x, dy + t.y - baseline);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_restore(cr);
}

}  // namespace zolt
