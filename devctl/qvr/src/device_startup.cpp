// Start-up and shut-down of the controller device: its register windows, the
// operating system's flash blocks locked, its threads and events.
#include "ce/eeprom.h"
#include "ce/interrupts.h"
#include "ce/register_access.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "platform_shared_area.h"
#include "controller_registers.h"
#include "qvr_device.h"

namespace qvr {

namespace {

// Init builds the running driver in dependency order: flash blocks locked, register windows
// mapped, mutex and stop event created, watch threads started, interrupt thread bound, and the
// controller's interrupts enabled last. Deinit goes the other way, masking the interrupts and
// ending the threads before it unmaps the windows those threads read. The destructor repeats that
// clean-up for whatever is left, which works because released handles and pointers are set to
// null.
constexpr ce::DWORD kControllerAddress = 0x10000100;
constexpr ce::DWORD kControllerSize = 256;
constexpr ce::DWORD kInterruptControllerAddress = 0x40D00000;
constexpr ce::DWORD kInterruptControllerSize = 24;

constexpr ce::DWORD kDefaultSysintr = 29;

// The operating system's flash: the block at 0xB8300000 and every 256 KB block
// from 0xB8400000 up to the information block. Every command goes to both
// 16-bit devices of the 32-bit bus.
constexpr ce::DWORD kFirstOsBlock = 0xB8300000;
// The end is exclusive: the loop covers 123 blocks, the last at 0xBA280000. The three blocks
// between 0xB8340000 and 0xB8400000 are left alone.
constexpr ce::DWORD kOsBlocksFrom = 0xB8400000;
constexpr ce::DWORD kOsBlocksTo = 0xBA2C0000;
constexpr ce::DWORD kFlashBlock = 0x40000;
// The same 16-bit command stands in both halves of the word, one for each device on the bus; the
// ready mask likewise needs bit 0x80 from both.
constexpr ce::DWORD kLockSetup = 0x00600060;
constexpr ce::DWORD kLockConfirm = 0x00010001;
constexpr ce::DWORD kBothReady = 0x00800080;
constexpr ce::DWORD kClearStatus = 0x00500050;
constexpr ce::DWORD kReadArray = 0x00FF00FF;
// Status reads before a block that does not get ready is given up.
constexpr int kFlashPollLimit = 1000;

constexpr ce::DWORD kEepromSpeedLimit = 16;

void LockFlashBlock(ce::DWORD address) {
  auto* block = static_cast<volatile ce::DWORD*>(ce::StaticKernelAddress(address));
  if (block == nullptr) return;
  ce::WRITE_REGISTER_ULONG(block, kLockSetup);
  ce::WRITE_REGISTER_ULONG(block, kLockConfirm);
  for (int i = 0; i < kFlashPollLimit && (ce::READ_REGISTER_ULONG(block) & kBothReady) != kBothReady; ++i) {
  }
  // Reached after a timeout too, so the block goes back to returning its contents and not its
  // status.
  ce::WRITE_REGISTER_ULONG(block, kClearStatus);
  ce::WRITE_REGISTER_ULONG(block, kReadArray);
}

}  // namespace

QvrDevice::QvrDevice(bool older_build) : older_build_(older_build) {
  // Made here and closed only in the destructor, so the named event stays in place across Deinit
  // and another Init.
  idle_event_ = ce::CreateEvent(0, 0, u"_IdleProfiler_");
}

QvrDevice::~QvrDevice() {
  StopThreads();
  for (ce::HANDLE* h : {&iobox_event_, &idle_event_, &watch_stop_, &device_mutex_}) {
    if (ce::IsValidHandle(*h)) ce::CloseHandle(*h);
    *h = nullptr;
  }
  UnmapRegisters();
}

ce::BOOL QvrDevice::MapRegisters() {
  if (pmc_ != nullptr) return 1;
  shared_ = static_cast<volatile ce::BYTE*>(ce::MmMapIoSpace(shared_area::kAddress, shared_area::kSize, 0));
  if (shared_ == nullptr) return 0;
  pmc_ = static_cast<volatile ce::BYTE*>(ce::MmMapIoSpace(kControllerAddress, kControllerSize, 0));
  if (pmc_ == nullptr) return 0;
  interrupt_controller_ =
      static_cast<volatile ce::BYTE*>(ce::MmMapIoSpace(kInterruptControllerAddress, kInterruptControllerSize, 0));
  return interrupt_controller_ != nullptr ? 1 : 0;
}

// Each pointer is tested by itself, so this also works after a partly failed MapRegisters and when
// called twice.
void QvrDevice::UnmapRegisters() {
  if (interrupt_controller_) ce::MmUnmapIoSpace(const_cast<ce::BYTE*>(interrupt_controller_), kInterruptControllerSize);
  if (pmc_) ce::MmUnmapIoSpace(const_cast<ce::BYTE*>(pmc_), kControllerSize);
  if (shared_) ce::MmUnmapIoSpace(const_cast<ce::BYTE*>(shared_), shared_area::kSize);
  interrupt_controller_ = pmc_ = shared_ = nullptr;
}

void QvrDevice::LockOsFlash() {
  const ce::BOOL was_kernel = ce::SetKMode(1);
  const bool interrupts_were_on = ce::InterruptsAreOn();
  // Interrupts stay off for the whole pass, so no interrupt code runs while a block answers reads
  // with its status.
  ce::INTERRUPTS_OFF();
  // The try encloses the loop, so a fault ends the pass at that block and control still reaches
  // the lines that restore interrupts and kernel mode.
  try {
    LockFlashBlock(kFirstOsBlock);
    for (ce::DWORD a = kOsBlocksFrom; a < kOsBlocksTo; a += kFlashBlock) LockFlashBlock(a);
  } catch (const ce::AccessViolation&) {
    // A block that cannot be reached stays as it is; the start goes on.
  }
  if (interrupts_were_on) ce::INTERRUPTS_ON();
  ce::SetKMode(was_kernel);
}

ce::DWORD QvrDevice::Init(const char16_t*, const void*) {
  if (!older_build_) LockOsFlash();
  if (!MapRegisters()) return 0;

  device_mutex_ = ce::CreateMutex(0, u"");
  // Manual reset, because the single SetEvent in StopThreads has to release both watch threads.
  watch_stop_ = ce::CreateEvent(1, 0, u"");
  if (!ce::IsValidHandle(device_mutex_) || !ce::IsValidHandle(watch_stop_)) return 0;
  SetPath(u"\\Drivers\\BuiltIn\\qvr");
  recorded_speed_ = QVR_CMD_SPEED_NORMAL;

  // Start-up counts as a resume: PowerKeyActivity ignores the power key until its hold-off has
  // passed since this mark.
  resume_mark_ = StableCounter();
  key_down_ = false;
  key_watch_ = ce::CreateThread([this] { return KeyReleaseWatch(); }, 0, nullptr);

  if (!older_build_) {
    SetReg8(0x28, 3);
    SetReg16(0xC0, 0x0FFF);
    SetReg8(0x48, 0);
  }
  // Every controller interrupt stays masked until the thread that serves them is running.
  SetReg(kEnable, 0);

  ce::DWORD sense = 0;
  // A missing or zero value keeps the hold time already in the shared area.
  if (ReadDword(kQvrPowerKeySenseTime, &sense) && sense != 0) SetSharedWord(shared_area::kPowerKeyHoldTime, sense);
  WriteDword(kQvrPowerOffKeyDisable, 0);

  ce::WORD limit = 0;
  // A failed read gives a limit of 0, which SpeedLimitReached takes as no limit.
  speed_limit_ = ce::E2pRead(kEepromSpeedLimit, 0, &limit, sizeof limit) == 0 ? limit : 0;
  speed_watch_ = ce::CreateThread([this] { return SpeedLimitWatch(); }, 0, nullptr);

  iobox_event_ = ce::CreateEvent(0, 0, u"IOBOXEvent");

  ce::DWORD sysintr = InterruptNumber();
  if (sysintr == 0) sysintr = kDefaultSysintr;
  if (!ist_.Start(sysintr, static_cast<int>(InterruptPriority()), [this] { return HandleInterrupt(); })) {
    // Both watch threads already run at this point and have to end before the register windows go.
    StopThreads();
    UnmapRegisters();
    return 0;
  }

  shared_[shared_area::kStartupClear0] = 0;
  shared_[shared_area::kStartupClear1] = 0;
  {
    DeviceLock g(device_mutex_);
    // Causes left from before the start are acknowledged first, or they would interrupt as soon as
    // the enable bits are set.
    AcknowledgeAll();
    UpdateReg(kEnable, 0, kRunningCauses);
  }
  armed_ = true;
  return 1;
}

// Must not be called with the device mutex held: the waits have no time limit, and the interrupt
// handler takes that mutex.
void QvrDevice::StopThreads() {
  ist_.Stop();
  if (ce::IsValidHandle(watch_stop_)) ce::SetEvent(watch_stop_);
  for (ce::HANDLE* h : {&key_watch_, &speed_watch_}) {
    if (!ce::IsValidHandle(*h)) continue;
    ce::WaitForSingleObject(*h, ce::INFINITE);
    ce::CloseHandle(*h);
    *h = nullptr;
  }
}

ce::BOOL QvrDevice::Deinit() {
  // Masked first, so the controller raises no new interrupt while its thread is being stopped.
  if (pmc_) SetReg(kEnable, 0);
  // Every thread ends before what they use goes.
  StopThreads();
  for (ce::HANDLE* h : {&iobox_event_, &watch_stop_}) {
    if (ce::IsValidHandle(*h)) ce::CloseHandle(*h);
    *h = nullptr;
  }
  UnmapRegisters();
  if (ce::IsValidHandle(device_mutex_)) ce::CloseHandle(device_mutex_);
  device_mutex_ = nullptr;
  return 1;
}

}  // namespace qvr
