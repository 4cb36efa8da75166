// Sending a whole terminal with the backup tool against copying the same
// bytes with KIRP_MRL alone, over the infrared medium, in one run.
//
// Terminal A holds a RAM disk and a flash disk of files, a registry and
// object-store databases. `Mirrel srfad` sends it to terminal B (which runs
// `Mirrel r`); then KIRP_MRL alone sends the same bytes to terminal C as
// plain files: the same files through the same transfer script, with the
// registry and database dumps Mirrel would make lying ready as files. Each
// time is the whole run of the sending program (start, its dumps and script
// where it makes them, connect, files, end). The ratio is Mirrel's time to
// KIRP_MRL's (aim: at most 1.25). Every file that arrived is checked, and B's
// registry and databases are compared with A's.
//
//   backup_bench [--scale N]    N times the default content (default 1)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/object_store.h"
#include "ce/object_store_text.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "host_commands.h"
#include "terminal_runs.h"
#include "mirrel/database_dump.h"
#include "mirrel/registry_dump.h"
#include "mirrel/transfer_script.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "backup_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Terminal {
  fs::path root;
  explicit Terminal(fs::path r) : root(std::move(r)) {
    if (RunHost({(BinDir() / "termsim").string(), "init", root.string()}) != 0) Fail("termsim init " + root.string());
  }
  void Use() const { ce::Terminal::SetCurrent(root); }
  // A program of the set in this terminal: its pid.
  int Start(const std::string& program, const std::string& line) const {
    std::vector<std::string> argv{(BinDir() / program).string()};
    if (!line.empty()) argv.push_back(line);
    return ce::SpawnInTerminal(root, argv);
  }
};

std::uint32_t ExitCodeOf(int pid) { return pid > 0 ? ce::WaitFullExitCode(pid).value_or(0xFFFFFFFFu) : 0xFFFFFFFFu; }

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Put(const std::u16string& path, const std::string& content) {
  ce::UniqueHandle f(ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0));
  ce::DWORD written = 0;
  if (!f || !ce::WriteFile(f.get(), content.data(), static_cast<ce::DWORD>(content.size()), &written))
    Fail("cannot write " + ce::Utf16ToUtf8(path));
}

std::string Random(std::mt19937& random, std::size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(random());
  return s;
}

std::u16string Name(const char* prefix, int i) { return ce::Utf8ToUtf16(prefix + std::to_string(i)); }

// A terminal's worth of content, `scale` times: files on both disks, a
// registry and databases. Returns the bytes of the files.
std::size_t FillTerminal(int scale, std::mt19937& random) {
  std::size_t bytes = 0;
  auto file = [&](const std::u16string& path, std::size_t size) {
    Put(path, Random(random, size));
    bytes += size;
  };
  for (int s = 0; s < scale; ++s) {
    const std::u16string docs = u"\\My Documents\\Set" + Name("", s);
    ce::CreateDirectory(docs);
    for (int d = 0; d < 20; ++d) {
      const std::u16string folder = docs + u"\\" + Name("Folder", d);
      ce::CreateDirectory(folder);
      for (int f = 0; f < 40; ++f) file(folder + u"\\" + Name("doc", f) + u".dat", 1024 + random() % (15 * 1024));
    }
    for (int f = 0; f < 4; ++f) file(docs + u"\\" + Name("large", f) + u".bin", 6 << 20);
    const std::u16string flash = u"\\FlashDisk\\Set" + Name("", s);
    ce::CreateDirectory(flash);
    for (int f = 0; f < 300; ++f) file(flash + u"\\" + Name("rec", f) + u".dat", 4096 + random() % (60 * 1024));
    for (int f = 0; f < 2; ++f) file(flash + u"\\" + Name("image", f) + u".bin", 16 << 20);

    for (int k = 0; k < 200; ++k) {
      ce::HKEY key = nullptr;
      ce::RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Bench\\Set" + Name("", s) + u"\\" + Name("Key", k), 0, &key,
                         nullptr);
      for (int v = 0; v < 20; ++v) {
        const std::string data = Random(random, 16 + random() % 200);
        ce::RegSetValueEx(key, Name("Value", v), ce::REG_BINARY, data.data(), static_cast<ce::DWORD>(data.size()));
      }
      ce::RegCloseKey(key);
    }
    for (int d = 0; d < 3; ++d) {
      std::string text = "database \"Bench" + std::to_string(s) + "-" + std::to_string(d) +
                         "\" type 1\nsort 0x00010003 0x00000000\n";
      for (int r = 0; r < 2000; ++r) {
        text += "record\nI4 0x0001 " + std::to_string(random() % 100000) + "\nSTRING 0x0002 \"item " +
                std::to_string(r) + "\"\nBLOB 0x0003 ";
        for (int b = 0; b < 64; ++b) {
          char hex[3];
          std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(random() & 0xFF));
          text += hex;
        }
        text += "\n";
      }
      std::string error;
      if (!ce::LoadObjectStoreText(text, &error)) Fail(error);
    }
  }
  return bytes;
}

