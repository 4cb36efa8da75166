// The data records that VANTO frames carry. Every integer is little-endian;
// every name and text is 8-bit text in the system code page.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kirp {

inline constexpr std::size_t kTransInfoRecordSize = 7;
inline constexpr std::size_t kFileInfoHeadSize = 12;  // the FileInfoRecord before its name
inline constexpr std::size_t kTimeRecordSize = 7;
inline constexpr std::size_t kDiskInfoRecordSize = 9;
inline constexpr std::size_t kIdRecordSize = 23;
inline constexpr std::size_t kEndIndicationSize = 2;
inline constexpr std::size_t kFileDataRecordOverhead = 2;  // sequence number and marker
// The answers whose data nobody reads carry two zero bytes.
inline constexpr std::size_t kPlainAnswerSize = 2;

// The text at the start of `data`: up to its first NUL, or all of it when it
// has none (a text never runs past the frame that carries it).
std::string_view TextField(std::span<const std::uint8_t> data);

// TransInformation: what a transfer will bring.
struct TransInfoRecord {
  std::uint16_t file_count = 0;
  std::uint32_t total_bytes = 0;
  std::uint8_t overwrite = 0;  // 0 keep read-only targets, 1 replace them; other values are not valid
};
std::array<std::uint8_t, kTransInfoRecordSize> PackTransInfo(const TransInfoRecord& r);
std::optional<TransInfoRecord> UnpackTransInfo(std::span<const std::uint8_t> data);

// A local date and time as the records carry it (7 bytes).
struct TimeRecord {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::uint16_t year = 0;
  std::uint8_t second = 0;
  std::uint8_t minute = 0;
  std::uint8_t hour = 0;
};
std::array<std::uint8_t, kTimeRecordSize> PackTime(const TimeRecord& r);
std::optional<TimeRecord> UnpackTime(std::span<const std::uint8_t> data);

// FileInformation, FileAppendRequest, MakeDirectoryRequest, FileInfoSetRequest
// and the FileInfoGetAnswer: a file's size, local date and time (day 1-31,
// month 1-12, year 1980-2079, even seconds), attributes and name.
struct FileInfoRecord {
  std::uint32_t size = 0;
  TimeRecord time;
  std::uint8_t attributes = 0;  // 0x10 = folder
  std::string name;
};
inline constexpr std::uint8_t kAttributeFolder = 0x10;
// Head, name and its NUL into `out`; returns the bytes written (13 + name), or
// 0 when they do not fit.
std::size_t PackFileInfo(const FileInfoRecord& r, std::span<std::uint8_t> out);
// nullopt when `data` is shorter than the head; the name is the text behind it.
std::optional<FileInfoRecord> UnpackFileInfo(std::span<const std::uint8_t> data);

struct DiskInfoRecord {
  std::uint32_t total_bytes = 0;
  std::uint32_t free_bytes = 0;
  std::uint8_t status = 0;  // 0 the drive's folder was found, 2 not available
};
std::array<std::uint8_t, kDiskInfoRecordSize> PackDiskInfo(const DiskInfoRecord& r);
std::optional<DiskInfoRecord> UnpackDiskInfo(std::span<const std::uint8_t> data);

// The identity record of IdGetRequest and IdGetAnswer.
struct IdRecord {
  std::uint16_t session_id = 0;
  char protocol_version = '1';
  std::array<char, 3> target_id{'6', '0', '3'};
  char letter = 'W';
  std::array<char, 16> information{};
};
// This terminal's records: "Information Area" when it asks, "ORVIK JQ-603 DEV" when it answers.
IdRecord TerminalIdRequestRecord();
IdRecord TerminalIdAnswerRecord();
std::array<std::uint8_t, kIdRecordSize> PackId(const IdRecord& r);
std::optional<IdRecord> UnpackId(std::span<const std::uint8_t> data);

}  // namespace kirp
