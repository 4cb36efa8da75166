/*
 * Copies the whole 1024-byte block out of kernel memory for each read and decodes the requested
 * 16-bit words from the copy. A request must match the field table before a lock is taken or
 * memory touched. The read then holds the named mutex and the driver's flash lock, runs in kernel
 * mode, and reports a memory fault as a result code instead of an exception.
 */
#include "flash_block.h"

#include <algorithm>
#include <cstring>

#include "ce/register_access.h"
#include "ce/sync.h"
#include "qms_driver.h"

namespace qmsdrv {

namespace {

constexpr ce::DWORD kBlockAddress = 0xBA2C0000;
constexpr ce::DWORD kBlockBytes = 1024;

// The fields that may be read: first word and the most words a read may take.
struct Field {
  ce::DWORD first;
  ce::DWORD most;
};
// The lookup matches the first word exactly, so each permitted start needs its own entry. Entries
// 22 to 29 shrink from 8 words to 1, so no read starting there goes past word 29.
constexpr Field kEromFieldTable[] = {{6, 2},  {7, 1},  {8, 1},  {10, 1}, {12, 1}, {14, 1}, {16, 1}, {18, 4}, {19, 3},
                                     {22, 8}, {23, 7}, {24, 6}, {25, 5}, {26, 4}, {27, 3}, {28, 2}, {29, 1}};

// The named mutex, taken for the life of one read.
class EromMutex {
 public:
  EromMutex() : m_(ce::CreateMutex(0, u"EromMutex")) {
    if (m_) ce::WaitForSingleObject(m_, ce::INFINITE);
  }
  ~EromMutex() {
    if (!m_) return;
    ce::ReleaseMutex(m_);
    ce::CloseHandle(m_);
  }
  EromMutex(const EromMutex&) = delete;
  EromMutex& operator=(const EromMutex&) = delete;

 private:
  ce::HANDLE m_;
};

}  // namespace

int ReadFlashBlock(QmsDriver& d, ce::DWORD first, ce::DWORD count, ce::WORD* out) {
  const auto* field = std::find_if(std::begin(kEromFieldTable), std::end(kEromFieldTable),
                                   [&](const Field& f) { return f.first == first; });
  // A refusal returns before out is written, so the caller's initial values stay in place.
  if (count == 0 || field == std::end(kEromFieldTable) || count > field->most) return kFlashReadRefused;
  std::fill(out, out + count, ce::WORD{0});
  EromMutex erom;
  std::lock_guard g(d.flash_lock);
  int result = kFlashReadDone;
  // The previous mode is kept because a caught fault and a normal finish both continue to the
  // restoring call below.
  const ce::BOOL was_kernel = ce::SetKMode(1);
  try {
    auto* at_block = static_cast<volatile ce::BYTE*>(ce::StaticKernelAddress(kBlockAddress));
    if (at_block == nullptr) throw ce::AccessViolation(kBlockAddress);
    ce::BYTE block[kBlockBytes];
    ce::READ_REGISTER_BUFFER_UCHAR(at_block, block, sizeof block);
    for (ce::DWORD i = 0; i < count; ++i) {
      // Words are stored low byte first: word 8 comes from bytes 16 and 17, with byte 17 as the
      // high half.
      const ce::DWORD at = 2 * (first + i);
      out[i] = static_cast<ce::WORD>(block[at] | (block[at + 1] << 8));
    }
  } catch (const ce::AccessViolation&) {
    std::fill(out, out + count, ce::WORD{0});
    result = kFlashReadMemoryFault;
  }
  ce::SetKMode(was_kernel);
  return result;
}

}  // namespace qmsdrv
