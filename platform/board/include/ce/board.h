// The simulated board of a terminal: what its peripherals hold, shared by the
// terminal's processes (the device host where the drivers run, the terminal
// tool, tests). Drivers reach it only through register windows and the
// platform calls (ce/register_access.h, ce/interrupts.h, ...); this header is
// the board's own side, for the parts of the platform that act as the
// hardware (the power manager, the card-slot library) and for the people and
// tests that press its keys and look at it.
//
// Files in the terminal's hardware/ folder:
//   board.state      the peripherals' registers and the terminal's power state
//   shared-ram.bin   the RAM area the platform shares with its drivers
//   flash-info.bin   the flash information block (1024 bytes; erased when missing)
//   eeprom.bin       the EEPROM (no EEPROM when missing)
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ce/shared_region.h"
#include "ce/types.h"

namespace ce::board {

// ---- the board's map ----

// Physical addresses (MmMapIoSpace).
inline constexpr DWORD kPowerControllerBase = 0x10000100;
inline constexpr DWORD kPowerControllerSize = 0x100;
inline constexpr DWORD kInterruptControllerBase = 0x40D00000;
inline constexpr DWORD kInterruptControllerSize = 0x40;
inline constexpr DWORD kSharedRamBase = 0xA1F1B000;
inline constexpr DWORD kSharedRamSize = 2816;
// Static kernel addresses (StaticKernelAddress). The RAM is at the same
// number in both spaces.
inline constexpr DWORD kFlashKernelBase = 0xB8000000;
inline constexpr DWORD kFlashBlockSize = 0x40000;
inline constexpr int kFlashBlocks = 144;
inline constexpr DWORD kFlashInfoKernel = 0xBA2C0000;
inline constexpr DWORD kFlashInfoSize = 1024;
inline constexpr DWORD kBoardRegistersKernel = 0xBA500000;
inline constexpr DWORD kBoardRegistersSize = 0x1000;
inline constexpr DWORD kBoardInputOffset = 0x184;
inline constexpr DWORD kChargerBit = 0x400;

// The power management controller's interrupt line.
inline constexpr DWORD kPowerControllerSysintr = 29;

// Power management controller registers with effects (offsets in its window).
inline constexpr DWORD kPmcStatus = 0x84;    // bit 0x40 power key held, 0x10 power-off asked
inline constexpr DWORD kPmcPending = 0x90;   // latched events; writing bits clears them
inline constexpr DWORD kPmcEnable = 0x94;    // interrupt enable mask
inline constexpr DWORD kPmcCauses = 0x98;    // pending and enabled
inline constexpr DWORD kPmcReset = 0xA0;     // writing the value of 0xA4 resets the terminal
inline constexpr DWORD kPmcResetKey = 0xA4;
inline constexpr DWORD kPmcConfig = 0xA8;    // kept across power-off
inline constexpr DWORD kPmcCounter = 0xD0;   // ticks once a second
inline constexpr DWORD kPmcCounterTickMs = 1000;
inline constexpr DWORD kPmcPowerKeyBit = 0x40;
inline constexpr DWORD kPmcPowerKeyRepeatMs = 50;
// The registers the controller loses while the terminal is off.
inline bool PmcLosesAtPowerOff(DWORD offset) {
  return (offset >= 0x04 && offset <= 0x18) || (offset >= 0x20 && offset <= 0x2C) ||
         (offset >= 0x44 && offset <= 0x64);
}
// Config word bits with which the controller leaves a wake source alone.
inline constexpr DWORD kConfigNoIoBoxWake = 0x10;
inline constexpr DWORD kConfigNoRightTriggerWake = 0x20;
inline constexpr DWORD kConfigNoLeftTriggerWake = 0x40;

// ---- what wakes a terminal that is off ----

enum class WakeSource : std::uint32_t {
  kNone = 0,
  kPowerKey = 1,
  kLeftTrigger = 2,
  kRightTrigger = 3,
  kIoBox = 4,
  kCardRing = 5,
};
// "power", "left-trigger", "right-trigger", "iobox", "ring"; kNone for others.
WakeSource WakeSourceNamed(const std::string& name);
const char* WakeSourceName(WakeSource source);
// For people: "the power key", ...
const char* WakeSourceTitle(WakeSource source);

enum class PowerState : std::uint32_t {
  kOn = 0,
  kGoingOff = 1,  // drivers are being powered down
  kOff = 2,       // held off until a wake source
  kWaking = 3,    // drivers are being powered up
};

// ---- the shared state ----

struct FlashBlock {
  std::uint8_t locked;
  std::uint8_t mode;       // 0 read array, 1 read status, 2 lock setup given
  std::uint8_t busy;       // status reads left before the block is ready
  std::uint8_t reserved;
};

// The imaging engine as the terminal's processes see it; the imager model of
// the process that drives the engine keeps it (ce/imager_board.h).
struct ImagerBoardState {
  std::uint32_t sensor;           // SensorKind of the sensor while powered, else 0
  std::uint32_t powered;          // control register 0xB00
  std::uint32_t sensor_up;        // 0xB04
  std::uint32_t vsync_enabled;    // 0xB08
  std::uint32_t vsync_latched;    // the vertical sync waits for its acknowledge
  std::uint32_t capture;          // 0xB24
  std::uint32_t illumination;     // 0xB28 bit 0
  std::uint32_t aimer;            // 0xB2C bit 0
  std::uint32_t pwm_control;
  std::uint32_t pwm_duty;
  std::uint32_t pwm_period;
  std::uint32_t clocks;           // the clock-enable register
  std::uint64_t frames;           // frames the sensor started since it was powered
  std::uint64_t frames_captured;  // frames whose every line went to the DMA channel
};

struct BoardState {
  std::uint32_t magic;
  std::uint32_t version;
  // power management controller
  std::uint32_t pmc[64];          // its register file, by word
  std::uint32_t pmc_pending;
  std::uint32_t pmc_status;
  // board input register
  std::uint32_t board_input;
  // processor
  std::uint32_t cpu_speed;        // HAL_CPU_SPEED_HIGH or _NORMAL
  std::uint32_t cpu_speed_changes;
  // battery
  std::int32_t battery_mv;
  std::int32_t battery_temperature;
  // display driver: the turned picture (lost at a restart), the contrast and
  // the two backlight levels (kept, as the driver keeps them in its own
  // store), the times it found BackLightChangeEvent set, and the dimming
  // settings it took from its registry key then (ce/display_driver.h)
  std::uint32_t display_turned;
  std::uint32_t display_contrast;
  std::uint32_t backlight_on_battery;
  std::uint32_t backlight_on_external;
  std::uint32_t backlight_changes;
  std::uint32_t dim_level;
  std::uint32_t dim_enabled;
  std::uint32_t dim_timeout;
  std::uint32_t off_time;
  std::uint32_t off_on_battery;
  std::uint32_t off_on_external;
  // card-slot library: bit n set while the card in slot n is out of service
  std::uint32_t cards_out_of_service;
  // the platform's PC-card manager: the miniport it loaded when it last
  // detected the card in slot 0 (empty: none), and how often it detected it
  char slot0_driver[32];
  std::uint32_t slot0_detections;
  // the terminal's power
  std::uint32_t power_state;      // PowerState
  std::uint32_t wake_request;     // WakeSource asked for while off
  std::uint32_t last_wake;        // WakeSource of the last resume
  std::uint32_t suspends;
  std::uint32_t resumes;
  std::uint32_t soft_resets;
  std::int64_t off_since;         // host time (seconds) of the last power-off
  FlashBlock flash[kFlashBlocks];
  ImagerBoardState imager;
};

class Board {
 public:
  // The board of the current terminal, or of the terminal at `root`. Opened on
  // first use (its state made with the board's defaults); null when its files
  // cannot be made.
  static std::shared_ptr<Board> Current();
  static std::shared_ptr<Board> Of(const std::filesystem::path& root);

  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path FlashInfoFile() const { return root_ / "hardware" / "flash-info.bin"; }
  std::filesystem::path EepromFile() const { return root_ / "hardware" / "eeprom.bin"; }

