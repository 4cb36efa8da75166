// oemDecodeWorker: the decoder kit's decoding worker. It runs as a child of
// the process that uses the kit, maps the exchange area it inherits on fd 3
// and serves jobs that arrive on the socket on fd 4, one at a time, until the
// socket closes. Decoding is ZXing-C++'s, with ZBar as a second try
// (decode_frame.h); if either ever takes this process down, only this
// process goes.
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "decode_frame.h"

namespace {

using namespace ce::decoderkit;

constexpr int kAreaFd = 3;
constexpr int kSocketFd = 4;

bool ReadJob(std::uint32_t* job) {
  std::size_t got = 0;
  while (got < sizeof *job) {
    const ssize_t n = ::read(kSocketFd, reinterpret_cast<char*>(job) + got, sizeof *job - got);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  void* view = ::mmap(nullptr, sizeof(ExchangeArea), PROT_READ | PROT_WRITE, MAP_SHARED, kAreaFd, 0);
  if (view == MAP_FAILED) return 2;
  auto& area = *static_cast<ExchangeArea*>(view);
  if (area.magic != kExchangeMagic) return 2;
  std::uint32_t job = 0;
  while (ReadJob(&job)) {
    DecodeFrame(area);
    area.replied_job = job;
    if (::send(kSocketFd, &job, sizeof job, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof job)) break;
  }
  return 0;
}
