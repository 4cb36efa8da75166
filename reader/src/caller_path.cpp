/*
 * Turns a caller's zero-terminated path into a bounded view, so that later code need not trust its
 * length. The view points into the caller's own memory and nothing is copied, so it holds only as
 * long as that buffer lives unchanged.
 */
#include "caller_path.h"

namespace kx {

std::optional<std::u16string_view> CallerPath(const char16_t* path) {
  // A null pointer and an empty path give the same answer, so the caller cannot tell them apart.
  if (!path) return std::nullopt;
  // The bound is tested before the character is read, and the count may run one past the limit so
  // that an overlong path shows itself. 255 characters and a terminator stop at n = 255 and pass;
  // 256 or more stop at n = 256 and are refused. No character beyond path[255] is read.
  std::size_t n = 0;
  while (n <= kMaxCallerPathChars && path[n] != 0) ++n;
  if (n == 0 || n > kMaxCallerPathChars) return std::nullopt;
  // The terminator is not counted in the view, though in the caller's buffer it still follows
  // directly.
  return std::u16string_view(path, n);
}

}  // namespace kx
