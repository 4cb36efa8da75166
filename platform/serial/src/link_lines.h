// The modem lines of one serial link: a small file shared by the processes
// at both ends (and by the relay), holding each end's DTR and RTS and the
// process that holds the end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

#include "ce/shared_region.h"
#include "ce/types.h"

namespace ce::serial {

inline constexpr std::uint32_t kLineDtr = 0x1;
inline constexpr std::uint32_t kLineRts = 0x2;

class LinkLines {
 public:
  // Null when the file cannot be opened or mapped.
  static std::unique_ptr<LinkLines> Open(const std::filesystem::path& file);

  // The calling process takes the end (its lines count from now on) or lets go of it.
  void Attach(int side, std::uint32_t lines);
  void Detach(int side);
  void SetLines(int side, std::uint32_t lines);
  // The lines an end drives: 0 when no living process holds it.
  std::uint32_t LinesOf(int side) const;
  // The modem status (MS_* bits) that an end sees: the other end's DTR as
  // carrier and DSR, its RTS as CTS; nothing while the cable is unplugged.
  DWORD StatusSeenBy(int side) const;

  // The relay process plugs the cable in and pulls it out; the cable counts
  // as pulled out once that process has died.
  void Plug();
  void Unplug();
  bool Plugged() const;

 private:
  struct Payload;
  explicit LinkLines(std::unique_ptr<SharedRegion> region);
  std::unique_ptr<SharedRegion> region_;
  Payload* payload_;
};

}  // namespace ce::serial
