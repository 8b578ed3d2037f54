// Still images read from files and drawn into ports ("graphics importers"):
// the system's own picture files (a 512-byte header, then picture data of
// picture_format.md) and the image files every reader takes
// (host/image_files.h: PNG, JPEG, GIF, BMP, TIFF, ICO and CUR, PNM, TGA),
// decoded by gdk-pixbuf in a process of its own (zolt-image-decoder), so
// that a decoding that fails however badly costs only that process, under
// the time bound and the work's interrupt. Nothing in a file is trusted: a
// short or damaged file, or one beyond the bounds of every image reader
// (image_limits.h), finds no importer, and what its header declares is
// refused before it is decoded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/image_limits.h"
#include "platform/picture.h"
#include "platform/port.h"

namespace zolt {

inline constexpr OSErr fnfErr = -43;
inline constexpr OSErr cantFindHandler = -2003;

// The header before the picture data in a picture file.
inline constexpr std::size_t kPictureFileHeaderSize = 512;

struct GraphicsImporter;
using GraphicsImportComponent = GraphicsImporter*;

// An importer for the file: fnfErr when it cannot be read, cantFindHandler
// when no importer knows its contents.
OSErr GetGraphicsImporterForFile(const std::string& path, GraphicsImportComponent* out);
// The image's natural bounds: 0, 0, its height and width.
OSErr GraphicsImportGetBoundsRect(GraphicsImportComponent ci, Rect* bounds);
// The port the image is drawn into.
OSErr GraphicsImportSetGWorld(GraphicsImportComponent ci, CGrafPtr port, GDHandle device);
// Draws the image at its natural bounds into the port, through the port's
// clip; pixels go across unchanged (transparency over white).
OSErr GraphicsImportDraw(GraphicsImportComponent ci);
void CloseComponent(GraphicsImportComponent ci);

// The picture of a picture file's bytes, or null when they are not one.
PicHandle PictureFromFileBytes(std::span<const uint8_t> bytes);
// Decodes image bytes of a format read ("jpeg", "png": that one only;
// null: the format the bytes show) into pixels over white; false when they
// do not decode whole, are of a format not read, declare more than the
// bounds allow (such an image is never allocated, nor its frames decoded),
// or the decoding takes longer than kImageReadSeconds or is interrupted.
bool DecodeImageBytes(std::span<const uint8_t> bytes, const char* type, PixMap& out);
// Reads a whole regular file of at most kMaxImageFileSize bytes (a larger
// one is refused from its size); false when it cannot be read or is not a
// regular file.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace zolt
