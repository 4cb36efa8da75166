/*
 * Cuts a list into views of the caller's text, which must outlive them; "a::" gives "a" and an
 * empty name.
 */
#include "kirp/name_list.h"

namespace kirp {

std::vector<std::string_view> SplitNames(std::string_view list) {
  std::vector<std::string_view> names;
  for (;;) {
    const std::size_t end = list.find(kNameSeparator);
    names.push_back(list.substr(0, end));
    if (end == std::string_view::npos) return names;
    list.remove_prefix(end + kNameSeparator.size());
  }
}

}  // namespace kirp
