// QmsDrv's control requests, as any program of the terminal can send them to
// QMS1: through DeviceIoControl: whatever code (of the driver's groups) and
// whatever input and output buffers, the driver answers without reading or
// writing outside them. The stand-in devices behind it run in this process.
// Input: the code's group (first byte, taken among the driver's groups) and
// its low byte, the sizes of the input and output buffers (0 gives none),
// then the input buffer's bytes, then what the caller put in the output
// buffer (zeros where the input ends). The charger check waits as long as
// its caller asks (up to no limit at all): its wait is left at 0, the
// shortest, and the terminal's clock runs while it waits.
#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_entry.h"
#include "in_process_terminal.h"
#include "qms_codes.h"

namespace {

constexpr std::uint8_t kGroups[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0B, 0x0C, 0x0D,
                                    0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x18, 0x19, 0x20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qms_test::InProcessTerminal terminal;  // its drivers stopped and its folder removed at exit
  static const ce::UniqueHandle qms(ce::CreateFile(u"QMS1:", 0, 0, ce::OPEN_EXISTING, 0));
  if (size < 4 || !qms) return 0;
  const ce::DWORD code = (static_cast<ce::DWORD>(kGroups[data[0] % sizeof kGroups]) << 8) | data[1];
  const std::size_t in_size = data[2] % 65;
  const std::size_t out_size = data[3] % 65;
  if (size - 4 < in_size) return 0;
  // Buffers of exactly their sizes, so that a read or write past them shows.
  std::unique_ptr<std::uint8_t[]> in(in_size ? new std::uint8_t[in_size] : nullptr);
  std::unique_ptr<std::uint8_t[]> out(out_size ? new std::uint8_t[out_size] : nullptr);
  if (in_size) std::copy_n(data + 4, in_size, in.get());
  if (out_size) {
    std::fill_n(out.get(), out_size, 0);
    std::copy_n(data + 4 + in_size, std::min(out_size, size - 4 - in_size), out.get());
    if (code == QMS_CODE_CHECK_CHARGER) std::fill_n(out.get(), std::min<std::size_t>(out_size, 4), 0);
  }
  ce::DWORD returned = 0;
  auto call = [&] {
    return ce::DeviceIoControl(qms.get(), code, in.get(), static_cast<ce::DWORD>(in_size), out.get(),
                               static_cast<ce::DWORD>(out_size), &returned);
  };
  if (code == QMS_CODE_CHECK_CHARGER) {
    qms_test::WhileClockRuns(terminal.Clock(), call, 50);
  } else {
    call();
  }
  if (returned > out_size) __builtin_trap();
  return 0;
}
