/*
 * Keeps both ends' modem lines in a mapped file, so that a port in one process sees what the port
 * at the other end drives. An end's lines count only while the process whose pid stands beside
 * them lives, so a crash drops them with no cleanup. The cable is held by a pid in the same way,
 * and a status other than 0 needs a plugged cable as well as a living far end.
 */
#include "link_lines.h"

#include <unistd.h>

#include <atomic>

#include "ce/own_ids.h"
#include "ce/serial.h"

namespace ce::serial {

struct LinkLines::Payload {
  std::uint32_t lines[2];
  std::int32_t pid[2];
  std::int32_t cable_pid;
};

namespace {
// A pid of 0 marks a free end or an unplugged cable.
bool HeldByLivingProcess(std::int32_t& pid_word) {
  const std::int32_t pid = std::atomic_ref<std::int32_t>(pid_word).load();
  return pid > 0 && (pid == ce::OwnPid() || ProcessAlive(static_cast<pid_t>(pid)));
}
}  // namespace

std::unique_ptr<LinkLines> LinkLines::Open(const std::filesystem::path& file) {
  auto region = SharedRegion::Open(file, sizeof(Payload));
  if (!region) return nullptr;
  return std::unique_ptr<LinkLines>(new LinkLines(std::move(region)));
}

LinkLines::LinkLines(std::unique_ptr<SharedRegion> region)
    : region_(std::move(region)), payload_(static_cast<Payload*>(region_->Payload())) {}

void LinkLines::Attach(int side, std::uint32_t lines) {
  std::atomic_ref<std::int32_t>(payload_->pid[side]).store(static_cast<std::int32_t>(ce::OwnPid()));
  SetLines(side, lines);
}

void LinkLines::Detach(int side) {
  // The lines go down before the pid is cleared. The other way round, a process that attached in
  // between would have its new lines wiped.
  SetLines(side, 0);
  std::atomic_ref<std::int32_t>(payload_->pid[side]).store(0);
}

void LinkLines::SetLines(int side, std::uint32_t lines) {
  std::atomic_ref<std::uint32_t>(payload_->lines[side]).store(lines);
}

std::uint32_t LinkLines::LinesOf(int side) const {
  if (!HeldByLivingProcess(payload_->pid[side])) return 0;
  return std::atomic_ref<std::uint32_t>(payload_->lines[side]).load();
}

void LinkLines::Plug() { std::atomic_ref<std::int32_t>(payload_->cable_pid).store(static_cast<std::int32_t>(ce::OwnPid())); }
void LinkLines::Unplug() { std::atomic_ref<std::int32_t>(payload_->cable_pid).store(0); }
bool LinkLines::Plugged() const { return HeldByLivingProcess(payload_->cable_pid); }

DWORD LinkLines::StatusSeenBy(int side) const {
  if (!Plugged()) return 0;
  const std::uint32_t other = LinesOf(1 - side);
  DWORD status = 0;
  // DTR alone gives 0x80 | 0x20 = 0xA0; with RTS as well the status is 0xB0.
  if (other & kLineDtr) status |= MS_RLSD_ON | MS_DSR_ON;
  if (other & kLineRts) status |= MS_CTS_ON;
  return status;
}

}  // namespace ce::serial
