// The style side file of a text file: the style runs of the whole text kept
// beside the file, in place of the resource a styled text file carries on
// other systems. Format in style_side_file.md.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zolt {

// The side file of a text file: "<path>.styl".
std::string StyleSideFilePath(const std::string& textPath);
// Writes the record of a text of textLength characters (replacing the old
// side file as every file is replaced); false when it could not be written.
bool WriteStyleSideFile(const std::string& path, uint32_t textLength, std::span<const uint8_t> record);
// The record, when the side file is well formed and describes a text of
// textLength characters; else empty.
std::vector<uint8_t> ReadStyleSideFile(const std::string& path, uint32_t textLength);
// Whether a side file of this name may be written: none is there, or the
// one there is a side file this system wrote (a regular file with its
// signature). A file of that name that is the user's own is never replaced;
// `why`, when given, then says why as an error number (EEXIST for such a
// file, kNotRegularFile for a FIFO, a device or a link, EISDIR for a
// folder, or why it could not be looked at).
bool MayReplaceStyleSideFile(const std::string& path, int* why = nullptr);
// Removes the side file of a text saved plain, when it is one this system
// wrote (as MayReplaceStyleSideFile tells); anything else stays.
void RemoveStyleSideFile(const std::string& path);

}  // namespace zolt
