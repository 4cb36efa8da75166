/*
 * Writes and reads dump files made of records: a fixed-size header with a tag, a payload length
 * and three numbers, then that many payload bytes. Writing goes through DumpFile, which gathers
 * bytes in memory and must be closed for the last of them to reach the disk. Reading works on a
 * whole file in memory: ReadDumpRecords moves a DumpReader over it and hands the records to a
 * visitor. Numbers and UTF-16 text are stored low byte first.
 */
#include "mirrel/dump_record.h"

#include <algorithm>
#include <cstring>

#include "ce/file.h"

namespace mirrel {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

ce::DWORD LoadU32(const std::uint8_t* p) {
  // p[3] is widened before its shift, since a byte of 0x80 or more moved up 24 bits does not fit a
  // signed int. The bytes 78 56 34 12 give 0x12345678.
  return static_cast<ce::DWORD>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<ce::DWORD>(p[3]) << 24);
}

void StoreU32(std::uint8_t* p, ce::DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Bytes still in the buffer are dropped here; only Close and Flush write them.
DumpFile::~DumpFile() {
  if (ce::IsValidHandle(file_)) ce::CloseHandle(file_);
}

bool DumpFile::Create(std::u16string_view path) {
  file_ = ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, ce::FILE_ATTRIBUTE_HIDDEN);
  failed_ = !ce::IsValidHandle(file_);
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return !failed_;
}

bool DumpFile::Flush() {
  if (failed_) return false;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ce::DWORD written = 0;
    const auto piece = static_cast<ce::DWORD>(std::min<std::size_t>(buffer_.size() - done, 1u << 20));
    // A write may take fewer bytes than asked, so the loop goes on from done. Zero bytes count as
    // a failure, or the loop would never end. failed_ then refuses further writes until the next
    // Create.
    if (!ce::WriteFile(file_, buffer_.data() + done, piece, &written) || written == 0) {
      failed_ = true;
      return false;
    }
    done += written;
  }
  buffer_.clear();
  return true;
}

bool DumpFile::Write(const void* data, std::size_t size) {
  if (failed_) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Keeps the buffer below kBufferSize between calls. With 65000 bytes held, 1000 more would pass
  // 65536, so the old bytes go out first. A block larger than the buffer is appended whole and
  // flushed by the last line.
  if (buffer_.size() + size > kBufferSize && !Flush()) return false;
  buffer_.insert(buffer_.end(), p, p + size);
  return buffer_.size() < kBufferSize || Flush();
}

bool DumpFile::WriteU16(ce::WORD v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  return Write(b, 2);
}

bool DumpFile::WriteU32(ce::DWORD v) {
  std::uint8_t b[4];
  StoreU32(b, v);
  return Write(b, 4);
}

bool DumpFile::Close() {
  // failed_ sticks, so this also reports a write that failed earlier.
  const bool ok = Flush();
  if (ce::IsValidHandle(file_)) ce::CloseHandle(file_);
  file_ = nullptr;
  return ok;
}

ce::DWORD WriteDumpRecord(DumpFile& file, std::string_view tag, ce::DWORD param1, ce::DWORD param2, ce::DWORD param3,
                          const void* payload, ce::DWORD length) {
  std::uint8_t header[kDumpHeaderSize] = {};
  // One byte of the zeroed tag field stays free for the NUL that NextHeader insists on.
  std::memcpy(header, tag.data(), std::min(tag.size(), kDumpTagSize - 1));
  StoreU32(header + 16, length);
  StoreU32(header + 20, param1);
  StoreU32(header + 24, param2);
  StoreU32(header + 28, param3);
  if (!file.Write(header, sizeof header)) return 0;
  // The header already carries length, so after a null payload with a nonzero length a reader
  // still expects that many bytes to follow.
  if (payload == nullptr || length == 0) return kDumpHeaderSize;
  if (!file.Write(payload, length)) return 0;
  return static_cast<ce::DWORD>(kDumpHeaderSize + length);
}

