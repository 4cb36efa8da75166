// KXRead's delivery: from the trigger key going down to the code's text in
// the editor in front, against the read itself (KXWaitForDecode of the same
// picture in this process). The difference is what KXRead adds: the hot key
// reaching it, the clipboard, Ctrl+V and the suffix key reaching the editor
// and the editor pasting. Prints both medians and the difference (aim: at
// most 50 ms).
//
//   build/bin/kxread_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ce/keyboard.h"
#include "ce/operate.h"
#include "ce/terminal_processes.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/sample_pictures.h"
#include "ce/testing/temp_terminal.h"
#include "ce/window.h"
#include "kxdecodece.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kPicture[] = "code39-1/1.png";
constexpr std::size_t kCodeChars = 10;  // TEST-SHEET; the suffix Enter adds two (CR LF)

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool Termsim(const std::vector<std::string>& args) {
  std::vector<std::string> full{"termsim"};
  full.insert(full.end(), args.begin(), args.end());
  const auto r = ce::test::RunTool(full);
  if (r.status != 0) std::fprintf(stderr, "kxread_bench: termsim %s: %s\n", args[0].c_str(), r.err.c_str());
  return r.status == 0;
}

// The read itself, as KXRead makes it: the picture in view, the default
// settings, good-read LED and sound.
std::optional<double> ReadItself(int rounds) {
  if (KXConnect() != KX_SUCCESS) return std::nullopt;
  std::vector<char16_t> message(KX_MESSAGE_BUFFER_CHARS);
  std::vector<double> times;
  for (int i = 0; i < rounds + 1; ++i) {
    char16_t code, aim, modifier;
    std::uint16_t length;
    const auto start = Clock::now();
    const int result = KXWaitForDecode(3000, message.data(), &code, &aim, &modifier, &length, nullptr);
    const auto spent = Clock::now() - start;
    if (result != KX_SUCCESS) return std::nullopt;
    if (i > 0) times.push_back(Ms(spent));  // the first loads the scene
  }
  KXDisconnect();
  return Median(times);
}

std::size_t EditorChars(ce::HWND editor) {
  const auto info = ce::operate::DescribeWindow(editor);
  if (!info) return 0;
  for (const auto& c : info->controls)
    if (c.id == 1) return c.text.size();
  return 0;
}

std::optional<double> TriggerToEditor(int rounds) {
  const ce::HWND editor = ce::operate::WaitForWindow(u"Notepad", u"Notepad", 20000);
  if (!editor) return std::nullopt;
  std::vector<double> times;
  std::size_t expected = EditorChars(editor);
  for (int i = 0; i < rounds + 1; ++i) {
    expected += kCodeChars + 2;
    const auto start = Clock::now();
    ce::keybd_event(ce::VK_F24, 0, 0, 0);
    while (EditorChars(editor) < expected) {
      if (Clock::now() - start > std::chrono::seconds(10)) {
        std::fprintf(stderr, "kxread_bench: round %d: the editor holds %zu characters, %zu awaited\n", i,
                     EditorChars(editor), expected);
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto spent = Clock::now() - start;
    ce::keybd_event(ce::VK_F24, 0, ce::KEYEVENTF_KEYUP, 0);
    if (i > 0) times.push_back(Ms(spent));
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  ce::test::TempTerminal term;
  const std::string dir = term.Root().string();
  if (!Termsim({"init", dir}) || !Termsim({"start", dir}) ||
      !Termsim({"scene", dir, (ce::test::SamplePictures() / kPicture).string()})) {
    return 1;
  }
  {
    std::filesystem::create_directories(term.Files() / "FlashDisk" / "ORVIK");
    std::ofstream(term.Files() / "FlashDisk" / "ORVIK" / "KXSet.ini", std::ios::binary)
        << "[KXRead]\r\nTimeout=3000\r\nAdd Suffix=13\r\nExposureMode=2\r\n\r\n";
  }
  int rc = 0;
  const auto read = ReadItself(rounds);
  ce::test::RunningTool editor({"termsim", "run", dir, "notepad"});
  ce::test::RunningTool reader({"termsim", "run", dir, "KXRead"});
  // KXRead is ready once its icon is in the taskbar.
  bool ready = false;
  for (int i = 0; i < 2000 && !ready; ++i) {
    for (const auto& icon : ce::operate::DescribeTray()) ready = ready || icon.tip == u"KXRead";
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto delivered = ready ? TriggerToEditor(rounds) : std::nullopt;
  if (!read || !delivered) {
    std::fprintf(stderr, "kxread_bench: %s\n", !read ? "the read failed" : "KXRead did not deliver");
    rc = 1;
  } else {
    std::printf("read itself: %.1f ms\n", *read);
    std::printf("trigger to text in the editor: %.1f ms\n", *delivered);
    std::printf("KXRead beyond the read: %.1f ms (aim: at most 50)\n", *delivered - *read);
  }
  Termsim({"stop", dir});
  ce::EndTerminalProcesses(term.Root());
  return rc;
}
