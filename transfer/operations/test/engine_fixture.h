// A TransferEngine on one end of a link in memory, a scripted peer on the
// other, a scratch terminal for its files and a recording transfer dialog.
#pragma once
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/text.h"
#include "kirp/byte_pattern.h"
#include "kirp/byte_order.h"
#include "kirp/engine_operations.h"
#include "kirp/file_access.h"
#include "kirp/memory_link.h"
#include "kirp/recording_dialog.h"
#include "kirp/scratch_terminal.h"
#include "kirp/status_display.h"
#include "kirp/test_files.h"
#include "kirp/test_timer_flags.h"
#include "kirp/transfer_engine.h"

namespace kirp::test {

using Bytes = std::vector<std::uint8_t>;


inline void WriteFile(const std::string& path, std::string_view bytes, ce::DWORD attributes = ce::FILE_ATTRIBUTE_NORMAL) {
  ASSERT_TRUE(WriteTestFile(path, bytes, attributes)) << path;
}
inline void WriteFile(const std::string& path, const Bytes& bytes, ce::DWORD attributes = ce::FILE_ATTRIBUTE_NORMAL) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), attributes);
}
inline std::optional<Bytes> ReadFile(const std::string& path) {
  auto text = ReadTestFile(path);
  if (!text) return std::nullopt;
  return Bytes(text->begin(), text->end());
}
inline std::string ReadText(const std::string& path) { return ReadTestFile(path).value_or("<missing>"); }
inline ce::DWORD Attributes(const std::string& path) { return TestFileAttributes(path); }

// A FileInfoRecord's bytes without the NUL behind its name, as
// SendTransferInfo and the peer's FileInformation carry them.
inline Bytes InfoRecord(std::string name, std::uint32_t size, std::uint8_t attributes = 0x20,
                        TimeRecord time = {6, 8, 2005, 30, 7, 14}) {
  FileInfoRecord r{size, time, attributes, std::move(name)};
  Bytes out(kFileInfoHeadSize + r.name.size() + 1);
  PackFileInfo(r, out);
  out.pop_back();
  return out;
}
// Bytes of a text, and `zeros` zero bytes behind them.
inline Bytes Text(std::string_view text, std::size_t zeros = 0) {
  Bytes b(text.size() + zeros, 0);
  std::copy(text.begin(), text.end(), b.begin());
  return b;
}
inline Bytes WithNul(const Bytes& bytes) {
  Bytes b(bytes.size() + 1, 0);
  std::copy(bytes.begin(), bytes.end(), b.begin());
  return b;
}
inline Bytes TransInfo(std::uint16_t count, std::uint32_t total, std::uint8_t overwrite) {
  const auto r = PackTransInfo({count, total, overwrite});
  return Bytes(r.begin(), r.end());
}

// A file-data record: sequence number, bytes, marker.
inline Bytes DataRecord(std::uint8_t sequence, const Bytes& bytes, std::uint8_t marker) {
  Bytes r(bytes.size() + kFileDataRecordOverhead);
  r.front() = sequence;
  std::copy(bytes.begin(), bytes.end(), r.begin() + 1);
  r.back() = marker;
  return r;
}

struct Frame {
  FrameHeader header;
  Bytes data;
};

// The far end, driven by the test.
class Peer {
 public:
  Peer(std::shared_ptr<MemoryLink> link, int side) : end_(std::move(link), side) {}

  std::optional<Frame> Next(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    auto bytes = end_.ReceiveFrame(wait);
    if (!bytes) return std::nullopt;
    EXPECT_TRUE(CheckWordSound(bytes->data(), bytes->size() - 2)) << "check word of a frame the engine sent";
    Frame f{ParseFrameHeader(bytes->data()), Bytes(bytes->begin() + kFrameHeaderSize, bytes->end() - 2)};
    return f;
  }
  void Send(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub, const Bytes& data = {}) {
    end_.SendFrame(lead, kind, sub, data);
  }
  void Answer(std::uint8_t kind, std::uint8_t sub) { Send(kLeadAnswer, kind, sub, Bytes(kPlainAnswerSize, 0)); }
  void Raw(const Bytes& bytes) { end_.Send(bytes); }
  void Close() { end_.Close(); }

