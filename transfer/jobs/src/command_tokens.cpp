/*
 * Cuts the command line in two independent ways. Blanks split it into raw tokens, which are only
 * counted against the limits; each "/" splits it into groups, one per job, which GroupTokens then
 * turns into unquoted names. The first split heeds quotes, the second does not, so a "/" inside
 * quotes still begins a group. The views returned here point into the caller's line, which must
 * outlive them; GroupTokens alone copies.
 */
#include "command_tokens.h"

namespace kirp {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string_view> LineTokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

bool IsLinkOptionToken(std::string_view token) {
  return token.size() >= 2 && token[0] == '/' && (token[1] == 'Y' || token[1] == 'y');
}

int CountedOptions(const std::vector<std::string_view>& tokens) {
  int counted = 0;
  bool after_link_option = false;
  for (std::string_view token : tokens) {
    if (token.empty() || token[0] != '/') continue;
    if (IsLinkOptionToken(token)) {
      after_link_option = true;
    } else if (after_link_option) {
      // That option shares the link option's group and job: "/Y={IrDA,,H} /T /T" counts 1, though
      // it makes two jobs.
      after_link_option = false;
    } else {
      ++counted;
    }
  }
  return counted;
}

std::vector<std::string_view> OptionGroups(std::string_view line) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '/') starts.push_back(i);
  std::vector<std::string_view> groups;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    std::size_t end_index = k + 1;
    if (k == 0 && IsLinkOptionToken(line.substr(starts[0])) && end_index < starts.size()) ++end_index;
    const std::size_t end = end_index < starts.size() ? starts[end_index] : line.size();
    groups.push_back(TrimRight(line.substr(starts[k], end - starts[k])));
    // The loop's own ++k then lands on end_index, so a "/" taken into the link option's group
    // starts no second group.
    k = end_index - 1;
  }
  return groups;
}

std::optional<std::vector<std::string>> GroupTokens(std::string_view group) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < group.size()) {
    while (i < group.size() && IsBlank(group[i])) ++i;
    if (i >= group.size()) break;
    std::string token;
    if (group[i] == '"') {
      const std::size_t close = group.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      token.assign(group.substr(i + 1, close - i - 1));
      // The next token may follow at once, without a blank: "a"b gives a and b, while "" gives an
      // empty token.
      i = close + 1;
    } else {
      bool quoted = false;
      while (i < group.size() && (quoted || !IsBlank(group[i]))) {
        if (group[i] == '"') {
          quoted = !quoted;
        } else {
          token += group[i];
        }
        ++i;
      }
      if (quoted) return std::nullopt;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace kirp
