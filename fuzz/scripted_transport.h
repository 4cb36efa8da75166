// A link whose far end is a fuzz input: Receive hands out the input's bytes in
// order and, once they run out, fails as a lost link would; whatever the
// engine sends is taken and dropped. Nothing waits, so an input runs as fast
// as the engine can digest it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "kirp/link_transport.h"

namespace kirp::fuzz {

class ScriptedTransport : public LinkTransport {
 public:
  explicit ScriptedTransport(std::span<const std::uint8_t> peer_bytes) : bytes_(peer_bytes) {}

  int Open() override;
  int Connect(int role) override;
  int Send(std::size_t length, const std::uint8_t* buffer) override;
  int Receive(std::uint8_t* buffer, std::size_t length) override;
  int ArmTimeout(int kind) override;
  int InputPending() override { return bytes_.empty() ? 0 : 1; }
  // A script has no line to drop or to wait on.
  void Close() override {}
  void WaitDisconnect() override {}

  std::size_t BytesLeft() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace kirp::fuzz
