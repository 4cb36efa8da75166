// File transfer between terminals with a VANTO program (KIRP_MRL unless
// --program names another program of the set that takes its command line,
// such as the windowless TransferRunner), for one 1 MiB file, one 16 MiB file and 500 small files of 1 to 4 KiB
// (random bytes), measured in this run:
//   serial  over a null-modem cable paced at 115200 bit/s 8N1: payload bytes a
//           second as a ratio of 11,520, and beside it ZMODEM (lrzsz's sz and
//           rz) over the same cable with the same files;
//   IrDA    between two terminals in one infrared space, and
//   TCP     to the VANTO host peer on loopback: payload bytes a second as a
//           ratio of what a user would run instead to move the same files
//           over the same loopback, rsync to an rsync daemon. The IrDA rows
//           are printed twice, the second time without the pause the link
//           keeps before its first look for a peer ("(-1 s)"); one more IrDA
//           row receives the 500 small files into a folder that already
//           holds 5,000 others, as a ratio of its time (without the pause)
//           to receiving them into an empty folder (aim: at most 1.5).
// Each time is the whole run of the sending program (start, connect, identity,
// files, end); every received file is checked against what was sent.
//
//   transfer_bench [--program NAME] [--serial-large full|shrink|skip] [--only serial|irda|tcp]...
// --serial-large: the 16 MiB file over the paced cable takes about 25 minutes
// each way of measuring; `shrink` sends 2 MiB in its place, `skip` leaves it out
// of the serial rows.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ce/serial_link.h"
#include "kirp/irda_transport.h"
#include "rsync_daemon.h"
#include "terminal_runs.h"
#include "vanto/host_peer.h"