bool WriteHeaderRecord(DumpFile& file) {
  char version[kVersionPayloadSize] = {};
  std::memcpy(version, kDumpVersion.data(), kDumpVersion.size());
  return WriteDumpRecord(file, kTagHeader, 0, 0, 0, version, sizeof version) != 0;
}

std::optional<DumpRecord> DumpReader::NextHeader() {
  // at_ moves only over bytes already checked, so the subtraction cannot wrap, while at_ plus a
  // huge length could.
  if (bytes_.size() - at_ < kDumpHeaderSize) return std::nullopt;
  const std::uint8_t* p = bytes_.data() + at_;
  const void* nul = std::memchr(p, 0, kDumpTagSize);
  if (nul == nullptr) return std::nullopt;
  DumpRecord r;
  r.tag.assign(reinterpret_cast<const char*>(p), static_cast<const std::uint8_t*>(nul) - p);
  r.length = LoadU32(p + 16);
  r.param1 = LoadU32(p + 20);
  r.param2 = LoadU32(p + 24);
  r.param3 = LoadU32(p + 28);
  at_ += kDumpHeaderSize;
  return r;
}

std::optional<std::span<const std::uint8_t>> DumpReader::Take(std::size_t n) {
  if (bytes_.size() - at_ < n) return std::nullopt;
  // A view into the bytes given to the reader, not a copy; they must outlive it.
  auto piece = bytes_.subspan(at_, n);
  at_ += n;
  return piece;
}

std::optional<ce::WORD> DumpReader::TakeU16() {
  auto b = Take(2);
  if (!b) return std::nullopt;
  return static_cast<ce::WORD>((*b)[0] | (*b)[1] << 8);
}

std::optional<ce::DWORD> DumpReader::TakeU32() {
  auto b = Take(4);
  if (!b) return std::nullopt;
  return LoadU32(b->data());
}

bool IsVersionPayload(std::span<const std::uint8_t> payload) {
  if (payload.size() != kVersionPayloadSize) return false;
  const auto* text = reinterpret_cast<const char*>(payload.data());
  const void* nul = std::memchr(text, 0, payload.size());
  return nul != nullptr && std::string_view(text, static_cast<const char*>(nul) - text) == kDumpVersion;
}

bool ReadDumpRecords(std::span<const std::uint8_t> bytes, const DumpRecordVisitor& each) {
  DumpReader reader(bytes);
  bool header = false;
  for (;;) {
    auto record = reader.NextHeader();
    if (!record) return false;  // cut short, or no "Eof"
    auto payload = reader.Take(record->length);
    if (!payload) return false;
    if (record->tag == kTagHeader) {
      if (!IsVersionPayload(*payload)) return false;
      header = true;
      continue;
    }
    // No other record, not even the end record, is accepted before a version header.
    if (!header) return false;
    // Bytes after the end record are not looked at.
    if (record->tag == kTagEnd) return record->length == 0;
    if (!each(*record, *payload, reader)) return false;
  }
}

std::vector<std::uint8_t> Text16Payload(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::optional<std::u16string> TerminatedText16(std::span<const std::uint8_t> payload) {
  if (payload.size() < 2 || payload.size() % 2 != 0) return std::nullopt;
  std::u16string text;
  const std::size_t units = payload.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const auto c = static_cast<char16_t>(payload[2 * i] | payload[2 * i + 1] << 8);
    // The NUL must be the last unit: 41 00 00 00 gives "A", while 41 00 00 00 42 00 is refused.
    if (c == u'\0') return i + 1 == units ? std::optional(text) : std::nullopt;
    text.push_back(c);
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::u16string_view path) {
  ce::UniqueHandle file(ce::CreateFile(path, ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    ce::DWORD got = 0;
    if (!ce::ReadFile(file.get(), buffer, sizeof buffer, &got)) return std::nullopt;
    // An empty file gives an empty vector; nullopt means that opening or reading failed.
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
}

}  // namespace mirrel
