/*
 * Looks up a window by the name an operator gave and turns an action's result into an exit status,
 * telling failures on standard error.
 */
#include "window_commands.h"

#include "ce/text.h"
#include "command.h"

namespace termsim {

ce::HWND WindowNamed(const std::string& dir, const std::string& name) {
  ce::HWND window = ce::operate::FindWindowByName(ce::Utf8ToUtf16(name));
  if (!window) Complain("no window \"" + name + "\" (see `termsim screen " + dir + "`)");
  return window;
}

int Outcome(const ce::operate::Result& result) {
  if (result) return 0;
  Complain(result.error);
  return 1;
}

}  // namespace termsim
