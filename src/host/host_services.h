// Installs the host's services into the tables the interpreter owns and
// calls them through, so that the interpreter depends on no layer above it.
// Called by whatever makes a workspace to run (a task, a test's workspace,
// a benchmark); calling it again does nothing.
#pragma once

namespace zolt {

void install_host_services();

// Each group of services, installed by install_host_services.
void install_file_services();
void install_workspace_services();

}  // namespace zolt
