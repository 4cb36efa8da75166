// Plain binary records for the requests between a terminal's processes:
// little-endian integers and length-prefixed UTF-16 texts.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ce::win {

class WireWriter {
 public:
  void U32(std::uint32_t v) { Raw(&v, 4); }
  void U64(std::uint64_t v) { Raw(&v, 8); }
  void I64(std::int64_t v) { Raw(&v, 8); }
  void Text(std::u16string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Raw(s.data(), s.size() * 2);
  }
  void Bytes(const void* p, std::size_t n) {
    U32(static_cast<std::uint32_t>(n));
    Raw(p, n);
  }
  const std::string& Data() const { return data_; }

 private:
  void Raw(const void* p, std::size_t n) { data_.append(static_cast<const char*>(p), n); }
  std::string data_;
};

// Reads what a WireWriter wrote; any read past the end marks the record bad
// and yields zeros, so a damaged request is refused as a whole.
class WireReader {
 public:
  explicit WireReader(std::string_view data) : data_(data) {}
  std::uint32_t U32() {
    std::uint32_t v = 0;
    Raw(&v, 4);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    Raw(&v, 8);
    return v;
  }
  std::int64_t I64() {
    std::int64_t v = 0;
    Raw(&v, 8);
    return v;
  }
  std::u16string Text() {
    std::uint32_t n = U32();
    if (n > (data_.size() - pos_) / 2) {
      ok_ = false;
      return {};
    }
    std::u16string s(n, u'\0');
    Raw(s.data(), n * 2u);
    return s;
  }
  std::string Bytes() {
    std::uint32_t n = U32();
    if (n > data_.size() - pos_) {
      ok_ = false;
      return {};
    }
    std::string s(n, '\0');
    Raw(s.data(), n);
    return s;
  }
  bool Ok() const { return ok_; }

 private:
  void Raw(void* p, std::size_t n) {
    if (!ok_ || n > data_.size() - pos_) {
      ok_ = false;
      std::memset(p, 0, n);
      return;
    }
    std::memcpy(p, data_.data() + pos_, n);
    pos_ += n;
  }
  std::string_view data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace ce::win
