/*
 * Joins two ends inside one process through a pair of byte queues, one per side, under a single
 * mutex and condition variable. A writer appends to the other side's queue and a reader drains its
 * own, so data travels as a plain byte stream without message boundaries. MemoryTransport runs one
 * side for the engine, looking at the stop and time-out flags between short waits, while RawEnd
 * lets a test build and read frames by hand. Both sides must be open before bytes pass, and Open
 * does not undo a cut.
 */
#include "kirp/memory_link.h"

#include <thread>

#include "kirp/frame.h"

namespace kirp {

// Sides are 0 and 1, so 1 - from is the peer: side 0 writes into arriving_[1]. Either all bytes
// are queued or none.
bool MemoryLink::Put(int from, std::span<const std::uint8_t> bytes) {
  {
    std::lock_guard g(lock_);
    if (cut_ || closed_[from] || closed_[1 - from]) return false;
    arriving_[1 - from].insert(arriving_[1 - from].end(), bytes.begin(), bytes.end());
  }
  changed_.notify_all();
  return true;
}

// Does not block and gives 0 on an empty queue. It ignores the closed and cut state, so bytes that
// arrived before a drop can still be read.
std::size_t MemoryLink::Take(int side, std::uint8_t* out, std::size_t max) {
  std::lock_guard g(lock_);
  auto& q = arriving_[side];
  std::size_t n = std::min(max, q.size());
  std::copy(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n), out);
  q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

std::size_t MemoryLink::Available(int side) {
  std::lock_guard g(lock_);
  return arriving_[side].size();
}

void MemoryLink::WaitForInput(int side, std::chrono::milliseconds wait) {
  std::unique_lock g(lock_);
  changed_.wait_for(g, wait, [&] { return !arriving_[side].empty() || cut_ || closed_[1 - side]; });
}

bool MemoryLink::DownFor(int side) {
  std::lock_guard g(lock_);
  return cut_ || closed_[1 - side] || closed_[side];
}

void MemoryLink::Close(int side) {
  {
    std::lock_guard g(lock_);
    closed_[side] = true;
    // Only this side's unread bytes go; what it sent stays in the peer's queue.
    arriving_[side].clear();
  }
  changed_.notify_all();
}

// Queues and closes under one lock, so the peer cannot see the last bytes while the link still
// looks up. The side closes even when nothing could be sent.
bool MemoryLink::PutAndClose(int from, std::span<const std::uint8_t> bytes) {
  bool sent = false;
  {
    std::lock_guard g(lock_);
    if (!cut_ && !closed_[from] && !closed_[1 - from]) {
      arriving_[1 - from].insert(arriving_[1 - from].end(), bytes.begin(), bytes.end());
      sent = true;
    }
    closed_[from] = true;
    arriving_[from].clear();
  }
  changed_.notify_all();
  return sent;
}

void MemoryLink::Open(int side) {
  std::lock_guard g(lock_);
  closed_[side] = false;
}

void MemoryLink::Cut() {
  {
    std::lock_guard g(lock_);
    cut_ = true;
  }
  changed_.notify_all();
}

int MemoryTransport::Open() {
  if (fail_open_) {
    // The failure is used up here, so the next Open succeeds.
    fail_open_ = false;
    return Fail(kStatusLinkCannotOpen);
  }
  link_->Open(side_);
  Flags().ClearStopFlag();
  return 0;
}

int MemoryTransport::Connect(int) {
  // There is no waiting: the peer must already be open, or the time-out status comes at once.
  if (link_->DownFor(side_)) return Fail(kStatusConnectTimeOut);
  return 0;
}

void MemoryTransport::Close() { link_->Close(side_); }

int MemoryTransport::Send(std::size_t length, const std::uint8_t* buffer) {
  if (TakeStop() != 0) return -1;
  {
    std::lock_guard g(sizes_lock_);
    send_sizes_.push_back(length);
  }
  if (!link_->Put(side_, std::span(buffer, length))) return Fail(kStatusLinkLost);
  return 0;
}

int MemoryTransport::Receive(std::uint8_t* buffer, std::size_t length) {
  int result = TakeStop();
  std::size_t got = 0;
  while (result == 0 && got < length) {
    got += link_->Take(side_, buffer + got, length - got);
    if (got == length) break;
    // A drop counts only once the queue is drained, so final bytes are still delivered. DownFor is
    // asked first because nothing more can be queued on a down link, which makes the empty queue
    // conclusive.
    if (link_->DownFor(side_) && link_->Available(side_) == 0) {
      result = Fail(kStatusLinkLost);
    } else if ((result = TakeTimeoutOrStop()) == 0) {
      // The flags do not take part in this wait, so its 5 ms bound how late a stop or time-out is
      // noticed.
      link_->WaitForInput(side_, std::chrono::milliseconds(5));
    }
  }
  StopTimer();
  return result;
}

int MemoryTransport::ArmTimeout(int kind) {
  if (kind == kTimeoutReceive || kind == kTimeoutFrameBody) StartTimerOfKind(kind);
  return 0;
}

int MemoryTransport::InputPending() { return link_->Available(side_) != 0 ? 1 : 0; }

void MemoryTransport::WaitDisconnect() {
  Flags().ClearStopFlag();
  const int seconds = Settings().link.disconnect_wait;
  // A zero or negative setting gives a deadline of now, so the loop does not wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
  while (!link_->DownFor(side_) && !Flags().StopFlag() && std::chrono::steady_clock::now() < until) {
    link_->WaitForInput(side_, std::chrono::milliseconds(5));
    // Bytes the peer still sends are not read here; only the drop counts.
    if (link_->Available(side_) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::size_t> MemoryTransport::SendSizes() {
  std::lock_guard g(sizes_lock_);
  return send_sizes_;
}

void RawEnd::SendFrame(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code,
                       std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> frame(data.size() + kFrameOverhead);
  BuildFrame(frame, lead, kind, sub_code, data);
  Send(frame);
}

std::optional<std::vector<std::uint8_t>> RawEnd::ReceiveBytes(std::size_t count, std::chrono::milliseconds wait) {
  std::vector<std::uint8_t> out(count);
  std::size_t got = 0;
  const auto until = std::chrono::steady_clock::now() + wait;
  while (got < count) {
    got += link_->Take(side_, out.data() + got, count - got);
    if (got == count) break;
    // Checked after Take, so even a zero wait collects what is already queued. Bytes taken before
    // a time-out are dropped.
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    link_->WaitForInput(side_, std::chrono::milliseconds(5));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> RawEnd::ReceiveFrame(std::chrono::milliseconds wait) {
  auto header = ReceiveBytes(kFrameHeaderSize, wait);
  if (!header) return std::nullopt;
  // Two more bytes follow the counted ones: a length of 3 reads 5 here. Each part gets the full
  // wait.
  auto rest = ReceiveBytes(ParseFrameHeader(header->data()).length + 2u, wait);
  if (!rest) return std::nullopt;
  header->insert(header->end(), rest->begin(), rest->end());
  return header;
}

}  // namespace kirp
