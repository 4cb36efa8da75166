// The host's exchanges: identities, files both ways, appends, commands and
// the end of a session.
#include <algorithm>

#include "kirp/byte_order.h"
#include "kirp/end_status.h"
#include "kirp/frame.h"
#include "vanto/host_peer.h"

namespace vanto {

namespace {

// The status travels low byte first: the data bytes 34 12 (hex) give 0x1234. Data shorter than two
// bytes reads as status 0, the same as a sent 0.
std::uint16_t StatusOf(const Frame& end) {
  return end.data.size() >= 2 ? static_cast<std::uint16_t>((end.data[1] << 8) | end.data[0]) : 0;
}

bool IsEnd(const Frame& f) { return f.lead == kirp::kLeadRequest && f.kind == kirp::kKindEndIndication; }

}  // namespace

// The text is copied without a terminating NUL, so the record's information field must hold at
// least its 16 characters.
kirp::IdRecord HostPeer::HostIdRecord() {
  kirp::IdRecord r;
  r.session_id = 0x1234;
  r.target_id = {'H', 'S', 'T'};
  const std::string_view info = "VANTO HOST PEER ";
  std::copy(info.begin(), info.end(), r.information.begin());
  return r;
}

// The answer goes out before the terminal's record is unpacked, so a record that cannot be
// unpacked still leaves the terminal answered.
std::optional<kirp::IdRecord> HostPeer::AnswerIdentity() {
  auto request = Expect(1, kirp::kKindIdGet, kirp::kSubId);
  if (!request) return std::nullopt;
  const auto answer = kirp::PackId(HostIdRecord());
  if (!Send(0, kirp::kKindIdGet, kirp::kSubId, Bytes(answer.begin(), answer.end()))) return std::nullopt;
  return kirp::UnpackId(request->data);
}

std::optional<kirp::IdRecord> HostPeer::AskIdentity() {
  const auto record = kirp::PackId(HostIdRecord());
  if (!Send(1, kirp::kKindIdGet, kirp::kSubId, Bytes(record.begin(), record.end()))) return std::nullopt;
  auto answer = Expect(0, kirp::kKindIdGet, kirp::kSubId);
  if (!answer) return std::nullopt;
  return kirp::UnpackId(answer->data);
}

std::optional<std::string> HostPeer::AwaitIdle() {
  auto frame = Read();
  if (!frame) return std::nullopt;
  // The sub-code is not compared, so an IdleNotice with any sub-code is taken.
  if (frame->lead != 1 || frame->kind != kirp::kKindIdleNotice) {
    error_ = "expected the IdleNotice, got " + frame->Name();
    return std::nullopt;
  }
  return std::string(frame->data.begin(), frame->data.end());
}

// Cuts the content into frames of one sequence byte, up to `piece` file bytes and one marker byte.
// With a piece of 3062, a file of 7000 bytes goes out as 3062, 3062 and 876 bytes, and only the
// third carries the last marker. `piece` must be above zero, or the offset would never advance.
// The return value tells whether sending worked; `stop` tells the caller that the transfer was
// broken off on purpose and no answer should be awaited.
bool HostPeer::SendFileData(std::uint8_t kind, const Bytes& content, int* frame_number, const DataFaults& faults,
                            bool* stop) {
  std::size_t offset = 0;
  std::uint8_t sequence = 0;
  // The body runs before the test so that an empty file still sends one frame, holding just the
  // sequence byte and the last marker.
  do {
    const std::size_t n = std::min(faults.piece, content.size() - offset);
    const bool last = offset + n == content.size();
    Bytes record(n + 2);
    // The sequence starts at 0 for each file and wraps from 255 to 0 by its 8-bit type;
    // ReceiveFileData counts the same way.
    record.front() = sequence++;
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(offset), n, record.begin() + 1);
    record.back() = last ? kirp::kMarkerLast : kirp::kMarkerMore;
    offset += n;
    // The counter belongs to the caller and goes up for every frame, so it runs on from file to
    // file. The default of -1 matches no frame.
    if ((*frame_number)++ == faults.frame) {
      *stop = faults.Spoils();
      if (faults.close_instead) {
        Close();
        return true;
      }
      if (faults.end_instead) return Send(1, kirp::kKindEndIndication, 0, {0x00, kirp::EsKeyStop});
      if (faults.sequence) record.front() = *faults.sequence;
      if (!Send(1, kind, kirp::kSubFileData, record, faults.faults)) return false;
      if (*stop) return true;
      // Reached when the frame had only stray bytes or pieces, which leave it whole: the loop test
      // still runs and the transfer goes on.
      continue;
    }
    if (!Send(1, kind, kirp::kSubFileData, record)) return false;
  } while (offset < content.size());
  return true;
}

