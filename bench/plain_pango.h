// The plain Pango and Cairo loops the benches compare with: a surface of
// a size, its context and one layout in a font family at a pixel size,
// freed together; `Clear` paints it white and sets black for the text.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

namespace zolt {

struct PlainPango {
  cairo_surface_t* surface;
  cairo_t* cr;
  PangoLayout* layout;
  PlainPango(int width, int height, const std::string& family, double pixels)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
        cr(cairo_create(surface)),
        layout(pango_cairo_create_layout(cr)) {
    PangoFontDescription* d = pango_font_description_from_string(family.c_str());
    pango_font_description_set_absolute_size(d, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
  }
  PlainPango(const PlainPango&) = delete;
  PlainPango& operator=(const PlainPango&) = delete;
  ~PlainPango() {
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Clear() {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  // The text shown with its top left at (x, y).
  void Show(const char* utf8, int length, double x, double y) {
    pango_layout_set_text(layout, utf8, length);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  }
};

}  // namespace zolt
