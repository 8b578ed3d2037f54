// The session's File menu with a real task on the off-screen host: its
// dialogs start in library 0 (or where the last file was chosen), never in
// the program's current folder; Save As and Open show the command they
// enter, so that what it prints (the time stamp) follows the file it names;
// Export writes the transfer file with ".atf", never over the workspace;
// a file Open refuses leaves the workspace as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "forms/file_dialogs.h"
#include "host/preferences.h"
#include "ide/asking_app.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/zolt_app.h"
#include "platform/offscreen_host.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "support/wskit.h"
#include "task/apl_task.h"

namespace zolt {
namespace {

struct FileMenu : ::testing::Test {
  FileMenu() {
    SetCurrentHost(&host);
    saved = prefs;
    prefs.safety = 0;
    docs_env.emplace("XDG_DOCUMENTS_DIR", docs.path());
  }
  ~FileMenu() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  static std::vector<std::string> Tail(TAPLSessionWin& w, size_t n) {
    const std::vector<std::string> l = w.TextLines();
    return std::vector<std::string>(l.end() - long(std::min(n, l.size())), l.end());
  }
  OffscreenHost host;
  test::AskingApp app;
  Prefs saved;
  test::TempDir docs, elsewhere;
  std::optional<test::ScopedEnv> docs_env;
};

TEST_F(FileMenu, SaveAsAndOpenStartInLibraryZeroAndShowTheCommandAndItsTime) {
  const std::string saved_as = elsewhere.path() + "/mine.aws";
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d{1,2}\.\d\d\.\d\d)");
  test::RunSteps(app, {[](TAPLSessionWin&) { return std::string("X←42"); },
                       [&](TAPLSessionWin& w) {
                         host.ScriptFileDialog(FileDialogReply{true, {saved_as}});
                         w.ObeyCommand(cmd_FileSaveAs, nullptr);
                         const FileDialogRequest& asked = host.fileRequests.back();
                         EXPECT_EQ(asked.location, docs.path() + "/");
                         EXPECT_EQ(asked.name, "");
                         // The list shows workspaces only under the first item.
                         EXPECT_TRUE(asked.shows) << "the save dialog lists every file";
                         return std::optional<std::string>();
                       },
                       [&](TAPLSessionWin& w) {
                         const auto tail = Tail(w, 3);
                         EXPECT_EQ(tail[0], "      )SAVE  '" + saved_as + "'");
                         EXPECT_TRUE(std::regex_match(tail[1], stamp)) << tail[1];
                         EXPECT_TRUE(std::filesystem::exists(saved_as));
                         return std::string(")CLEAR");
                       },
                       [&](TAPLSessionWin& w) {
                         // Open starts where the last file was chosen.
                         host.ScriptFileDialog(FileDialogReply{true, {saved_as}});
                         w.ObeyCommand(cmd_FileOpen, nullptr);
                         EXPECT_EQ(host.fileRequests.back().location, elsewhere.path() + "/");
                         return std::optional<std::string>();
                       },
                       [&](TAPLSessionWin& w) {
                         const auto tail = Tail(w, 3);
                         EXPECT_EQ(tail[0], "      )LOAD  '" + saved_as + "'");
                         EXPECT_TRUE(tail[1].starts_with("SAVED  ")) << tail[1];
                         EXPECT_TRUE(std::regex_match(tail[1].substr(7), stamp)) << tail[1];
                         return std::string("X");
                       },
                       [&](TAPLSessionWin& w) {
                         EXPECT_EQ(Tail(w, 2)[0], "42");
                         return std::optional<std::string>();
                       }});
}

// File › Export of a workspace saved under its name: the dialog offers the
// name with ".atf", and the name the user takes (even the workspace's own
// file, chosen in the list) is written with it: the transfer file goes
// beside the workspace, which loads as before. Save As then offers the
// workspace's name as it is.
TEST_F(FileMenu, ExportWritesTheTransferFileBesideTheWorkspace) {
  const std::string workspace = docs.path() + "/EXPENSES";
  std::vector<char> before;
  test::RunSteps(app, {[](TAPLSessionWin&) { return std::string("X←42"); },
                       [](TAPLSessionWin&) { return std::string(")WSID EXPENSES"); },
                       [](TAPLSessionWin&) { return std::string(")SAVE"); },
                       [&](TAPLSessionWin& w) {
                         std::ifstream f(workspace, std::ios::binary);
                         before.assign(std::istreambuf_iterator<char>(f), {});
                         EXPECT_FALSE(before.empty());
                         host.ScriptFileDialog(FileDialogReply{true, {workspace}});
                         w.ObeyCommand(cmd_FileExport, nullptr);
                         const FileDialogRequest& asked = host.fileRequests.back();
                         EXPECT_EQ(asked.kind, FileDialogRequest::Kind::kSave);
                         EXPECT_EQ(asked.location, docs.path() + "/");
                         EXPECT_EQ(asked.name, "EXPENSES.atf");
                         EXPECT_EQ(asked.defaultExtension, "atf");
                         return std::optional<std::string>();
                       },
                       [&](TAPLSessionWin& w) {
                         EXPECT_EQ(Tail(w, 2)[0], "      )OUT  '" + workspace + ".atf'");
                         EXPECT_TRUE(std::filesystem::exists(workspace + ".atf"));
                         std::ifstream f(workspace, std::ios::binary);
                         EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(f), {}), before);
                         return std::string(")LOAD EXPENSES");
                       },
                       [&](TAPLSessionWin& w) {
                         EXPECT_TRUE(Tail(w, 2)[0].starts_with("SAVED  ")) << Tail(w, 2)[0];
                         w.ObeyCommand(cmd_FileSaveAs, nullptr);  // cancelled
                         EXPECT_EQ(host.fileRequests.back().name, "EXPENSES");
                         EXPECT_EQ(host.fileRequests.back().defaultExtension, "");
                         return std::string("X");
                       },
                       [&](TAPLSessionWin& w) {
                         EXPECT_EQ(Tail(w, 2)[0], "42");
                         return std::optional<std::string>();
                       }});
}

