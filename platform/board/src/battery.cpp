// The battery reading of the platform's power code.
#include "ce/battery.h"

#include <algorithm>
#include <cstring>

#include "ce/board.h"

namespace ce {

namespace {
// The charge the voltage stands for, between an empty and a full cell.
constexpr int kEmptyMv = 3400;
constexpr int kFullMv = 4200;
}  // namespace

DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD size, BOOL) {
  auto board = board::Board::Current();
  if (status == nullptr || size == 0 || !board) return 0;
  SYSTEM_POWER_STATUS_EX2 r{};
  board->Read([&](board::BoardState& s) {
    r.ACLineStatus = (s.board_input & board::kChargerBit) ? 1 : 0;
    r.BatteryVoltage = static_cast<DWORD>(std::max(s.battery_mv, 0));
    r.BatteryTemperature = s.battery_temperature;
  });
  const int percent = std::clamp((static_cast<int>(r.BatteryVoltage) - kEmptyMv) * 100 / (kFullMv - kEmptyMv), 0, 100);
  r.BatteryLifePercent = static_cast<BYTE>(percent);
  r.BatteryFlag = static_cast<BYTE>((percent < 20 ? 2 : 1) | (r.ACLineStatus ? 8 : 0));
  const DWORD n = std::min<DWORD>(size, sizeof r);
  std::memcpy(status, &r, n);
  return n;
}

namespace board {

void SetBattery(Board& board, int millivolts, int temperature) {
  board.Change([&](BoardState& s) {
    s.battery_mv = millivolts;
    s.battery_temperature = temperature;
  });
}

}  // namespace board

}  // namespace ce
