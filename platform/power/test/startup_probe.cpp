// A program for the power tests: it notes that it ran (one line with its
// command line in \Temp\startup-runs.txt) and ends, or, with "stay", keeps
// running until it is ended.
#include <fstream>

#include "ce/process.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "ce/testing/stay_until_ended.h"

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"startupprobe", [](const std::u16string& line) -> ce::DWORD {
    {
      std::ofstream out(ce::Terminal::Current().Files() / "Temp" / "startup-runs.txt", std::ios::app);
      out << "ran " << ce::Utf16ToUtf8(line) << "\n";
    }
    if (line == u"stay") {
      ce::test::StayUntilEnded();
    }
    return 0;
  });
}
