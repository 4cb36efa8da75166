/*
 * Serves reads from the unread tail of a byte span, which only Receive shortens; both Send and
 * Receive ask TakeStop first.
 */
#include "scripted_transport.h"

#include <algorithm>

#include "kirp/end_status.h"
#include "kirp/transfer_flags.h"

namespace kirp::fuzz {

int ScriptedTransport::Open() {
  Flags().ClearStopFlag();
  return 0;
}

int ScriptedTransport::Connect(int) { return bytes_.empty() ? Fail(kStatusConnectTimeOut) : 0; }

int ScriptedTransport::Send(std::size_t, const std::uint8_t*) { return TakeStop(); }

// A short read still consumes what is left: asked for 8 bytes with 3 remaining, it copies 3 and
// then fails.
int ScriptedTransport::Receive(std::uint8_t* buffer, std::size_t length) {
  if (TakeStop() != 0) return -1;
  const std::size_t n = std::min(length, bytes_.size());
  std::copy_n(bytes_.begin(), n, buffer);
  bytes_ = bytes_.subspan(n);
  return n == length ? 0 : Fail(kStatusLinkLost);
}

int ScriptedTransport::ArmTimeout(int) { return 0; }

}  // namespace kirp::fuzz
