// A child that obeys the permission bits of files as any user does: root
// reads and writes whatever it likes through its capabilities of passing
// file permission checks, which the child gives up, for the programs it
// starts too (a process that is not root obeys them already). For a child
// process only (run_bounded's, or Term's in_child): the rights do not come
// back.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zolt::test {

// False when the rights could not be given up.
inline bool obey_permission_bits() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // Out of the bounding set too: root's program gets every right of that
    // set when it starts.
    if (::geteuid() == 0 && ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    const unsigned word = unsigned(cap) / 32, bit = 1u << (unsigned(cap) % 32);
    data[word].effective &= ~bit;
    data[word].permitted &= ~bit;
    data[word].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace zolt::test
