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
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ce/clock.h"
#include "ce/file.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/text.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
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
    for (;;) ce::Sleep(1000);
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
