// Every ⎕WI property and method that takes a file name, given one whose
// folder and leaf hold accented letters and APL symbols: the file is found,
// or written, under exactly that name as the host spells it (UTF-8), and
// the name reads back as given. Chart "save", RichEdit "save" and "load",
// Picture "file" and "bitmap", the Image's "save", "load" and "file", Movie
// "file", the drawing commands' picture files, Getmail "path", and the
// dialogs' "file" and "directory".
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fake_media.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

// The characters of a character result, exactly.
Text result_chars(const uint8_t* image) {
  const uint32_t rank = img::rd16(image + 10) / 4;
  const uint32_t n = rank == 0 ? 1 : img::rd32(image + 12 + 4 * (rank - 1));
  const uint8_t* d = image + 12 + 4 * rank;
  return Text(d, d + n);
}

class FileNames : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    folder = dir.path() + "/dossier \u00e9\u2373";
    std::filesystem::create_directory(folder);
    open_form("F", 300, 400);
  }
  void TearDown() override {
    ControlFixture::TearDown();
    SetMediaSystem(nullptr);
  }
  // A name in the folder.
  std::string file(const std::string& leaf) const { return folder + "/" + leaf; }
  Text read_back(QwiObj* o, const std::string& property) {
    EXPECT_EQ(get(o, property), 0) << property;
    return result_chars(buffer.data());
  }
  TempDir dir;
  std::string folder;
};

TEST_F(FileNames, FilesAreWrittenAndReadUnderTheNamesTheHostSpells) {
  // Chart "save": a picture of the chart under that name.
  ASSERT_EQ(make("F.Ch", "Chart", {text("where"), V({0, 0, 100, 150})}), 0);
  const std::string pict = file("chart_\u00e9.pict");
  ASSERT_EQ(set(find("F.Ch"), "save", text(pict)), 0);
  EXPECT_TRUE(std::filesystem::exists(pict)) << pict;
  EXPECT_GT(std::filesystem::file_size(pict), 512u);

  // Picture "file" reads it back, and so does "bitmap" given a name.
  ASSERT_EQ(make("F.P", "Picture", {text("where"), V({100, 0, 100, 150})}), 0);
  QwiObj* picture = find("F.P");
  ASSERT_EQ(set(picture, "file", text(pict)), 0);
  EXPECT_EQ(read_back(picture, "file"), typed(pict));
  ASSERT_EQ(set(picture, "bitmap", text(pict)), 0);

  // The drawing commands that take a picture file (a pattern brush, a
  // picture) draw that of such a name as that of a plain one.
  const std::string plain = dir.file("plain.png"), accented = file("\u00e9\u2373 image.png");
  std::filesystem::copy_file(std::string(FORMS_FIXTURES) + "/image.png", plain);
  std::filesystem::copy_file(plain, accented);
  auto drawn = [&](const std::string& name, const std::string& path) {
    QwiWindow* w = open_form(name, 60, 80);
    for (const Image& c : {Cmd("scale", {I(5)}), Cmd("brush", {I(-2), text(path)}),
                           Cmd("rect", {I(0), I(0), I(20), I(20)}),
                           Cmd("picture", {text(path), I(30), I(30), I(20), I(20), I(1)})})
      EXPECT_EQ(set(w, "draw", c), 0) << path;
    return form_pixels(w);
  };
  const Picture from_plain = drawn("W1", plain);
  EXPECT_LT(from_plain.count(kWhite), 60 * 80 - 300);
  EXPECT_EQ(drawn("W2", accented).px, from_plain.px);

  // RichEdit "save" and "load".
  ASSERT_EQ(make("F.R", "RichEdit", {text("where"), V({200, 0, 80, 150}), text("text"), text("caf\u00e9 \u2374")}),
            0);
  QwiObj* rich = find("F.R");
  const std::string saved = file("note \u2395.txt");
  ASSERT_EQ(set(rich, "save", text(saved)), 0);
  ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
  ASSERT_EQ(set(rich, "text", text("")), 0);
  ASSERT_EQ(set(rich, "load", text(saved)), 0);
  EXPECT_EQ(read_back(rich, "text"), typed("caf\u00e9 \u2374"));

  // The Image below the picture: "save" writes a PNG there, "load" and
  // "file" read it.
  ASSERT_EQ(make("F.P.I", "Image"), 0);
  QwiObj* image = find("F.P.I");
  ASSERT_EQ(set(image, "bitmap", M(2, 3, {255, 0, 65280, 0, 16711680, 255})), 0);
  const std::string png = file("image \u00e9.png");
  ASSERT_EQ(set(image, "save", text(png)), 0);
  EXPECT_TRUE(std::filesystem::exists(png)) << png;
  ASSERT_EQ(set(image, "load", text(png)), 0);
  EXPECT_EQ(read_back(image, "file"), typed(png));
}

TEST_F(FileNames, AMovieGetmailsFolderAndTheDialogsTakeTheHostsNames) {
  // Movie "file": the media system is asked for exactly that file.
  FakeMediaSystem media;
  FakeMediaSystem::Entry entry;
  entry.box = MakeRect(0, 0, 64, 48);
  entry.duration = 1000;
  const std::string movie = file("tone_\u00e9.wav");
  media.AddMovie(movie, entry);
  SetMediaSystem(&media);
  ASSERT_EQ(make("F.M", "Movie"), 0);
  ASSERT_EQ(set(find("F.M"), "file", text(movie)), 0);
  EXPECT_EQ(read_back(find("F.M"), "file"), typed(movie));

  // Getmail "path": the folder that receives attachments.
  ASSERT_EQ(make("G", "Getmail"), 0);
  ASSERT_EQ(set(find("G"), "path", text(folder)), 0);
  EXPECT_EQ(read_back(find("G"), "path"), typed(folder));

  // The dialogs: the place a save dialog starts in and the name it
  // proposes, the file an open dialog starts at, the folder a chooser
  // starts in.
  ASSERT_EQ(make("S", "SaveFile", {text("file"), text(file("r\u00e9sum\u00e9.txt"))}), 0);
  host.ScriptFileDialog({false, {}});
  EXPECT_EQ(read_int(find("S"), "show"), 0);
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].location, folder + "/");
  EXPECT_EQ(host.fileRequests[0].name, "r\u00e9sum\u00e9.txt");
  std::ofstream(file("a\u2373.txt")) << "x";
  ASSERT_EQ(make("O", "OpenFile", {text("file"), text(file("a\u2373.txt"))}), 0);
  host.ScriptFileDialog({false, {}});
  EXPECT_EQ(read_int(find("O"), "show"), 0);
  ASSERT_EQ(host.fileRequests.size(), 2u);
  EXPECT_EQ(host.fileRequests[1].location, file("a\u2373.txt"));
  ASSERT_EQ(make("D", "ChooseDir", {text("directory"), text(folder)}), 0);
  host.ScriptFileDialog({false, {}});
  EXPECT_EQ(read_int(find("D"), "show"), 0);
  ASSERT_EQ(host.fileRequests.size(), 3u);
  EXPECT_EQ(host.fileRequests[2].location, folder);
}

}  // namespace
}  // namespace zolt::test
