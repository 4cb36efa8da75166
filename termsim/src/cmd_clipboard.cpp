// termsim clipboard DIR: prints the text on the terminal's clipboard (UTF-8;
// nothing when it holds no text).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ce/clipboard.h"
#include "ce/text.h"
#include "command.h"

namespace {

constexpr int kOpenTries = 200;

int RunClipboard(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    termsim::Complain("usage: termsim clipboard DIR");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  // A program may have it open for a moment (while it puts a text there).
  bool open = ce::OpenClipboard(nullptr);
  for (int i = 0; !open && i < kOpenTries; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    open = ce::OpenClipboard(nullptr);
  }
  if (!open) {
    termsim::Complain("the clipboard stays open in a program of the terminal");
    return 1;
  }
  std::u16string text;
  if (ce::HLOCAL block = ce::GetClipboardData(ce::CF_UNICODETEXT)) {
    const auto* p = static_cast<const char16_t*>(block);
    const std::size_t n = ce::LocalSize(block) / sizeof(char16_t);
    for (std::size_t i = 0; i < n && p[i]; ++i) text.push_back(p[i]);
  }
  ce::CloseClipboard();
  std::fputs(ce::Utf16ToUtf8(text).c_str(), stdout);
  return 0;
}

}  // namespace

TERMSIM_COMMAND("clipboard", "DIR", "prints the text on the terminal's clipboard", RunClipboard);
