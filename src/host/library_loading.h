// Library loading: code outside the program, loaded by name, a routine found
// in it by name, and unloaded again. All three families the callers name
// (dynamic libraries, bundles and frameworks, code-fragment libraries) are
// shared objects opened with the dynamic linker:
//   - "X.bundle" names the shared object "X.so" in the same folder;
//   - "X.framework" names the shared object "libX.so" on the linker's search
//     path, and "System.framework" the C library;
//   - a code-fragment library name is tried as given, then with ".so".
// Nothing is kept here: each operation hands back the linker's handle and the
// caller keeps it. Failure is only a null result; nothing is reported.
#pragma once

#include <string>

#include <cstddef>

namespace zolt {

using LibHandle = void*;

// Length limits of the names.
inline constexpr size_t kBundlePathMax = 255;   // a bundle path
inline constexpr size_t kFragmentNameMax = 63;  // a code-fragment library name
inline constexpr size_t kSymbolNameMax = 255;   // a code-fragment symbol name

// A dynamic library, all its symbols bound on opening; null when refused.
LibHandle host_load_library(const char* path);
// The host's text of the last load or lookup that failed on this thread
// (dlerror: the library or symbol not found, and why), taken once: empty
// when there is none or it has been taken.
std::string last_load_error();
// The address of a symbol, or null.
void* host_find_routine(LibHandle lib, const char* name);
// Always 0.
int host_unload_library(LibHandle lib);
// Whether the loaded object holding the code at `address` can bind every
// routine it calls through its procedure linkage table. One built against
// another version of a library it uses (a plug-in its library loads with
// lazy binding) ends the process when it first calls one that is missing.
bool host_binds_every_call(const void* address);

// A bundle ("X.bundle", or any shared object) or a framework ("X.framework"
// anywhere in the name); null when it cannot be loaded.
LibHandle load_bundle(const char* path);
void* bundle_find_routine(LibHandle bundle, const char* name);
int unload_bundle(LibHandle bundle);

// A code-fragment library: a name of 64 characters or more is refused.
LibHandle cfm_load_library(const char* name);
// A routine of the library: a name of 256 characters or more, or a symbol
// that is not code, gives null.
void* cfm_find_routine(LibHandle lib, const char* name);
int cfm_unload_library(LibHandle lib);

}  // namespace zolt
