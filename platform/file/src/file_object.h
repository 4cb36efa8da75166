// An open file of the tree: what CreateFile's handle stands for.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "ce/clock.h"
#include "ce/io_object.h"
#include "file_tree.h"
#include "open_table.h"

namespace ce {

class FileObject : public IoObject {
 public:
  // Takes over `fd`, whose open is recorded in the terminal's table at `slot`.
  FileObject(std::shared_ptr<TerminalFiles> files, int fd, DWORD access, OpenSlot slot, HostFolder dir,
             std::string name);
  ~FileObject() override;

  const char* Kind() const override { return "file"; }
  BOOL Read(void* buffer, DWORD size, DWORD* read) override;
  BOOL Write(const void* buffer, DWORD size, DWORD* written) override;
  DWORD Seek(LONG distance, LONG* distance_high, DWORD method) override;

  DWORD Size(DWORD* size_high);
  BOOL SetEnd();
  BOOL Flush();
  BOOL GetTimes(FILETIME* creation, FILETIME* last_access, FILETIME* last_write);
  BOOL SetTimes(const FILETIME* creation, const FILETIME* last_access, const FILETIME* last_write);

  // The file was made or emptied: its last-write time becomes the terminal's
  // time when it is closed (the terminal's clock may differ from the host's).
  void MarkWritten();
  int Descriptor() const { return fd_; }

 private:
  std::shared_ptr<TerminalFiles> files_;
  std::mutex lock_;
  int fd_;
  DWORD access_;
  OpenSlot slot_;
  HostFolder dir_;  // where it was opened, for its creation time
  std::string name_;
  bool written_ = false;
};

// Opens the file of `entry` for CreateFile and CopyFile (with O_CREAT |
// O_EXCL in `create_flags`, makes it new): checks the share modes of every
// open of the file in the terminal and records this one. The TreeLock must
// be held. Null with the last error set.
std::shared_ptr<FileObject> OpenTreeFile(const std::shared_ptr<TerminalFiles>& files, const Resolved& entry,
                                         DWORD access, DWORD share, int create_flags);

// The terminal's current time as a file time (host UTC plus its offset).
std::uint64_t TerminalFileTimeNow();
// True when the terminal's clock is the host's (no offset).
bool TerminalClockIsHost();

}  // namespace ce
