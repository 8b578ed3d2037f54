// The drawing recorder and its primitives on the off-screen host: parsing,
// recording, state, groups, scale, getbitmap, and pixel probes of pens,
// brushes, fonts, text, lines, polygons, rectangles, circles, arcs and
// chords.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/scrap.h"
#include "support/hostile_images.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

#include "wi/wikit.h"

namespace zolt::test {
namespace {

using DrawTest = WindowFixture;

// --- The recorder -------------------------------------------------------------------

TEST_F(DrawTest, ParsingAndState) {
  QwiWindow* w = window("F");
  EXPECT_EQ(draw(w, nested_image({}, {0})), 0);
  EXPECT_EQ(draw(w, List({text("clear")})), kQwiDomain);  // ,⊂'clear'
  EXPECT_EQ(draw(w, text("clear")), 0);
  EXPECT_EQ(draw(w, nested_image({text("clear")}, {})), 0);  // ⊂'clear'
  EXPECT_EQ(draw(w, nested_image({Cmd("line", {M(2, 2, {0, 0, 5, 5})})}, {})), 0);
  EXPECT_EQ(draw(w, text("nonsense")), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("clear")), kQwiDomain);  // a simple command in list form
  EXPECT_EQ(draw(w, Cmd("point", {I(1)})), kQwiNonce);
  ASSERT_EQ(draw(w, text("state")), 0);
  const uint8_t* s = sys.pending_result.data();
  ASSERT_EQ(shape(s), std::vector<uint32_t>{3});
  EXPECT_EQ(item(s, 0)[8], img::kNested);  // enclosed character vector
  EXPECT_EQ(chars(item(item(s, 0), 0)), "clear");
  EXPECT_EQ(item(s, 2)[8], img::kNested);
  EXPECT_EQ(chars(item(item(s, 2), 0)), "line");
  // A list stops at its first failure, the items before it kept.
  EXPECT_EQ(draw(w, List({Cmd("line", {M(2, 2, {0, 0, 1, 1})}), Cmd("pen", {I(9)}), text("clear")})), kQwiNonce);
  EXPECT_EQ(w->recorder()->recorded(), 4u);
  EXPECT_EQ(draw(w, text("reset")), 0);
  EXPECT_EQ(w->recorder()->recorded(), 0u);
  ASSERT_EQ(draw(w, text("state")), 0);
  EXPECT_EQ(shape(sys.pending_result.data()), std::vector<uint32_t>{0});
}

TEST_F(DrawTest, Groups) {
  QwiWindow* w = window("F", 20, 20);
  ASSERT_EQ(draw(w, Cmd("disablegroup", {I(3)})), 0);
  ASSERT_EQ(draw(w, text("state")), 0);
  const uint8_t* s = sys.pending_result.data();
  ASSERT_EQ(shape(s), std::vector<uint32_t>{1});
  EXPECT_EQ(chars(item(item(s, 0), 0)), "disablegroup");
  EXPECT_EQ(ints(item(item(s, 0), 1))[0], 3);
  // Hidden: junk in a disabled group is recorded unchecked, and its replay
  // fails silently.
  ASSERT_EQ(draw(w, Cmd("disablegroup", {I(2)})), 0);
  EXPECT_EQ(draw(w, Cmd("group", {I(2)})), 0);
  EXPECT_EQ(draw(w, Cmd("circle", {text("junk")})), 0);
  EXPECT_EQ(draw(w, Cmd("brush", {I(1), I(kRed)})), 0);
  EXPECT_EQ(draw(w, Cmd("rect", {I(0), I(0), I(10), I(10)})), 0);
  EXPECT_EQ(pixels(w).count(kRed), 0);
  EXPECT_EQ(draw(w, Cmd("enablegroup", {I(2)})), 0);
  EXPECT_GT(pixels(w).count(kRed), 50);
  // deletegroup removes the commands; group numbers are checked first.
  EXPECT_EQ(draw(w, Cmd("deletegroup", {I(2)})), 0);
  EXPECT_EQ(pixels(w).count(kRed), 0);
  EXPECT_EQ(draw(w, Cmd("deletegroup", {I(-1)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("group")), kQwiLength);
  // disablegroup 5 5 and one enablegroup 5 removes both.
  EXPECT_EQ(draw(w, Cmd("disablegroup", {V({5, 5})})), 0);
  EXPECT_EQ(draw(w, Cmd("enablegroup", {I(5)})), 0);
  ASSERT_EQ(draw(w, text("state")), 0);
  const uint8_t* t = sys.pending_result.data();
  const uint8_t* last = item(t, shape(t)[0] - 1);
  EXPECT_EQ(shape(last), std::vector<uint32_t>{2});  // DisableGroup 3
}

TEST_F(DrawTest, AutodrawOffDrawsWithoutRecording) {
  QwiWindow* w = window("F", 20, 20);
  ASSERT_EQ(set(w, 114, I(0)), 0);
  EXPECT_EQ(draw(w, Cmd("line", {M(2, 2, {0, 0, 5, 5})})), 0);
  EXPECT_EQ(w->recorder()->recorded(), 0u);
}

TEST_F(DrawTest, ScaleMapsTheUserRectangle) {
  QwiWindow* w = window("F", 200, 400);
  EXPECT_EQ(draw(w, Cmd("scale", {I(0), I(0), I(0), I(100)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("scale", {I(1), I(0), I(0), I(100), I(100)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("scale", {I(7)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("scale", {I(1), I(2), I(3)})), kQwiLength);
  ASSERT_EQ(draw(w, Cmd("scale", {I(100), I(0), I(-100), I(100)})), 0);
  QwiDraw* r = w->recorder();
  EXPECT_EQ(r->UserYtoPixels(0), 200);
  EXPECT_EQ(r->UserXtoPixels(50), 200);
  EXPECT_EQ(r->UserYtoPixels(100), 0);
  // A horizontal line at user y 50 lies on pixel row 100.
  ASSERT_EQ(draw(w, Cmd("line", {M(2, 2, {50, 0, 50, 100})})), 0);
  const Picture p = pixels(w);
  EXPECT_EQ(p.ink(), (std::array<int, 4>{100, 0, 101, 400}));
  // A resize keeps the mapping proportional.
  w->form()->ClientWidth = 200;
  w->OnResizeHandler(nullptr);
  EXPECT_EQ(r->UserXtoPixels(50), 100);
}

TEST_F(DrawTest, CopyPutsAPictureOnTheClipboard) {
  QwiWindow* w = window("F", 20, 20);
  UScrap::ClearData();
  ASSERT_EQ(draw(w, Cmd("line", {M(2, 2, {0, 0, 5, 5})})), 0);
  ASSERT_EQ(draw(w, text("copy")), 0);
  EXPECT_TRUE(UScrap::HasData(kScrapFlavorTypePicture));
  EXPECT_EQ(w->recorder()->recorded(), 1u);  // copy is not recorded
}

TEST_F(DrawTest, GetbitmapShapeOfAControl) {
  QwiWindow* w = window("F", 100, 200);
  // A control of 20 by 10 pixels gets its recorder at its first draw.
  auto* pane = new TestPane(w->form(), PaneAt(5, 5, 20, 10));
  PaneObject* o = new PaneObject(w, pane);
  EXPECT_EQ(draw(o, Cmd("line", {M(2, 2, {0, 0, 0, 5})})), 0);
  ASSERT_NE(o->recorder(), nullptr);
  const Picture p = pixels(o);
  EXPECT_EQ(p.height, 10);
  EXPECT_EQ(p.width, 20);
  EXPECT_EQ(p.count(kBlack), 5);
  // An object without a recorder: draw is NONCE ERROR on a base object.
  EXPECT_EQ(pixels(w).height, 100);
}

// --- Primitives -------------------------------------------------------------------------

TEST_F(DrawTest, FarPointsAreHeldBeyondTheCanvas) {
  // A line to a point far below runs down to the edge, not up.
  const Picture p = drawn({Cmd("scale", {I(5)}), Cmd("line", {float_matrix_image(2, 2, {10, 10, 1e12, 10})})});
  EXPECT_EQ(p.ink(), (std::array<int, 4>{10, 10, 60, 11}));
  // A pie of a huge radius: the canvas's sums of its corners stay within
  // range (the sanitizer build checks them).
  const Picture q = drawn({Cmd("scale", {I(5)}), Cmd("brush", {I(1), I(kRed)}),
                           Cmd("circle", {I(0), I(0), F(1e12), I(1), I(0), I(359), I(7)})});
  EXPECT_EQ(q.height, 60);
}

TEST_F(DrawTest, PenWidthForcesSolid) {
  const std::vector<Image> line = {Cmd("scale", {I(5)}), Cmd("line", {M(2, 2, {10, 10, 10, 40})})};
  auto with = [&](Image pen) {
    std::vector<Image> c{pen};
    c.insert(c.end(), line.begin(), line.end());
    return drawn(c);
  };
  const Picture p = with(Cmd("pen", {I(3), I(0), I(2)}));
  EXPECT_EQ(p.ink(), (std::array<int, 4>{10, 10, 12, 41}));
  EXPECT_EQ(p.count(kBlack), 2 * 31);  // solid, not dashed
  EXPECT_EQ(with(Cmd("pen", {I(9), I(0), I(2)})).count(kBlack), 2 * 31);
  QwiWindow* w = window("G");
  EXPECT_EQ(draw(w, Cmd("pen", {I(9)})), kQwiNonce);
  EXPECT_EQ(draw(w, Cmd("pen", {I(1), I(256), I(0), I(0)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("pen")), kQwiLength);
  // pen 0: lines vanish, fills stay.
  const Picture q = drawn({Cmd("scale", {I(5)}), Cmd("pen", {I(0)}), Cmd("brush", {I(1), I(kRed)}),
                           Cmd("rect", {I(5), I(5), I(10), I(10)}), Cmd("line", {M(2, 2, {30, 0, 30, 50})})});
  EXPECT_EQ(q.count(kBlack), 0);
  EXPECT_EQ(q.count(kRed), 100);
}

TEST_F(DrawTest, BrushVariants) {
  auto fill = [&](Image brush) {
    return drawn({Cmd("scale", {I(5)}), Cmd("pen", {I(0)}), brush, Cmd("rect", {I(0), I(0), I(10), I(10)})});
  };
  EXPECT_EQ(fill(Cmd("brush", {I(0)})).ink()[0], -1);
  EXPECT_EQ(fill(Cmd("brush", {I(1), I(kRed)})).count(kRed), 100);
  EXPECT_EQ(fill(Cmd("brush", {I(1), V({0, 255, 0})})).count(kGreen), 100);
  EXPECT_EQ(fill(Cmd("brush", {I(1), I(0), I(0), I(255)})).count(255 * 65536), 100);
  const Picture hatch = fill(Cmd("brush", {I(2), I(0)}));
  EXPECT_GT(hatch.count(kBlack), 0);
  EXPECT_LT(hatch.count(kBlack), 100);
  QwiWindow* w = window("G");
  EXPECT_EQ(draw(w, Cmd("brush", {I(1), I(256), I(0), I(0)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("brush", {I(8)})), kQwiNonce);
  EXPECT_EQ(draw(w, Cmd("brush", {I(1), I(1), I(1)})), kQwiLength);
}

TEST_F(DrawTest, FontAndModes) {
  QwiWindow* w = window("F");
  ASSERT_EQ(draw(w, Cmd("scale", {I(1)})), 0);  // rows of 16 pixels
  ASSERT_EQ(draw(w, Cmd("font", {text("zolt upright"), I(2)})), 0);
  TCanvas* c = w->recorder()->canvas();
  EXPECT_EQ(std::string(AnsiString(c->Font->Name).c_str()), "ZOLT Mac");
  EXPECT_EQ(int(c->Font->Height), 32);  // 2 rows of 16 pixels
  EXPECT_EQ(draw(w, Cmd("mode", {I(-1), I(0)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("mode", {I(1), I(7)})), 0);
  EXPECT_EQ(int(c->Pen->Mode), 14);
  EXPECT_EQ(draw(w, Cmd("colour", {I(kRed), I(-999)})), 0);
  EXPECT_EQ(uint32_t(c->Font->Color), uint32_t(kRed));
  EXPECT_EQ(draw(w, Cmd("colour", {I(1), I(2), I(3), I(4)})), kQwiLength);
}

TEST_F(DrawTest, TextLinesAndOpaqueMode) {
  auto text_of = [&](const std::string& s, std::vector<Image> before = {}) {
    before.insert(before.begin(), Cmd("scale", {I(5)}));
    before.push_back(Cmd("text", {raw_text_image(typed(s)), I(4), I(4)}));
    return drawn(before, 80, 120);
  };
  const Picture one = text_of("ab");
  const Picture cr = text_of(std::string("ab\rcd"));
  const Picture lf = text_of(std::string("ab\ncd"));
  const auto b1 = one.ink(), bc = cr.ink(), bl = lf.ink();
  ASSERT_GE(b1[0], 0);
  // Character 13: a second line at the same x; 10: the second line goes on
  // to the right of the first.
  EXPECT_GT(bc[2], b1[2]);
  EXPECT_EQ(bc[1], b1[1]);
  EXPECT_LE(bc[3], b1[3] + 2);
  EXPECT_GT(bl[2], b1[2]);
  EXPECT_GT(bl[3], b1[3] + 4);
  // Opaque mode puts the text on its background colour.
  const Picture opaque = text_of("ab", {Cmd("mode", {I(1)}), Cmd("colour", {I(0), I(kRed)})});
  EXPECT_GT(opaque.count(kRed), 0);
  QwiWindow* w = window("G");
  EXPECT_EQ(draw(w, Cmd("text", {text("abc"), I(1), I(2), I(3)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("text", {text("abc"), I(1), I(2), I(3), I(4)})), 0);
  EXPECT_EQ(draw(w, Cmd("text", {text("abc"), I(1)})), kQwiLength);
}

TEST_F(DrawTest, TextMatrixRowsStayAligned) {
  // Rows of a matrix begin at the same x whatever the control characters
  // in earlier rows.
  Text rows = typed("ab\rc") + typed("wxyz");
  const Image m = [&] {
    Image i = raw_text_image(rows);
    // reshape to 2 4
    Image out = {0, 0, 0, 0, 0, 0, 0, 0, img::kChar, 0, 8, 0};
    out.resize(20);
    img::wr32(out.data() + 12, 2);
    img::wr32(out.data() + 16, 4);
    out.insert(out.end(), rows.begin(), rows.end());
    while (out.size() % 4) out.push_back(0);
    img::wr32(out.data() + 4, uint32_t(out.size()));
    return out;
  }();
  QwiWindow* w = window("F", 100, 100);
  ASSERT_EQ(draw(w, Cmd("scale", {I(5)})), 0);
  ASSERT_EQ(draw(w, Cmd("textsize", {m})), 0);
  const uint8_t* r = sys.pending_result.data();
  double hw[2];
  std::memcpy(hw, r + 16, 16);
  const int line = w->recorder()->canvas()->TextHeight("MyMy");
  EXPECT_EQ(hw[0], 3 * line);  // row 1, its CR, row 2
  ASSERT_EQ(draw(w, Cmd("textsize", {text("a"), text("bb")})), 0);
  EXPECT_EQ(shape(sys.pending_result.data()), std::vector<uint32_t>{2});
}

TEST_F(DrawTest, DegenerateFigures) {
  const Image s = Cmd("scale", {I(5)});
  EXPECT_EQ(drawn({s, Cmd("line", {M(1, 2, {5, 5})})}).ink()[0], -1);
  EXPECT_EQ(drawn({s, Cmd("poly", {M(2, 2, {0, 0, 5, 5})})}).ink()[0], -1);
  EXPECT_EQ(drawn({s, Cmd("seg", {M(1, 2, {0, 0}), M(1, 4, {0, 0, 9, 9})})}).ink()[0], -1);
  EXPECT_EQ(drawn({s, Cmd("rect", {BoolMatrix(3, 4)})}).ink()[0], -1);
  QwiWindow* w = window("G");
  EXPECT_EQ(draw(w, Cmd("rect", {I(1), I(2), I(3), I(4), I(5)})), kQwiLength);
  EXPECT_EQ(draw(w, Cmd("rect")), kQwiLength);
  EXPECT_EQ(draw(w, Cmd("line", {V({1, 2})})), kQwiRank);
  EXPECT_EQ(draw(w, Cmd("line", {M(2, 3, {1, 2, 3, 4, 5, 6})})), kQwiLength);
  // A polygon of three points is filled.
  const Picture tri = drawn({s, Cmd("brush", {I(1), I(kRed)}), Cmd("poly", {M(3, 2, {0, 0, 20, 0, 0, 20})})});
  EXPECT_GT(tri.count(kRed), 100);
}

TEST_F(DrawTest, BitmapsFromMatrices) {
  QwiWindow* w = window("F", 40, 40);
  ASSERT_EQ(draw(w, Cmd("scale", {I(5)})), 0);
  std::vector<int32_t> red(4 * 6, kRed), green(2 * 3, kGreen);
  ASSERT_EQ(draw(w, Cmd("bitmap", {M(4, 6, red)})), 0);
  // Two pictures in one command each keep their own data for the replay.
  ASSERT_EQ(draw(w, Cmd("bitmap", {List({M(2, 3, green), I(20), I(20)}), List({M(4, 6, red), I(30), I(0)})})), 0);
  const Picture p = pixels(w);
  EXPECT_EQ(p.at(0, 0), kRed);
  EXPECT_EQ(p.at(20, 20), kGreen);
  EXPECT_EQ(p.at(30, 0), kRed);
  EXPECT_EQ(p.count(kGreen), 6);
  EXPECT_EQ(p.count(kRed), 48);
  EXPECT_EQ(draw(w, Cmd("bitmap", {M(4, 6, red), I(10)})), kQwiDomain);
  // Under a user scale, a picture without a place still goes top left.
  ASSERT_EQ(draw(w, text("reset")), 0);
  ASSERT_EQ(draw(w, Cmd("scale", {I(10), I(10), I(10), I(10)})), 0);
  ASSERT_EQ(draw(w, Cmd("bitmap", {M(2, 3, green)})), 0);
  EXPECT_EQ(pixels(w).at(0, 0), kGreen);
}

TEST_F(DrawTest, PatternBrushAndPictureFilesSurviveReplays) {
  const std::string image = std::string(TEST_FIXTURES) + "/image.png";
  QwiWindow* w = window("F", 60, 80);
  ASSERT_EQ(draw(w, Cmd("scale", {I(5)})), 0);
  ASSERT_EQ(draw(w, Cmd("brush", {I(-2), text(image)})), 0);
  ASSERT_EQ(draw(w, Cmd("rect", {I(0), I(0), I(20), I(20)})), 0);
  ASSERT_EQ(draw(w, Cmd("picture", {text(image), I(30), I(30), I(20), I(20), I(1)})), 0);
  const Picture a = pixels(w), b = pixels(w);  // replays on other canvases
  EXPECT_EQ(a.px, b.px);
  EXPECT_LT(a.count(kWhite), 60 * 80 - 300);  // the pattern and the picture drawn
  // The window's own canvas still has its pattern after those replays.
  EXPECT_EQ(draw(w, Cmd("rect", {I(0), I(40), I(10), I(10)})), 0);
  EXPECT_EQ(draw(w, Cmd("brush", {I(-2)})), kQwiLength);
  // A file that cannot be read draws nothing and succeeds.
  EXPECT_EQ(draw(w, Cmd("bitmap", {text("/nonexistent/x.png")})), 0);
}

TEST_F(DrawTest, PictureAndPatternFilesThatCannotBeShownDrawNothing) {
  // A file missing, one declaring an image of 30000 by 30000 pixels (its
  // header alone), and one of a format not read: as a picture, placed or
  // stretched, nothing is drawn; as a brush's pattern, the brush fills
  // nothing, while the pen still outlines.
  TempDir dir;
  const std::string huge = dir.file("huge.png"), xpm = dir.file("small.xpm");
  std::ofstream(huge, std::ios::binary) << png_declaring(30000, 30000, true);
  std::ofstream(xpm) << "/* XPM */\nstatic char *x[] = {\n\"2 2 1 1\",\n\"a c #FF0000\",\n\"aa\",\n\"aa\"};\n";
  int n = 0;
  for (const std::string& file : {dir.file("missing.png"), huge, xpm}) {
    QwiWindow* w = window("F" + std::to_string(++n), 60, 80);
    ASSERT_EQ(draw(w, Cmd("scale", {I(5)})), 0);
    EXPECT_EQ(draw(w, Cmd("picture", {text(file)})), 0) << file;
    EXPECT_EQ(draw(w, Cmd("picture", {text(file), I(10), I(10)})), 0) << file;
    EXPECT_EQ(draw(w, Cmd("picture", {text(file), I(0), I(0), I(40), I(60), I(1)})), 0) << file;
    EXPECT_EQ(pixels(w).ink()[0], -1) << file;
    EXPECT_EQ(draw(w, Cmd("brush", {I(-2), text(file)})), 0) << file;
    EXPECT_EQ(draw(w, Cmd("pen", {I(0)})), 0);
    EXPECT_EQ(draw(w, Cmd("rect", {I(0), I(0), I(20), I(20)})), 0);
    EXPECT_EQ(pixels(w).ink()[0], -1) << file;  // replayed too
    EXPECT_EQ(draw(w, Cmd("pen", {I(1), I(kRed)})), 0);
    EXPECT_EQ(draw(w, Cmd("rect", {I(0), I(0), I(20), I(20)})), 0);
    const Picture p = pixels(w);
    EXPECT_GT(p.count(kRed), 0) << file;
    EXPECT_EQ(p.count(kRed) + p.count(kWhite), 60 * 80) << file;
    w->DeleteYourself();
  }
}

TEST_F(DrawTest, HostilePictureAndPatternFilesAreRefusedWithinBounds) {
  // Files that took gigabytes and minutes, or ended the whole session: an
  // SVG whose entity of 100,000 letters is named 50,000 times (GLib's
  // allocator aborted the process), one text of 30,000 letters, headers of
  // 66 bytes and so declaring 8192 by 8192 pixels in each format read, and
  // 520 compressed text chunks. Each is drawn as a picture and as a brush's
  // pattern in a watched child (so that an abort fails the test, not the
  // suite): nothing drawn, the request answered, memory far below the
  // fault, within the child's minute.
  TempDir dir;
  std::ifstream in(std::string(TEST_FIXTURES) + "/image.jpg", std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::pair<const char*, std::string> files[] = {
      {"entities.svg", svg_entity_bomb(100000, 50000)},
      {"text.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><text y=\"10\">" +
                       std::string(30000, 'W') + "</text></svg>"},
      {"rgba.png", png_declaring(8192, 8192, true)},
      {"bomb.bmp", bmp_declaring(8192, 8192)},
      {"bomb.gif", gif_declaring(8192, 8192)},
      {"bomb.jpg", jpeg_declaring(jpeg, 8192, 8192)},
      {"bomb.tif", tiff_declaring(8192, 8192)},
      {"bomb.tga", tga_declaring(8192, 8192)},
      {"texts.png", png_with_text_chunks(520, uint64_t(1) << 20)},
  };
  int n = 0;
  for (const auto& [name, bytes] : files) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string temporaries = dir.file(std::string("temp-") + name);
    std::filesystem::create_directory(temporaries);
    const Watched w = run_watched(temporaries, {temporaries}, [&] {
      QwiWindow* win = window("H" + std::to_string(++n), 60, 80);
      if (draw(win, Cmd("picture", {text(path)})) != 0) return 1;
      if (draw(win, Cmd("brush", {I(-2), text(path)})) != 0) return 2;
      if (draw(win, Cmd("pen", {I(0)})) != 0 || draw(win, Cmd("rect", {I(0), I(0), I(20), I(20)})) != 0) return 3;
      return pixels(win).ink()[0] == -1 ? 0 : 4;
    });
    EXPECT_EQ(w.result, 0) << name;
    EXPECT_LT(w.peak_memory, 100u << 20) << name;
    EXPECT_LT(w.peak_folders, 64u << 10) << name;
  }
}

// --- Circles, arcs and chords -----------------------------------------------------------

TEST_F(DrawTest, CirclesAndRatios) {
  const Image s = Cmd("scale", {I(5)});
  const auto full = drawn({s, Cmd("circle", {I(30), I(40), I(10)})}).ink();
  EXPECT_EQ(full[2] - full[0], 20);
  EXPECT_EQ(full[3] - full[1], 20);
  const auto flat = drawn({s, Cmd("circle", {I(30), I(40), I(10), F(0.5)})}).ink();
  EXPECT_EQ(flat[3] - flat[1], 20);
  EXPECT_EQ(flat[2] - flat[0], 10);
  const auto tall = drawn({s, Cmd("circle", {I(30), I(40), I(10), F(-0.5)})}).ink();
  EXPECT_EQ(tall[2] - tall[0], 20);
  EXPECT_EQ(tall[3] - tall[1], 10);
  QwiWindow* w = window("G");
  EXPECT_EQ(draw(w, Cmd("circle", {I(10), I(10), I(5), I(1), I(0)})), kQwiLength);
  EXPECT_EQ(draw(w, Cmd("circle", {I(10), I(10), I(5), I(1), I(0), I(90), I(9)})), kQwiDomain);
  EXPECT_EQ(draw(w, Cmd("circle", {BoolMatrix(3, 8)})), 0);
  EXPECT_EQ(draw(w, Cmd("circle", {V({10, 10, 5}), V({20, 20, 5, 1, 0, 90})})), 0);
}

TEST_F(DrawTest, QuarterPies) {
  const Image s = Cmd("scale", {I(5)});
  const Image b = Cmd("brush", {I(1), I(kRed)});
  auto pie = [&](int type) {
    return drawn({s, b, Cmd("circle", {I(30), I(30), I(20), I(1), I(0), I(90), I(type)})});
  };
  // The quarter from 3 o'clock to 12 o'clock: up and to the right of the
  // centre.
  const Picture p1 = pie(1), p7 = pie(7), p0 = pie(0);
  for (const Picture* p : {&p1, &p7, &p0}) {
    const auto k = p->ink();
    EXPECT_GE(k[0], 9);
    EXPECT_GE(k[1], 29);
    EXPECT_LE(k[2], 31);
    EXPECT_LE(k[3], 51);
    EXPECT_GT(p->count(kRed), 200);
  }
  EXPECT_EQ(p0.count(kBlack), 0);  // fill only
  EXPECT_GT(p1.count(kBlack), 0);  // arc outlined
  EXPECT_GT(p7.count(kBlack), p1.count(kBlack));  // radii too
  // The upper half chord: filled, straight edge drawn, no arc.
  const Picture ch = drawn({s, b, Cmd("chord", {I(30), I(30), I(20), I(1), I(0), I(180), I(2)})});
  const auto k = ch.ink();
  EXPECT_LE(k[2], 31);
  EXPECT_GE(k[0], 9);
  EXPECT_GT(ch.count(kRed), 400);
  EXPECT_GT(ch.count(kBlack), 30);
  EXPECT_LT(ch.count(kBlack), 60);
}

TEST_F(DrawTest, RotatedQuarterIsAPolygon) {
  const Image s = Cmd("scale", {I(5)});
  const Image b = Cmd("brush", {I(1), I(kRed)});
  const Picture plain = drawn({s, b, Cmd("circle", {I(30), I(30), I(20), I(1), I(0), I(90), I(1)})});
  const Picture turned = drawn({s, b, Cmd("circle", {I(30), I(30), I(20), I(1), I(0), I(90), I(1), I(30)})});
  const auto kp = plain.ink(), kt = turned.ink();
  // Turned 30 degrees counterclockwise: it reaches left of the centre.
  EXPECT_GE(kp[1], 29);
  EXPECT_LT(kt[1], 25);
  EXPECT_GT(turned.count(kRed), 150);
  // A rotated full circle is about as big as the exact one.
  const auto full = drawn({s, Cmd("circle", {I(30), I(30), I(20), I(1), I(0), I(360), I(1), I(10)})}).ink();
  EXPECT_NEAR(full[2] - full[0], 40, 3);
  // An end angle of many turns draws as the same angle two turns on,
  // without a point for every turn.
  const Picture many = drawn({s, b, Cmd("circle", {I(30), I(30), I(20), I(1), I(0), I(90 + 720 * 1000000), I(1), I(30)})});
  const Picture two = drawn({s, b, Cmd("circle", {I(30), I(30), I(20), I(1), I(0), I(90 + 720), I(1), I(30)})});
  EXPECT_EQ(many.px, two.px);
}

}  // namespace
}  // namespace zolt::test
