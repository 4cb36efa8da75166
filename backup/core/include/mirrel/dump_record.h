// The dump files of a copy ($CopyStart.$$$, $DBStart.$$$) are sequences of
// tagged records: a 32-byte header (16 bytes of tag, 8-bit text NUL-padded;
// then the payload length and three parameters, all little-endian u32)
// followed by the payload.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ce/handle.h"
#include "ce/types.h"

namespace mirrel {

inline constexpr std::size_t kDumpHeaderSize = 32;
inline constexpr std::size_t kDumpTagSize = 16;
inline constexpr std::string_view kTagHeader = "Header";
inline constexpr std::string_view kTagRegistryHead = "RegHd";
inline constexpr std::string_view kTagRegistryKey = "RegKey";
inline constexpr std::string_view kTagValueName = "RegVnm";
inline constexpr std::string_view kTagValueData = "RegVdt";
inline constexpr std::string_view kTagDatabaseName = "DBaseName";
inline constexpr std::string_view kTagEnd = "Eof";
// The payload of "Header": the version text, NUL-padded to 16 bytes.
inline constexpr std::string_view kDumpVersion = "Ver 1.00";
inline constexpr std::size_t kVersionPayloadSize = 16;

// A dump being written: a hidden file made anew, written through a buffer.
// The first failed write makes every later one fail too.
class DumpFile {
 public:
  DumpFile() = default;
  ~DumpFile();
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // Creates the file (hidden), replacing an old one.
  bool Create(std::u16string_view path);
  bool Write(const void* data, std::size_t size);
  bool WriteU16(ce::WORD v);
  bool WriteU32(ce::DWORD v);
  // Writes what is buffered and closes the file; false when anything failed.
  bool Close();

 private:
  bool Flush();
  ce::HANDLE file_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};

// Writes one record: the header, then the payload when there is one. Returns
// the number of bytes written, 0 when a write failed.
ce::DWORD WriteDumpRecord(DumpFile& file, std::string_view tag, ce::DWORD param1, ce::DWORD param2, ce::DWORD param3,
                          const void* payload, ce::DWORD length);
// "Header" with the version text.
bool WriteHeaderRecord(DumpFile& file);

// One record's header as read.
struct DumpRecord {
  std::string tag;  // up to its NUL
  ce::DWORD length = 0;
  ce::DWORD param1 = 0;
  ce::DWORD param2 = 0;
  ce::DWORD param3 = 0;
};

// Reads a dump held in memory, never past its end.
class DumpReader {
 public:
  explicit DumpReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return at_ == bytes_.size(); }
  // The next header; nothing when fewer than 32 bytes are left or the tag
  // has no NUL in its 16 bytes.
  std::optional<DumpRecord> NextHeader();
  // The next `n` bytes; nothing (and no bytes taken) when fewer are left.
  std::optional<std::span<const std::uint8_t>> Take(std::size_t n);
  std::optional<ce::WORD> TakeU16();
  std::optional<ce::DWORD> TakeU32();

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// True when a "Header" payload holds the version text (16 bytes, the text
// up to its NUL being "Ver 1.00").
bool IsVersionPayload(std::span<const std::uint8_t> payload);

// Reads a dump's records in order, from "Header" (first, with the version)
// to "Eof"; gives `each` every other record with its payload (a later
// "Header" is checked again, not given). `each` may take unframed data that
// follow its record from the reader. False when the dump is not sound in
// this (no "Header" first, another version, a record cut short, a tag
// without NUL, an "Eof" with a payload, no "Eof"), or when `each` says so.
using DumpRecordVisitor =
    std::function<bool(const DumpRecord& record, std::span<const std::uint8_t> payload, DumpReader& reader)>;
bool ReadDumpRecords(std::span<const std::uint8_t> bytes, const DumpRecordVisitor& each);

// A text as a payload: UTF-16LE with its NUL.
std::vector<std::uint8_t> Text16Payload(std::u16string_view text);

// A UTF-16LE text of a payload that ends with its NUL and holds no other
// NUL; nothing otherwise.
std::optional<std::u16string> TerminatedText16(std::span<const std::uint8_t> payload);

// The whole content of a file of the terminal (others may read it meanwhile).
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::u16string_view path);

}  // namespace mirrel
