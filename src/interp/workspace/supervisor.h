// Supervisor calls: the interpreter's way to the host. They take the
// workspace context last and reach the task through its entry points
// (task_calls.h). Those of attention are in attention.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interp/kernel/ws.h"
#include "interp/workspace/attention.h"

namespace zolt {

// --- Task entry and the task header ---------------------------------------

// The task entry: builds the task header at the start of the memory block
// (`size` bytes), sets `ws.base` to the workspace that follows it, clears the
// workspace and runs the immediate-execution loop; never returns (the task
// ends with TaskEnd). `initial_ws` is the initial-workspace text (empty:
// none; otherwise the first clear prints nothing).
[[noreturn]] void apl(uint8_t* block, uint64_t size, std::string_view initial_ws, Ws& ws,
                      uint32_t account);
// Header accessors.
void sup_qpw(int16_t width, Ws& ws);
void sup_qpr(int16_t code, Ws& ws);
void sup_settfmt(uint16_t word, Ws& ws);
uint32_t sup_tt(Ws& ws);
uint32_t sup_id(Ws& ws);
int32_t sup_i29rd(Ws& ws);
int sup_ul(Ws& ws);
// The host tab table and the shared-file name, as places in the header.
wsoff sup_tabs(Ws& ws);
wsoff sup_getdspacename(Ws& ws);
// The print width held in the workspace's ⎕PW entry.
int16_t get_qpw(Ws& ws);
// Sets ⎕PW from outside the interpreter (the session window's width, the
// link's requests): the entry's value and the header's copy, the width kept
// within ⎕PW's range (40 to 390).
void set_qpw(int width, Ws& ws);
[[noreturn]] void sup_off(Ws& ws);
void sup_new_wsid(Ws& ws);
// A stop or error offered to the environment (function_stopped).
int sup_break(uint32_t sym, int32_t line, int reason, wsoff em, Ws& ws);
// Hooks of ⎕CONF that do nothing, and the command dispatcher's.
void sup_blot(Ws& ws);
void sup_dupl(Ws& ws);
void sup_sprm(Ws& ws);

// --- The terminal -----------------------------------------------------------

// Line input: 4 with the line (internal code; valid until the next read),
// 0 when the read was interrupted.
int sup_lnin(const uint8_t*& text, uint32_t& len, Ws& ws);
// One keyboard character.
int sup_cget(Ws& ws);
// ⍞ input into buf (capacity in len, count out): the prompt's unchanged
// characters are replaced by the ⎕PR character; 4, or 0 when interrupted.
int sup_qtqdi(uint32_t& len, uint8_t* buf, Ws& ws);
// The next input request is a prompted line; an edit at a column.
void sup_promt(Ws& ws);
void sup_edit(uint32_t col, Ws& ws);
// Polls for attention (a pending interrupt does not return), then sends the
// character as sup_csend does; code 0 is never sent, code 13 not while a
// prompt or edit request is pending.
void sup_snd1c(uint8_t ch, Ws& ws);
// sup_snd1c without its poll, for output that polls once for a run of
// characters (session_output.h): false, sending nothing, while an interrupt
// is pending that the poll would take first.
bool sup_snd1c_run(uint8_t ch, Ws& ws);
// n characters of codes 32 to 127 as sup_snd1c_run on each in turn, handed
// to the task's output together; false, sending none, as sup_snd1c_run.
bool sup_sndrun(const uint8_t* text, uint32_t n, Ws& ws);
// Sends one character to the task's output without polling attention; keeps
// `outcol` (0 after code 13, one more after a character that is not a
// control).
void sup_csend(uint8_t ch, Ws& ws);
// Polls for attention, then writes the text as msgout does.
void sup_lnout(uint32_t len, const uint8_t* text, Ws& ws);
// Sends the text from `text` to `last` unchanged (font code).
void sup_lsend(uint8_t* text, uint8_t* last, Ws& ws);
// Advances the output column without output: a code above 15 adds 1, code 13
// sets it to 0.
void sup_logch(uint8_t ch, Ws& ws);
// Prints the host's text for its last error; returns 13.
int err_msg(Ws& ws);
// Writes a host message (internal code) with istate 0x10 set while printing.
void msgout(std::basic_string_view<uint8_t> text, Ws& ws);
// The full path (host text) that a failed file operation tried, as its
// report shows it on the line before the error: on a line of its own
// (path_line), or leading the host's message as "path: " (path_lead).
// Nothing for an empty path.
void path_line(std::string_view path, Ws& ws);
void path_lead(std::string_view path, Ws& ws);
// The same for a text written in ASCII: lower-case letters, digits, blank and
// controls as they are (the letters show as capitals), any other character
// translated.
void msgout(std::string_view ascii, Ws& ws);
// A message of the system that is no error (CLEAR WS), written as msgout
// writes, with the task header's sysmsg byte set instead of istate 0x10
// while printing (the session shows it in its system-message colour).
void sysmsgout(std::basic_string_view<uint8_t> text, Ws& ws);
void sysmsgout(std::string_view ascii, Ws& ws);
// The lines the host's work for a request left for the session (where a
// printout went, why it did not go; TaskHooks::take_lines_to_say), each on
// a line of its own, as messages of the system; while an interrupt is
// pending (the output held) they stay for the task's next prompt.
void say_host_lines(Ws& ws);
// That translation of one ASCII character.
uint8_t internal_of_ascii(char ch);

// --- Time and accounting ----------------------------------------------------

// Milliseconds since midnight and the date word month x 10000 + day x 100 +
// the year's two last digits.
uint32_t sup_tds(uint32_t& date, Ws& ws);
uint32_t ftime(uint32_t& date);
// The full year of the task's clock now (the date word keeps two digits).
int32_t sup_year(Ws& ws);
// The full year of a date word's two digits: the latest year, not after the
// task clock's year, that ends in them.
int32_t date_year(uint32_t date, Ws& ws);
uint32_t gtime();
// The date word, with the time as hours x 10000 + minutes x 100 + seconds.
uint32_t fgtdt(uint32_t& hhmmss);
// The seven words of ⎕AI; get_quadai gives 0s and 603.
void sup_qai(int32_t words[7], Ws& ws);
void get_quadai(int32_t words[7]);

// --- Shared variables --------------------------------------------------------
// Processor 3 and the processors above 99 are served by the host; the
// others are answered here.

// Offers the name (`length` characters, at most 30 passed) to a processor
// with the initial value `value` (0: none): the degree of coupling, with
// the handle set (0x80000000 and degree 1 for a processor not served).
uint32_t sup_svo(uint32_t processor, uint32_t length, const uint8_t* name, wsoff value, uint32_t& handle,
                 Ws& ws);
// The degree of coupling: 2 for a served processor, else 1.
uint32_t sup_svqs(uint32_t processor, uint32_t share, Ws& ws);
// Access control set and queried: the four bits as a number, 15 for a
// served processor, else 0 (the control value is not kept).
uint32_t sup_svc(uint32_t processor, uint32_t share, uint32_t control, Ws& ws);
uint32_t sup_svcq(uint32_t processor, uint32_t share, Ws& ws);
// The processors offered to ⎕SVQ.
std::vector<int32_t> sup_svtf(Ws& ws);
// Retracts a shared variable: the host's answer (2), or 1 for a processor
// that is not served.
uint32_t sup_svr(uint32_t processor, uint32_t share, Ws& ws);
// The same for the value record of a shared variable (none: 1).
uint32_t retract_record(wsoff record, Ws& ws);

// Reads the value of a shared variable into `room` bytes at `buf` as a
// complete heap object; a low half of 0 means success, else an error number
// (DOMAIN ERROR for an answer that is not a sound value).
uint32_t sup_svref(uint32_t processor, uint32_t share, wsoff buf, uint32_t room, Ws& ws);
// Sets a shared variable's value from the object at `value` of `size` bytes;
// a low half of 0 means success, else an error number.
uint32_t sup_svspc(uint32_t processor, uint32_t share, wsoff value, uint32_t size, Ws& ws);

// --- Clear and system error -------------------------------------------------

// Writes the system-error dump, reports "system error" and clears the
// workspace; never returns.
[[noreturn]] void sup_syser(Ws& ws);
// Where the system-error dump is written: "zolterr.dmp" in library 0.
std::string dump_path(Ws& ws);
// Clears the workspace and enters the immediate-execution loop; never returns.
[[noreturn]] void sup_clear(Ws& ws);
[[noreturn]] void my_clear(Ws& ws);
// The clear image itself: what a clear leaves in the workspace block.
void clear_ws_image(Ws& ws);
// Points the eight scratch-buffer fields at the task header's buffers.
void setup_wstmp_rhos(Ws& ws);

// --- Workspace files ------------------------------------------------------------
// Names are counted texts in the internal code (a length byte, then the
// characters); keys are 8 bytes. A negative sign flag takes the name alone
// as a path, without library folder or extension. Each call returns 0, or
// 4 after reporting the failure on the session.

// The task's file extension (".aws" between calls; ".atm" and ".aff" name
// the two temporary files, ".dmp" the dump).
void set_extension(std::string_view ext, Ws& ws);
// The path of a name: the library's folder ("~" for library 99), the name
// (the cursor moves past it) and, unless it is ".aws", the extension; the
// temporary file's own path for ".atm" and ".aff". Also left in the task
// header's file-name buffer.
std::string wsset(int32_t library, int16_t sign, const uint8_t*& name, Ws& ws);
// Prints the path tried on a line of its own (the one wsset left, or the
// one given), then "io error> " and the host's text for its last error;
// returns 4.
int io_error(Ws& ws);
int io_error(Ws& ws, std::string_view path);
// The path wsset left in the task header's file-name buffer, and another
// left there.
std::string_view tried_path(Ws& ws);
void set_tried_path(std::string_view path, Ws& ws);
// Writes the workspace (the heap, then the stack region) to its file
// through a temporary name; the workspace is left as it was either way.
int sup_save(int32_t library, const uint8_t* name, const uint8_t* key, int16_t sign, Ws& ws);
// Reads a workspace file in place of the workspace: refused, with the
// workspace as it was, when it cannot be read, is larger than the
// workspace, or its image cannot be converted or fails the check.
int sup_load(int32_t library, const uint8_t* name, const uint8_t* key, int16_t sign, Ws& ws);
// The same in two steps, for a load that must leave the active workspace
// untouched until the file is known to load: sup_read_image reads the file
// and converts and checks its image whole in a block of its own (0, or 4
// with the refusal reported and nothing of the workspace changed);
// sup_install_image then makes it the workspace, which cannot fail.
class ImageBlock;
struct CheckedImage {
  CheckedImage();
  ~CheckedImage();
  std::unique_ptr<ImageBlock> block;
  int32_t library = 0;
  bool named = false;  // an ordinary load (".aws"): the workspace takes its library
};
int sup_read_image(int32_t library, const uint8_t* name, int16_t sign, CheckedImage& image, Ws& ws);
void sup_install_image(CheckedImage& image, Ws& ws);
// Deletes a workspace file; a missing one is not a failure.
int sup_drop(int32_t library, const uint8_t* name, const uint8_t* key, int16_t sign, Ws& ws);
// Whether a workspace file exists and holds the key: answer 0 (none), 1
// (the key matches), -1 (it does not).
int sup_wsfnd(int32_t library, const uint8_t* name, const uint8_t* key, int16_t sign, int32_t& answer, Ws& ws);
// )LIB: the workspaces of a library, or of the folder a non-empty name
// (counted, or null) gives; `first` (not 0) keeps the names beginning with
// that character.
int sup_lib(int32_t library, uint8_t first, const uint8_t* name, Ws& ws);
// Reports the host's last error and clears the workspace.
[[noreturn]] void lioerr(Ws& ws);
// )CLEAR with a size: the task's block reallocated to `size` bytes (task
// header and workspace, at least 204800) and the new workspace cleared; the
// task ends when it cannot be had.
[[noreturn]] void resize_ws(uint32_t size, Ws& ws);

// )COPY: the active workspace set aside and the source loaded in its place
// (copyi), each record the engine builds at the heap top appended to the
// scratch file (copyw), the active workspace back and the file opened for
// reading (copys), the next record read to the heap top (copyr: 0, 8 when
// there are no more, 12 when there is no room), the scratch files deleted
// (copyd). A copy that fails while the source is in place brings the
// active workspace back; when that too fails, its file is kept and named.
int sup_copyi(int32_t library, const uint8_t* name, const uint8_t* key, int16_t sign, Ws& ws);
int sup_copyw(Ws& ws);
int sup_copys(Ws& ws);
int sup_copyr(Ws& ws);
int sup_copyd(Ws& ws);

// --- Other supervisor calls --------------------------------------------------------

// ⎕HOST: runs a command (internal code) into `buffer`; `size` is its room on
// entry and the output's length on return. An empty command answers the
// platform's name. 0, or 4 (the run failed, or the command does not fit).
int sup_qhost(const uint8_t* command, uint32_t length, uint8_t* buffer, int32_t& size,
              int32_t timeout, Ws& ws);
// )HOST: runs a command with its output to the session; an empty command
// prints "is " and the platform's name. 0, 4 when it does not fit in
// `size` less 8, or 24 (NONCE ERROR, not reported) when the host refuses
// to run commands.
int sup_host(const uint8_t* command, uint32_t length, uint8_t* buffer, int32_t size, Ws& ws);
// Hard copy (⎕HC): the host's answer to a request.
int32_t sup_hc(int32_t request, Ws& ws);
// The full-screen editor on a name (at most 31 characters): 0 or an error.
int sup_fse(const uint8_t* name, uint32_t length, int32_t flags, Ws& ws);
// ⎕CC: the code word and the answer's parts.
struct QccAnswer {
  std::basic_string<uint8_t> sequence;
  int32_t a = 0, kind = 0, b = 0;
};
int sup_qccadr(int32_t& code, const int32_t* params, int32_t nparams, QccAnswer& out, Ws& ws);
// ⎕MOUNT: replaces the first `count` bytes of the library table with `rows`
// (when count is not 0), then copies the 2550-byte table to `buffer`.
void sup_qmt(uint32_t count, const uint8_t* rows, uint8_t* buffer, Ws& ws);
int32_t get_qmntcs();
// Keeps a text of at most 512 bytes in the command buffer, pointing `text`
// at it: 0; a longer one is refused with "copy buffer full" (4).
int sup_svbf(uint32_t length, const uint8_t*& text, Ws& ws);
// Transfer files (".atf", added to a name or path whose file name has no
// extension; a path without one is read as it is when there is no such
// ".atf" file): open for writing or reading (8: no such file), write and
// read records (8 at the end), close, erase the file just named. A file
// that is a workspace is never written over (said, 4).
int sup_out_open(int32_t library, const uint8_t* name, int16_t sign, Ws& ws);
int sup_in_open(int32_t library, const uint8_t* name, int16_t sign, Ws& ws);
int sup_out_write(const uint8_t* text, uint32_t length, Ws& ws);
int sup_in_read(uint8_t* buffer, uint32_t length, Ws& ws);
int sup_in_close(Ws& ws);
int sup_out_erase(Ws& ws);
// The host's text for an error code; returns its length.
uint32_t my_error_text(int code, std::basic_string<uint8_t>& text);
// Block files of 256-byte blocks and the sequential file, on the path in the
// header's file-name buffer: 0 or the host's error code.
int fdirop(bool write, Ws& ws);
int fopeno(Ws& ws);
int rread(uint32_t block, uint32_t count, uint8_t* buffer, Ws& ws);
int rwrite(uint32_t block, uint32_t count, const uint8_t* buffer, Ws& ws);
int fdclos(Ws& ws);
int fopeni(Ws& ws);
int fcreate(Ws& ws);
int sread(uint32_t count, uint8_t* buffer, Ws& ws);
int swrite(uint32_t count, const uint8_t* buffer, Ws& ws);
int sup_fclose(Ws& ws);
int ferase(Ws& ws);

}  // namespace zolt
