// The command line: the command is the text before the first "/" (or
// between a leading "/" and the next one), trailing blanks removed. "s" in
// either case sends, with each later letter r f t a u y d choosing an item;
// "r" alone receives; anything else opens the dialogs.
#include "mirrel/copy_result.h"
#include "shell.h"

namespace mirrel::shell {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }

}  // namespace

ce::DWORD ReadCommandFlags(std::u16string_view line) {
  if (!line.empty() && line.front() == u'/') line.remove_prefix(1);
  std::u16string_view command = line.substr(0, line.find(u'/'));
  while (!command.empty() && command.back() == u' ') command.remove_suffix(1);
  if (command.empty()) return 0;
  if (Lower(command.front()) == u's') {
    ce::DWORD flags = kSendFlag;
    for (char16_t c : command.substr(1)) {
      switch (Lower(c)) {
        case u'r':
          flags |= 1u << kRamDisk;
          break;
        case u'f':
          flags |= 1u << kFlashDisk;
          break;
        case u't':
          flags |= 1u << kDateAndTime;
          break;
        case u'a':
          flags |= 1u << kRegistryAll;
          break;
        case u'u':
          flags |= 1u << kRegistryUser;
          break;
        case u'y':
          flags |= 1u << kRegistrySystem;
          break;
        case u'd':
          flags |= 1u << kDatabases;
          break;
        default:
          break;
      }
    }
    return flags;
  }
  if (command.size() == 1 && Lower(command.front()) == u'r') return kReceiveFlag;
  return 0;
}

}  // namespace mirrel::shell
