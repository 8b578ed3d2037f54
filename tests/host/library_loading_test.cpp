// Library loading: the C math library through each family, bundle and
// framework names, the name limits, and data symbols as code fragments.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/library_loading.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;

using UnaryFn = double (*)(double);

// The file of the loaded C math library, for links to it under other names.
std::string libm_file() {
  void* h = host_load_library("libm.so.6");
  Dl_info info{};
  dladdr(dlsym(h, "cos"), &info);
  std::string file = info.dli_fname != nullptr ? info.dli_fname : "";
  host_unload_library(h);
  return file;
}

class LibraryLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zolt_lib_" + std::to_string(getpid()));
    fs::create_directories(dir);
    libm = libm_file();
    ASSERT_FALSE(libm.empty());
  }
  void TearDown() override { fs::remove_all(dir); }
  // A link to the math library at a path of exactly n characters ending in
  // `suffix`.
  std::string link_of_length(size_t n, const std::string& suffix) {
    std::string base = dir.string() + "/";
    std::string path = base + std::string(n - base.size() - suffix.size(), 'm') + suffix;
    fs::create_symlink(libm, path);
    return path;
  }
  fs::path dir;
  std::string libm;
};

TEST_F(LibraryLoading, MathLibraryFindsCos) {
  LibHandle h = host_load_library("libm.so.6");
  ASSERT_NE(h, nullptr);
  auto cosine = reinterpret_cast<UnaryFn>(host_find_routine(h, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(host_find_routine(h, "no_such_routine_zolt"), nullptr);
  EXPECT_EQ(host_unload_library(h), 0);
  EXPECT_EQ(host_load_library("libno_such_library_zolt.so"), nullptr);
  EXPECT_EQ(host_load_library(nullptr), nullptr);
}

TEST_F(LibraryLoading, CodeFragmentsFindOnlyRoutines) {
  LibHandle h = cfm_load_library("libm.so.6");
  ASSERT_NE(h, nullptr);
  EXPECT_NE(cfm_find_routine(h, "cos"), nullptr);
  // signgam is a data symbol of the math library: found by the linker, not
  // as a routine.
  EXPECT_NE(host_find_routine(h, "signgam"), nullptr);
  EXPECT_EQ(cfm_find_routine(h, "signgam"), nullptr);
  EXPECT_EQ(cfm_find_routine(h, std::string(256, 'c').c_str()), nullptr);
  EXPECT_EQ(cfm_unload_library(h), 0);
  // ".so" is added to a name without it.
  fs::create_symlink(libm, dir / "frag.so");
  h = cfm_load_library((dir / "frag").c_str());
  EXPECT_NE(h, nullptr);
  cfm_unload_library(h);
}

TEST_F(LibraryLoading, NameLimits) {
  const std::string frag63 = link_of_length(kFragmentNameMax, ".so");
  const std::string frag64 = link_of_length(kFragmentNameMax + 1, ".so");
  LibHandle h = cfm_load_library(frag63.c_str());
  EXPECT_NE(h, nullptr);
  cfm_unload_library(h);
  EXPECT_EQ(cfm_load_library(frag64.c_str()), nullptr);

  const std::string b255 = link_of_length(kBundlePathMax, ".so");
  const std::string b256 = link_of_length(kBundlePathMax + 1, ".so");
  h = load_bundle(b255.c_str());
  EXPECT_NE(h, nullptr);
  unload_bundle(h);
  EXPECT_EQ(load_bundle(b256.c_str()), nullptr);
}

TEST_F(LibraryLoading, BundlesAndFrameworks) {
  fs::create_symlink(libm, dir / "Maths.so");
  for (const std::string name : {"Maths.bundle", "Maths.bundle/", "Maths.so"}) {
    LibHandle h = load_bundle((dir / name).c_str());
    ASSERT_NE(h, nullptr) << name;
    EXPECT_NE(bundle_find_routine(h, "cos"), nullptr);
    EXPECT_EQ(unload_bundle(h), 0);
  }
  // A relative bundle path is taken in the current folder, not on the
  // linker's search path.
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  LibHandle h = load_bundle("Maths.bundle");
  fs::current_path(old);
  EXPECT_NE(h, nullptr);
  unload_bundle(h);
  EXPECT_EQ(load_bundle("libm.so.6"), nullptr);

  h = load_bundle("System.framework");
  ASSERT_NE(h, nullptr);
  EXPECT_NE(bundle_find_routine(h, "clock"), nullptr);
  unload_bundle(h);
  // A framework name is never opened as a file path.
  fs::create_directories(dir / "Maths.framework");
  EXPECT_EQ(load_bundle((dir / "Maths.framework").c_str()), nullptr);
  EXPECT_EQ(load_bundle("NoSuchZolt.framework"), nullptr);
}

}  // namespace
}  // namespace zolt
