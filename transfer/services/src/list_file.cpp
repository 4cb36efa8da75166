/*
 * Reads a list file in pieces, cuts it into lines at CR or LF and hands the entry of each line
 * that parses to a callback, which ends the reading by returning non-zero. The line buffer lives
 * across pieces, so a line may straddle two reads. A line is parsed from tokens whose quotes are
 * gone; a flag for the leading quote keeps a quoted name from being taken as an option or a
 * comment.
 */
#include "kirp/list_file.h"

#include <array>
#include <vector>

#include "ce/file.h"
#include "ce/last_error.h"
#include "kirp/file_access.h"

namespace kirp {

namespace {

constexpr ce::DWORD kReadPiece = 4096;

struct Token {
  std::string text;
  bool quoted_start = false;  // the token began with a double quote: it is a name, whatever it holds
};

std::vector<Token> Tokens(std::string_view line) {
  std::vector<Token> tokens;
  bool quoting = false;
  bool in_token = false;
  for (const char c : line) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank && !quoting) {
      in_token = false;
      continue;
    }
    if (!in_token) {
      tokens.push_back(Token{{}, c == '"'});
      in_token = true;
    }
    // A quote switches quoting and is dropped, even inside a token: a"b c"d gives the one token ab
    // cd. An open quote runs to the end of the line.
    if (c == '"') {
      quoting = !quoting;
    } else {
      tokens.back().text += c;
    }
  }
  return tokens;
}

}  // namespace

std::optional<ListEntry> ParseListLine(std::string_view line) {
  std::optional<std::string> option;
  std::vector<std::string> names;
  for (Token& token : Tokens(line)) {
    if (!token.quoted_start && token.text.starts_with("//")) break;
    if (!token.quoted_start && token.text.starts_with("/")) {
      // The first option counts; later ones are dropped and do not become names.
      if (!option) option = std::move(token.text);
      continue;
    }
    names.push_back(std::move(token.text));
  }
  if (!option || option->size() < 2 || (option->at(1) != 'S' && option->at(1) != 's')) return std::nullopt;
  ListEntry entry;
  for (const char extra : std::string_view(*option).substr(2)) {
    if (extra == 'O' || extra == 'o') entry.overwrite = true;
  }
  if (!names.empty()) {
    entry.source = names.front();
    entry.destination = names.back();
  }
  return entry;
}

int ReadListFile(std::string_view path, const ListEntrySender& send, EndStatus& status) {
  ce::HANDLE file = nullptr;
  if (OpenExisting(path, ce::GENERIC_READ, &file) != 0) {
    status.Set(FileErrorStatus(LastError()));
    return -1;
  }
  std::string line;
  bool too_long = false;
  int result = 0;
  // Gives a finished line to `send`; false when the reading ends with it.
  auto finish_line = [&]() {
    // The LF of a CR LF pair finishes an empty line, which is skipped here.
    if (line.empty()) return true;
    const auto entry = ParseListLine(line);
    line.clear();
    if (entry) result = send(*entry);
    return result == 0;
  };
  std::array<char, kReadPiece> piece{};
  for (bool reading = true; reading;) {
    ce::DWORD count = 0;
    if (ReadBytes(file, piece.data(), kReadPiece, &count) != 0) {
      status.Set(FileErrorStatus(LastError()));
      result = -1;
      break;
    }
    if (count == 0) {
      finish_line();
      break;
    }
    for (ce::DWORD i = 0; i < count; ++i) {
      const char c = piece[i];
      if (c == '\r' || c == '\n') {
        if (!finish_line()) {
          reading = false;
          break;
        }
        continue;
      }
      // Tested before the byte is added, so a line may hold exactly kListLineMax bytes. Entries of
      // earlier lines have been sent by then.
      if (line.size() == kListLineMax) {
        too_long = true;
        reading = false;
        break;
      }
      line += c == '\t' ? ' ' : c;
    }
  }
  CloseFile(file);
  if (too_long) {
    status.Set(FileErrorStatus(ce::ERROR_INVALID_DATA));
    return -1;
  }
  return result;
}

}  // namespace kirp
