// libFuzzer target for component files: the input is written as a file,
// tied, and every system call is run on it (reads of its components, their
// information, the file's information and access matrix, writes, a drop and
// a removal). Each call gives a result or a file error, and a value read
// is sound. The file lies in a folder made under TMPDIR, removed at the end.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/comp_files.h"
#include "host/host_text.h"
#include "interp/files/cf_exercise.h"
#include "interp/workspace/task_header.h"
#include "support/testkit.h"

namespace {

void remove_folder();

// A private folder for the file under TMPDIR, made once and removed at the
// end.
const std::string& folder() {
  // On the heap, so that it outlives the exit handler that removes it.
  static const std::string& path = *new std::string([] {
    std::string t = (std::filesystem::temp_directory_path() / "zolt-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    std::atexit(remove_folder);
    return t;
  }());
  return path;
}

void remove_folder() {
  std::error_code ec;
  std::filesystem::remove_all(folder(), ec);
}

const std::string& file_path() {
  static const std::string path = folder() + "/fuzz";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = file_path();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  zolt::test::Workspace w(1 << 20);
  zolt::Ws& ws = w.ws();
  ws.host<int32_t>(zolt::th::usernum) = 1000;
  const zolt::IText name = zolt::internal_from_utf8(path);
  int32_t status = int32_t(name.size());
  if (!zolt::sup_ftie(1, status, name.data(), 0, false, zolt::FK_TIED, ws)) {
    if (!zolt::test::file_error_code(status)) std::abort();
    return 0;
  }
  const std::string fault = zolt::test::exercise_tied_file(40, 7, ws);
  zolt::comp_untie(1);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
