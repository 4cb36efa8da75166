// The link option "/Y={link,rate,role}".
#pragma once
#include <string_view>

#include "kirp/job_table.h"

namespace kirp {

// Parses the option into the link choice (clearing the link-source flags
// that its non-empty fields replace); a LAN host address in the rate field
// goes into `job`. False when the option is not valid.
bool ParseLinkSpec(std::string_view token, LinkChoice& choice, TransferJob& job);

}  // namespace kirp
