/*
 * Finds or makes the user's private folder and maps the device table in it, which the processes of
 * one space share. Callers open the space, take the region's lock, usually sweep first, and then
 * look up or take a row and change its slots under that same lock. A row is claimed by writing its
 * root and given back by zeroing it, while gen tells one use of a row from the next. The changes
 * counter stands apart: it can be read without the lock.
 */
#include "space.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ce/own_ids.h"
#include "ce/socket_error.h"

namespace ce::irda {

std::filesystem::path SpaceDir() {
  if (const char* chosen = std::getenv("ORVIK_IRDA_SPACE"); chosen != nullptr && *chosen != '\0') return chosen;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    std::error_code ec;
    if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime) / "orvik-irda";
  }
  return std::filesystem::path("/tmp") / ("orvik-irda-" + std::to_string(::getuid()));
}

namespace {

// The folder must be ours alone: made with mode 0700, or found as a real
// folder of this user that nobody else may enter.
bool PrivateFolder(const std::filesystem::path& dir) {
  // The first mkdir fails when a parent folder is missing, so the parents are made and it is tried
  // once more. A folder that already exists passes here and is judged by the lstat below.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at this path fails the folder test.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::shared_ptr<Space> Space::Open(int* error) {
  auto space = std::make_shared<Space>();
  space->dir_ = SpaceDir();
  if (!PrivateFolder(space->dir_)) {
    *error = WSAENETDOWN;
    return nullptr;
  }
  space->region_ = SharedRegion::Open(space->dir_ / "device-table", sizeof(DeviceTable));
  if (!space->region_) {
    *error = WSAENETDOWN;
    return nullptr;
  }
  return space;
}

std::filesystem::path Space::SocketPath(std::uint32_t id, std::uint32_t lsap) const {
  char name[32];
  std::snprintf(name, sizeof name, "%08X-%u", id, lsap);
  std::filesystem::path path = dir_ / name;
  // sun_path holds 108 bytes on Linux and one is kept for the NUL, so a path of 107 bytes fits and
  // one of 108 does not.
  if (path.native().size() >= sizeof(sockaddr_un::sun_path)) return {};
  return path;
}

std::string RootKey(const std::filesystem::path& root) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(root, ec);
  return (ec ? std::filesystem::absolute(root) : canonical).string();
}

bool OwnerAlive(const Owner& owner) {
  if (owner.pid == 0) return false;
  return owner.pid == ce::OwnPid() || ProcessAlive(owner.pid);
}

void CopyText(char* to, std::size_t room, const std::string& text) {
  // Zeroing first ends the text with a NUL and leaves no old bytes behind it. Longer text is cut
  // to room - 1 bytes, so room must be at least 1.
  std::memset(to, 0, room);
  std::memcpy(to, text.data(), std::min(text.size(), room - 1));
}

// The release here pairs with the acquire in Changes: a reader that sees the new count also sees
// the writes made before it.
void Space::NoteChange() { std::atomic_ref<std::uint32_t>(Table().changes).fetch_add(1, std::memory_order_release); }

std::uint32_t Space::Changes() { return std::atomic_ref<std::uint32_t>(Table().changes).load(std::memory_order_acquire); }

bool Space::RowPresent(int row) {
  const DeviceRow& r = Table().rows[row];
  if (r.root[0] == '\0') return false;
  for (const Owner& s : r.stations)
    if (OwnerAlive(s)) return true;
  return false;
}

void Space::Sweep() {
  for (int i = 0; i < kMaxDevices; ++i) {
    DeviceRow& r = Table().rows[i];
    if (r.root[0] == '\0') continue;
    for (Owner& s : r.stations)
      if (s.pid != 0 && !OwnerAlive(s)) {
        s = Owner{};
        NoteChange();
      }
    for (ListenerSlot& l : r.listeners) {
      if (l.owner.pid != 0 && !OwnerAlive(l.owner)) {
        // The path is built from the slot's lsap, so the file is removed before the slot is
        // cleared.
        const auto path = SocketPath(r.id, l.lsap);
        if (!path.empty()) ::unlink(path.c_str());
        l = ListenerSlot{};
      }
    }
    for (IasSlot& a : r.ias)
      if (a.owner.pid != 0 && !OwnerAlive(a.owner)) a.owner = Owner{};
    // This comes last because a station or listener slot with a pid still set keeps the row.
    FreeRowIfUnused(i);
  }
}

int Space::FindRow(const std::string& root) {
  for (int i = 0; i < kMaxDevices; ++i)
    if (Table().rows[i].root[0] != '\0' && root == Table().rows[i].root) return i;
  return -1;
}

bool Space::SeeEachOther(int a, int b) {
  const DeviceRow& ra = Table().rows[a];
  const DeviceRow& rb = Table().rows[b];
  return ra.out_of_range == 0 && rb.out_of_range == 0 && std::strcmp(ra.room, rb.room) == 0;
}

int Space::FindVisibleRow(std::uint32_t id, int from) {
  for (int i = 0; i < kMaxDevices; ++i) {
    const DeviceRow& r = Table().rows[i];
    if (i != from && r.root[0] != '\0' && r.id == id && SeeEachOther(i, from) && RowPresent(i)) return i;
  }
  return -1;
}

int Space::TakeFreeRow(const std::string& root, const Identity& identity) {
  // A longer root would be cut by CopyText, and FindRow would then never match it.
  if (root.size() > kRootMax) return -1;
  for (int i = 0; i < kMaxDevices; ++i) {
    DeviceRow& r = Table().rows[i];
    if (r.root[0] != '\0') continue;
    std::memset(&r, 0, sizeof r);
    CopyText(r.root, sizeof r.root, root);
    r.gen = ++Table().next_gen;
    NoteChange();
    r.id = identity.id;
    CopyText(r.nickname, sizeof r.nickname, identity.nickname);
    r.pdu_size = identity.pdu_size;
    return i;
  }
  return -1;
}

void Space::FreeRowIfUnused(int row) {
  DeviceRow& r = Table().rows[row];
  // Range and room must outlast the terminal's stations, so either one keeps the row. IAS entries
  // do not keep it and are wiped with it.
  if (r.root[0] == '\0' || r.out_of_range != 0 || r.room[0] != '\0') return;
  for (const Owner& s : r.stations)
    if (s.pid != 0) return;
  for (const ListenerSlot& l : r.listeners)
    if (l.owner.pid != 0) return;
  std::memset(&r, 0, sizeof r);
  NoteChange();
}

}  // namespace ce::irda
