/*
 * Converts records between structs and the little-endian bytes of a frame's data. Each Unpack
 * function reads the offsets its Pack function writes, so a layout change has to touch both. Data
 * shorter than the fixed part gives nullopt, and bytes past a fixed-size record are ignored. The
 * file information embeds the 7-byte time record and ends in a name that TextField bounds.
 */
#include "kirp/records.h"

#include <algorithm>
#include <cstring>

#include "kirp/byte_order.h"

namespace kirp {

// The view points into data and is valid only as long as those bytes are; UnpackFileInfo copies
// it, so its record can outlive the frame.
std::string_view TextField(std::span<const std::uint8_t> data) {
  auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string_view(reinterpret_cast<const char*>(data.data()), static_cast<std::size_t>(end - data.begin()));
}

std::array<std::uint8_t, kTransInfoRecordSize> PackTransInfo(const TransInfoRecord& r) {
  std::array<std::uint8_t, kTransInfoRecordSize> out{};
  PutU16(out.data(), r.file_count);
  PutU32(out.data() + 2, r.total_bytes);
  out[6] = r.overwrite;
  return out;
}

std::optional<TransInfoRecord> UnpackTransInfo(std::span<const std::uint8_t> data) {
  if (data.size() < kTransInfoRecordSize) return std::nullopt;
  return TransInfoRecord{GetU16(data.data()), GetU32(data.data() + 2), data[6]};
}

std::size_t PackFileInfo(const FileInfoRecord& r, std::span<std::uint8_t> out) {
  // Head, name and one NUL: a 15-byte name needs 12 + 15 + 1 = 28 bytes.
  const std::size_t size = kFileInfoHeadSize + r.name.size() + 1;
  // Tested before the first write, so a refused record leaves out untouched.
  if (size > out.size()) return 0;
  std::uint8_t* p = out.data();
  PutU32(p, r.size);
  const auto time = PackTime(r.time);
  std::memcpy(p + 4, time.data(), time.size());
  p[11] = r.attributes;
  // The name is copied as it is; a NUL inside it would end it early when read back.
  std::memcpy(p + kFileInfoHeadSize, r.name.data(), r.name.size());
  p[size - 1] = 0;
  return size;
}

std::optional<FileInfoRecord> UnpackFileInfo(std::span<const std::uint8_t> data) {
  if (data.size() < kFileInfoHeadSize) return std::nullopt;
  FileInfoRecord r;
  r.size = GetU32(data.data());
  // The length test above guarantees 7 bytes at offset 4, so UnpackTime cannot return nullopt here
  // and the dereference holds.
  r.time = *UnpackTime(data.subspan(4, kTimeRecordSize));
  r.attributes = data[11];
  // With exactly 12 bytes of data the rest is empty, and so is the name.
  r.name = std::string(TextField(data.subspan(kFileInfoHeadSize)));
  return r;
}

std::array<std::uint8_t, kTimeRecordSize> PackTime(const TimeRecord& r) {
  std::array<std::uint8_t, kTimeRecordSize> out{};
  out[0] = r.day;
  out[1] = r.month;
  PutU16(out.data() + 2, r.year);
  out[4] = r.second;
  out[5] = r.minute;
  out[6] = r.hour;
  return out;
}

std::optional<TimeRecord> UnpackTime(std::span<const std::uint8_t> data) {
  if (data.size() < kTimeRecordSize) return std::nullopt;
  return TimeRecord{data[0], data[1], GetU16(data.data() + 2), data[4], data[5], data[6]};
}

std::array<std::uint8_t, kDiskInfoRecordSize> PackDiskInfo(const DiskInfoRecord& r) {
  std::array<std::uint8_t, kDiskInfoRecordSize> out{};
  PutU32(out.data(), r.total_bytes);
  PutU32(out.data() + 4, r.free_bytes);
  out[8] = r.status;
  return out;
}

std::optional<DiskInfoRecord> UnpackDiskInfo(std::span<const std::uint8_t> data) {
  if (data.size() < kDiskInfoRecordSize) return std::nullopt;
  return DiskInfoRecord{GetU32(data.data()), GetU32(data.data() + 4), data[8]};
}

namespace {
// The parameter type takes exactly 16 characters and a NUL, so a literal of another length does
// not compile. The copy leaves the NUL out, and session_id stays 0.
IdRecord TerminalRecord(const char (&information)[17]) {
  IdRecord r;
  std::memcpy(r.information.data(), information, r.information.size());
  return r;
}
}  // namespace

IdRecord TerminalIdRequestRecord() { return TerminalRecord("Information Area"); }
IdRecord TerminalIdAnswerRecord() { return TerminalRecord("ORVIK JQ-603 DEV"); }

std::array<std::uint8_t, kIdRecordSize> PackId(const IdRecord& r) {
  std::array<std::uint8_t, kIdRecordSize> out{};
  PutU16(out.data(), r.session_id);
  out[2] = static_cast<std::uint8_t>(r.protocol_version);
  std::memcpy(out.data() + 3, r.target_id.data(), 3);
  out[6] = static_cast<std::uint8_t>(r.letter);
  std::memcpy(out.data() + 7, r.information.data(), 16);
  return out;
}

std::optional<IdRecord> UnpackId(std::span<const std::uint8_t> data) {
  if (data.size() < kIdRecordSize) return std::nullopt;
  IdRecord r;
  r.session_id = GetU16(data.data());
  r.protocol_version = static_cast<char>(data[2]);
  std::memcpy(r.target_id.data(), data.data() + 3, 3);
  r.letter = static_cast<char>(data[6]);
  std::memcpy(r.information.data(), data.data() + 7, 16);
  return r;
}

}  // namespace kirp
