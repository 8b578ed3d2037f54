// Helpers of the control-class tests: the off-screen host with the window
// and control classes registered, objects made and addressed by dotted
// names, properties read and written by name, the descriptive lists, the
// events queued, and a form's picture.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/font.h"
#include "forms/form.h"
#include "forms/graphic.h"
#include "ide/help/qwi_names.h"
#include "wi/controls/qwi_controls.h"
#include "wi/core/qwi_conversions.h"
#include "wi/wikit.h"

namespace zolt::test {

class ControlFixture : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    RegisterQwiControlClasses();
  }
  void TearDown() override {
    while (sys.first_child) sys.first_child->DeleteYourself();
    UnregisterQwiControlClasses();
    WindowFixture::TearDown();
  }

  // new: the object's dotted name and its class, with name/value pairs.
  int make(const std::string& dotted, const std::string& cls, std::vector<Image> pairs = {}) {
    const Text name = typed(dotted);
    const size_t dot = name.find(kQwiSeparator);
    const Text first = name.substr(0, dot);
    const Text rest = dot == Text::npos ? Text() : name.substr(dot + 1);
    if (pairs.empty()) return sys.QwiNew(first, rest, text(cls).data());
    pairs.insert(pairs.begin(), text(cls));
    const Image list = nested_image(pairs, {uint32_t(pairs.size())});
    return sys.QwiNew(first, rest, list.data());
  }
  QwiObj* find(const std::string& dotted) {
    const Text name = typed(dotted);
    const size_t dot = name.find(kQwiSeparator);
    return find_qwi_object(&sys, name.substr(0, dot), dot == Text::npos ? Text() : name.substr(dot + 1));
  }
  // A pixel-scaled form of h by w pixels, opened and shown.
  QwiWindow* open_form(const std::string& n = "F", int h = 200, int w = 300) {
    QwiWindow* f = window(n, h, w);
    sys.GUIOpenPendingWindow();
    Run();
    return f;
  }

  static int32_t number(const std::string& property) { return find_property_id(property); }
  // A property or method read (GetProperty) or written (SetProperty) by name.
  using WindowFixture::get;
  using WindowFixture::set;
  int get(QwiObj* o, const std::string& property) { return get(o, number(property)); }
  int set(QwiObj* o, const std::string& property, const Image& v) { return set(o, number(property), v); }
  // The last read as integers, as floats, as a character vector.
  std::vector<int32_t> got_ints() { return ints(buffer.data()); }
  std::vector<double> got_floats() {
    const uint8_t* r = buffer.data();
    const uint32_t rank = img::rd16(r + 10) / 4;
    uint32_t n = 1;
    for (uint32_t i = 0; i < rank; ++i) n *= img::rd32(r + 12 + 4 * i);
    std::vector<double> out(n);
    if (n != 0) std::memcpy(out.data(), r + 12 + 4 * rank, 8 * n);
    return out;
  }
  std::string got_text() { return chars(buffer.data()); }
  // An integer or boolean property read back (the first element).
  int32_t read_int(QwiObj* o, const std::string& property) {
    EXPECT_EQ(get(o, property), 0) << property;
    if (got_ints().empty()) return -999;
    if (buffer[8] == img::kBool) return uint32_t(got_ints()[0]) >> 31;
    return got_ints()[0];
  }
  // The first element of a property of each object.
  std::vector<int32_t> each_int(std::initializer_list<const char*> names, const std::string& property) {
    std::vector<int32_t> out;
    for (const char* n : names) out.push_back(read_int(find(n), property));
    return out;
  }

  // The names a descriptive list ("properties", "methods", "events") gives.
  std::vector<std::string> list(QwiObj* o, const std::string& which) {
    EXPECT_EQ(get(o, which), 0);
    const uint8_t* r = buffer.data();
    std::vector<std::string> out;
    if (r[8] != img::kNested) return out;
    for (uint32_t i = 0; i < img::rd32(r + 12); ++i) out.push_back(chars(item(r, i)));
    return out;
  }

  // The events queued, oldest first: (event number, object handle).
  std::vector<std::pair<int32_t, int32_t>> queued() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int i = 0; i < sys.Count(); ++i) out.emplace_back(sys.Queued(i).event, sys.Queued(i).handle);
    return out;
  }
  // Empties the event ring.
  void drain() { ASSERT_EQ(sys.ReadEvents(3, 0, buffer.data(), int32_t(buffer.size())), 0); }

  // The form's content as its window shows it.
  Picture form_pixels(QwiWindow* w) {
    Picture p;
    Run();
    std::unique_ptr<Graphics::TBitmap> image(w->form()->GetFormImage());
    if (!image || return_apl_data_from_bitmap(buffer.data(), image.get(), int32_t(buffer.size())) != 0) return p;
    const auto s = shape(buffer.data());
    p.height = int(s[0]);
    p.width = int(s[1]);
    p.px = ints(buffer.data());
    return p;
  }
  // The text colour and background of an object's control.
  static uint32_t text_colour(QwiObj* o) { return static_cast<TFont*>(o->control->Font)->Color; }
  static uint32_t back_colour(QwiObj* o) { return o->control->Color; }
};

// The numbers an object's class marks in its validity tables.
struct Validity {
  std::set<int32_t> props, events;
  explicit Validity(QwiObj* o) {
    bool p[kQwiProperties] = {};
    bool e[kQwiEvents] = {};
    o->ValidForClass(p, e);
    for (int32_t i = 0; i < kQwiProperties; ++i)
      if (p[i]) props.insert(i);
    for (int32_t i = 0; i < kQwiEvents; ++i)
      if (e[i]) events.insert(i);
  }
};

}  // namespace zolt::test
