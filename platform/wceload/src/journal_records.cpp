/*
 * Turns journal records into lines and back, without touching a file. A record is its kind and its
 * fields, separated by tabs and ended by a line feed; fields are escaped so that neither character
 * can occur inside one. ParseJournal reverses what FormatRecord wrote, and the hex functions carry
 * binary data through the same text form.
 */
#include "journal_records.h"

#include "ce/text.h"

namespace ce::journal {

namespace {

const std::string kEmpty;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The percent sign is escaped too, or Decode could not tell it from an escape: "50%" becomes
// "50%25".
std::string Encode(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += '%';
      out += kDigits[static_cast<unsigned char>(c) >> 4];
      out += kDigits[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Decode(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands.
    if (field[i] == '%' && i + 2 < field.size()) {
      const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::u16string Record::Text(std::size_t i) const { return Utf8ToUtf16(Field(i)); }

// An index past the end gives the empty string, so a record with fewer fields can still be read.
const std::string& Record::Field(std::size_t i) const { return i < fields.size() ? fields[i] : kEmpty; }

std::string FormatRecord(std::string_view kind, const std::vector<std::string>& fields) {
  std::string line(kind);
  for (const auto& f : fields) line += '\t' + Encode(f);
  return line + '\n';
}

std::optional<std::vector<Record>> ParseJournal(std::string_view text) {
  const std::string header = std::string(kHeader) + '\n';
  if (!text.starts_with(header)) return std::nullopt;
  text.remove_prefix(header.size());
  std::vector<Record> records;
  for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    Record r;
    for (bool first = true;; first = false) {
      const auto tab = line.find('\t');
      const std::string_view part = line.substr(0, tab);
      if (first) {
        r.kind = part;
      } else {
        // An empty field still counts, so later fields keep their index: a line ending in a tab
        // has an empty last field.
        r.fields.push_back(Decode(part));
      }
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    records.push_back(std::move(r));
  }
  return records;
}

std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  // "0AFF" gives 10 and 255; an odd last digit is dropped, and the first pair that is not hex ends
  // the data.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

}  // namespace ce::journal
