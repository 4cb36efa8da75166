// A null-modem cable between two serial ports of simulated terminals: two
// pseudo-terminal pairs and a relay between their master sides. Each end's
// DTR drives the other end's carrier and DSR, each end's RTS the other end's
// CTS. The relay paces the bytes to the link's rate (ten bits a byte, as at
// 8N1) so that a transfer takes the time a real cable would, and drops the
// bytes sent towards a port that is not open (its DTR is down), as a cable
// into an idle port loses them.
//
// Start writes each end's port into its terminal.conf ("comn" the tty,
// "comn.lines" and "comn.side" the line file and the end); Stop removes them.
// The terminal tool runs the same link as `termsim serial-link`.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "ce/types.h"

namespace ce {

struct SerialLinkEnd {
  std::filesystem::path terminal;  // the terminal's root folder
  std::string port = "com1";       // its port key, "com1" to "com9"
};

struct SerialLinkOptions {
  // Bit/s at which the bytes travel; 0 paces each direction at the rate that
  // its sending port has set; unpaced when `paced` is false.
  DWORD rate = 0;
  bool paced = true;
};

class SerialLink {
 public:
  // Null with `error` set when the pseudo-terminals or a terminal.conf cannot be made.
  static std::unique_ptr<SerialLink> Start(const SerialLinkEnd& a, const SerialLinkEnd& b,
                                           const SerialLinkOptions& options, std::string* error);
  ~SerialLink();  // Stop
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // Ends the relay, closes the pseudo-terminals and removes the ports from
  // the terminals' terminal.conf.
  void Stop();

  // Bytes carried from end a to end b and back, and bytes dropped because
  // the receiving port was not open.
  std::uint64_t BytesAtoB() const;
  std::uint64_t BytesBtoA() const;
  std::uint64_t BytesDropped() const;

  struct State;

 private:
  explicit SerialLink(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace ce