// Collects one file's frames until a marker other than kMarkerMore. The answer to the data is left
// to the caller.
std::optional<Bytes> HostPeer::ReceiveFileData(std::uint8_t kind) {
  Bytes content;
  for (std::uint8_t sequence = 0;; ++sequence) {
    auto frame = Expect(1, kind, kirp::kSubFileData);
    if (!frame) return std::nullopt;
    // Two bytes, sequence and marker, are the least a frame can hold; this check also keeps the
    // range below valid, which is then empty.
    if (frame->data.size() < 2 || frame->data.front() != sequence) {
      error_ = "a file-data frame out of sequence";
      return std::nullopt;
    }
    content.insert(content.end(), frame->data.begin() + 1, frame->data.end() - 1);
    if (frame->data.back() != kirp::kMarkerMore) return content;
  }
}

// Each step waits for its answer before the next goes out: the transfer record, then for every
// entry its file record and, unless it is a folder, its data. True means that everything was
// answered or that a planned fault was sent; in the second case the terminal's reaction is still
// unread and the test must fetch it, for instance with AwaitEnd.
bool HostPeer::SendFiles(const std::vector<HostFile>& list, std::uint8_t overwrite, const DataFaults& faults,
                         std::optional<std::uint16_t>* end) {
  // An answer, or the terminal's EndIndication (then false).
  auto answered = [&](std::uint8_t sub) {
    auto frame = Read();
    if (!frame) return false;
    if (IsEnd(*frame)) {
      if (end) *end = StatusOf(*frame);
      error_ = "the terminal ended the session";
      return false;
    }
    if (frame->lead != 0 || frame->kind != kirp::kKindTransfer || frame->sub != sub) {
      error_ = "expected an answer S " + std::string(1, static_cast<char>(sub)) + ", got " + frame->Name();
      return false;
    }
    return true;
  };
  std::uint32_t total = 0;
  for (const auto& f : list) total += static_cast<std::uint32_t>(f.content.size());
  const auto info = kirp::PackTransInfo({static_cast<std::uint16_t>(list.size()), total, overwrite});
  if (!Send(1, kirp::kKindTransfer, kirp::kSubTransInfo, Bytes(info.begin(), info.end())) ||
      !answered(kirp::kSubTransInfo)) {
    return false;
  }
  // Shared by all files of the transfer. With pieces of 3062, files of 7000 and 100 bytes use
  // frames 0 to 2 and frame 3, so a fault at frame 3 hits the second file. Folders use no number.
  int frame_number = 0;
  for (const auto& f : list) {
    kirp::FileInfoRecord record{static_cast<std::uint32_t>(f.content.size()), f.time,
                                static_cast<std::uint8_t>(f.attributes | (f.folder ? kirp::kAttributeFolder : 0)),
                                f.name};
    if (!Send(1, kirp::kKindTransfer, kirp::kSubFileInfo, InfoBytes(record)) || !answered(kirp::kSubFileInfo)) {
      return false;
    }
    if (f.folder) continue;
    bool stop = false;
    if (!SendFileData(kirp::kKindTransfer, f.content, &frame_number, faults, &stop)) return false;
    if (stop) return true;
    if (!answered(kirp::kSubFileData)) return false;
  }
  return true;
}

// Answers each step as it arrives: the transfer record, every file record and every file's data.
// Any failure drops the files received so far and returns nothing.
std::optional<std::vector<HostFile>> HostPeer::ReceiveFiles(std::optional<Frame> first) {
  if (!first) first = Expect(1, kirp::kKindTransfer, kirp::kSubTransInfo);
  if (!first) return std::nullopt;
  const auto info = kirp::UnpackTransInfo(first->data);
  if (!info || !Answer(kirp::kKindTransfer, kirp::kSubTransInfo)) return std::nullopt;
  std::vector<HostFile> received;
  // A count of zero still reads one entry.
  for (int i = 0; i < std::max<int>(1, info->file_count); ++i) {
    auto entry = Expect(1, kirp::kKindTransfer, kirp::kSubFileInfo);
    if (!entry) return std::nullopt;
    const auto record = kirp::UnpackFileInfo(entry->data);
    if (!record || !Answer(kirp::kKindTransfer, kirp::kSubFileInfo)) return std::nullopt;
    HostFile file{record->name, {}, record->time, record->attributes, (record->attributes & kirp::kAttributeFolder) != 0};
    if (!file.folder) {
      auto content = ReceiveFileData(kirp::kKindTransfer);
      if (!content || !Answer(kirp::kKindTransfer, kirp::kSubFileData)) return std::nullopt;
      file.content = std::move(*content);
      // Compared only after the data was answered, so the terminal has seen its file accepted even
      // when the test gets nothing.
      if (file.content.size() != record->size) {
        error_ = "a file of another size than announced";
        return std::nullopt;
      }
    }
    received.push_back(std::move(file));
  }
  return received;
}

// No separate answer to the request is read: the terminal's own TransInformation must be the next
// frame. The names end with two zero bytes here, where the other commands send one.
std::optional<std::vector<HostFile>> HostPeer::RequestFiles(const std::string& names, bool tree) {
  if (!Send(1, kirp::kKindReceiveList, tree ? kirp::kSubListTree : kirp::kSubListFolder, TextBytes(names, 2))) {
    return std::nullopt;
  }
  return ReceiveFiles();
}

