// The power management controller device: start-up and shut-down, the control
// codes and the processor speed, suspend, the controller's interrupts and the
// power key, the two watch threads, and the controller's state across a
// power-off. One class for both builds of the driver; the older build leaves
// out the flash lock and the start-up register writes, does not switch the
// processor's interrupts off before a reset, and does not look at the
// power-off request of the status register.
#pragma once
#include <array>
#include <atomic>
#include <mutex>

#include "ce/handle.h"
#include "ist_thread.h"
#include "qvr_codes.h"
#include "stream_device.h"

namespace qvr {

class QvrDevice : public StreamDevice {
 public:
  explicit QvrDevice(bool older_build);
  ~QvrDevice() override;

  ce::DWORD Init(const char16_t* registry_path, const void* bus_context) override;
  ce::BOOL Deinit() override;
  ce::BOOL IOControl(OpenContext* open, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                     ce::DWORD out_size, ce::DWORD* returned) override;
  ce::DWORD PowerDown(ce::DWORD arg) override;
  ce::DWORD PowerUp(ce::DWORD arg) override;
  ce::BOOL MapRegisters() override;
  void UnmapRegisters() override;

  // The controller's interrupt: answers TRUE so that the thread goes on.
  ce::BOOL HandleInterrupt();

 private:
  // ---- registers ----
  ce::DWORD Reg(ce::DWORD offset) const;
  void SetReg(ce::DWORD offset, ce::DWORD value);
  void SetReg8(ce::DWORD offset, ce::BYTE value);
  void SetReg16(ce::DWORD offset, ce::WORD value);
  // Read-modify-write of a register (0x94, 0xA8, 0x78), under the register lock.
  void UpdateReg(ce::DWORD offset, ce::DWORD clear, ce::DWORD set);
  ce::DWORD ReadConfigWord() const;
  // Two reads of the counter that agree; 0 when none do in 1000 tries.
  ce::DWORD StableCounter() const;
  void AcknowledgeAll();
  ce::DWORD SharedWord(ce::DWORD offset) const;
  void SetSharedWord(ce::DWORD offset, ce::DWORD value);

  // ---- start-up ----
  void LockOsFlash();
  void StopThreads();

  // ---- speed and suspend (device mutex held where said) ----
  ce::BOOL Command(QvrCommand command);  // under the device mutex
  ce::BOOL SetSpeed(QvrCommand speed);
  bool SpeedLimitReached() const;
  void ReloadWakeBits();  // under the device mutex
  void SuspendSequence();
  [[noreturn]] void ResetTerminal();

  // ---- interrupts and the power key ----
  // Each answers whether the terminal was suspended (and has resumed).
  bool PowerOffWithCause(ce::DWORD cause);
  bool PowerKeyRule(bool high_speed);
  bool PowerKeyActivity();
  void WriteCause(ce::DWORD cause);

  ce::DWORD KeyReleaseWatch();
  ce::DWORD SpeedLimitWatch();

  // The device mutex, held by a scope.
  class DeviceLock {
   public:
    explicit DeviceLock(ce::HANDLE mutex);
    ~DeviceLock();
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

   private:
    ce::HANDLE mutex_;
  };

  const bool older_build_;
  volatile ce::BYTE* shared_ = nullptr;
  volatile ce::BYTE* pmc_ = nullptr;
  volatile ce::BYTE* interrupt_controller_ = nullptr;

  ce::HANDLE device_mutex_ = nullptr;
  std::mutex register_lock_;

  std::atomic<QvrCommand> recorded_speed_{QVR_CMD_SPEED_NORMAL};
  std::atomic<bool> restore_{false};
  std::atomic<ce::DWORD> hold_off_{5};
  std::atomic<ce::DWORD> resume_mark_{0};
  ce::DWORD speed_limit_ = 0;

  // Power-key state.
  std::atomic<bool> armed_{false};
  std::atomic<bool> key_down_{false};
  std::atomic<ce::DWORD> first_key_time_{0};
  std::atomic<ce::DWORD> last_key_time_{0};
  std::atomic<bool> notice_posted_{false};

  std::array<ce::DWORD, 19> saved_{};

  ce::HANDLE iobox_event_ = nullptr;
  ce::HANDLE idle_event_ = nullptr;
  ce::HANDLE watch_stop_ = nullptr;
  ce::HANDLE key_watch_ = nullptr;
  ce::HANDLE speed_watch_ = nullptr;
  IstThread ist_;
};

}  // namespace qvr
