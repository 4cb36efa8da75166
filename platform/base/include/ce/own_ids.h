// The calling process's and thread's ids, asked of the kernel once and kept:
// the platform checks owners on every handle, object and window call, and a
// system call costs more than the check itself. A child made by fork asks
// again on its first call (the values are forgotten in the child at the
// fork).
#pragma once

#include <sys/types.h>

namespace ce {

pid_t OwnPid();
pid_t OwnTid();

}  // namespace ce
