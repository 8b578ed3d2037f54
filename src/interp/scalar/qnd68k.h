// Support routines in the manner of the 68000 instruction set: traps for
// states that cannot occur, 64-bit multiply and divide, test-and-set and
// bit fields addressed by a signed bit offset and a width.
#pragma once

#include <cstdint>

namespace zolt {

// Traps: report a failed assertion on standard error; inside a task the task
// takes its system-error path, otherwise the process ends.
[[noreturn]] void _qnd_flow_error_trap();
[[noreturn]] void _qnd_divide_by_zero_trap();
[[noreturn]] void _qnd_chk_trap();
[[noreturn]] void _qnd_trapcc(int condition);
[[noreturn]] void _qnd_unimplemented_instruction(const char* instruction);
[[noreturn]] void _qnd_reset();
[[noreturn]] void _qnd_stop(int operand);

uint32_t _qnd_mulu_64(uint32_t a, uint32_t b, uint32_t* high);
uint32_t _qnd_muls_64(int32_t a, int32_t b, int32_t* high);
uint32_t _qnd_divu_64(uint32_t divisor, uint32_t high, uint32_t low, uint32_t* rem,
                      uint32_t* quot_high);
uint32_t _qnd_divs_64(int32_t divisor, int32_t high, uint32_t low, int32_t* rem,
                      int32_t* quot_high);
void _qnd_tas(uint8_t* p, int* zero, int* sign_clear);

uint32_t _qnd_bfextu(const uint8_t* base, int32_t offset, int32_t width);
int32_t _qnd_bfexts(const uint8_t* base, int32_t offset, int32_t width);
int _qnd_bftst(const uint8_t* base, int32_t offset, int32_t width);
int32_t _qnd_bfffo(const uint8_t* base, int32_t offset, int32_t width);
int32_t _qnd_bfffo_reg(uint32_t value, int32_t offset, int32_t width);
int _qnd_bfins(uint8_t* base, int32_t offset, int32_t width, uint8_t report, uint32_t value);
int _qnd_bfset(uint8_t* base, int32_t offset, int32_t width, uint8_t report);
int _qnd_bfclr(uint8_t* base, int32_t offset, int32_t width, uint8_t report);
int _qnd_bfchg(uint8_t* base, int32_t offset, int32_t width, uint8_t report);

}  // namespace zolt
