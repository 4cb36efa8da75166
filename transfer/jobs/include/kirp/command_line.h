// The command line: option groups introduced by "/" ("/S", "/R", "/A", "/D",
// "/N", "/T", "/W", "/8", "/P", with the extra letters O and R where they
// belong), the link option "/Y={link,rate,role}" in front of the first
// group, at most 20 groups and 128 tokens, or a bare quoted text for the
// idle notice. ParseCommandLine fills the JobTable and the link choice from
// it and from the settings, and installs the transport of the chosen link.
#pragma once
#include <string_view>

#include "kirp/job_table.h"

namespace kirp {

inline constexpr std::size_t kCommandLineMax = 1023;  // bytes
inline constexpr int kMaxTokens = 128;
inline constexpr std::size_t kGroupMax = 255;  // bytes of one option group

// `line` is in the system code page. Returns the number of jobs made (at
// least 1), or 0 when the line is rejected (nothing may run then).
int ParseCommandLine(JobTable& table, std::string_view line);

// Completes the job being filled (index = the job count) from the link choice
// and the settings, and installs a new transport of the chosen link. Returns
// 0, or -1 when the rate does not suit the link.
int SetUpLink(JobTable& table);

}  // namespace kirp
