// The workspace image as a file: the workspace from its base up to the heap
// top, followed by the execution-stack region (which in memory lies at the
// top of the workspace). Every offset here is an offset both in the
// workspace and in the file. A file is written in the host's byte order and
// says so by the name word of the ⎕IO entry.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt::img {

// Identity words written by every save.
inline constexpr uint16_t kFormat = 603;     // at 0
inline constexpr uint16_t kVersion = 1011;   // at 4
inline constexpr uint8_t kMark[2] = {'2', '2'};  // at 2

// The )COPY source while a copy runs: library, name (length-prefixed, at
// most 8 bytes kept) and key.
inline constexpr wsoff copylib = 156;
inline constexpr wsoff copyname = 160;
inline constexpr wsoff copykey = 164;
inline constexpr wsoff copyend = 168;

// The workspace flags byte: a workspace command is in progress.
inline constexpr uint8_t WSF_COMMAND = 16;

// The symbol table and the first heap object of a table of n user entries.
inline constexpr uint32_t kSysEntries = 16;
inline constexpr uint32_t kMaxSymbols = 32022;
inline constexpr wsoff heap_start(uint32_t n) { return wsf::usersyms + 16 * n + 4; }
// The heap of a clear workspace, and the length of its file.
inline constexpr wsoff kClearHeapTop = heap_start(1026);
inline constexpr uint32_t kClearFileSize = kClearHeapTop + 4;

// The name word of the ⎕IO entry (the second system entry), as read in an
// image of the host's order and of the other order.
inline constexpr wsoff kIoName = wsf::symtab + 16;
inline constexpr uint32_t kNativeIo = 0x034C696F;
inline constexpr uint32_t kForeignIo = 0x6F694C03;
// The name length byte of the ⎕FC entry: 0 in an image that lacks the later
// system variables ⎕FC, ⎕PR and ⎕CS.
inline constexpr wsoff kFcEntry = wsf::symtab + 16 * 7;

// Older images: 10-byte symbol entries from 1016, user entries from 1176,
// objects back to back after them; their heap top at 630 and state
// indicator word at 558.
namespace old {
inline constexpr uint32_t kEntry = 10;
inline constexpr wsoff usersyms = 1176;
inline constexpr wsoff heaptop = 630;
inline constexpr wsoff siword = 558;
inline constexpr wsoff top = 534;
inline constexpr wsoff stktop = 572;
inline constexpr wsoff deadman = 988;
inline constexpr wsoff heap_start(uint32_t n) { return usersyms + kEntry * n; }
}  // namespace old

}  // namespace zolt::img

#include <memory>
#include <string>

#include "interp/kernel/task_state.h"
#include "interp/workspace/convert_ws.h"

namespace zolt {

// A block of a workspace's size outside every task, with a task header of
// its own below it: an image read from a file is converted and checked here
// before it replaces a task's workspace. It is memory a task's block can
// take as it is, so that a sound image runs where it was read.
class ImageBlock {
 public:
  // An empty block when the memory cannot be had.
  explicit ImageBlock(uint32_t size);
  bool ok() const { return mem_ != nullptr; }
  Ws& ws() { return ws_; }
  uint8_t* data() { return ws_.base; }
  // Gives the block's memory to a task's block, taking the task's old
  // memory in its place (freed with this block); false when the task's
  // block is of another size.
  bool give_to(WsBlock& block);

 private:
  WsBlock::Memory mem_;
  uint64_t bytes_;
  Ws ws_;
};

// Converts and checks the image whose first `file_size` bytes the block
// holds, in the block alone, for a workspace of `ws_size` bytes (the
// block's own size); a refusal's `why` says what was found wrong (as
// convert_ws does).
ConvertError check_image(ImageBlock& img, uint32_t file_size, uint32_t ws_size, std::string* why = nullptr);

// Makes an image that check_image passed the task's workspace; it cannot
// fail. The block's memory becomes the task's (the task header carried
// over) when `ws` is a task block's, else the heap and the stack region are
// copied over `ws`, whose size the block has; then the fields that belong
// to the task (recovery points, scratch buffers, print width, time format,
// garbage limit) are set.
void install_checked_image(ImageBlock& img, Ws& ws);

// The two together: on a refusal `ws` is left as it was.
ConvertError install_image(ImageBlock& img, uint32_t file_size, Ws& ws, std::string* why = nullptr);

// Whether the image a save of the workspace writes loads back into a
// workspace of its size: the loader's own check, run on the workspace as it
// lies (a save compacts it first, and the image is then the loaded one's
// layout). Else `why` says what is wrong.
bool image_loads_back(const Ws& ws, std::string& why);

// The workspace as a file holds it: the stack region moved down to follow
// the heap (the length of the image returned), and moved back to the top.
uint32_t pkws(Ws& ws);
void unpkws(Ws& ws);

}  // namespace zolt