  // Runs `f` on the state under the board's lock and tells every waiter of the
  // terminal that the board changed.
  template <class F>
  auto Change(F&& f) {
    struct Notify {
      Board& b;
      ~Notify() { b.region_->Broadcast(); }
    } notify{*this};
    SharedRegion::Guard g(*region_);
    return f(*state_);
  }
  // Runs `f` on the state under the lock, without telling anybody.
  template <class F>
  auto Read(F&& f) {
    SharedRegion::Guard g(*region_);
    return f(*state_);
  }
  // Waits until `ready(state)` (called under the lock, whenever the board
  // changes and at least every 20 ms). False when `keep_waiting` (asked
  // between looks) says to give up first.
  bool WaitUntil(const std::function<bool(BoardState&)>& ready,
                 const std::function<bool()>& keep_waiting = {});

  // The RAM shared with the platform (kSharedRamSize bytes).
  BYTE* SharedRam() const { return ram_; }

 private:
  explicit Board(std::filesystem::path root);
  bool Open();

  std::filesystem::path root_;
  std::unique_ptr<SharedRegion> region_;
  BoardState* state_ = nullptr;
  BYTE* ram_ = nullptr;
};

// ---- the board's own parts, as people and tests drive them ----

// Latches power management controller events (pending bits).
void RaisePowerControllerEvents(Board& board, DWORD bits);
// Sets or clears bits of the controller's status register.
void SetPowerControllerStatus(Board& board, DWORD bits, bool on);
// A register of the controller as a driver would read it.
DWORD PowerControllerRegister(Board& board, DWORD offset);
// Holds the power key for `ms` on the process's clock: the status bit is set
// and the controller keeps the key's event latched while it is held (an
// acknowledge latches it again at once; the driver paces its handling).
// A terminal that is off wakes.
// Returns early when `keep_holding` says to stop.
void HoldPowerKey(Board& board, DWORD ms, const std::function<bool()>& keep_holding = {});

void SetChargerConnected(Board& board, bool connected);

// The card in slot 0 (the wireless LAN card's slot) is part of the
// terminal's hardware: terminal.conf `card_slot0` holds its plug-and-play id
// (the name of its key under Drivers\PCMCIA, e.g.
// "TICO-TICO_Wireless_LAN_CF_Card-CB96"), or "none" for an empty slot; a
// terminal whose conf does not say holds kDefaultSlot0Card.
inline constexpr const char* kSlot0CardConfKey = "card_slot0";
inline constexpr const char* kDefaultSlot0Card = "TICO-TICO_Wireless_LAN_CF_Card-CB96";
inline constexpr const char* kEmptySlotName = "none";
// The id of the card in slot 0; empty when the slot is empty.
std::string Slot0Card(const Board& board);

// The card-slot library's state: whether the card in `slot` is out of service
// (an empty slot 0 holds no card in service). A card put back in service is
// detected anew (DetectSlot0Card).
void SetCardOutOfService(Board& board, DWORD slot, bool out);
bool CardOutOfService(Board& board, DWORD slot);
// The platform's PC-card manager detecting the card in slot 0: it loads the
// miniport that the card's key under HKLM\Drivers\PCMCIA names (`Prefix`,
// `Miniport` and `Dll` all set) and none when the key is missing or blank.
// Reads the registry of the process's terminal.
void DetectSlot0Card(Board& board);
void SetBattery(Board& board, int millivolts, int temperature);

// Whether the controller lets `source` wake the terminal: the power key
// always; the trigger keys and the I/O box unless the config word's bit says
// no; the card's ring when the card-slot software's WakeOnRingEnable is set.
bool SourceWakes(Board& board, WakeSource source);

// Asks the controller to wake a terminal that is off. kRequested: the
// terminal's power manager will wake it; kNotOff: it is not off (nothing
// done); kNotEnabled: this source does not wake it (SourceWakes).
enum class WakeResult { kRequested, kNotOff, kNotEnabled };
WakeResult RequestWake(Board& board, WakeSource source);

// The board at a start of the terminal (its device host starting, or a soft
// reset when `soft`, which is counted): on, nothing latched or enabled in the
// power controller, normal speed, the display upright, every card in service
// (the card in slot 0 detected), the flash in read mode. What the controller
// and the flash keep stays.
void StartBoard(Board& board, bool soft);

// Lines telling what the board shows: power, processor speed, display and
// backlight, charger and battery, card slots (for `termsim status`).
std::vector<std::string> Describe(Board& board);

// ---- test hooks (this process only) ----

// The next `count` accesses that touch [address, address + size) of the given
// space raise AccessViolation.
enum class AddressSpace { kPhysical, kKernel };
void InjectAccessFault(AddressSpace space, DWORD address, DWORD size, int count);
// MmMapIoSpace of `address` fails while set.
void FailMapping(DWORD physical_address, bool fail);
// The controller's counter changes between any two reads while set.
void MakeCounterUnstable(bool unstable);
// Flash blocks never report ready while set.
void MakeFlashHang(bool hang);
// Processor speed changes fail while set.
void FailSpeedChanges(bool fail);
// The display driver's contrast and backlight escapes fail (answer -1 and
// leave the output alone) while set.
void FailDisplayEscapes(bool fail);
// Called when the controller is told to reset the terminal (the device host
// restarts the terminal; a test may throw to leave the resetting thread).
void SetResetHandler(std::function<void()> handler);
// Called on each call of the card-slot library, with the slot and what was
// asked (1 out of service, 0 back, -1 a query).
void SetCardSlotObserver(std::function<void(DWORD slot, int request)> observer);
// Takes back every hook above but the reset handler.
void ClearTestHooks();

}  // namespace ce::board
