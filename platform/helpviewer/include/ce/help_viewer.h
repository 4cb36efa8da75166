// The help viewer. The terminal's own viewer is not on this machine; its
// stand-in, the program `peghelp` (\Windows\peghelp.exe), shows nothing and
// records each request it was started with, so that an operator or a test
// can see which help page a program asked for.
//
//   ce::CreateProcess(u"peghelp.exe", u"file:KiRP.htm#Main_Contents", &pi);
//   ... ce::HelpViewerRequests()  ->  {u"file:KiRP.htm#Main_Contents"}
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ce {

// The record of the current terminal: run/help-viewer.log, one request a
// line (UTF-8).
std::filesystem::path HelpViewerRecordPath();
// Appends one request (the viewer's command line) to the record; false when
// it cannot be written.
bool RecordHelpViewerRequest(std::u16string_view command_line);
// The requests recorded so far, oldest first.
std::vector<std::u16string> HelpViewerRequests();

}  // namespace ce
