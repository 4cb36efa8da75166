#include "open_table.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/own_ids.h"
#include "ce/shared_region.h"

namespace ce {

namespace {

bool Reads(DWORD access) { return (access & GENERIC_READ) != 0; }
bool Writes(DWORD access) { return (access & GENERIC_WRITE) != 0; }

// Two opens of one file clash when one of them reads or writes and the other
// does not share that. An open for neither (attributes only) takes no part.
bool Clash(DWORD a_access, DWORD a_share, DWORD b_access, DWORD b_share) {
  if (!(Reads(a_access) || Writes(a_access)) || !(Reads(b_access) || Writes(b_access))) return false;
  if (Reads(a_access) && !(b_share & FILE_SHARE_READ)) return true;
  if (Writes(a_access) && !(b_share & FILE_SHARE_WRITE)) return true;
  if (Reads(b_access) && !(a_share & FILE_SHARE_READ)) return true;
  if (Writes(b_access) && !(a_share & FILE_SHARE_WRITE)) return true;
  return false;
}

std::uint64_t OwnStartTime() {
  static pid_t cached_pid = 0;
  static std::uint64_t cached = 0;
  pid_t pid = ce::OwnPid();
  if (pid != cached_pid) {
    cached = ProcessStartTime(pid);
    cached_pid = pid;
  }
  return cached;
}

bool Alive(const OpenRecord& r) {
  if (r.pid == ce::OwnPid()) return r.start_time == OwnStartTime();
  return ProcessAlive(r.pid) && ProcessStartTime(r.pid) == r.start_time;
}

// True for a live entry of the file; an entry of an ended process is freed.
bool LiveEntryOf(OpenRecord& r, std::uint64_t dev, std::uint64_t ino) {
  if (r.serial == 0 || r.dev != dev || r.ino != ino) return false;
  if (Alive(r)) return true;
  r.serial = 0;
  return false;
}

}  // namespace

std::uint64_t ProcessStartTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // Fields after the command: state is field 3, start time field 22.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) return std::stoull(field);
  return 0;
}

DWORD OpenTable::CheckShare(std::uint64_t dev, std::uint64_t ino, DWORD access, DWORD share) {
  for (std::uint32_t i = 0; i < used && i < kCapacity; ++i) {
    OpenRecord& r = records[i];
    if (!LiveEntryOf(r, dev, ino)) continue;
    if (Clash(access, share, r.access, r.share)) return ERROR_SHARING_VIOLATION;
  }
  return 0;
}

bool OpenTable::AnyOpen(std::uint64_t dev, std::uint64_t ino) {
  for (std::uint32_t i = 0; i < used && i < kCapacity; ++i)
    if (LiveEntryOf(records[i], dev, ino)) return true;
  return false;
}

bool OpenTable::Add(std::uint64_t dev, std::uint64_t ino, DWORD access, DWORD share, OpenSlot* slot) {
  OpenRecord* free_record = nullptr;
  for (auto& r : records) {
    if (r.serial == 0) {
      free_record = &r;
      break;
    }
  }
  if (free_record == nullptr) {
    // Full: free the entries of ended processes and look again.
    for (auto& r : records)
      if (r.serial != 0 && !Alive(r)) r.serial = 0;
    for (auto& r : records)
      if (r.serial == 0) {
        free_record = &r;
        break;
      }
  }
  if (free_record == nullptr) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return false;
  }
  OpenRecord& r = *free_record;
  r.dev = dev;
  r.ino = ino;
  r.pid = ce::OwnPid();
  r.start_time = OwnStartTime();
  r.access = access;
  r.share = share;
  r.serial = ++next_serial;
  slot->index = static_cast<std::uint32_t>(free_record - records);
  if (slot->index >= used) used = slot->index + 1;
  slot->serial = r.serial;
  return true;
}

void OpenTable::Remove(const OpenSlot& slot) {
  if (slot.serial == 0 || slot.index >= kCapacity) return;
  OpenRecord& r = records[slot.index];
  // A forked child holds copies of its parent's objects: never drop the parent's entries.
  if (r.serial == slot.serial && r.pid == ce::OwnPid()) r.serial = 0;
}

}  // namespace ce