// Only lead and kind are compared, so the answer's sub-code is left for the test to check. A reply
// with neither member set means that no usable frame came; the reason is in error_.
Reply HostPeer::ReplyTo(std::uint8_t kind) {
  Reply reply;
  auto frame = Read();
  if (!frame) return reply;
  if (IsEnd(*frame)) {
    reply.end_status = StatusOf(*frame);
  } else if (frame->lead == 0 && frame->kind == kind) {
    reply.answer = std::move(*frame);
  } else {
    error_ = "expected an answer " + std::string(1, static_cast<char>(kind)) + ", got " + frame->Name();
  }
  return reply;
}

// Two answers are awaited, one to the file record and one after the data. When the first is
// missing or is an EndIndication, no data goes out and that reply is returned.
Reply HostPeer::Append(const std::string& name, const Bytes& content, const DataFaults& faults) {
  kirp::FileInfoRecord record{static_cast<std::uint32_t>(content.size()), {6, 8, 2005, 30, 7, 14}, 0x20, name};
  if (!Send(1, kirp::kKindAppend, kirp::kSubFileInfo, InfoBytes(record))) return {};
  Reply first = ReplyTo(kirp::kKindAppend);
  if (!first.Answered()) return first;
  int frame_number = 0;
  bool stop = false;
  if (!SendFileData(kirp::kKindAppend, content, &frame_number, faults, &stop)) return {};
  // The reply is empty after a planned fault, and the terminal's reaction is still waiting to be
  // read.
  if (stop) return {};
  return ReplyTo(kirp::kKindAppend);
}

Reply HostPeer::Command(std::uint8_t kind, std::uint8_t sub, const Bytes& data) {
  if (!Send(1, kind, sub, data)) return {};
  return ReplyTo(kind);
}

// The data is a 16-bit count followed by the names joined with "::". Two names "a" and "b" give
// the count 2 and the text "a::b" with its NUL.
Reply HostPeer::Delete(const std::vector<std::string>& names, bool read_only_too, bool tree) {
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : "::") + n;
  Bytes data(2);
  kirp::PutU16(data.data(), static_cast<std::uint16_t>(names.size()));
  const Bytes text = TextBytes(joined);
  data.insert(data.end(), text.begin(), text.end());
  // The sub-code adds 1 for read-only files and 2 for the tree, so both together give 3.
  return Command(kirp::kKindDelete, static_cast<std::uint8_t>((read_only_too ? 1 : 0) + (tree ? 2 : 0)), data);
}

Reply HostPeer::Move(const std::string& old_name, const std::string& new_name) {
  return Command(kirp::kKindMove, 0, TextBytes(old_name + "::" + new_name));
}

Reply HostPeer::MakeDirectory(const std::string& name) {
  return Command(kirp::kKindMakeDirectory, 0, InfoBytes({0, {6, 8, 2005, 30, 7, 14}, kirp::kAttributeFolder, name}));
}

Reply HostPeer::FileInfoGet(const std::string& name, bool first) {
  return Command(kirp::kKindFileInfoGet, first ? kirp::kSubFirstMatch : kirp::kSubNextMatch, TextBytes(name));
}

Reply HostPeer::FileInfoSet(const kirp::FileInfoRecord& record) {
  return Command(kirp::kKindFileInfoSet, 0, InfoBytes(record));
}

// The data is the single letter, with no NUL behind it.
Reply HostPeer::DiskInfo(char letter) {
  return Command(kirp::kKindDiskInformation, 0, {static_cast<std::uint8_t>(letter)});
}

Reply HostPeer::TimeSet(const kirp::TimeRecord& time) {
  const auto t = kirp::PackTime(time);
  return Command(kirp::kKindTimeSet, 0, Bytes(t.begin(), t.end()));
}

Reply HostPeer::TimeGet() { return Command(kirp::kKindTimeGet, 0, {}); }

Reply HostPeer::Display(const std::string& text) { return Command(kirp::kKindDisplayData, 0, TextBytes(text)); }

Reply HostPeer::Buzzer() { return Command(kirp::kKindBuzzer, 0, {}); }

// The status goes out low byte first, as StatusOf reads it. The link is closed on request even
// when sending failed, and the result tells only about the sending.
bool HostPeer::End(std::uint16_t status, bool close_at_once) {
  const bool sent = Send(1, kirp::kKindEndIndication, 0,
                         {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(status >> 8)});
  if (close_at_once) Close();
  return sent;
}

// Any other frame that comes first is consumed and makes this fail; it does not read on to a later
// EndIndication.
std::optional<std::uint16_t> HostPeer::AwaitEnd(std::chrono::milliseconds wait) {
  auto frame = Read(wait);
  if (!frame) return std::nullopt;
  if (!IsEnd(*frame)) {
    error_ = "expected the EndIndication, got " + frame->Name();
    return std::nullopt;
  }
  return StatusOf(*frame);
}

}  // namespace vanto
