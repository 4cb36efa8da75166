// Plain file names: what may name a file inside a folder and nothing else.
#include <string_view>

#include "ce/file_name.h"

namespace ce {

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name.size() > 255 || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
  }
  return name.back() != u' ' && name.back() != u'.';
}

}  // namespace ce
