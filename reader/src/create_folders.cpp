/*
 * Builds a folder chain by asking for each prefix of the path that ends before a backslash,
 * shortest first, so that a parent is there before its child is asked for.
 */
#include "create_folders.h"

#include "ce/file.h"

namespace kx {

// For "\A\B\f.txt" the names asked for are the empty one, "\A" and "\A\B"; "f.txt" has no
// backslash after it and is left alone. A path that ends in a backslash gets its last named
// element made as a folder too.
int CreateFolders(std::u16string_view path) {
  constexpr std::size_t kPathChars = 255;
  // Shortens only the local view. A backslash at index 254 still counts, one at index 255 or later
  // does not, so deeper folders are not made.
  if (path.size() > kPathChars) path = path.substr(0, kPathChars);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == u'\\') ce::CreateDirectory(path.substr(0, i));
  }
  // The result says nothing about success; a writer learns that only by trying its file again.
  return 0;
}

}  // namespace kx
