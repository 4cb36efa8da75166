// One system library client call (open QMS1:, one control code, close) through
// a running device host, against a bare round trip over a Unix socket to
// another process, both measured in this run. Prints the ratio; the aim is at
// most 3.
//
//   build/bin/device_call_bench [benchmark options]
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "ce/default_drivers.h"
#include "ce/device_host.h"
#include "ce/testing/temp_terminal.h"
#include "qms_client.h"
#include "ratio_reporter.h"

namespace {

// The size of a request of the client call on the wire (header and body),
// so that the bare round trip carries as many bytes each way.
constexpr std::size_t kMessageBytes = 64;

int g_echo_fd = -1;

// The peer of the bare round trip: sends back every message it gets.
[[noreturn]] void Echo(int fd) {
  char buf[kMessageBytes];
  for (;;) {
    std::size_t got = 0;
    while (got < sizeof buf) {
      ssize_t n = ::read(fd, buf + got, sizeof buf - got);
      if (n <= 0) ::_exit(0);
      got += static_cast<std::size_t>(n);
    }
    if (::write(fd, buf, sizeof buf) != static_cast<ssize_t>(sizeof buf)) ::_exit(0);
  }
}

void BM_BareUnixSocketRoundTrip(benchmark::State& state) {
  char buf[kMessageBytes] = {};
  for (auto _ : state) {
    if (::write(g_echo_fd, buf, sizeof buf) != static_cast<ssize_t>(sizeof buf)) {
      state.SkipWithError("the echo peer is gone");
      break;
    }
    std::size_t got = 0;
    while (got < sizeof buf) {
      ssize_t n = ::read(g_echo_fd, buf + got, sizeof buf - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_BareUnixSocketRoundTrip);

// The whole road: the client opens QMS1:, QmsDrv asks jq6xxapi, which asks
// LED1:, and the reply comes back; then the client closes the device.
void BM_ClientCallThroughDeviceHost(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(QMSGetIndicator());
}
BENCHMARK(BM_ClientCallThroughDeviceHost);


}  // namespace

int main(int argc, char** argv) {
  // The echo peer is forked first, while this process has no threads.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 1;
  pid_t echo = ::fork();
  if (echo == 0) {
    ::close(pair[0]);
    Echo(pair[1]);
  }
  ::close(pair[1]);
  g_echo_fd = pair[0];

  benchmark::Initialize(&argc, argv);
  int rc = 0;
  {
    ce::test::TempTerminal term;
    std::string message;
    if (!ce::AddDefaultDriverEntries() || !ce::StartDeviceHost(term.Root(), &message)) {
      std::fprintf(stderr, "device_call_bench: the device host did not start: %s\n", message.c_str());
      rc = 1;
    } else {
      RatioReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      const double bare = reporter.TimeOf("BM_BareUnixSocketRoundTrip");
      const double call = reporter.TimeOf("BM_ClientCallThroughDeviceHost");
      if (bare > 0 && call > 0) {
        std::printf("client call / bare round trip: %.2f (aim: at most 3)\n", call / bare);
      }
      ce::StopDeviceHost(term.Root(), &message);
    }
  }
  ::close(g_echo_fd);
  ::kill(echo, SIGTERM);
  ::waitpid(echo, nullptr, 0);
  benchmark::Shutdown();
  return rc;
}