// The files under a host folder, relative path -> content.
std::map<std::string, std::string> HostTree(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || it->path().filename().string().front() == ':') continue;
    std::ifstream in(it->path(), std::ios::binary);
    out[fs::relative(it->path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// Every file of A's two disks arrived whole in `to`.
bool Arrived(const Terminal& from, const Terminal& to) {
  for (const char* disk : {"My Documents", "FlashDisk"}) {
    const auto sent = HostTree(from.root / "fs" / disk);
    const auto got = HostTree(to.root / "fs" / disk);
    for (const auto& [path, content] : sent) {
      auto it = got.find(path);
      if (it == got.end() || it->second != content) {
        std::fprintf(stderr, "backup_bench: %s\\%s did not arrive whole\n", disk, path.c_str());
        return false;
      }
    }
  }
  return true;
}

std::string DatabasesOf(const Terminal& t) {
  t.Use();
  std::string text, error;
  if (!ce::DumpObjectStoreText(&text, &error)) Fail(error);
  return text;
}

class NoProgress : public mirrel::Progress {
 public:
  void SetTexts(ce::UINT, ce::UINT) override {}
  void ShowPercent(int) override {}
  bool Cancelled() const override { return false; }
};

// One copy: `receiver_line` waits on `to`, `sender` runs `sender_line` on
// `from` once the receiving end listens. Seconds of the sending run;
// negative when a run failed.
double Copy(const Terminal& from, const std::string& sender, const std::string& sender_line, const Terminal& to,
            const std::string& receiver, const std::string& receiver_line, std::uint32_t receiver_code,
            double* receiver_seconds) {
  const auto start_receiver = Clock::now();
  const int waiting = to.Start(receiver, receiver_line);
  // The sending KIRP_MRL looks for its peer once: it starts only when the
  // receiving one listens.
  if (!bench::WaitListening(to.root, waiting)) {
    std::fprintf(stderr, "backup_bench: %s on %s does not listen\n", receiver.c_str(), to.root.c_str());
    ::kill(waiting, SIGKILL);
    ExitCodeOf(waiting);
    return -1;
  }
  const auto start = Clock::now();
  const int sending = from.Start(sender, sender_line);
  const std::uint32_t sent = ExitCodeOf(sending);
  const double seconds = Seconds(start);
  auto received = std::async(std::launch::async, [waiting] { return ExitCodeOf(waiting); });
  if (received.wait_for(std::chrono::seconds(120)) != std::future_status::ready) ::kill(waiting, SIGKILL);
  const std::uint32_t got = received.get();
  *receiver_seconds = Seconds(start_receiver);
  if (sent != 0 || got != receiver_code) {
    std::fprintf(stderr, "backup_bench: %s ended with 0x%X, %s with 0x%X\n", sender.c_str(), sent, receiver.c_str(),
                 got);
    return -1;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) {
      scale = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: backup_bench [--scale N]\n");
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  char tmpl[] = "/tmp/orvik-backup-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  ::setenv("ORVIK_IRDA_SPACE", (work / "irda").c_str(), 1);
  fs::create_directories(work / "irda");
  fs::permissions(work / "irda", fs::perms::owner_all);
  const Terminal a(work / "A"), b(work / "B"), c(work / "C");

  std::mt19937 random(1152);
  a.Use();
  const std::size_t file_bytes = FillTerminal(scale, random);

  // KIRP_MRL's list: the same script Mirrel writes, with the dumps made
  // ahead as plain files beside it.
  a.Use();
  const mirrel::Paths plain = mirrel::MakePaths(u"\\Plain\\Mirrel.exe");
  ce::CreateDirectory(u"\\Plain");
  ce::CreateDirectory(plain.temp);
  mirrel::SelectionFlags selection{};
  for (int i : {mirrel::kRamDisk, mirrel::kFlashDisk, mirrel::kRegistryAll, mirrel::kDatabases}) selection[i] = true;
  NoProgress progress;
  if (mirrel::WriteRegistryDump(plain, selection, progress) != mirrel::kCopyDone ||
      mirrel::WriteDatabaseDump(plain, selection, progress) != mirrel::kCopyDone ||
      mirrel::WriteTransferScript(plain, selection, progress) != mirrel::kCopyDone)
    Fail("cannot make the plain list");
  const std::size_t dump_bytes = fs::file_size(a.root / "fs" / "Plain" / "$MirrelTmp" / "$CopyStart.$$$") +
                                 fs::file_size(a.root / "fs" / "Plain" / "$MirrelTmp" / "$DBStart.$$$");

  std::FILE* table = ::fdopen(::dup(1), "w");
  if (!std::freopen((work / "programs.log").c_str(), "w", stdout)) return 1;
  std::fprintf(table, "backup_bench: a terminal of %.1f MiB of files, %.1f MiB of dumps (programs' output: %s)\n",
               file_bytes / 1048576.0, dump_bytes / 1048576.0, (work / "programs.log").c_str());
  std::fprintf(table, "| sending                         | MiB       | against                              | ratio    | times\n");
  std::fprintf(table, "|---------------------------------|-----------|--------------------------------------|----------|------\n");
  std::fflush(table);

  double baseline_receiver = 0, mirrel_receiver = 0;
  const double baseline = Copy(a, "KIRP_MRL", "/Y={IrDA,,H} /P \\Plain\\$MirrelTmp\\$Script.$$$", c, "KIRP_MRL",
                               "/Y={IrDA,,}", 0, &baseline_receiver);
  const bool baseline_whole = baseline >= 0 && Arrived(a, c);
  std::error_code ec;
  fs::remove_all(a.root / "fs" / "Plain", ec);  // not part of the terminal Mirrel sends
  const double mirrel = Copy(a, "Mirrel", "srfad", b, "Mirrel", "r", 30, &mirrel_receiver);
  const bool mirrel_whole = mirrel >= 0 && Arrived(a, b) && DatabasesOf(b) == DatabasesOf(a);
  const double mib = (file_bytes + dump_bytes) / 1048576.0;
  if (!baseline_whole || !mirrel_whole) {
    std::fprintf(table, "| Mirrel srfad                    | %9.1f | KIRP_MRL /P, the same bytes as files | FAILED   |\n", mib);
  } else {
    std::fprintf(table,
                 "| Mirrel srfad                    | %9.1f | KIRP_MRL /P, the same bytes as files | %8.4f | %.2f s against "
                 "%.2f s (receiving: restored after %.2f s, KIRP_MRL alone %.2f s)\n",
                 mib, mirrel / baseline, mirrel, baseline, mirrel_receiver, baseline_receiver);
  }
  std::fflush(table);
  std::fflush(stdout);
  if (std::getenv("ORVIK_BENCH_KEEP") == nullptr) {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return baseline_whole && mirrel_whole ? 0 : 1;
}
