/*
 * Implements both marks as fcntl locks on one byte per database id, each mark with its own
 * descriptor. An open waits for its shared lock, while a deletion tries for the exclusive one once
 * and reports a conflict as a sharing violation. Closing the descriptor releases the lock.
 */
#include "open_marks.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "ce/last_error.h"
#include "ce/terminal.h"
#include "store_db.h"

namespace ce::objectstore {

namespace {

int OpenLockFile() {
  const auto file = Terminal::Current().Run() / "objectstore.opens";
  return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Locks the byte of `oid` on a lock of its own (an open file description).
bool LockByte(int fd, CEOID oid, short type, bool wait) {
  // The empty braces also zero l_pid, which open-file-description locks require.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(oid);
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool OpenMark::Take(CEOID oid) {
  fd_ = OpenLockFile();
  return fd_ >= 0 && LockByte(fd_, oid, F_RDLCK, true);
}

OpenMark::~OpenMark() {
  if (fd_ >= 0) ::close(fd_);
}

bool DeletionMark::Take(CEOID oid) {
  fd_ = OpenLockFile();
  if (fd_ < 0) {
    SetLastError(kStoreIoFailed);
    return false;
  }
  if (LockByte(fd_, oid, F_WRLCK, false)) return true;
  // Reads the errno that LockByte left, so no call may come between them.
  SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_SHARING_VIOLATION : kStoreIoFailed);
  return false;
}

DeletionMark::~DeletionMark() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace ce::objectstore
