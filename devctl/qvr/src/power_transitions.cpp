// The controller across a power-off: its registers saved on the way down and
// restored on the way up, the power key disarmed until it is let go.
#include "platform_shared_area.h"
#include "controller_registers.h"
#include "qvr_device.h"

namespace qvr {

namespace {

// The 19 words the controller does not keep while the terminal is off.
constexpr ce::DWORD kSavedOffsets[] = {0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x20, 0x24, 0x28, 0x2C,
                                       0x44, 0x48, 0x4C, 0x50, 0x54, 0x58, 0x5C, 0x60, 0x64};
static_assert(sizeof kSavedOffsets / sizeof kSavedOffsets[0] == 19);

}  // namespace

ce::DWORD QvrDevice::PowerDown(ce::DWORD arg) {
  if (pmc_ == nullptr) return arg;
  SetReg(kEnable, 0);
  for (std::size_t i = 0; i < saved_.size(); ++i) saved_[i] = Reg(kSavedOffsets[i]);
  return arg;
}

ce::DWORD QvrDevice::PowerUp(ce::DWORD arg) {
  if (pmc_ == nullptr) return arg;
  for (std::size_t i = 0; i < saved_.size(); ++i) SetReg(kSavedOffsets[i], saved_[i]);
  UpdateReg(kResumeBits, 0, 0x50);
  SetSharedWord(shared_area::kResumeMark, 1);
  resume_mark_ = StableCounter();
  key_down_ = false;
  notice_posted_ = false;
  AcknowledgeAll();
  UpdateReg(kEnable, 0, kRunningCauses);
  armed_ = true;
  return arg;
}

}  // namespace qvr
