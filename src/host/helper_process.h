// Work done in one of the system's own helper programs (<root>/lib/zolt/
// NAME) rather than in the process: for libraries that end the whole process
// when an allocation fails (GLib aborts) or cannot be stopped once started.
// The program reads its input from a sealed memory file (its standard
// input), writes its answer to a pipe (its standard output) and is ended
// when its time is up, when the work is interrupted (work_interrupt.h) or
// when its answer grows past what the caller takes; it runs in a process
// group of its own, so that a terminal's Ctrl-C reaches only this process,
// which decides.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zolt {

enum class HelperEnded {
  kDone,         // the program ended with status 0 and its answer was taken whole
  kFailed,       // it could not be started, ended otherwise, or its answer was refused
  kNoRoom,       // the machine had no room to start it or hand it its input (memory, processes,
                 // descriptors, the limit on the size of files): errno tells which
  kTimedOut,     // its time was up
  kInterrupted,  // the work was interrupted
};

// Takes the next piece of the answer; false refuses the answer (the program
// is then ended).
using HelperAnswer = std::function<bool(std::span<const uint8_t>)>;

// The program's path: <root>/lib/zolt/NAME.
std::string HelperProgramPath(const std::string& name);

// Runs the helper `name` (a path when it holds a '/') with the arguments, `input` as its standard input,
// its standard output given to `answer` piece by piece, for at most
// `seconds` (tests may lower the bound: SetHelperTimeLimitForTests,
// milliseconds, negative for the caller's). The input is handed over in
// pieces, each asking the time and the interrupt too.
HelperEnded RunHelperProgram(const std::string& name, const std::vector<std::string>& args,
                             std::span<const uint8_t> input, int seconds, const HelperAnswer& answer);
void SetHelperTimeLimitForTests(int milliseconds);
// The same within a bound that began before (work of the caller's, such as
// reading the input, counts within it): `deadline` from HelperDeadline.
HelperEnded RunHelperProgramBy(const std::string& name, const std::vector<std::string>& args,
                               std::span<const uint8_t> input, int64_t deadline, const HelperAnswer& answer);
// The same with the input made as it is handed over: `input` puts it piece
// by piece through the function it is given, which answers false once the
// time, the interrupt or the memory file's room has ended the handing
// over; `input` answers false when it cannot make the input.
using HelperPut = std::function<bool(std::span<const uint8_t>)>;
using HelperInput = std::function<bool(const HelperPut& put)>;
HelperEnded RunHelperProgramBy(const std::string& name, const std::vector<std::string>& args,
                               const HelperInput& input, int64_t deadline, const HelperAnswer& answer);
// The end of a bound of `seconds` from now (the tests' limit when set), and
// now, in milliseconds of the monotonic clock.
int64_t HelperDeadline(int seconds);
int64_t HelperClockMs();

// The pieces of a run, for programs kept running (helper_service.h): the
// input made into a sealed memory file (its descriptor, read from its
// start; -1 with `ended` telling why when the time, the interrupt or the
// file's room ended it, or errno set); the program started on descriptors
// of the caller's as its standard input and output (its pid, or -1 with
// errno set); and how a start the system refused with `error` ends.
int HelperInputFile(const HelperInput& input, int64_t deadline, HelperEnded& ended);
pid_t StartHelperProgram(const std::string& path, const std::vector<std::string>& args, int input, int output);
HelperEnded HelperRefused(int error);

}  // namespace zolt
