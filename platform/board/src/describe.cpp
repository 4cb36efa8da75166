// What the board shows, as lines for people (termsim status).
#include <cstring>
#include <ctime>
#include <string>

#include "ce/board.h"
#include "ce/display_driver.h"
#include "ce/imager_board.h"
#include "ce/kernel_io_control.h"

namespace ce::board {

namespace {

// Prints upper-case digits without leading zeros, so 42 gives "0x2A". A 32-bit value needs at most
// ten characters and the terminator, which fits the buffer.
std::string Hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// Uses the process's local time zone. localtime_r fills the caller's own tm, so no static buffer
// is shared between threads.
std::string LocalTime(std::int64_t when) {
  std::time_t t = static_cast<std::time_t>(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
  return b;
}

// The card in slot 0, whether it is in service, and the driver the platform
// loaded for it.
std::string DescribeSlot0(Board& board, const BoardState& s) {
  // The card's name comes from the terminal's configuration, while the service bit and the driver
  // come from the caller's copy of the state.
  const std::string card = Slot0Card(board);
  if (card.empty()) return "empty";
  // Bit 0 stands for slot 0. It is tested before the driver because SetCardOutOfService also
  // clears slot0_driver, which would otherwise read as "no driver loaded".
  if (s.cards_out_of_service & 1) return card + ", out of service";
  // strnlen keeps the read inside the fixed-size field even if no zero byte ends it.
  const std::string driver(s.slot0_driver, strnlen(s.slot0_driver, sizeof s.slot0_driver));
  return card + ", in service, " + (driver.empty() ? "no driver loaded" : "driver " + driver + " loaded") +
         " (detected " + std::to_string(s.slot0_detections) + (s.slot0_detections == 1 ? " time)" : " times)");
}

}  // namespace

std::vector<std::string> Describe(Board& board) {
  // The lines built from this one copy agree with each other. DescribeDisplay and DescribeImager
  // read the board again, so their lines may show a slightly later state.
  BoardState s = board.Read([](BoardState& st) { return st; });
  std::vector<std::string> lines;
  // A value outside the four cases adds no power line, so callers can't count on a line's position
  // in the list.
  switch (static_cast<PowerState>(s.power_state)) {
    case PowerState::kOn: lines.push_back("power: on"); break;
    case PowerState::kGoingOff: lines.push_back("power: going off"); break;
    case PowerState::kOff:
      lines.push_back("power: off since " + LocalTime(s.off_since) + ", until a wake source (termsim wake)");
      break;
    case PowerState::kWaking:
      lines.push_back(std::string("power: waking (") + WakeSourceTitle(static_cast<WakeSource>(s.wake_request)) + ")");
      break;
  }
  std::string counts = "power-offs: " + std::to_string(s.suspends) + ", resumes: " + std::to_string(s.resumes) +
                       ", soft resets: " + std::to_string(s.soft_resets);
  // Zero means that no wake source is recorded, and the clause is left out.
  if (s.last_wake != 0) counts += std::string(", last woken by ") + WakeSourceTitle(static_cast<WakeSource>(s.last_wake));
  lines.push_back(counts);
  // The kPmc constants are byte offsets and the array holds 32-bit words, hence the division by 4.
  const DWORD config = s.pmc[kPmcConfig / 4];
  std::string wakes = "wake sources: the power key";
  // These bits disable a source: a config of 0 lists both triggers and the I/O box, and a set bit
  // removes its own entry.
  if (!(config & kConfigNoLeftTriggerWake)) wakes += ", left trigger";
  if (!(config & kConfigNoRightTriggerWake)) wakes += ", right trigger";
  if (!(config & kConfigNoIoBoxWake)) wakes += ", I/O box";
  if (SourceWakes(board, WakeSource::kCardRing)) wakes += ", card ring";
  lines.push_back(wakes);
  // The power-off cause is the byte in bits 16 to 23 of the config word: 0x00030000 prints as 3.
  lines.push_back(std::string("power key: ") + ((s.pmc_status & kPmcPowerKeyBit) ? "held" : "released") +
                  "; controller events pending " + Hex(s.pmc_pending) + ", enabled " + Hex(s.pmc[kPmcEnable / 4]) +
                  "; last power-off cause " + std::to_string((config >> 16) & 0xFF));
  lines.push_back(std::string("processor speed: ") + (s.cpu_speed == HAL_CPU_SPEED_HIGH ? "high" : "normal"));
  for (std::string& line : DescribeDisplay(board)) lines.push_back(std::move(line));
  lines.push_back("battery: " + std::to_string(s.battery_mv) + " mV, " + std::to_string(s.battery_temperature) +
                  " degrees; charger: " + ((s.board_input & kChargerBit) ? "connected" : "not connected"));
  lines.push_back("card slot 0: " + DescribeSlot0(board, s));
  lines.push_back(DescribeImager(board));
  return lines;
}

std::string DescribeImager(Board& board) {
  const ImagerBoardState s = board.Read([](BoardState& st) { return st.imager; });
  // The sensor kind is looked up from the terminal's root, not from the board state, so it is
  // known even while the imager is off.
  const SensorKind configured = TerminalSensor(board.Root());
  std::string line = std::string("imager: ") +
                     (configured == SensorKind::kMt9v022 ? "MT9V022 sensor"
                      : configured == SensorKind::kIcMedia ? "IC Media sensor"
                                                            : "no sensor");
  // Without a sensor, or without power in the next step, the line ends early; the details below
  // are given for a powered imager only.
  if (configured == SensorKind::kNone) return line;
  if (!s.powered) return line + ", off";
  line += s.sensor_up ? ", powered up" : ", powered down";
  line += s.capture ? ", capturing" : "";
  // PWM 1's duty in percent of its period (full duty with its bit).
  const DWORD period = s.pwm_period + 1;
  // A pwm_period of 999 gives a period of 1000, so a duty of 250 prints 25%. A duty above the
  // period is capped at 100, and bit 0x400 gives 100 whatever the lower bits hold.
  const DWORD duty = (s.pwm_duty & 0x400) ? 100 : std::min<DWORD>(100, (s.pwm_duty & 0x3FF) * 100 / period);
  const bool pwm_clocked = (s.clocks & kClockPwm1) != 0;
  line += std::string("; illumination ") + (s.illumination ? "on" : "off") + ", aimer " + (s.aimer ? "on" : "off") +
          ", PWM 1 duty " + std::to_string(duty) + "%" + (pwm_clocked ? "" : " (unclocked)");
  line += std::string("; I2C clock ") + ((s.clocks & kClockI2c) ? "on" : "off");
  line += "; frames " + std::to_string(s.frames) + ", captured " + std::to_string(s.frames_captured);
  return line;
}

}  // namespace ce::board
