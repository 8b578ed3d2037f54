// Packaged applications: a workspace saved as a program of its own. A
// package is a folder "<name>.app" laid out as an application bundle:
//
//   <name>.app/Contents/Info.plist          the bundle's property list
//   <name>.app/Contents/PkgInfo             "APPL????"
//   <name>.app/Contents/MacOS/<name>        a copy of the program
//   <name>.app/Contents/MacOS/bin/*.so      the plug-ins of the program's bin folder
//   <name>.app/Contents/Resources/Workspace the workspace size in KB (32-bit
//                                           little-endian, 0: the default),
//                                           then the packed workspace image
//
// A program started from such a folder finds the image in it, takes its
// workspace size from it, reads no preference file and loads the image as
// its first workspace.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zolt {

// The length of the running package's image (its Workspace file less the
// 4-byte header), set by check_packaged_ws.
extern int64_t packaged_ws_size;

// An image shorter than this is not a package.
inline constexpr int64_t kPackagedImageMin = 500;

// The package folder the running program was started from ("…/X.app" for
// "…/X.app/Contents/MacOS/X"), or empty when it runs from no package.
std::string get_bundle_path();

// 0 when the program runs from no package; else the workspace size in KB
// from the image's header, or -1 when that is 0 (the default size).
int32_t check_packaged_ws();
// The same for the package folder `bundle`. The package found is the one
// read_packaged_ws reads.
int32_t check_packaged_bundle(const std::string& bundle);

// Reads min(packaged_ws_size, count) bytes of the package's image into
// `buffer`: 0, or 68 when there is none or it cannot be read whole.
int read_packaged_ws(uint8_t* buffer, int64_t count);

// The target folder a package is built at: `target` with ".app" appended
// unless it ends so in any letter case; and the package's name, the last
// component without that suffix (empty when there is none).
std::string package_folder(std::string_view target);
std::string package_name(std::string_view folder);

// Builds the package at `target` holding the image with the size header
// `kilobytes` and a copy of `program` (the running program when empty): 0,
// or 68 when any step fails. Every step is a file operation of this
// process, never a shell command. The package is built beside the target
// under a temporary name and takes the target's place only when it is
// whole; a failure leaves no part of it, and whatever stood at the target
// stays as it was.
int make_packaged_app(std::string_view target, uint32_t kilobytes, std::span<const uint8_t> image,
                      const std::string& program = {});

}  // namespace zolt
