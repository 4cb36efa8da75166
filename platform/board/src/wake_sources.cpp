// Wake sources: their names, whether the controller lets each wake the
// terminal, and the request to wake it.
#include <cstring>

#include "ce/board.h"
#include "ce/registry.h"

namespace ce::board {

namespace {

struct SourceName {
  WakeSource source;
  const char* name;
  const char* title;
};

// The lookups below scan this table in both directions. kNone has no row, so it takes their
// fallback answers.
constexpr SourceName kNames[] = {
    {WakeSource::kPowerKey, "power", "the power key"},
    {WakeSource::kLeftTrigger, "left-trigger", "the left trigger key"},
    {WakeSource::kRightTrigger, "right-trigger", "the right trigger key"},
    {WakeSource::kIoBox, "iobox", "the I/O box"},
    {WakeSource::kCardRing, "ring", "the ring of the card in the card slot"},
};

// The card-slot software's switch for waking on the card's ring.
bool WakeOnRingEnabled() {
  // A missing key, a missing value, a type other than REG_DWORD and a value of zero all count as
  // switched off.
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\PCMCIA\\WakeOnRing", 0, &k) != 0) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueEx(k, u"WakeOnRingEnable", &type, &value, &size);
  // Closed before the result is judged, so the key is released on success and failure alike.
  RegCloseKey(k);
  return rc == 0 && type == REG_DWORD && value != 0;
}

}  // namespace

// The match is exact, including case. An unknown name gives kNone, which SourceWakes refuses.
WakeSource WakeSourceNamed(const std::string& name) {
  for (const auto& n : kNames) {
    if (name == n.name) return n.source;
  }
  return WakeSource::kNone;
}

const char* WakeSourceName(WakeSource source) {
  for (const auto& n : kNames) {
    if (n.source == source) return n.name;
  }
  return "none";
}

const char* WakeSourceTitle(WakeSource source) {
  for (const auto& n : kNames) {
    if (n.source == source) return n.title;
  }
  return "nothing";
}

// The config bits forbid waking, so a config word of zero lets both triggers and the I/O box wake
// the terminal. The power key cannot be switched off, and the card's ring depends on the registry
// instead.
bool SourceWakes(Board& board, WakeSource source) {
  // The controller looks at the raw bits of its config word.
  const DWORD config = board.Read([](BoardState& s) { return s.pmc[kPmcConfig / 4]; });
  switch (source) {
    case WakeSource::kPowerKey: return true;
    case WakeSource::kLeftTrigger: return (config & kConfigNoLeftTriggerWake) == 0;
    case WakeSource::kRightTrigger: return (config & kConfigNoRightTriggerWake) == 0;
    case WakeSource::kIoBox: return (config & kConfigNoIoBoxWake) == 0;
    case WakeSource::kCardRing: return WakeOnRingEnabled();
    case WakeSource::kNone: return false;
  }
  return false;
}

WakeResult RequestWake(Board& board, WakeSource source) {
  // A first look that answers early for a running terminal. The state is tested again inside
  // Change, because the terminal may be switched on while SourceWakes reads the config word and
  // the registry.
  if (board.Read([](BoardState& s) { return s.power_state == static_cast<std::uint32_t>(PowerState::kOn); })) {
    return WakeResult::kNotOff;
  }
  if (!SourceWakes(board, source)) return WakeResult::kNotEnabled;
  return board.Change([&](BoardState& s) {
    if (s.power_state == static_cast<std::uint32_t>(PowerState::kOn)) return WakeResult::kNotOff;
    // The first request is kept: a second source arriving before it is consumed also gets
    // kRequested but does not replace it.
    if (s.wake_request == 0) s.wake_request = static_cast<std::uint32_t>(source);
    return WakeResult::kRequested;
  });
}

}  // namespace ce::board
