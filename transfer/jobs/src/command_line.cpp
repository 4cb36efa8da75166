// ParseCommandLine: the whole-line checks, the option groups and the job of
// each group.
#include "kirp/command_line.h"

#include <vector>

#include "ce/text.h"
#include "command_tokens.h"
#include "kirp/split_path.h"
#include "link_spec.h"

namespace kirp {

namespace {

constexpr std::size_t kBareTextMax = 14;  // bytes of a bare quoted line, quotes included

// A name that names a folder: it ends in "\" (a separator, never the trail
// byte of a double-byte character).
bool EndsInSeparator(const std::string& name) {
  const PathParts parts = SplitPath(name);
  return !parts.folder.empty() && parts.base_name.empty() && parts.extension.empty();
}

std::string Join(const std::vector<std::string>& names, std::size_t from, std::size_t to) {
  std::string joined;
  for (std::size_t i = from; i < to; ++i) joined += (i > from ? "::" : "") + names[i];
  return joined;
}

// The option token (in capitals) with its names, into the job and the link
// choice. False when the option or its names are not valid.
bool ApplyOption(const std::string& option, const std::vector<std::string>& names, TransferJob& job,
                 LinkChoice& choice) {
  if (option.size() < 2 || option[0] != '/') return false;
  for (const std::string& name : names)
    if (name.empty()) return false;
  const char letter = option[1];
  const std::string extras = option.substr(2);
  const std::size_t count = names.size();
  switch (letter) {
    case 'S':
    case 'R':
    case 'D':
    case 'P':
      if (extras.size() > 3 || extras.find_first_not_of("OR") != std::string::npos) return false;
      if (extras.find('O') != std::string::npos) job.optO = 2;
      if (extras.find('R') != std::string::npos) job.optR = 2;
      break;
    case 'W':
      if (extras == "1") {
        choice.displayMode = kDisplayShrunk;
      } else if (extras.empty() || extras == "0") {
        choice.displayMode = kDisplayHidden;
      } else {
        return false;
      }
      return count == 0;
    case 'A':
    case 'N':
    case 'T':
    case '8':
      if (!extras.empty()) return false;
      break;
    default:
      return false;  // not an option letter
  }
  switch (letter) {
    case 'S':
    case 'R':
      if (count < 2) return false;
      job.type = letter == 'S' ? JobSendFiles : JobReceiveFiles;
      job.names = Join(names, 0, count - 1);
      job.secondName = names.back();
      return EndsInSeparator(job.secondName);
    case 'A':
      if (count != 2) return false;
      job.type = JobAppend;
      job.names = names[0];
      job.secondName = names[1];
      return !EndsInSeparator(job.secondName);
    case 'N':
      if (count != 2) return false;
      job.type = JobMoveOnHost;
      job.names = names[0];
      job.secondName = names[1];
      return true;
    case 'D':
      if (count < 1) return false;
      job.type = JobDeleteOnHost;
      job.names = Join(names, 0, count);
      return true;
    case 'P':
      if (count < 1) return false;
      job.type = JobListFile;
      job.names = names.back();
      return true;
    case 'T':
      job.type = JobSendTime;
      return count == 0;
    default:  // '8'
      choice.nineWireOff = true;
      return count == 0;
  }
}

// One option group into the job being filled.
bool ParseGroup(std::string_view group, JobTable& table) {
  if (group.size() > kGroupMax) return false;
  const auto tokens = GroupTokens(group);
  if (!tokens || tokens->empty()) return false;
  TransferJob& job = table.jobs[static_cast<std::size_t>(table.count)];
  job.type = JobWaitForHost;
  std::size_t option_at = 0;
  if (IsLinkOptionToken((*tokens)[0])) {
    if (!ParseLinkSpec((*tokens)[0], table.link, job)) return false;
    if (tokens->size() == 1) return true;
    const std::string& next = (*tokens)[1];
    if (IsLinkOptionToken(next)) return false;
    if (next.empty() || next[0] != '/') {
      // The idle notice text of a wait-for-host job, alone after the link option.
      if (tokens->size() != 2 || next.size() > kNamesMax) return false;
      job.names = next;
      return true;
    }
    option_at = 1;
  }
  const std::vector<std::string> names(tokens->begin() + static_cast<std::ptrdiff_t>(option_at) + 1, tokens->end());
  return ApplyOption(ce::AsciiUpperCp932((*tokens)[option_at]), names, job, table.link);
}

// A line without "/": empty, or a short quoted idle notice text.
int ParseBareLine(JobTable& table, std::string_view line) {
  if (!line.empty()) {
    const std::size_t quote = line.find('"');
    if (line.size() > kBareTextMax || line.back() != '"' || quote + 1 >= line.size() - 1) return 0;
    table.jobs[0].names.assign(line.substr(quote + 1, line.size() - quote - 2));
  }
  if (SetUpLink(table) != 0) return 0;
  table.count = 1;
  return 1;
}

}  // namespace

int ParseCommandLine(JobTable& table, std::string_view line) {
  table.link.sources = kSourceBaudAndAddress | kSourceDeviceName;
  table.count = 0;
  if (line.size() > kCommandLineMax) return 0;
  const auto tokens = LineTokens(line);
  if (tokens.size() > static_cast<std::size_t>(kMaxTokens) || CountedOptions(tokens) > kMaxJobs) return 0;
  if (line.find('/') == std::string_view::npos) return ParseBareLine(table, line);

  const auto groups = OptionGroups(line);
  if (groups.size() > static_cast<std::size_t>(kMaxJobs)) return 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0 && IsLinkOptionToken(groups[g])) return 0;  // the link option only begins the line's first group
    if (!ParseGroup(groups[g], table) || SetUpLink(table) != 0) return 0;
    ++table.count;
  }
  return table.count;
}

}  // namespace kirp
