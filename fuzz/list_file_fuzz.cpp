// The ListFile of option /P: whatever a list holds, ReadListFile reads it to
// the end or stops with a status, and each entry it gives is one the line
// reader makes of a line of the file.
#include <string>

#include "fuzz_entry.h"
#include "kirp/list_file.h"
#include "kirp/scratch_terminal.h"
#include "kirp/test_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kirp;
  static ScratchTerminal terminal;  // removed at exit
  (void)terminal;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!WriteTestFile("\\Temp\\LIST.TXT", bytes)) __builtin_trap();
  std::size_t entries = 0;
  EndStatus status;
  const int result = ReadListFile(
      "\\Temp\\LIST.TXT",
      [&](const ListEntry& entry) {
        ++entries;
        if (entry.source.size() > kListLineMax || entry.destination.size() > kListLineMax) __builtin_trap();
        return 0;
      },
      status);
  if (result != 0 && result != -1) __builtin_trap();
  if (result == -1 && status.Value() == 0) __builtin_trap();  // a failure without a status
  if (entries > size) __builtin_trap();
  // Each line alone, as the reader splits them.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n') {
      if (i > start && i - start <= kListLineMax) ParseListLine(std::string_view(bytes).substr(start, i - start));
      start = i + 1;
    }
  }
  return 0;
}
