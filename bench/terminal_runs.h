// What the transfer benchmarks share: terminals made with the terminal tool,
// programs started in them, sets of files put on one and checked whole on
// another.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host_commands.h"

namespace bench {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct FileSet {
  std::string label;
  std::vector<std::pair<std::string, Bytes>> files;  // name, content
  std::size_t Size() const;
};

Bytes RandomBytes(std::mt19937& random, std::size_t n);

// `termsim ARGS...`, its output dropped; exits the benchmark with a message
// when it fails.
void Termsim(const std::vector<std::string>& args);

struct Terminal {
  fs::path root;
  explicit Terminal(fs::path r);  // termsim init
  fs::path Files() const { return root / "fs"; }
  void SetNumber(const std::string& name, unsigned value) const;  // a KIRP setting (HKCU)
  // Starts a host command inside the terminal: its pid.
  int Spawn(const std::vector<std::string>& argv) const;
};

// Puts the set's files into `folder` (made empty first).
void PutFiles(const fs::path& folder, const FileSet& set);
Bytes ReadAll(const fs::path& file);
// Every file of the set arrived whole in `folder` (names compared without case).
bool Arrived(const fs::path& folder, const FileSet& set);

double Seconds(Clock::time_point since);

// The full exit code of a process started in a terminal; 0xFFFFFFFF when it
// did not start or could not be waited for.
std::uint32_t ExitCodeOf(int pid);
// Waits for a process started in a terminal; kills it when it has not ended
// within `limit` (a waiting end whose peer never came).
void WaitOrKill(int pid, std::chrono::seconds limit);

// Waits until a program that `pid` started on terminal `root` listens on the
// infrared medium (a sending KIRP_MRL looks for its peer once: it must not
// start before). False when `pid` ended or `limit` passed first.
bool WaitListening(const fs::path& root, int pid, std::chrono::seconds limit = std::chrono::seconds(60));

// A private infrared space for this run, in `work`.
void UsePrivateIrdaSpace(const fs::path& work);

}  // namespace bench
