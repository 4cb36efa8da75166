// File transfer between terminals with a VANTO program (KIRP_MRL unless
// --program names another program of the set that takes its command line,
// such as the windowless TransferRunner), for one 1 MiB file, one 16 MiB file and 500 small files of 1 to 4 KiB
// (random bytes), measured in this run:
//   serial  over a null-modem cable paced at 115200 bit/s 8N1: payload bytes a
//           second as a ratio of 11,520, and beside it ZMODEM (lrzsz's sz and
//           rz) over the same cable with the same files;
//   IrDA    between two terminals in one infrared space, and
//   TCP     to the VANTO host peer on loopback: payload bytes a second as a
//           ratio of a bare loopback TCP copy of the same bytes.
// Each time is the whole run of the sending program (start, connect, identity,
// files, end); every received file is checked against what was sent.
//
//   transfer_bench [--program NAME] [--serial-large full|shrink|skip] [--only serial|irda|tcp]...
// --serial-large: the 16 MiB file over the paced cable takes about 25 minutes
// each way of measuring; `shrink` sends 2 MiB in its place, `skip` leaves it out
// of the serial rows.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ce/process.h"
#include "ce/serial_link.h"
#include "host_commands.h"
#include "vanto/host_peer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr double kSerialLimit = 11520.0;  // bytes/s at 115200 bit/s, ten bits a byte

struct FileSet {
  std::string label;
  std::vector<std::pair<std::string, Bytes>> files;  // name, content
  std::size_t Size() const {
    std::size_t n = 0;
    for (const auto& f : files) n += f.second.size();
    return n;
  }
};

Bytes RandomBytes(std::mt19937& random, std::size_t n) {
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

struct Terminal {
  fs::path root;
  explicit Terminal(fs::path r) : root(std::move(r)) {
    if (RunHost({(BinDir() / "termsim").string(), "init", root.string()}) != 0) {
      std::fprintf(stderr, "transfer_bench: termsim init %s failed\n", root.c_str());
      std::exit(1);
    }
  }
  fs::path Files() const { return root / "fs"; }
  void SetNumber(const std::string& name, unsigned value) const {
    RunHost({(BinDir() / "termsim").string(), "reg", root.string(), "set", "HKCU\\Software\\ORVIK\\KIRP", name,
             "REG_DWORD", std::to_string(value)});
  }
  // Starts a host command inside the terminal.
  int Spawn(const std::vector<std::string>& argv) const { return ce::SpawnInTerminal(root, argv); }
};

void PutFiles(const fs::path& folder, const FileSet& set) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, content] : set.files) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                           static_cast<std::streamsize>(content.size()));
  }
}

Bytes ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of the set arrived whole in `folder` (names compared without case).
bool Arrived(const fs::path& folder, const FileSet& set) {
  for (const auto& [name, content] : set.files) {
    bool found = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      std::string a = entry.path().filename().string(), b = name;
      for (auto& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (auto& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (a == b) {
        found = ReadAll(entry.path()) == content;
        break;
      }
    }
    if (!found) {
      std::fprintf(stderr, "transfer_bench: %s did not arrive whole in %s\n", name.c_str(), folder.c_str());
      return false;
    }
  }
  return true;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The full exit code of a process started in a terminal; 0xFFFFFFFF when it
// did not start or could not be waited for.
std::uint32_t ExitCodeOf(int pid) {
  if (pid <= 0) return 0xFFFFFFFFu;
  return ce::WaitFullExitCode(pid).value_or(0xFFFFFFFFu);
}

// Waits for a process started in a terminal; kills it when it has not ended
// within `limit` (a waiting end whose peer never came).
void WaitOrKill(int pid, std::chrono::seconds limit) {
  auto done = std::async(std::launch::async, [pid] { return ce::WaitFullExitCode(pid); });
  if (done.wait_for(limit) != std::future_status::ready) ::kill(pid, SIGKILL);
  done.wait();
}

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
                  const std::string& destination) {
  PutFiles(sender.Files() / "Temp" / "SET", set);
  int server_pid = -1;
  if (server) {
    fs::remove_all(server->Files() / "Recv");
    fs::create_directories(server->Files() / "Recv");
    server_pid = server->Spawn({(BinDir() / o.program).string(), server_link});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the waiting end opens its port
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

// A bare copy of the set's bytes over a loopback TCP connection: seconds.
double BareTcpCopy(const FileSet& set) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("transfer_bench: loopback socket");
    std::exit(1);
  }
  const std::size_t total = set.Size();
  const auto start = Clock::now();
  std::thread reader([&] {
    const int fd = ::accept(listener, nullptr, nullptr);
    std::vector<char> buf(1 << 16);
    std::size_t got = 0;
    while (got < total) {
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::exit(1);
  for (const auto& f : set.files) {
    std::size_t sent = 0;
    while (sent < f.second.size()) {
      const ssize_t n = ::write(fd, f.second.data() + sent, f.second.size() - sent);
      if (n <= 0) std::exit(1);
      sent += static_cast<std::size_t>(n);
    }
  }
  reader.join();
  const double seconds = Seconds(start);
  ::close(fd);
  ::close(listener);
  return seconds;
}

// The table goes here; what the programs print goes to a log in the work folder.
FILE* g_table = stdout;

void Row(const char* link, const std::string& what, const FileSet& set, const char* baseline, double seconds,
         double base_seconds_or_rate, bool rate) {
  if (seconds < 0) {
    std::fprintf(g_table, "| %-6s | %-22s | %9.3f | %-24s | FAILED   |\n", link, what.c_str(), set.Size() / 1048576.0, baseline);
    std::fflush(g_table);
    return;
  }
  const double throughput = static_cast<double>(set.Size()) / seconds;
  const double base = rate ? base_seconds_or_rate : static_cast<double>(set.Size()) / base_seconds_or_rate;
  std::fprintf(g_table, "| %-6s | %-22s | %9.3f | %-24s | %8.4f | %10.0f B/s in %.2f s\n", link, what.c_str(),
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
  ::setenv("ORVIK_IRDA_SPACE", (work / "irda").c_str(), 1);
  fs::create_directories(work / "irda");
  fs::permissions(work / "irda", fs::perms::owner_all);
  const Terminal a(work / "A"), b(work / "B");

  g_table = ::fdopen(::dup(1), "w");
  if (!std::freopen((work / "programs.log").c_str(), "w", stdout)) return 1;
  std::fprintf(g_table, "transfer_bench: %s (its output: %s)\n", o.program.c_str(), (work / "programs.log").c_str());
  std::fprintf(g_table, "| link   | files                  | MiB       | against                  | ratio    | throughput\n");
  std::fprintf(g_table, "|--------|------------------------|-----------|--------------------------|----------|-----------\n");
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
    for (const FileSet* set : {&one, &large, &small}) {
      const double t =
          ProgramRun(o, &b, "/Y={IrDA,115200,I}", a, "/Y={IrDA,115200,H}", *set, b.Files() / "Recv", "\\Recv\\");
      Row("IrDA", set->label, *set, "bare loopback TCP copy", t, BareTcpCopy(*set), false);
    }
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
      Row("TCP", set->label, *set, "bare loopback TCP copy", t, BareTcpCopy(*set), false);
    }
  }
  std::fflush(stdout);
  if (std::getenv("ORVIK_BENCH_KEEP") == nullptr) {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return 0;
}