// File › Open of a file that a load refuses (cut short, damaged, no
// workspace, an earlier build's or the other byte order's saved with a state
// indicator, larger than the workspace, a FIFO): the refusal is shown under
// the command the dialog entered, and the workspace stays as it was, its
// values and its state indicator, without a ⎕LX run.
TEST_F(FileMenu, OpenOfARefusedFileLeavesTheWorkspace) {
  using Bytes = std::vector<uint8_t>;
  const auto write = [](const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    return bool(f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size())));
  };
  const auto with = [](Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t x : bytes) b.at(at++) = x;
    return b;
  };
  const auto read = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  };
  struct Reason {
    const char* name;
    std::function<bool(const std::string&)> make;
    std::vector<std::string> said;  // "~" for the file's path
  };
  Bytes with_si, plain;
  uint64_t ws_bytes = 0;  // the session's workspace
  // The first heap object of these images lies at 17692, the ⎕FC entry's
  // name length at 1137, the current function at 332.
  const std::vector<Reason> reasons = {
      {"cut short",
       [&](const std::string& p) { return write(p, Bytes(with_si.begin(), with_si.begin() + 8000)); },
       {"~", "IT IS CUT SHORT", "WS INVALID"}},
      {"damaged",
       [&](const std::string& p) { return write(p, with(with_si, 17688, {255, 255, 255, 255, 255, 255, 255, 255})); },
       {"~", "ITS HEAP IS DAMAGED", "WS INVALID"}},
      {"not a workspace", [&](const std::string& p) { return write(p, Bytes(100, 'x')); },
       {"~", "FILE FORMAT NOT RECOGNIZED"}},
      {"an earlier build's", [&](const std::string& p) { return write(p, with(with_si, 1137, {0})); },
       {"~", "WS WAS SAVED WITH )SI - CANNOT CONVERT TO NEW FORMAT"}},
      {"the other byte order",
       [&](const std::string& p) { return write(p, with(test::to_other_order(plain), 332, {1, 1})); },
       {"~", "CANNOT LOAD WS SAVED UNDER DIFFERENT BYTE ORDER WITH )SI"}},
      {"larger than the workspace",
       [&](const std::string& p) {
         // A byte more than the workspace holds (the file sparse).
         std::error_code e;
         if (!write(p, plain)) return false;
         std::filesystem::resize_file(p, ws_bytes + 1, e);
         return !e;
       },
       {"~", "IO ERROR> WORKSPACE TOO LARGE"}},
      {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       {"~", "IO ERROR> Not a regular file"}},
  };
  std::vector<test::Step> steps = {
      [](TAPLSessionWin&) { return std::string(")WSID PLAIN"); },
      [](TAPLSessionWin&) { return std::string("⎕LX←'''LOADED LX'''"); },
      [](TAPLSessionWin&) { return std::string(")SAVE"); },
      [&](TAPLSessionWin&) {
        plain = read(docs.path() + "/PLAIN");
        return std::string("X←'keep'");
      },
      [](TAPLSessionWin&) { return std::string("⎕FX 'F' '÷0'"); },
      [](TAPLSessionWin&) { return std::string("F"); },
      [](TAPLSessionWin&) { return std::string(")WSID HERE"); },
      [](TAPLSessionWin&) { return std::string(")SAVE"); },
      [&](TAPLSessionWin&) {
        with_si = read(docs.path() + "/HERE");
        EXPECT_GT(with_si.size(), 17700u);
        EXPECT_GT(plain.size(), 17700u);
        ws_bytes = uint64_t(APLShellRegistry::First()->task->GetTaskSize());
        return std::string(")WSID ACTIVE");
      }};
  for (const Reason& r : reasons) {
    const std::string path = elsewhere.path() + "/BAD" + std::to_string(&r - reasons.data());
    steps.push_back([&, path](TAPLSessionWin& w) {
      EXPECT_TRUE(r.make(path)) << r.name;
      host.ScriptFileDialog(FileDialogReply{true, {path}});
      w.ObeyCommand(cmd_FileOpen, nullptr);
      return std::optional<std::string>();
    });
    steps.push_back([&, path](TAPLSessionWin& w) {
      std::vector<std::string> expected = {"      )LOAD  '" + path + "'"};
      for (const std::string& line : r.said) expected.push_back(line == "~" ? path : line);
      std::vector<std::string> tail = Tail(w, expected.size() + 1);
      tail.pop_back();  // the prompt
      EXPECT_EQ(tail, expected) << r.name;
      return std::string("X");
    });
    steps.push_back([&](TAPLSessionWin& w) {
      EXPECT_EQ(Tail(w, 2)[0], "keep") << r.name;
      return std::string(")SI");
    });
    steps.push_back([&](TAPLSessionWin& w) {
      EXPECT_EQ(Tail(w, 2)[0], "F[1] *") << r.name;
      return std::string(")WSID");
    });
    steps.push_back([&](TAPLSessionWin& w) {
      EXPECT_EQ(Tail(w, 2)[0], "ACTIVE") << r.name;
      return std::optional<std::string>();
    });
  }
  steps.push_back([](TAPLSessionWin& w) {
    for (const std::string& line : w.TextLines()) EXPECT_NE(line, "LOADED LX");
    return std::optional<std::string>();
  });
  test::RunSteps(app, std::move(steps));
}

// A library 0 of the program's own (⎕MOUNT) is where the dialogs start.
TEST_F(FileMenu, TheDialogsFollowTheLibraryTable) {
  test::RunSteps(app, {[&](TAPLSessionWin&) { return "⎕MOUNT '" + elsewhere.path() + "'"; },
                       [&](TAPLSessionWin& w) {
                         w.ObeyCommand(cmd_FileCopy, nullptr);
                         w.ObeyCommand(cmd_FileImport, nullptr);
                         for (size_t i = host.fileRequests.size() - 2; i < host.fileRequests.size(); ++i)
                           EXPECT_EQ(host.fileRequests[i].location, elsewhere.path() + "/");
                         return std::optional<std::string>();
                       }});
}

}  // namespace
}  // namespace zolt
