// A workspace saved as a packaged application, and the start of a program
// from a package: its image loaded as the first workspace and its latent
// expression run.
#pragma once

#include <string>

#include "interp/kernel/ws.h"

namespace zolt {

// Builds the package at `path` (a host path; ".app" appended unless it ends
// so) from the workspace: the heap compacted, the image packed as a save
// packs it and written behind its size in KB (the workspace's packaged-size
// field when positive, else the wssize preference), the stack region moved
// back. 0, or 68 when any step fails; the workspace is as it was either way.
int make_packaged_ws(const std::string& path, Ws& ws);

// In a program started from a package, loads the package's image as the
// task's workspace (the name "pack" stands for it): 0, or what sup_load
// answered after reporting the failure.
int load_packaged_ws(Ws& ws);

}  // namespace zolt
