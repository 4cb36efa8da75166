// The host peer's link and frames.
#include <thread>

#include "kirp/byte_pattern.h"
#include "kirp/byte_order.h"
#include "kirp/frame.h"
#include "vanto/host_peer.h"

namespace vanto {

namespace {

int Ms(std::chrono::milliseconds wait) { return static_cast<int>(wait.count()); }

}  // namespace

// Sub-codes from 'a' to 'z' print as letters and the rest as numbers: kind 'S' with sub 't' gives
// "S t", kind 'D' with sub 1 gives "D 1".
std::string Frame::Name() const {
  std::string name(1, static_cast<char>(kind));
  name += ' ';
  name += sub >= 'a' && sub <= 'z' ? std::string(1, static_cast<char>(sub)) : std::to_string(sub);
  return name;
}

Bytes TextBytes(std::string_view text, std::size_t zeros) {
  Bytes b(text.begin(), text.end());
  b.resize(text.size() + zeros, 0);
  return b;
}

Bytes InfoBytes(const kirp::FileInfoRecord& record) {
  Bytes b(kirp::kFileInfoHeadSize + record.name.size() + 1);
  kirp::PackFileInfo(record, b);
  return b;
}

Bytes Pattern(std::size_t count, unsigned seed) { return kirp::test::Pattern(count, seed); }

HostPeer::HostPeer() = default;
HostPeer::~HostPeer() = default;

bool HostPeer::Accept(std::chrono::milliseconds wait) {
  link_ = listener_.Accept(Ms(wait));
  if (!link_) error_ = "the terminal did not connect";
  return static_cast<bool>(link_);
}

void HostPeer::Close() { link_.Close(); }

// The link is tested first, so PeerClosed is asked only of a valid one.
bool HostPeer::TerminalClosed(std::chrono::milliseconds wait) { return link_ && link_.PeerClosed(Ms(wait)); }

// Ten bytes with a split of 4 go out as 4, 4 and 2. Zero means one write and must be handled
// first, since the loop would not advance with it.
bool HostPeer::Write(const Bytes& bytes, std::size_t split) {
  if (split == 0) return link_.Write(bytes);
  for (std::size_t at = 0; at < bytes.size(); at += split) {
    const std::size_t n = std::min(split, bytes.size() - at);
    if (!link_.Write(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + n)))) {
      return false;
    }
    // TCP may join writes that follow closely, so the pause makes it likelier that the terminal
    // sees separate pieces.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return true;
}

bool HostPeer::SendRaw(const Bytes& bytes) { return Write(bytes, 0); }

// The order of the steps keeps the faults apart. The check word is computed over the length field
// as sent, so a false length comes with a matching check word. Cutting follows, and counts header
// bytes too. Stray bytes are put in front last, so neither the check word nor the cut covers them.
bool HostPeer::Send(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub, const Bytes& data, const Faults& faults) {
  Bytes frame(kirp::kFrameHeaderSize + data.size() + 2);
  frame[0] = lead;
  frame[1] = kind;
  frame[2] = sub;
  kirp::PutU16(&frame[3], faults.length.value_or(static_cast<std::uint16_t>(data.size())));
  std::copy(data.begin(), data.end(), frame.begin() + kirp::kFrameHeaderSize);
  std::uint16_t check = kirp::FrameCheckSum(frame.data(), kirp::kFrameHeaderSize + data.size());
  if (faults.bad_check) ++check;
  kirp::PutU16(&frame[kirp::kFrameHeaderSize + data.size()], check);
  if (faults.cut_after != 0 && faults.cut_after < frame.size()) frame.resize(faults.cut_after);
  Bytes out = faults.stray_before;
  out.insert(out.end(), frame.begin(), frame.end());
  if (!Write(out, faults.split)) {
    error_ = "the link is down (sending " + std::string(1, static_cast<char>(kind)) + ")";
    return false;
  }
  return true;
}

// The header is read first because it holds the length of the rest. `wait` is given to both reads,
// so a slow frame can take longer than `wait` in all.
std::optional<Frame> HostPeer::Read(std::chrono::milliseconds wait) {
  const Bytes header = link_.Read(kirp::kFrameHeaderSize, Ms(wait));
  if (header.size() < kirp::kFrameHeaderSize) {
    error_ = header.empty() ? "no frame came" : "a frame was cut off";
    return std::nullopt;
  }
  const std::uint16_t length = kirp::GetU16(&header[3]);
  // The two extra bytes are the check word, which the length field does not count. The sum is
  // wider than 16 bits, so a length of 65535 asks for 65537 bytes.
  const Bytes rest = link_.Read(length + 2u, Ms(wait));
  if (rest.size() < length + 2u) {
    error_ = "a frame's body was cut off";
    return std::nullopt;
  }
  Bytes whole = header;
  whole.insert(whole.end(), rest.begin(), rest.end());
  // The whole frame has been taken off the link by now, so after a wrong check word the next Read
  // starts behind it.
  if (!kirp::CheckWordSound(whole.data(), kirp::kFrameHeaderSize + length)) {
    error_ = "a frame with a wrong check word";
    return std::nullopt;
  }
  return Frame{header[0], header[1], header[2], Bytes(rest.begin(), rest.end() - 2)};
}

// A frame that does not match is consumed and lost to later reads; only its name stays in error_.
std::optional<Frame> HostPeer::Expect(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub,
                                      std::chrono::milliseconds wait) {
  auto frame = Read(wait);
  if (!frame) return std::nullopt;
  if (frame->lead != lead || frame->kind != kind || frame->sub != sub) {
    const Frame wanted{lead, kind, sub, {}};
    error_ = "expected " + wanted.Name() + ", got " + frame->Name();
    // An EndIndication in place of the wanted frame tells why the terminal gave up, so its status
    // is added to the message.
    if (frame->kind == kirp::kKindEndIndication && frame->data.size() >= 2) {
      error_ += " with status " + std::to_string((frame->data[1] << 8) | frame->data[0]);
    }
    return std::nullopt;
  }
  return frame;
}

}  // namespace vanto
