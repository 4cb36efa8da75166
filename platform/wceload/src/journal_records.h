// The installation journal's records: one line each, a kind and fields
// separated by tabs; a field's '%', tab, CR and LF are written as %XX.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::journal {

inline constexpr char kHeader[] = "ORVIK install journal 1";

struct Record {
  std::string kind;
  std::vector<std::string> fields;                // decoded
  std::u16string Text(std::size_t i) const;       // field i as UTF-16, empty when missing
  const std::string& Field(std::size_t i) const;  // empty when missing
};

// The line of a record, with its line end.
std::string FormatRecord(std::string_view kind, const std::vector<std::string>& fields);
// The whole records of a journal after its header; nullopt when the header is
// not there whole. A last line without its line end was cut short and is not
// taken.
std::optional<std::vector<Record>> ParseJournal(std::string_view text);

std::string ToHex(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> FromHex(std::string_view hex);

}  // namespace ce::journal
