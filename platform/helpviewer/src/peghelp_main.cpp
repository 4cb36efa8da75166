// peghelp: the help viewer's stand-in. It records the page it was asked to
// show (its command line) in the terminal's help viewer record and ends.
#include "ce/help_viewer.h"
#include "ce/process.h"

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"peghelp",
                        [](const std::u16string& line) -> ce::DWORD { return ce::RecordHelpViewerRequest(line) ? 0 : 1; });
}
