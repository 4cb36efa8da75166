// A small program for the process tests, run inside a terminal. It is linked
// with the test library cetestmod (whose entry the program's start and end
// run). Its command line says what to do:
//   exit CODE                  ends with CODE (decimal or 0x hex)
//   exit-process CODE          ends through ExitProcess(CODE)
//   hold-mutex NAME READY      takes the named mutex, sets event READY, waits to be killed
//   wait-event NAME [READY]    sets event READY (when given), waits for the named event, ends with 0
//   set-event NAME             sets the named event, ends with 0
//   map-write NAME TEXT        writes TEXT into the named mapping, ends with 0
//   report FILE ...            writes its command line and module path to FILE
//   window                     a main window, until it is closed (prints "ready",
//                              then "closed" at WM_CLOSE); ends with 0x51
//   console                    prints "ready" and sleeps, as a program without windows
//   own-close                  takes the close request itself (prints "ready",
//                              then "asked"); ends with 0x52
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "ce/window.h"
#include "ce/testing/stay_until_ended.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

ce::LRESULT MainProc(ce::HWND hwnd, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp) {
  if (msg == ce::WM_CLOSE) Say("closed");
  if (msg == ce::WM_DESTROY) {
    ce::PostQuitMessage(0x51);
    return 0;
  }
  return ce::DefWindowProc(hwnd, msg, wp, lp);
}

ce::DWORD MainWindowUntilClosed() {
  ce::WNDCLASS wc{};
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = u"ProbeMain";
  if (!ce::RegisterClass(&wc) ||
      !ce::CreateWindow(u"ProbeMain", u"Probe Main", ce::WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr)) {
    return 3;
  }
  Say("ready");
  ce::MSG msg{};
  while (ce::GetMessage(&msg, nullptr, 0, 0)) ce::DispatchMessage(&msg);
  return static_cast<ce::DWORD>(msg.wParam);
}

ce::DWORD Probe(const std::u16string& command_line) {
  const auto words = Words(ce::Utf16ToUtf8(command_line));
  if (words.empty()) return 2;
  const std::string& what = words[0];
  auto name = [&](std::size_t i) { return i < words.size() ? ce::Utf8ToUtf16(words[i]) : std::u16string(); };
  if (what == "exit" && words.size() == 2) return static_cast<ce::DWORD>(std::strtoul(words[1].c_str(), nullptr, 0));
  if (what == "exit-process" && words.size() == 2)
    ce::ExitProcess(static_cast<ce::DWORD>(std::strtoul(words[1].c_str(), nullptr, 0)));
  if (what == "hold-mutex" && words.size() == 3) {
    ce::HANDLE m = ce::CreateMutex(1, name(1));
    ce::HANDLE ready = ce::OpenEvent(name(2));
    if (!m || !ready || !ce::SetEvent(ready)) return 3;
    ce::test::StayUntilEnded();
  }
  if (what == "wait-event" && (words.size() == 2 || words.size() == 3)) {
    ce::HANDLE e = ce::OpenEvent(name(1));
    if (words.size() == 3) {
      ce::HANDLE ready = ce::OpenEvent(name(2));
      if (!ready || !ce::SetEvent(ready)) return 3;
    }
    return e && ce::WaitForSingleObject(e, ce::INFINITE) == ce::WAIT_OBJECT_0 ? 0 : 3;
  }
  if (what == "set-event" && words.size() == 2) {
    ce::HANDLE e = ce::OpenEvent(name(1));
    return e && ce::SetEvent(e) ? 0 : 3;
  }
  if (what == "map-write" && words.size() == 3) {
    ce::HANDLE m = ce::OpenFileMapping(name(1));
    void* view = m ? ce::MapViewOfFile(m) : nullptr;
    if (!view || ce::FileMappingSize(m) <= words[2].size()) return 3;
    std::memcpy(view, words[2].c_str(), words[2].size() + 1);
    return 0;
  }
  if (what == "window") return MainWindowUntilClosed();
  if (what == "console") {
    Say("ready");
    ce::test::StayUntilEnded();
  }
  if (what == "own-close") {
    static ce::HANDLE asked = ce::CreateEvent(1, 0, u"");
    ce::AddCloseRequestHandler([] { return ce::SetEvent(asked) != 0; });
    Say("ready");
    if (ce::WaitForSingleObject(asked, ce::INFINITE) != ce::WAIT_OBJECT_0) return 3;
    Say("asked");
    return 0x52;
  }
  if (what == "report" && words.size() >= 2) {
    const std::string text = ce::Utf16ToUtf8(command_line) + "\n" + ce::Utf16ToUtf8(ce::GetModulePath()) + "\n";
    ce::HANDLE f = ce::CreateFile(name(1), ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0);
    ce::DWORD written = 0;
    bool ok = ce::IsValidHandle(f) && ce::WriteFile(f, text.data(), static_cast<ce::DWORD>(text.size()), &written);
    ce::CloseHandle(f);
    return ok ? 0 : 3;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return ce::RunProgram(argc, argv, u"ceprobe", Probe); }
