// The controller's registers and the shared RAM as the device reaches them.
#include "ce/register_access.h"
#include "ce/sync.h"
#include "config_word.h"
#include "platform_shared_area.h"
#include "qvr_device.h"

namespace qvr {

namespace {
constexpr ce::DWORD kPending = 0x90;
constexpr ce::DWORD kConfig = 0xA8;
constexpr ce::DWORD kCounter = 0xD0;
constexpr int kCounterTries = 1000;
}  // namespace

// The offset counts bytes, as pmc_ is a byte pointer. Nothing here tests for null, so the
// registers must be mapped first; PowerDown and PowerUp check pmc_ before they come here.
ce::DWORD QvrDevice::Reg(ce::DWORD offset) const {
  return ce::READ_REGISTER_ULONG(reinterpret_cast<volatile ce::DWORD*>(pmc_ + offset));
}

void QvrDevice::SetReg(ce::DWORD offset, ce::DWORD value) {
  ce::WRITE_REGISTER_ULONG(reinterpret_cast<volatile ce::DWORD*>(pmc_ + offset), value);
}

void QvrDevice::SetReg8(ce::DWORD offset, ce::BYTE value) { ce::WRITE_REGISTER_UCHAR(pmc_ + offset, value); }

void QvrDevice::SetReg16(ce::DWORD offset, ce::WORD value) {
  ce::WRITE_REGISTER_USHORT(reinterpret_cast<volatile ce::WORD*>(pmc_ + offset), value);
}

// The lock makes the read and the write one step, so two threads changing different bits do not
// undo each other. Clearing comes before setting: 0x03 with clear 0x01 and set 0x40 becomes 0x42,
// and a bit in both masks ends up set.
void QvrDevice::UpdateReg(ce::DWORD offset, ce::DWORD clear, ce::DWORD set) {
  std::lock_guard g(register_lock_);
  // This register holds its word encoded, so the masks apply to the decoded form.
  if (offset == kConfig) {
    SetReg(kConfig, EncodeConfigWord((DecodeConfigWord(Reg(kConfig)) & ~clear) | set));
  } else {
    SetReg(offset, (Reg(offset) & ~clear) | set);
  }
}

ce::DWORD QvrDevice::ReadConfigWord() const { return DecodeConfigWord(Reg(kConfig)); }

ce::DWORD QvrDevice::StableCounter() const {
  for (int i = 0; i < kCounterTries; ++i) {
    const ce::DWORD a = Reg(kCounter);
    if (Reg(kCounter) == a) return a;
  }
  return 0;
}

// Writes back just the bits that were read as pending; a cause that arrives after the read is not
// in the value written.
void QvrDevice::AcknowledgeAll() { SetReg(kPending, Reg(kPending)); }

ce::DWORD QvrDevice::SharedWord(ce::DWORD offset) const { return shared_area::ReadWord(shared_, offset); }

void QvrDevice::SetSharedWord(ce::DWORD offset, ce::DWORD value) { shared_area::WriteWord(shared_, offset, value); }

QvrDevice::DeviceLock::DeviceLock(ce::HANDLE mutex) : mutex_(mutex) { ce::WaitForSingleObject(mutex_, ce::INFINITE); }

QvrDevice::DeviceLock::~DeviceLock() { ce::ReleaseMutex(mutex_); }

}  // namespace qvr