  // Sends a file's data as FileData frames of `piece` bytes (the last marked 0xF1).
  void SendFileData(const Bytes& content, std::size_t piece = kFileBytesPerFrame, std::uint8_t kind = kKindTransfer) {
    std::size_t offset = 0;
    std::uint8_t sequence = 0;
    do {
      const std::size_t n = std::min(piece, content.size() - offset);
      const bool last = offset + n == content.size();
      Send(kLeadRequest, kind, kSubFileData,
           DataRecord(sequence++, Bytes(content.begin() + static_cast<std::ptrdiff_t>(offset),
                                        content.begin() + static_cast<std::ptrdiff_t>(offset + n)),
                      last ? kMarkerLast : kMarkerMore));
      offset += n;
    } while (offset < content.size());
  }

 private:
  RawEnd end_;
};

// Files of this process cannot grow past `bytes` while it lives: a write
// beyond fails as a full disk would (the platform's general failure, 31).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};
inline FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  getrlimit(RLIMIT_FSIZE, &old_);
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lower = old_;
  lower.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &lower);
}
inline FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, old_handler_);
}

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture()
      : link_(MemoryLink::Make()), transport_(link_, 0), peer_(link_, 1), display_(dialog_), engine_(log_, flags_) {
    engine_.SetLink(&transport_);
    engine_.display = &display_;
  }
  ~EngineFixture() override { CloseEngineFiles(engine_); }

  // Opens the link as the waiting side (WaitEventPhase) or the initiating one.
  void Connect(int role = kRoleWait) {
    LinkRecord link;
    link.role = static_cast<std::int16_t>(role);
    link.disconnect_wait = 0;
    SerialRecord serial;
    ASSERT_EQ(LinkOpen(engine_, kLinkSerial, &link, nullptr, &serial, nullptr), 0);
    ASSERT_EQ(LinkConnect(engine_), 0);
  }
  std::uint16_t Status() const { return engine_.end_status.Value(); }

  // The receiving side of a transfer that the peer sends: the peer announces
  // it, the engine takes it and answers.
  void StartTransfer(std::uint16_t count, std::uint32_t total, std::uint8_t overwrite) {
    peer_.Send(kLeadRequest, kKindTransfer, kSubTransInfo, TransInfo(count, total, overwrite));
    ASSERT_EQ(WaitCommand(engine_, 0, {}, buffer_), 2);
    ASSERT_EQ(SendAnswer(engine_, 0), 0);
  }
  // The peer announces an entry; the engine takes it and answers.
  void Announce(const Bytes& record, bool folder = false) {
    peer_.Send(kLeadRequest, kKindTransfer, kSubFileInfo, WithNul(record));
    ASSERT_EQ(WaitFrame(engine_, buffer_), 3) << std::hex << Status();
    ASSERT_EQ(SendAnswer(engine_, folder ? 2 : 1), 0);
  }
  // The kind and sub-code of every frame the engine sent that the peer has
  // not read yet.
  std::vector<std::string> PeerGot() {
    std::vector<std::string> got;
    while (auto f = peer_.Next(std::chrono::milliseconds(20))) {
      got.push_back(std::string(1, static_cast<char>(f->header.kind)) +
                    (f->header.sub_code >= 'a' ? std::string(1, static_cast<char>(f->header.sub_code))
                                               : std::to_string(f->header.sub_code)));
    }
    return got;
  }

  std::array<std::uint8_t, 2048> buffer_{};

  ScratchTerminal terminal_;
  std::shared_ptr<MemoryLink> link_;
  MemoryTransport transport_;
  Peer peer_;
  TestTimerFlags flags_;
  StatusLog log_;
  RecordingDialog dialog_;
  StatusDisplay display_;
  TransferEngine engine_;
};

}  // namespace kirp::test
