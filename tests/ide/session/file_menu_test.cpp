// The session's File menu with a real task on the off-screen host: its
// dialogs start in library 0 (or where the last file was chosen), never in
// the program's current folder; Save As and Open show the command they
// enter, so that what it prints (the time stamp) follows the file it names;
// Export writes the transfer file with ".atf", never over the workspace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
