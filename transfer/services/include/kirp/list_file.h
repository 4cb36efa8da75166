// The ListFile of option /P: a text file in the system code page, one entry
// a line, read byte by byte.
//
// - Lines end at CR or LF (empty lines are skipped); a TAB counts as a
//   blank; a line holds at most 2047 bytes.
// - Tokens are separated by blanks; a double quote switches quoting on and
//   off and is not part of the token, so a quoted token may hold blanks.
// - A token that begins with "//" ends the line: the rest is a comment.
// - A token that begins with "/" is the line's option: the letter after the
//   "/" is the option letter, the letters after it its extra letters. The
//   first other token is the source, the last other token the destination.
// - A line whose option letter is S (either case) sends the source under the
//   destination's name; the extra letter O (either case) sets the overwrite
//   flag of that entry. A line with another option, or without one, is
//   passed over.
//
// The backup tool writes lines of the form
//   /SO "\My Documents\a b.txt" "\My Documents\a b.txt"  CR LF
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kirp/end_status.h"

namespace kirp {

inline constexpr std::size_t kListLineMax = 2047;  // bytes of a line

struct ListEntry {
  std::string source;
  std::string destination;
  bool overwrite = false;
};

// The entry of one line (without its line end); nothing for a line that
// sends nothing.
std::optional<ListEntry> ParseListLine(std::string_view line);

// Sends one entry: 0 to go on, anything else ends the reading with it.
using ListEntrySender = std::function<int(const ListEntry&)>;

// Reads the ListFile at `path` and gives each entry to `send` in order.
// Returns 0 when every line was read, the first non-zero result of `send`,
// or -1 with the status recorded: a file error when the list cannot be
// opened or read, 0x020D (data not valid) for a line over 2047 bytes.
int ReadListFile(std::string_view path, const ListEntrySender& send, EndStatus& status);

}  // namespace kirp
