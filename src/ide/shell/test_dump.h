// The test dump (ZOLT_TEST_DUMP=FILE): when the application quits, each
// window that was open when its last task ended, front to back, as a line
// "=== " and the window's title, then the window's text lines in UTF-8.
#pragma once

#include <string>

namespace zolt {

// Takes the file's name from the environment; nothing when it is not set.
void InstallTestDump();
// The windows' text, as taken when the last task ended (empty before).
const std::string& TestDumpText();
// Writes the file (when one was named); false when it could not be written.
bool WriteTestDump();

class TAPLShellWindow;

// The test snapshot (ZOLT_TEST_SNAPSHOT=PREFIX): the first time the first
// session window shows the session with the task waiting for input (with
// an input file: once all of its lines have been typed and run), its
// content's pixels go to PREFIX.ppm and, on a display, its window's id and
// the height of the menu bar above the content to PREFIX.xid. Off screen the
// application then quits.
// With ZOLT_TEST_SNAPSHOT_COMMAND=N the session first obeys command N (the
// explorer's, say) and the snapshot is of the environment window in front
// once it has drawn; with ZOLT_TEST_SNAPSHOT_COMMAND=front it is of the
// window in front without a command (one that the workspace's latent
// expression opened, say).
bool TestSnapshotPending();
// The window to take now, or null while the command's window is not drawn.
TAPLShellWindow* TestSnapshotWindow(TAPLShellWindow& session);
void TakeTestSnapshot(TAPLShellWindow& window);

}  // namespace zolt
