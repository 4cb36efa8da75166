// A link in memory for tests: a cable with two ends (0 and 1). One end is
// usually the engine's LinkTransport (MemoryTransport), the other a scripted
// peer that a test drives byte by byte or frame by frame (RawEnd), or a second
// engine. Bytes that one end sends wait at the other until taken; an end that
// closes, or a cut cable, is a lost link for the other end once it has taken
// what was sent before.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "kirp/link_transport.h"

namespace kirp {

class MemoryLink {
 public:
  static std::shared_ptr<MemoryLink> Make() { return std::shared_ptr<MemoryLink>(new MemoryLink); }

  // Bytes sent from end `from` towards the other end. False when the link is
  // down for that end (cut, or the other end has closed).
  bool Put(int from, std::span<const std::uint8_t> bytes);
  // Moves up to `max` bytes that arrived at `side` into `out`; returns how many.
  std::size_t Take(int side, std::uint8_t* out, std::size_t max);
  std::size_t Available(int side);
  // Waits at most `wait` until bytes arrived at `side` or its link went down.
  void WaitForInput(int side, std::chrono::milliseconds wait);
  // True when nothing more can arrive at `side`: cut, or the other end closed.
  bool DownFor(int side);

  void Close(int side);  // the end drops the link
  // Sends `bytes` from end `from` and drops the link in one step, so that the
  // other end cannot answer in between.
  bool PutAndClose(int from, std::span<const std::uint8_t> bytes);
  void Open(int side);   // the end takes the link up again (after Close)
  void Cut();            // the cable is pulled: both ends lose the link

 private:
  MemoryLink() = default;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::uint8_t> arriving_[2];  // bytes waiting at end 0 and end 1
  bool closed_[2] = {false, false};
  bool cut_ = false;
};

// One end of a MemoryLink as the engine's link. Receive waits in slices of a
// few milliseconds, polling the stop and time-out flags as the real links do.
class MemoryTransport : public LinkTransport {
 public:
  MemoryTransport(std::shared_ptr<MemoryLink> link, int side) : link_(std::move(link)), side_(side) {}

  int Open() override;
  int Connect(int role) override;
  void Close() override;
  int Send(std::size_t length, const std::uint8_t* buffer) override;
  int Receive(std::uint8_t* buffer, std::size_t length) override;
  int ArmTimeout(int kind) override;
  int InputPending() override;
  void WaitDisconnect() override;

  // Sizes of the Send calls made so far.
  std::vector<std::size_t> SendSizes();
  // Makes the next Open fail (0xA010).
  void FailNextOpen() { fail_open_ = true; }

 private:
  std::shared_ptr<MemoryLink> link_;
  int side_;
  bool fail_open_ = false;
  std::mutex sizes_lock_;
  std::vector<std::size_t> send_sizes_;
};

// The other end of a MemoryLink as a test drives it.
class RawEnd {
 public:
  RawEnd(std::shared_ptr<MemoryLink> link, int side) : link_(std::move(link)), side_(side) {}

  void Send(std::span<const std::uint8_t> bytes) { link_->Put(side_, bytes); }
  // Builds a frame (any size up to 65535 data bytes) and sends it whole.
  void SendFrame(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub_code, std::span<const std::uint8_t> data);
  // Exactly `count` bytes, or nullopt when they did not come within `wait`.
  std::optional<std::vector<std::uint8_t>> ReceiveBytes(std::size_t count,
                                                        std::chrono::milliseconds wait = std::chrono::seconds(10));
  // The next whole frame (header, data and check), or nullopt.
  std::optional<std::vector<std::uint8_t>> ReceiveFrame(std::chrono::milliseconds wait = std::chrono::seconds(10));
  void Close() { link_->Close(side_); }
  // The bytes, and the link dropped right behind them.
  void SendAndClose(std::span<const std::uint8_t> bytes) { link_->PutAndClose(side_, bytes); }

 private:
  std::shared_ptr<MemoryLink> link_;
  int side_;
};

}  // namespace kirp
