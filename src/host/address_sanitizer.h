// Whether this build carries the address sanitizer, which reserves
// terabytes of address space (so that no limit on it can be set): defines
// ZOLT_ADDRESS_SANITIZER then, with GCC and with Clang.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZOLT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLT_ADDRESS_SANITIZER 1
#endif
#endif
