// Terminals at scale: 50 terminals made and started on this machine, 25
// pairs copying over the infrared medium at once, each pair in a room of its
// own (`termsim range DIR in ROOM`), every copy compared whole. Prints the
// time of the whole, the memory of an idle started terminal (all its
// processes), and the slowest pair against one pair copying alone.
//
//   scale_bench [--pairs N]
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal_runs.h"

namespace {

using namespace bench;

// What the processes of one terminal hold: resident and proportional set
// sizes (the latter shares each shared page among its users), in KiB.
struct Memory {
  int processes = 0;
  long rss_kib = 0;
  long pss_kib = 0;
};

long Field(const std::string& text, const char* name) {
  const auto at = text.find(name);
  return at == std::string::npos ? 0 : std::atol(text.c_str() + at + std::strlen(name));
}

// Every process of this user whose terminal (ORVIK_TERMINAL) is `root`.
Memory MemoryOf(const fs::path& root) {
  Memory m;
  const std::string key = "ORVIK_TERMINAL=";
  const fs::path wanted = fs::weakly_canonical(root);
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return m;
  while (const dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const fs::path dir = fs::path("/proc") / e->d_name;
    std::ifstream env_file(dir / "environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(env_file)), std::istreambuf_iterator<char>());
    bool ours = false;
    for (std::size_t at = 0; at < env.size();) {
      const std::size_t end = env.find('\0', at);
      const std::string entry = env.substr(at, (end == std::string::npos ? env.size() : end) - at);
      std::error_code ec;
      if (entry.rfind(key, 0) == 0 && fs::weakly_canonical(entry.substr(key.size()), ec) == wanted) ours = true;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (!ours) continue;
    std::ifstream rollup(dir / "smaps_rollup");
    std::stringstream text;
    text << rollup.rdbuf();
    ++m.processes;
    m.rss_kib += Field(text.str(), "\nRss:");
    m.pss_kib += Field(text.str(), "\nPss:");
  }
  ::closedir(proc);
  return m;
}

struct Pair {
  std::string room;
  std::unique_ptr<Terminal> sender, receiver;
  FileSet set;
  int waiter = -1;
  double seconds = -1;
  bool whole = false;
};

void StartWaiter(Pair& p) {
  fs::remove_all(p.receiver->Files() / "Recv");
  fs::create_directories(p.receiver->Files() / "Recv");
  p.waiter = p.receiver->Spawn({(BinDir() / "KIRP_MRL").string(), "/Y={IrDA,,}"});
}

bool WaitListening(const std::vector<Pair*>& pairs) {
  for (const Pair* p : pairs)
    if (!bench::WaitListening(p->receiver->root, p->waiter)) {
      std::fprintf(stderr, "scale_bench: the waiting end in %s does not listen\n", p->room.c_str());
      return false;
    }
  return true;
}

// The sending end's run, from its start to its end; then the waiting end's
// end and the files compared.
void Send(Pair& p) {
  PutFiles(p.sender->Files() / "Temp" / "SET", p.set);
  const auto start = Clock::now();
  const int pid = p.sender->Spawn({(BinDir() / "KIRP_MRL").string(), "/Y={IrDA,,H}", "/S", "\\Temp\\SET\\*.*", "\\Recv\\"});
  const std::uint32_t code = ExitCodeOf(pid);
  p.seconds = Seconds(start);
  WaitOrKill(p.waiter, std::chrono::seconds(30));
  if (code != 0) std::fprintf(stderr, "scale_bench: KIRP_MRL in %s exited with 0x%X\n", p.room.c_str(), code);
  p.whole = code == 0 && Arrived(p.receiver->Files() / "Recv", p.set);
}

// Runs `work` on every item, `width` at a time.
template <typename T, typename F>
void InParallel(std::vector<T>& items, unsigned width, F work) {
  std::vector<std::thread> threads;
  std::atomic<std::size_t> next{0};
  for (unsigned i = 0; i < width; ++i)
    threads.emplace_back([&] {
      for (std::size_t at; (at = next++) < items.size();) work(items[at]);
    });
  for (auto& t : threads) t.join();
}

}  // namespace

int main(int argc, char** argv) {
  int pairs_wanted = 25;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pairs" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      pairs_wanted = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: scale_bench [--pairs N]\n");
      return 2;
    }
  }
  char tmpl[] = "/tmp/orvik-scale-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  UsePrivateIrdaSpace(work);
  const unsigned width = std::max(2u, std::thread::hardware_concurrency());

  // Each pair: one 512 KiB file and 40 files of 1 to 4 KiB, its own bytes.
  std::vector<Pair> pairs(static_cast<std::size_t>(pairs_wanted));
  for (int i = 0; i < pairs_wanted; ++i) {
    Pair& p = pairs[static_cast<std::size_t>(i)];
    p.room = (i + 1 < 10 ? "pair-0" : "pair-") + std::to_string(i + 1);
    std::mt19937 random(static_cast<unsigned>(7001 + i));
    p.set.label = p.room;
    p.set.files.push_back({"BIG.BIN", RandomBytes(random, 512 << 10)});
    for (int f = 0; f < 40; ++f) {
      const std::string name = (f < 10 ? "F0" : "F") + std::to_string(f) + ".BIN";
      p.set.files.push_back({name, RandomBytes(random, 1024 + random() % 3073)});
    }
  }
  const auto made = Clock::now();
  InParallel(pairs, width, [&](Pair& p) {
    p.sender = std::make_unique<Terminal>(work / (p.room + "-A"));
    p.receiver = std::make_unique<Terminal>(work / (p.room + "-B"));
    for (const Terminal* t : {p.sender.get(), p.receiver.get()}) {
      Termsim({"start", t->root.string()});
      Termsim({"range", t->root.string(), "in", p.room});
    }
  });
  std::printf("%d terminals made and started in %.1f s (%s)\n", 2 * pairs_wanted, Seconds(made), work.c_str());

  // An idle started terminal: its processes and their memory.
  Memory worst;
  for (const Pair& p : pairs)
    for (const Terminal* t : {p.sender.get(), p.receiver.get()}) {
      const Memory m = MemoryOf(t->root);
      if (m.pss_kib > worst.pss_kib) worst = m;
    }
  const Memory first = MemoryOf(pairs[0].sender->root);
  std::printf("idle started terminal: %d processes, %.1f MiB resident, %.1f MiB proportional "
              "(the largest of the %d: %d processes, %.1f MiB resident, %.1f MiB proportional)\n",
              first.processes, first.rss_kib / 1024.0, first.pss_kib / 1024.0, 2 * pairs_wanted, worst.processes,
              worst.rss_kib / 1024.0, worst.pss_kib / 1024.0);
  std::fflush(stdout);

  // One pair alone, then every pair at once.
  Pair& alone = pairs[0];
  StartWaiter(alone);
  if (!WaitListening({&alone})) return 1;
  Send(alone);
  const double alone_seconds = alone.seconds;
  bool whole = alone.whole;
  std::printf("one pair alone: %.2f s, %s\n", alone_seconds, alone.whole ? "whole" : "NOT WHOLE");
  std::fflush(stdout);

  std::vector<Pair*> all;
  for (Pair& p : pairs) {
    StartWaiter(p);
    all.push_back(&p);
  }
  if (!WaitListening(all)) return 1;
  const auto together = Clock::now();
  InParallel(pairs, static_cast<unsigned>(pairs.size()), Send);
  const double total = Seconds(together);
  const auto slowest = std::max_element(pairs.begin(), pairs.end(),
                                        [](const Pair& a, const Pair& b) { return a.seconds < b.seconds; });
  int whole_pairs = 0;
  for (const Pair& p : pairs) whole_pairs += p.whole ? 1 : 0;
  whole = whole && whole_pairs == pairs_wanted;
  std::printf("%d pairs at once: %.2f s in all, %d of %d copies whole (%.2f MiB each)\n", pairs_wanted, total,
              whole_pairs, pairs_wanted, pairs[0].set.Size() / 1048576.0);
  std::printf("slowest pair (%s): %.2f s, %.2f times one pair alone\n", slowest->room.c_str(), slowest->seconds,
              slowest->seconds / alone_seconds);

  std::fflush(stdout);
  InParallel(pairs, width, [](Pair& p) {
    for (const Terminal* t : {p.sender.get(), p.receiver.get()}) Termsim({"stop", t->root.string()});
  });
  if (std::getenv("ORVIK_BENCH_KEEP") == nullptr) {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return whole ? 0 : 1;
}
