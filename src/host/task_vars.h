// The host layers' own per-task state (the task's host variable block): the
// folder being listed, the task's sequential file, its native and component
// files, and the libraries that served its external calls. Each task has its
// own; a thread without a task uses one block of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zolt {

struct NativeFileTable;
struct ApTable;
struct SqlConnectionList;
class RemoteHost;
struct ClientSettings;
class ReplacementFile;

struct HostListing {
  std::string folder;               // the folder being listed, ending in "/"
  std::vector<std::string> names;   // its entries, in byte order
  size_t index = 0;                 // the next entry
  bool components_only = false;
};

struct ComponentFiles;
struct NaPlans;

// Libraries that served an external call: each stays loaded, by one
// reference, until the task ends.
struct LoadedLibraries {
  std::vector<void*> handles;
  LoadedLibraries() = default;
  LoadedLibraries(const LoadedLibraries&) = delete;
  LoadedLibraries& operator=(const LoadedLibraries&) = delete;
  ~LoadedLibraries();
};

struct HostTaskVars {
  HostListing listing;
  // The sequential file: open from create_seq or open_seq until close_seq.
  struct SeqClose {
    void operator()(std::FILE* f) const {
      if (f != nullptr) std::fclose(f);
    }
  };
  std::unique_ptr<std::FILE, SeqClose> seq;
  uint8_t seq_status = 0;
  // A sequential file created is written as a replacement of the file of
  // its name, put in its place by close_seq when every write succeeded (a
  // failure, a limit or an abandoned output leaves the old file); the
  // error of the first write that failed.
  std::shared_ptr<ReplacementFile> seq_replacement;
  int seq_error = 0;
  // The ⎕SQL connections (sql_glue.h), made on first use.
  std::shared_ptr<SqlConnectionList> sql_connections;
  // The tied component files (comp_files.h), made on first use.
  std::shared_ptr<ComponentFiles> comp_files;
  // Libraries loaded for ⎕NA.
  LoadedLibraries libraries;
  // The ⎕NA declarations read (na_plan.h), made on first use; their
  // routines lie in the libraries above.
  std::shared_ptr<NaPlans> na_plans;
  // The tied native files (made on first use, closed with the task).
  std::shared_ptr<NativeFileTable> native_files;
  // The auxiliary processors (aux_processors.h), made on first use.
  std::shared_ptr<ApTable> aps;
  // A server task's way to its client's machine (remote_host.h), and the
  // client's settings; the sequential file and the listing may be the
  // client's.
  RemoteHost* remote = nullptr;
  std::shared_ptr<ClientSettings> client;
  bool seq_remote = false;
  bool listing_remote = false;
};

// The calling task's block.
HostTaskVars& get_server_side_task_vars();

}  // namespace zolt
