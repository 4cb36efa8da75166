// A terminal's board: its state region and its shared RAM, opened once per
// process and terminal.
#include "ce/board.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

#include "ce/display_driver.h"
#include "ce/kernel_io_control.h"
#include "ce/terminal.h"
#include "shared_ram_layout.h"

namespace ce::board {

namespace {

constexpr std::uint32_t kStateMagic = 0x4452424F;  // "OBRD"
constexpr std::uint32_t kStateVersion = 3;

void SetDefaults(BoardState& s) {
  std::memset(&s, 0, sizeof s);
  s.magic = kStateMagic;
  s.version = kStateVersion;
  s.cpu_speed = HAL_CPU_SPEED_NORMAL;
  s.battery_mv = 3900;
  s.battery_temperature = 25;
  s.power_state = static_cast<std::uint32_t>(PowerState::kOn);
  // The display driver's own start values, and the dimming settings of a new
  // terminal's key.
  s.display_contrast = 4;
  s.backlight_on_battery = 6;
  s.backlight_on_external = 8;
  PutBacklightSettings(s, BacklightSettings{});
}

void PutWord(BYTE* ram, DWORD offset, DWORD value) {
  for (int i = 0; i < 4; ++i) ram[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// What the platform's own start-up code leaves in the shared RAM.
void SetRamDefaults(BYTE* ram) {
  std::memset(ram, 0, kSharedRamSize);
  PutWord(ram, ram_layout::kPowerKeyHoldTime, ram_layout::kDefaultPowerKeyHoldTime);
  for (int i = 0; i < 6; ++i) {
    PutWord(ram, ram_layout::kBackupThresholdsA + 4 * i, ram_layout::kStandardThresholdA);
    PutWord(ram, ram_layout::kBackupThresholdsB + 4 * i, ram_layout::kStandardThresholdB);
  }
}

struct Boards {
  std::mutex lock;
  std::map<std::filesystem::path, std::shared_ptr<Board>> open;
};

Boards& TheBoards() {
  static auto* b = new Boards;
  return *b;
}

}  // namespace

Board::Board(std::filesystem::path root) : root_(std::move(root)) {}

Board::~Board() {
  if (ram_) ::munmap(ram_, kSharedRamSize);
}

bool Board::Open() {
  std::error_code ec;
  const auto hardware = root_ / "hardware";
  std::filesystem::create_directories(hardware, ec);
  const auto state_file = hardware / "board.state";
  region_ = SharedRegion::Open(state_file, sizeof(BoardState));
  if (!region_ && std::filesystem::exists(state_file, ec)) {
    // Left by another layout of the board: the board starts afresh.
    std::filesystem::remove(state_file, ec);
    region_ = SharedRegion::Open(state_file, sizeof(BoardState));
  }
  if (!region_) return false;
  state_ = static_cast<BoardState*>(region_->Payload());
  {
    SharedRegion::Guard g(*region_);
    if (state_->magic != kStateMagic || state_->version != kStateVersion) SetDefaults(*state_);
  }

  int fd = ::open((hardware / "shared-ram.bin").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::flock(fd, LOCK_EX) == 0;
  struct stat st {};
  ok = ok && ::fstat(fd, &st) == 0;
  const bool fresh = ok && st.st_size == 0;
  if (ok && st.st_size != static_cast<off_t>(kSharedRamSize)) ok = ::ftruncate(fd, kSharedRamSize) == 0;
  void* m = ok ? ::mmap(nullptr, kSharedRamSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (m != MAP_FAILED) {
    ram_ = static_cast<BYTE*>(m);
    if (fresh) SetRamDefaults(ram_);
  }
  // The mapping keeps the open file (and with it the lock) alive: the lock
  // is let go of by name.
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return ram_ != nullptr;
}

std::shared_ptr<Board> Board::Of(const std::filesystem::path& root_in) {
  std::error_code ec;
  std::filesystem::path root = std::filesystem::weakly_canonical(std::filesystem::absolute(root_in), ec);
  if (ec) root = std::filesystem::absolute(root_in);
  Boards& b = TheBoards();
  std::lock_guard g(b.lock);
  auto it = b.open.find(root);
  if (it != b.open.end()) return it->second;
  std::shared_ptr<Board> board(new Board(root));
  if (!board->Open()) return nullptr;
  b.open[root] = board;
  return board;
}

std::shared_ptr<Board> Board::Current() { return Of(Terminal::Current().Root()); }

bool Board::WaitUntil(const std::function<bool(BoardState&)>& ready, const std::function<bool()>& keep_waiting) {
  SharedRegion::Guard g(*region_);
  while (!ready(*state_)) {
    if (keep_waiting && !keep_waiting()) return false;
    region_->Wait(g, std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace ce::board
