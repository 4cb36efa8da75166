// Which databases the terminal's processes hold open: each open handle holds
// a shared lock on one byte of run/objectstore.opens (the byte at the
// database's id), an open-file-description lock that goes with the handle,
// and with the process however it ends. Deleting a database takes that byte
// exclusively for the time of the deletion, so it is refused while any
// handle is open and no open can begin while it runs.
#pragma once
#include "ce/object_store.h"

namespace ce::objectstore {

class OpenMark {
 public:
  // Waits while the database is being deleted; false when the lock file
  // cannot be used.
  bool Take(CEOID oid);
  ~OpenMark();
  OpenMark() = default;
  OpenMark(const OpenMark&) = delete;
  OpenMark& operator=(const OpenMark&) = delete;

 private:
  int fd_ = -1;
};

class DeletionMark {
 public:
  // False with the last error: 32 while a handle to the database is open
  // anywhere in the terminal, 1016 when the lock file cannot be used.
  bool Take(CEOID oid);
  ~DeletionMark();
  DeletionMark() = default;
  DeletionMark(const DeletionMark&) = delete;
  DeletionMark& operator=(const DeletionMark&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace ce::objectstore
