// The kernel copies into our own address space and answers EFAULT where a
// page cannot be written, instead of a fault in the process.
#include "caller_memory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx {

bool CopyToCaller(void* destination, const void* source, std::size_t size) {
  if (size == 0) return true;
  if (!destination) return false;
  iovec local{const_cast<void*>(source), size};
  iovec remote{destination, size};
  const ssize_t n = ::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0);
  if (n == static_cast<ssize_t>(size)) return true;
  if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
    // Without the kernel's help (a sandbox that forbids it) the copy is plain.
    std::memcpy(destination, source, size);
    return true;
  }
  return false;
}

}  // namespace kx
