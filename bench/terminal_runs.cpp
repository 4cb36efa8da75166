/*
 * Prepares and checks the runs that the transfer benchmarks time. A run starts from a terminal
 * made by termsim, a file set written into a folder, and programs spawned inside the terminal. The
 * pid that Spawn returns then goes to the waiting functions: WaitListening before a sender starts,
 * ExitCodeOf or WaitOrKill to collect the end. Arrived closes the run by comparing the received
 * folder with the set still held in memory.
 */
#include "terminal_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "ce/irda_medium.h"
#include "ce/process.h"

namespace bench {

std::size_t FileSet::Size() const {
  std::size_t n = 0;
  for (const auto& f : files) n += f.second.size();
  return n;
}

Bytes RandomBytes(std::mt19937& random, std::size_t n) {
  Bytes b(n);
  // One draw a byte, of which the low eight bits are kept: 0x12345678 gives 0x78. The same seed
  // and order of calls therefore give the same content.
  for (auto& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

void Termsim(const std::vector<std::string>& args) {
  std::vector<std::string> argv{(BinDir() / "termsim").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {  // what it says goes, what it complains of stays
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    // The pointers borrow argv's strings, which must stay unchanged until execv replaces the
    // process.
    std::vector<char*> line;
    for (const auto& a : argv) line.push_back(const_cast<char*>(a.c_str()));
    line.push_back(nullptr);
    ::execv(line[0], line.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal counts as failure too, and so does the 127 the child returns when execv
  // fails.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string text;
    for (const auto& a : args) text += " " + a;
    std::fprintf(stderr, "bench: termsim%s failed\n", text.c_str());
    std::exit(1);
  }
}

Terminal::Terminal(fs::path r) : root(std::move(r)) { Termsim({"init", root.string()}); }

void Terminal::SetNumber(const std::string& name, unsigned value) const {
  RunHost({(BinDir() / "termsim").string(), "reg", root.string(), "set", "HKCU\\Software\\ORVIK\\KIRP", name,
           "REG_DWORD", std::to_string(value)});
}

int Terminal::Spawn(const std::vector<std::string>& argv) const { return ce::SpawnInTerminal(root, argv); }

void PutFiles(const fs::path& folder, const FileSet& set) {
  // Leftovers of an earlier set must go, since the sender picks its files by wildcard and would
  // send them as well.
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

bool Arrived(const fs::path& folder, const FileSet& set) {
  for (const auto& [name, content] : set.files) {
    bool found = false;
    std::error_code ec;
    // With ec, a missing folder gives an empty loop instead of an exception, so the file is
    // reported as not arrived.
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
      std::fprintf(stderr, "bench: %s did not arrive whole in %s\n", name.c_str(), folder.c_str());
      return false;
    }
  }
  return true;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::uint32_t ExitCodeOf(int pid) {
  if (pid <= 0) return 0xFFFFFFFFu;
  return ce::WaitFullExitCode(pid).value_or(0xFFFFFFFFu);
}

void WaitOrKill(int pid, std::chrono::seconds limit) {
  // The blocking wait runs on its own thread so that this one can give up after the limit. After a
  // kill, that same wait collects the process.
  auto done = std::async(std::launch::async, [pid] { return ce::WaitFullExitCode(pid); });
  if (done.wait_for(limit) != std::future_status::ready) ::kill(pid, SIGKILL);
  done.wait();
}

// The listener is looked for before the limit and the pid are checked, so one that is already up
// gives true even with a zero limit. A pid of 0 or less leaves only the limit to end the wait.
bool WaitListening(const fs::path& root, int pid, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (!ce::irda::ServiceListening(root)) {
    // A zombie still answers kill: the limit ends the wait for one that ended.
    if (Clock::now() > until || (pid > 0 && ::kill(pid, 0) != 0)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Call it before spawning: programs inherit the variable from this process's environment.
void UsePrivateIrdaSpace(const fs::path& work) {
  ::setenv("ORVIK_IRDA_SPACE", (work / "irda").c_str(), 1);
  fs::create_directories(work / "irda");
  fs::permissions(work / "irda", fs::perms::owner_all);
}

}  // namespace bench
