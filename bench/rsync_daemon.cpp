/*
 * Runs an rsync daemon as a child process and times client copies into it. Start writes the
 * config, forks the daemon and polls its port; Copy relies on that port, so it comes after a
 * successful Start. The module folder under work_ links the two: the daemon writes there and Copy
 * checks the files there. The destructor ends whatever child pid_ still names.
 */
#include "rsync_daemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace bench {

namespace {

// A loopback port nobody listens on now.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0, so bind lets the kernel pick a free port and getsockname reads it back; 0
  // is returned if either fails.
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return up;
}

}  // namespace

RsyncDaemon::RsyncDaemon(std::filesystem::path work) : work_(std::move(work)) {}

RsyncDaemon::~RsyncDaemon() {
  // The guard matters: kill with -1 would signal every process this user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool RsyncDaemon::Start(std::string* why) {
  std::filesystem::create_directories(work_ / "module");
  port_ = FreeLoopbackPort();
  {
    // The inner block closes the stream, so the config is on disk before the fork.
    std::ofstream conf(work_ / "rsyncd.conf");
    // The daemon stays this user (as root it would become nobody and could
    // not write the module).
    conf << "use chroot = no\n"
         << "uid = " << ::getuid() << "\n"
         << "gid = " << ::getgid() << "\n"
         << "log file = " << (work_ / "rsyncd.log").string() << "\n"
         << "[recv]\n"
         << "path = " << (work_ / "module").string() << "\n"
         << "read only = no\n";
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    const std::string config = "--config=" + (work_ / "rsyncd.conf").string();
    const std::string port = "--port=" + std::to_string(port_);
    ::execlp("rsync", "rsync", "--daemon", "--no-detach", "--address=127.0.0.1", config.c_str(), port.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Up when it takes a connection; gone when it ended (no rsync, port taken).
  for (int tries = 0; tries < 500; ++tries) {
    // 500 tries with 10 ms pauses give the daemon about 5 seconds.
    if (Accepts(port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so the destructor must not signal a number that may be
      // reused.
      pid_ = -1;
      *why = "rsync --daemon ended at once (is rsync installed?), see " + (work_ / "rsyncd.log").string();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *why = "rsync --daemon did not take connections on port " + std::to_string(port_);
  return false;
}

double RsyncDaemon::Copy(const std::filesystem::path& from, const FileSet& set) {
  // Files left from an earlier copy could let rsync skip unchanged ones and shorten the time.
  std::filesystem::remove_all(work_ / "module");
  std::filesystem::create_directories(work_ / "module");
  const std::string url = "rsync://127.0.0.1:" + std::to_string(port_) + "/recv/";
  const auto start = Clock::now();
  // The trailing slash sends the folder's contents, not the folder itself.
  const int status = RunHost({"rsync", "-a", from.string() + "/", url});
  const double seconds = Seconds(start);
  if (status != 0) {
    std::fprintf(stderr, "bench: rsync exited with %d\n", status);
    return -1;
  }
  // Checked after the clock is read, so the comparison is not timed.
  return Arrived(work_ / "module", set) ? seconds : -1;
}

}  // namespace bench
