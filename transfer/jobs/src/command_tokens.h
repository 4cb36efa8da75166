// Splitting the command line into tokens and option groups.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirp {

// The line's tokens as they stand: runs of non-blanks, where blanks between
// double quotes do not separate (the quotes stay in the token).
std::vector<std::string_view> LineTokens(std::string_view line);

// True for an option token "/Y..." or "/y...".
bool IsLinkOptionToken(std::string_view token);

// The options that count towards the limit of 20: every token that begins
// with "/", except the link option and the first option after it.
int CountedOptions(const std::vector<std::string_view>& tokens);

// The option groups: each runs from a "/" to the next one; text before the
// first "/" belongs to none. A group that begins with the link option runs on
// over the next "/" to the one after it, so that the first job's option is
// in it. Trailing blanks are not part of a group.
std::vector<std::string_view> OptionGroups(std::string_view line);

// A group's tokens: the opening quote of a token is dropped and its closing
// quote ends it; a quote inside a token switches quoting and is dropped.
// Nothing when a quote is left open.
std::optional<std::vector<std::string>> GroupTokens(std::string_view group);

}  // namespace kirp
