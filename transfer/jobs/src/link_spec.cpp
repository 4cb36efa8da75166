/*
 * Turns the text between the braces of the link option into table values: Fields cuts it at the
 * commas, Lookup finds each field in its table, and ParseLinkSpec checks the combination before it
 * writes anything. An empty field has a default entry of its own. For link and rate, the matching
 * source flag then stays set, so that SetUpLink may put the stored setting in its place.
 */
#include "link_spec.h"

#include <optional>
#include <vector>

#include "ce/text.h"

namespace kirp {

namespace {

struct Entry {
  std::string_view text;
  std::int16_t value;
};

constexpr Entry kLinks[] = {{"", kLinkIrda}, {"COM1", kLinkSerial}, {"IRDA", kLinkIrda}, {"LAN", kLinkLan}};
// Rates are in hundreds of bits per second: "19200" is 192, and "115200" becomes 1152 because
// 115200 itself would not fit 16 bits.
constexpr Entry kRates[] = {{"", 192}, {"9600", 96}, {"19200", 192}, {"38400", 384}, {"57600", 576}, {"115200", 1152}};
constexpr Entry kRoles[] = {{"", kJobRoleWait}, {"H", kJobRoleInitiate}, {"I", kChoiceRoleWaitNoLimit}};
constexpr std::size_t kLinkLimit = 4, kRateLimit = 15, kRoleLimit = 1;

// The whole field names the entry, without regard to case; an empty field
// matches only the empty entry.
template <std::size_t N>
std::optional<std::int16_t> Lookup(std::string_view field, const Entry (&table)[N]) {
  for (const Entry& e : table)
    if (ce::CompareNoCaseCp932(field, e.text) == 0) return e.value;
  return std::nullopt;
}

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

bool ParseLinkSpec(std::string_view token, LinkChoice& choice, TransferJob& job) {
  // Five is the four-byte prefix plus the closing brace, so size - 5 below cannot wrap; "/Y={}"
  // leaves one empty field and is refused by the count.
  if (token.size() < 5 || ce::CompareNoCaseCp932(token.substr(0, 4), "/Y={") != 0 || token.back() != '}') return false;
  const auto fields = Fields(token.substr(4, token.size() - 5));
  if (fields.size() != 3) return false;
  const std::string_view link_field = fields[0], rate_field = fields[1], role_field = fields[2];
  if (link_field.size() > kLinkLimit || rate_field.size() > kRateLimit || role_field.size() > kRoleLimit) return false;

  const auto link = Lookup(link_field, kLinks);
  const auto role = Lookup(role_field, kRoles);
  if (!link || !role) return false;
  if (*link == kLinkLan && *role == kJobRoleInitiate) return false;  // the terminal always connects to its host
  auto rate = Lookup(rate_field, kRates);
  if (!rate && *link != kLinkLan) return false;

  if (!link_field.empty()) choice.sources &= static_cast<std::uint8_t>(~kSourceDeviceName);
  if (rate) {
    // RateSuits takes no 192 on IrDA, so the empty entry's 192 becomes 1152 there; serial keeps
    // 192.
    if (rate_field.empty() && *link == kLinkIrda) rate = 1152;
    if (!rate_field.empty()) choice.sources &= static_cast<std::uint8_t>(~kSourceBaudAndAddress);
    choice.rate = *rate;
  } else {
    job.lanAddress.assign(rate_field);  // a stored ADDR still takes its place
  }
  choice.link = *link;
  choice.role = *role;
  return true;
}

}  // namespace kirp