namespace {

using namespace bench;

constexpr double kSerialLimit = 11520.0;  // bytes/s at 115200 bit/s, ten bits a byte

struct Options {
  std::string program = "KIRP_MRL";
  std::string serial_large = "full";
  std::set<std::string> only;
  bool Runs(const std::string& what) const { return only.empty() || only.count(what) != 0; }
};

// One run of the program: the waiting end on `server` (if any), then the
// sending end on `sender`; seconds of the sending run, or a negative number
// when it failed or the files did not arrive.
double ProgramRun(const Options& o, const Terminal* server, const std::string& server_link, const Terminal& sender,
                  const std::string& sender_link, const FileSet& set, const fs::path& arrived_in,
                  const std::string& destination, const FileSet* already_there = nullptr) {
  PutFiles(sender.Files() / "Temp" / "SET", set);
  int server_pid = -1;
  if (server) {
    fs::remove_all(server->Files() / "Recv");
    fs::create_directories(server->Files() / "Recv");
    if (already_there) PutFiles(server->Files() / "Recv", *already_there);
    server_pid = server->Spawn({(BinDir() / o.program).string(), server_link});
    // The waiting end listens on the infrared medium, or has opened its port.
    if (server_link.find("IrDA") != std::string::npos) {
      if (!WaitListening(server->root, server_pid)) return -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
  }
  const auto start = Clock::now();
  const int pid = sender.Spawn({(BinDir() / o.program).string(), sender_link, "/S", "\\Temp\\SET\\*.*", destination});
  const std::uint32_t code = ExitCodeOf(pid);
  const double seconds = Seconds(start);
  if (server_pid > 0) WaitOrKill(server_pid, std::chrono::seconds(20));
  if (code != 0) {
    std::fprintf(stderr, "transfer_bench: %s exited with 0x%X\n", o.program.c_str(), code);
    return -1;
  }
  if (!arrived_in.empty() && !Arrived(arrived_in, set)) return -1;
  return seconds;
}

// ZMODEM over the cable: rz waits on `receiver`, sz sends the set from `sender`.
double ZmodemRun(const Terminal& sender, const Terminal& receiver, const FileSet& set) {
  PutFiles(sender.Files() / "Temp" / "SET", set);
  const fs::path into = receiver.Files() / "RecvZ";
  fs::remove_all(into);
  fs::create_directories(into);
  const std::string end = (BinDir() / "zmodem_end").string();
  const int rz = receiver.Spawn({end, into.string(), "rz", "-b", "-y", "-q"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  std::vector<std::string> argv = {end, (sender.Files() / "Temp" / "SET").string(), "sz", "-b", "-q"};
  for (const auto& f : set.files) argv.push_back(f.first);
  const auto start = Clock::now();
  const int sz = sender.Spawn(argv);
  const std::uint32_t code = ExitCodeOf(sz);
  WaitOrKill(rz, std::chrono::seconds(30));
  const double seconds = Seconds(start);
  if (code != 0) {
    std::fprintf(stderr, "transfer_bench: sz exited with 0x%X\n", code);
    return -1;
  }
  return Arrived(into, set) ? seconds : -1;
}

// The table goes here; what the programs print goes to a log in the work folder.
FILE* g_table = stdout;

void Row(const char* link, const std::string& what, const FileSet& set, const char* baseline, double seconds,
         double base_seconds_or_rate, bool rate) {
  if (seconds < 0 || base_seconds_or_rate < 0) {
    std::fprintf(g_table, "| %-6s | %-28s | %9.3f | %-24s | FAILED   |\n", link, what.c_str(), set.Size() / 1048576.0, baseline);
    std::fflush(g_table);
    return;
  }
  const double throughput = static_cast<double>(set.Size()) / seconds;
  const double base = rate ? base_seconds_or_rate : static_cast<double>(set.Size()) / base_seconds_or_rate;
  std::fprintf(g_table, "| %-6s | %-28s | %9.3f | %-24s | %8.4f | %10.0f B/s in %.2f s\n", link, what.c_str(),
              set.Size() / 1048576.0, baseline, throughput / base, throughput, seconds);
  std::fflush(g_table);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--program" && i + 1 < argc) {
      o.program = argv[++i];
    } else if (a == "--serial-large" && i + 1 < argc) {
      o.serial_large = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      o.only.insert(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: transfer_bench [--program NAME] [--serial-large full|shrink|skip] [--only serial|irda|tcp]...\n");
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  std::mt19937 random(1152);
  FileSet one{"one 1 MiB file", {{"ONE.BIN", RandomBytes(random, 1 << 20)}}};
  FileSet large{"one 16 MiB file", {{"LARGE.BIN", RandomBytes(random, 16 << 20)}}};
  FileSet shrunk{"one 2 MiB file, shrunk", {{"LARGE.BIN", RandomBytes(random, 2 << 20)}}};
  FileSet small{"500 files of 1-4 KiB", {}};
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%03d.BIN", i);
    small.files.push_back({name, RandomBytes(random, 1024 + random() % 3073)});
  }

  char tmpl[] = "/tmp/orvik-transfer-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  UsePrivateIrdaSpace(work);
  const Terminal a(work / "A"), b(work / "B");
  std::optional<RsyncDaemon> rsync;
  if (o.Runs("irda") || o.Runs("tcp")) {
    std::string why;
    rsync.emplace(work / "rsync");
    if (!rsync->Start(&why)) {
      std::fprintf(stderr, "transfer_bench: the rsync daemon: %s\n", why.c_str());
      return 1;
    }
  }
  // rsync of the same files from the sending terminal's folder: seconds.
  const auto rsync_copy = [&](const FileSet& set) { return rsync->Copy(a.Files() / "Temp" / "SET", set); };

  g_table = ::fdopen(::dup(1), "w");
  if (!std::freopen((work / "programs.log").c_str(), "w", stdout)) return 1;
  std::fprintf(g_table, "transfer_bench: %s (its output: %s)\n", o.program.c_str(), (work / "programs.log").c_str());
  std::fprintf(g_table, "| link   | files                        | MiB       | against                  | ratio    | throughput\n");
  std::fprintf(g_table, "|--------|------------------------------|-----------|--------------------------|----------|-----------\n");
  std::fflush(g_table);

  if (o.Runs("serial")) {
    std::string error;
    auto cable = ce::SerialLink::Start({a.root, "com1"}, {b.root, "com1"}, {115200, true}, &error);
    if (!cable) {
      std::fprintf(stderr, "transfer_bench: serial link: %s\n", error.c_str());
      return 1;
    }
    std::vector<const FileSet*> sets = {&one};
    if (o.serial_large == "full") sets.push_back(&large);
    if (o.serial_large == "shrink") sets.push_back(&shrunk);
    sets.push_back(&small);
    for (const FileSet* set : sets) {
      const double t = ProgramRun(o, &b, "/Y={COM1,115200,I}", a, "/Y={COM1,115200,H}", *set, b.Files() / "Recv",
                                  "\\Recv\\");
      Row("serial", set->label, *set, "11,520 B/s", t, kSerialLimit, true);
      const double z = ZmodemRun(a, b, *set);
      Row("serial", set->label, *set, "11,520 B/s (ZMODEM sz/rz)", z, kSerialLimit, true);
    }
  }
  if (o.Runs("irda")) {
    const double pause = kirp::kDiscoveryPauseMs / 1000.0;
    double small_seconds = -1;
    for (const FileSet* set : {&one, &large, &small}) {
      const double t =
          ProgramRun(o, &b, "/Y={IrDA,115200,I}", a, "/Y={IrDA,115200,H}", *set, b.Files() / "Recv", "\\Recv\\");
      const double base = rsync_copy(*set);
      Row("IrDA", set->label, *set, "rsync to rsync daemon", t, base, false);
      Row("IrDA", set->label + " (-1 s)", *set, "rsync to rsync daemon", t < 0 ? t : t - pause, base, false);
      if (set == &small && t >= 0) small_seconds = t - pause;
    }
    // The same 500 files into a folder of 5,000: the receiver's look-ups in
    // a full folder against an empty one.
    FileSet crowd{"5,000 files already there", {}};
    for (int i = 0; i < 5000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "OLD%04d.BIN", i);
      crowd.files.push_back({name, RandomBytes(random, 64)});
    }
    const double t =
        ProgramRun(o, &b, "/Y={IrDA,115200,I}", a, "/Y={IrDA,115200,H}", small, b.Files() / "Recv", "\\Recv\\", &crowd);
    if (t < 0 || small_seconds <= 0) {
      std::fprintf(g_table, "| IrDA   | 500 files into 5,000 (-1 s)  | %9.3f | into an empty folder     | FAILED   |\n",
                   small.Size() / 1048576.0);
    } else {
      std::fprintf(g_table,
                   "| IrDA   | 500 files into 5,000 (-1 s)  | %9.3f | into an empty folder     | %8.4f | %.2f s "
                   "against %.2f s (aim: at most 1.5)\n",
                   small.Size() / 1048576.0, (t - pause) / small_seconds, t - pause, small_seconds);
    }
    std::fflush(g_table);
  }
  if (o.Runs("tcp")) {
    for (const FileSet* set : {&one, &large, &small}) {
      vanto::HostPeer host;
      a.SetNumber("PORT", host.Port());
      auto served = std::async(std::launch::async, [&host] {
        if (!host.Accept(std::chrono::seconds(30))) return false;
        const bool ended = host.Serve(std::chrono::seconds(60)) == std::optional<std::uint16_t>(0);
        host.Close();  // the host drops the link at once, as a host does after the end
        return ended;
      });
      double t = ProgramRun(o, nullptr, "", a, "/Y={LAN,127.0.0.1,}", *set, {}, "\\Host\\");
      if (!served.get()) t = -1;
      std::size_t got = 0;
      for (const auto& [name, file] : host.files) got += file.content.size();
      if (t >= 0 && got != set->Size()) {
        std::fprintf(stderr, "transfer_bench: the host got %zu of %zu bytes\n", got, set->Size());
        t = -1;
      }
      Row("TCP", set->label, *set, "rsync to rsync daemon", t, rsync_copy(*set), false);
    }
  }
  std::fflush(stdout);
  rsync.reset();
  if (std::getenv("ORVIK_BENCH_KEEP") == nullptr) {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return 0;
}
