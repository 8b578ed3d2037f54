// Packaged applications: the target's name, the check of a package's image
// (its length limit and size header), and building one: its layout, paths
// that a shell would take apart, replacing an old package, and failures
// that leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_utils.h"
#include "host/packaged_app.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_all(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// The names a folder holds.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> image_of(size_t n) {
  std::vector<uint8_t> image(n);
  for (size_t i = 0; i < n; i++) image[i] = uint8_t(i * 7);
  return image;
}

TEST(PackagedApp, TargetFolderAndName) {
  struct Case {
    const char* target;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/tmp/x/Shop", "/tmp/x/Shop.app", "Shop"},
      {"/tmp/x/Shop.app", "/tmp/x/Shop.app", "Shop"},
      {"/tmp/x/Shop.APP", "/tmp/x/Shop.APP", "Shop"},  // keeps its capitals
      {"/tmp/x/Shop.App/", "/tmp/x/Shop.App", "Shop"},
      {"Shop", "Shop.app", "Shop"},
      {"/tmp/x/my.shop", "/tmp/x/my.shop.app", "my.shop"},
      {"/tmp/x/.app", "/tmp/x/.app", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(package_folder(c.target), c.folder) << c.target;
    EXPECT_EQ(package_name(package_folder(c.target)), c.name) << c.target;
  }
}

TEST(PackagedApp, CheckTakesImagesOf500BytesAndMore) {
  test::TempDir dir;
  const fs::path bundle = dir.file("P.app");
  fs::create_directories(bundle / "Contents/Resources");
  const fs::path file = bundle / "Contents/Resources/Workspace";
  EXPECT_EQ(check_packaged_bundle(bundle.string()), 0);  // no image
  EXPECT_EQ(check_packaged_bundle(""), 0);
  // 503 bytes: 499 of image, not a package; 504 is one.
  write_all(file, std::string("\x00\x10\x00\x00", 4) + std::string(499, 'w'));
  EXPECT_EQ(check_packaged_bundle(bundle.string()), 0);
  EXPECT_EQ(packaged_ws_size, 0);
  write_all(file, std::string("\x00\x10\x00\x00", 4) + std::string(500, 'w'));
  EXPECT_EQ(check_packaged_bundle(bundle.string()), 4096);
  EXPECT_EQ(packaged_ws_size, 500);
  // A header of 0 asks for the default size.
  write_all(file, std::string(4, '\0') + std::string(600, 'w'));
  EXPECT_EQ(check_packaged_bundle(bundle.string()), -1);
  EXPECT_EQ(packaged_ws_size, 600);
  // The test program runs from no package.
  EXPECT_EQ(get_bundle_path(), "");
  EXPECT_EQ(check_packaged_ws(), 0);
  uint8_t buf[8];
  EXPECT_EQ(read_packaged_ws(buf, sizeof buf), 68);
}

TEST(PackagedApp, BuildLaysOutThePackage) {
  test::TempDir dir;
  const std::vector<uint8_t> image = image_of(1000);
  ASSERT_EQ(make_packaged_app(dir.file("Shop"), 0x01020304, image), 0);
  const fs::path app = dir.file("Shop.app");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"Shop.app"});
  EXPECT_EQ(listing(app), std::vector<std::string>{"Contents"});
  EXPECT_EQ(listing(app / "Contents"), (std::vector<std::string>{"Info.plist", "MacOS", "PkgInfo", "Resources"}));
  EXPECT_EQ(listing(app / "Contents/Resources"), std::vector<std::string>{"Workspace"});
  // The program, runnable, and the plug-ins of its bin folder.
  const std::string program = get_bundle_name();
  EXPECT_EQ(read_all(app / "Contents/MacOS/Shop"), read_all(program));
  EXPECT_NE(fs::status(app / "Contents/MacOS/Shop").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(fs::exists(app / "Contents/MacOS/bin/sqlite.so"));
  EXPECT_NE(fs::status(app).permissions() & fs::perms::others_exec, fs::perms::none);
  EXPECT_EQ(read_all(app / "Contents/PkgInfo"), "APPL????");
  EXPECT_EQ(read_all(app / "Contents/Info.plist"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>CFBundleDevelopmentRegion</key>\n\t<string>English</string>\n"
            "\t<key>CFBundleExecutable</key>\n\t<string>Shop</string>\n"
            "\t<key>CFBundleIdentifier</key>\n\t<string>org.zolt.packaged-application</string>\n"
            "\t<key>CFBundleInfoDictionaryVersion</key>\n\t<string>6.0</string>\n"
            "\t<key>CFBundleName</key>\n\t<string>Shop</string>\n"
            "\t<key>CFBundlePackageType</key>\n\t<string>APPL</string>\n"
            "\t<key>CFBundleSignature</key>\n\t<string>\?\?\?\?</string>\n"
            "\t<key>CFBundleVersion</key>\n\t<string>1.0</string>\n"
            "</dict>\n</plist>\n");
  const std::string ws = read_all(app / "Contents/Resources/Workspace");
  ASSERT_EQ(ws.size(), 1004u);
  EXPECT_EQ(ws.substr(0, 4), std::string("\x04\x03\x02\x01", 4));  // little-endian
  EXPECT_EQ(ws.substr(4), std::string(image.begin(), image.end()));
  EXPECT_EQ(check_packaged_bundle(app.string()), 0x01020304);
  EXPECT_EQ(packaged_ws_size, 1000);
}

TEST(PackagedApp, TheSessionProgramTakesThePlugInsOfItsRoot) {
  // A program in <root>/lib/zolt (the terminal session program) is started
  // from <root>/bin, whose plug-ins go with it.
  test::TempDir dir;
  const fs::path root = dir.file("zolt");
  fs::create_directories(root / "lib/zolt");
  fs::create_directories(root / "bin");
  write_all(root / "lib/zolt/zolt-term", "the program");
  write_all(root / "lib/zolt/libzolt_gui.so", "not a plug-in");
  write_all(root / "bin/sqlite.so", "a driver");
  const fs::path app = dir.file("Shop.app");
  ASSERT_EQ(make_packaged_app(app.string(), 64, image_of(700), (root / "lib/zolt/zolt-term").string()), 0);
  EXPECT_EQ(read_all(app / "Contents/MacOS/Shop"), "the program");
  EXPECT_EQ(listing(app / "Contents/MacOS/bin"), std::vector<std::string>{"sqlite.so"});
  EXPECT_EQ(read_all(app / "Contents/MacOS/bin/sqlite.so"), "a driver");
}

TEST(PackagedApp, PathsAreNeverHandedToAShell) {
  test::TempDir dir;
  // Names that a shell command line would split, quote or run.
  const fs::path victim = dir.file("victim");
  fs::create_directories(victim);
  write_all(victim / "keep", "data");
  const std::vector<uint8_t> image = image_of(600);
  for (const char* name : {"it's mine", "a' ; rm -rf 'victim", "$(rm -rf victim)", "x & <y>"}) {
    ASSERT_EQ(make_packaged_app(dir.file(name), 0, image), 0) << name;
    const fs::path app = dir.file(std::string(name) + ".app");
    EXPECT_TRUE(fs::exists(app / "Contents/MacOS" / name)) << name;
    EXPECT_EQ(check_packaged_bundle(app.string()), -1) << name;
  }
  EXPECT_EQ(read_all(victim / "keep"), "data");
  // The name is XML character data in the property list.
  EXPECT_NE(read_all(dir.file("x & <y>.app/Contents/Info.plist")).find("<string>x &amp; &lt;y&gt;</string>"),
            std::string::npos);
}

TEST(PackagedApp, ReplacesAnOldPackageWhole) {
  test::TempDir dir;
  const fs::path app = dir.file("Shop.app");
  fs::create_directories(app / "Contents/Resources");
  write_all(app / "stale", "old");
  ASSERT_EQ(make_packaged_app(app.string(), 64, image_of(700)), 0);
  EXPECT_FALSE(fs::exists(app / "stale"));
  EXPECT_EQ(check_packaged_bundle(app.string()), 64);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"Shop.app"});  // nothing left aside
  // A link at the target is replaced, never followed.
  const fs::path elsewhere = dir.file("elsewhere");
  fs::create_directories(elsewhere);
  write_all(elsewhere / "keep", "data");
  fs::create_directory_symlink(elsewhere, dir.file("Link.app"));
  ASSERT_EQ(make_packaged_app(dir.file("Link"), 1, image_of(700)), 0);
  EXPECT_FALSE(fs::is_symlink(dir.file("Link.app")));
  EXPECT_EQ(read_all(elsewhere / "keep"), "data");
}

TEST(PackagedApp, AFailedBuildLeavesNothing) {
  test::TempDir dir;
  const std::vector<uint8_t> image = image_of(600);
  // No such folder, and a file where a folder should be.
  EXPECT_EQ(make_packaged_app(dir.file("none/Shop"), 0, image), 68);
  write_all(dir.file("file"), "x");
  EXPECT_EQ(make_packaged_app(dir.file("file/Shop"), 0, image), 68);
  // A program that cannot be copied: the old package stays as it was.
  const fs::path app = dir.file("Shop.app");
  fs::create_directories(app);
  write_all(app / "old", "old");
  EXPECT_EQ(make_packaged_app(app.string(), 0, image, dir.file("no-such-program")), 68);
  EXPECT_EQ(read_all(app / "old"), "old");
  EXPECT_EQ(make_packaged_app(dir.file(".app"), 0, image), 68);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"Shop.app", "file"}));
}

}  // namespace
}  // namespace zolt
