// The baseline of the transfer rows over loopback: what a user would run to
// move the same files to another machine, rsync to an rsync daemon. The
// daemon serves one writable module from a folder of its own, on a free
// loopback port, for as long as this object lives.
#pragma once
#include <filesystem>
#include <string>

#include "terminal_runs.h"

namespace bench {

class RsyncDaemon {
 public:
  explicit RsyncDaemon(std::filesystem::path work);  // its config, log and module live here
  ~RsyncDaemon();
  RsyncDaemon(const RsyncDaemon&) = delete;
  RsyncDaemon& operator=(const RsyncDaemon&) = delete;

  // Starts the daemon and waits until it takes connections.
  bool Start(std::string* why);
  // Copies the files of `from` (the set's files) into the emptied module with
  // `rsync -a`: seconds of the copy, or -1 when it failed or the files did not
  // arrive whole.
  double Copy(const std::filesystem::path& from, const FileSet& set);

 private:
  std::filesystem::path work_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace bench
