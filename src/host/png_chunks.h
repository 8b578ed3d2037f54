// The compressed text and colour profiles of PNG chunk streams, measured
// before any decoder sees them. libpng, as ImageMagick drives it, inflates a
// zTXt, iTXt or iCCP chunk whole and keeps it, however large: a file of a
// megabyte holds a gigabyte that way, and takes tens of seconds that no
// progress report interrupts. Such chunks are found wherever their type
// stands after a length (PNG, MNG and JNG files, and PNG images kept inside
// other files) and inflated here into a scratch buffer, only counting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zolt {

// What inflating the compressed chunks of one file may cost, in bytes read
// and bytes made together (a megabyte of text from a third of a megabyte
// costs 1.3 MB).
inline constexpr std::size_t kMaxInflatedChunkBytes = std::size_t(16) << 20;

// Whether inflating every compressed chunk in `bytes` stays within `bound`,
// each chunk costing its 12 bytes of length, type and check besides. What
// only looks like such a chunk (its type's letters inside other data) costs
// those and what inflating it costs until it fails, a few bytes.
bool CompressedChunksWithinBound(std::span<const uint8_t> bytes, std::size_t bound = kMaxInflatedChunkBytes);

// Whether every chunk of every PNG image in `bytes` (a PNG file, or PNG
// images kept inside another file, found by their signature) ends within
// the bytes. libpng, as ImageMagick drives it, allocates a chunk's declared
// length before it reads the chunk: a file of a hundred bytes whose text
// chunk declares 1.6 GB takes 1.6 GB. A chunk that runs past the end of the
// file cannot be read whole anyway.
bool PngChunksWithinBytes(std::span<const uint8_t> bytes);

}  // namespace zolt
