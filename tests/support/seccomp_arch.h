// The machine's audit architecture, which the test support's seccomp
// filters check before they read a system call's number (a call made for
// another architecture passes them); 0 where none is known, and then no
// filter is installed.
#pragma once

#include <linux/audit.h>

#include <cstdint>

namespace zolt::test {

#if defined(__x86_64__)
inline constexpr uint32_t kSeccompArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t kSeccompArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr uint32_t kSeccompArch = 0;
#endif

}  // namespace zolt::test
