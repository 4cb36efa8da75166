/*
 * Hands frames to a separate decoding process, one at a time, through shared memory, with job
 * numbers over a socket as the signals. Decode starts a worker if none is running, writes the
 * request, waits for the number to come back and copies the symbols out. A timeout, a broken
 * socket or an inconsistent reply kills the worker, and the next usable frame starts another. The
 * memory area is kept from one worker to the next, while socket and process are replaced together.
 * Nothing here takes a lock, so calls on one object must not overlap.
 */
#include "decode_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace ce::decoderkit {

namespace {

// The worker is started without arguments, so it has to find its two descriptors under these
// numbers.
constexpr int kChildAreaFd = 3;
constexpr int kChildSocketFd = 4;

// A close-on-exec copy of `fd` numbered above the child's fixed numbers, so
// that the dup2 in the child always changes the number (and so clears the
// close-on-exec flag).
int HighCopy(int fd) {
  // The original is closed even when the copy fails, so the caller has only the result to check
  // and close.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return copy;
}

}  // namespace

DecodeWorker::DecodeWorker(std::filesystem::path program) : program_(std::move(program)) {}

DecodeWorker::~DecodeWorker() {
  Stop();
  if (area_) ::munmap(area_, sizeof(ExchangeArea));
  if (area_fd_ >= 0) ::close(area_fd_);
}

// The area is made once and reused; each start gets a new socket pair and process. The parent
// closes the worker's end after the spawn, so that the worker's death shows up as end of file on
// ours.
bool DecodeWorker::Start() {
  if (!area_) {
    int fd = ::memfd_create("oemDecodeCE-exchange", MFD_CLOEXEC);
    if (fd < 0) return false;
    fd = HighCopy(fd);
    if (fd < 0) return false;
    // A new memfd is empty, and touching mapped pages past its end would raise SIGBUS.
    if (::ftruncate(fd, sizeof(ExchangeArea)) != 0) {
      ::close(fd);
      return false;
    }
    void* view = ::mmap(nullptr, sizeof(ExchangeArea), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    // Set only when all steps worked, so a failed attempt leaves no half-made area and the next
    // Start tries again.
    area_fd_ = fd;
    area_ = static_cast<ExchangeArea*>(view);
    area_->magic = kExchangeMagic;
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  const int ours = HighCopy(pair[0]);
  const int theirs = HighCopy(pair[1]);
  if (ours < 0 || theirs < 0) {
    if (ours >= 0) ::close(ours);
    if (theirs >= 0) ::close(theirs);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, area_fd_, kChildAreaFd);
  posix_spawn_file_actions_adddup2(&actions, theirs, kChildSocketFd);
  const std::string path = program_.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(theirs);
  if (rc != 0) {
    ::close(ours);
    return false;
  }
  pid_ = pid;
  socket_ = ours;
  return true;
}

// Also waits for the process, so no zombie is left, and resets `pid_`, which makes the next Decode
// start a new worker.
void DecodeWorker::Kill() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

void DecodeWorker::Stop() {
  // Closing the socket ends a healthy worker; it is reaped either way.
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    // Up to 100 polls 2 ms apart give the worker about 200 ms to end by itself before it is
    // killed.
    for (int i = 0; i < 100; ++i) {
      const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
      // An error other than EINTR means there is no such child left to wait for.
      if (r == pid_ || (r < 0 && errno != EINTR)) {
        pid_ = -1;
        return;
      }
      ::usleep(2000);
    }
    Kill();
  }
}

// An empty or oversized frame counts as done with no symbols and starts no worker. `timeout_ms`
// covers the wait for the reply, not the start of the process.
DecodeWorker::Outcome DecodeWorker::Decode(const GrayImage& frame, std::uint32_t formats, std::uint32_t options,
                                           int timeout_ms, std::vector<DecodedSymbol>* symbols) {
  symbols->clear();
  if (frame.width <= 0 || frame.height <= 0 || frame.width > kExchangeMaxWidth ||
      frame.height > kExchangeMaxHeight)
    return Outcome::kDone;
  if (pid_ <= 0 && !Start()) return Outcome::kUnavailable;
  ExchangeArea& a = *area_;
  a.job = ++job_;
  a.width = static_cast<std::uint32_t>(frame.width);
  a.height = static_cast<std::uint32_t>(frame.height);
  a.formats = formats;
  a.options = options;
  // Cleared so that what the last job left in the area cannot pass for this job's reply.
  a.replied_job = 0;
  a.count = 0;
  std::memcpy(a.pixels, frame.pixels.data(), frame.pixels.size());
  const std::uint32_t job = a.job;
  // The worker is killed even after a mere timeout: a late reply would otherwise write into the
  // area, or arrive on the socket, during the next job.
  auto fail = [&](Outcome outcome) {
    Kill();
    ++failures_;
    return outcome;
  };
  // MSG_NOSIGNAL turns a closed socket into an error return instead of a SIGPIPE that could end
  // the whole process.
  if (::send(socket_, &job, sizeof job, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof job))
    return fail(Outcome::kCrashed);
  // One deadline for the whole reply, so interrupted or partial reads do not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::uint32_t reply = 0;
  std::size_t got = 0;
  while (got < sizeof reply) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(Outcome::kTimedOut);
    pollfd p{socket_, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return fail(Outcome::kTimedOut);
    // A stream socket may deliver the four bytes in pieces, hence the offset by `got`. A result of
    // 0 means the worker's end was closed.
    const ssize_t r = ::recv(socket_, reinterpret_cast<char*>(&reply) + got, sizeof reply - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return fail(Outcome::kCrashed);
    got += static_cast<std::size_t>(r);
  }
  if (reply != job || a.replied_job != job || a.count > kExchangeMaxSymbols) return fail(Outcome::kCrashed);
  for (std::uint32_t i = 0; i < a.count; ++i) {
    const ExchangeSymbol& s = a.symbols[i];
    // Comparing with the space left avoids 32-bit overflow in a sum: at 524280 only 8 bytes
    // remain, so a length of 16 is rejected. Such a symbol is skipped and the others are kept.
    if (s.text_at > kExchangeDataBytes || s.text_length > kExchangeDataBytes - s.text_at ||
        s.bytes_at > kExchangeDataBytes || s.bytes_length > kExchangeDataBytes - s.bytes_at)
      continue;
    DecodedSymbol d;
    d.format = s.format;
    // The length is capped at the array's four bytes, so a missing 0 byte cannot run the read into
    // the next field.
    d.symbology.assign(s.symbology, strnlen(s.symbology, sizeof s.symbology));
    d.content = static_cast<DecodedContent>(s.content);
    d.has_eci = s.has_eci != 0;
    std::memcpy(d.corners, s.corners, sizeof d.corners);
    d.text.assign(a.data + s.text_at, s.text_length);
    d.bytes.assign(a.data + s.bytes_at, s.bytes_length);
    symbols->push_back(std::move(d));
  }
  return Outcome::kDone;
}

}  // namespace ce::decoderkit
