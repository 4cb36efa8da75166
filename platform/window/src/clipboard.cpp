// The clipboard: open state in the shared table, the data in a file in the
// terminal's run/ folder (kept in memory by a process outside any terminal).
#include "ce/clipboard.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ce/last_error.h"
#include "ce/terminal.h"
#include "shared_table.h"
#include "window_system.h"

namespace ce {

namespace {

constexpr std::uint32_t kBlockMagic = 0x4B4C4F43;  // "COLK"

// Stands directly in front of the bytes that LocalAlloc hands out. On a 64-bit build it takes 16
// bytes, so the data keeps malloc's alignment.
struct BlockHeader {
  std::size_t size;
  std::uint32_t magic;
  std::uint32_t pad;
};

BlockHeader* HeaderOf(HLOCAL block) {
  if (!block) return nullptr;
  auto* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
  return h->magic == kBlockMagic ? h : nullptr;
}

using Formats = std::map<UINT, std::string>;

struct ClipboardProcess {
  std::mutex lock;
  bool open = false;
  // Set by EmptyClipboard and SetClipboardData. While it is set, pending is the content that
  // counts for the thread that has the clipboard open; otherwise the stored data is.
  bool changed = false;
  Formats pending;                // what this process is putting there
  std::vector<HLOCAL> handed;     // blocks given to the clipboard
  std::vector<HLOCAL> lent;       // blocks GetClipboardData gave out
  Formats private_data;           // outside any terminal
};
ClipboardProcess& P() {
  static auto* p = new ClipboardProcess;
  return *p;
}

std::filesystem::path DataFile() { return Terminal::Current().Run() / "clipboard.bin"; }

Formats ReadData() {
  if (!Terminal::HasCurrent()) return P().private_data;
  Formats f;
  std::ifstream in(DataFile(), std::ios::binary);
  std::uint32_t count = 0;
  // The file is a count, then format, size and bytes for each entry. A missing file reads as an
  // empty clipboard.
  if (!in.read(reinterpret_cast<char*>(&count), 4)) return f;
  for (std::uint32_t i = 0; i < count && i < 64; ++i) {
    std::uint32_t format = 0, size = 0;
    if (!in.read(reinterpret_cast<char*>(&format), 4) || !in.read(reinterpret_cast<char*>(&size), 4)) break;
    // A size over 64 MiB is taken as damage. Reading stops there and the entries before it are
    // kept.
    if (size > (64u << 20)) break;
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), size)) break;
    f[format] = std::move(bytes);
  }
  return f;
}

bool WriteData(const Formats& f) {
  if (!Terminal::HasCurrent()) {
    P().private_data = f;
    return true;
  }
  auto path = DataFile();
  // Written beside the real file and renamed over it, so a reader finds the old content or the
  // new, not a half-written file.
  auto tmp = path;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    std::uint32_t count = static_cast<std::uint32_t>(f.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (auto& [format, bytes] : f) {
      std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
      out.write(reinterpret_cast<const char*>(&format), 4);
      out.write(reinterpret_cast<const char*>(&size), 4);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

bool OpenedHere() {
  bool mine = false;
  win::WithSharedTable([&](win::SharedTable& t) {
    // The clipboard is held by one thread: another thread of the same process does not count as
    // the opener.
    mine = t.clipboard_open_pid == win::CurrentProcessId() && t.clipboard_open_tid == win::CurrentThreadId();
  });
  return mine;
}

void FreeLent(ClipboardProcess& p) {
  for (HLOCAL b : p.lent) LocalFree(b);
  p.lent.clear();
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
  // The 2 GiB limit also keeps the sum with the header size from wrapping round on a 64-bit build.
  if (bytes > (std::size_t{1} << 31)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* raw = (flags & LMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes) : std::malloc(sizeof(BlockHeader) + bytes);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<BlockHeader*>(raw);
  h->size = bytes;
  h->magic = kBlockMagic;
  return static_cast<char*>(raw) + sizeof(BlockHeader);
}

// Null means success; a block that was not recognised comes back unchanged.
HLOCAL LocalFree(HLOCAL block) {
  BlockHeader* h = HeaderOf(block);
  if (!h) {
    if (block) SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  h->magic = 0;
  std::free(h);
  return nullptr;
}

std::size_t LocalSize(HLOCAL block) {
  BlockHeader* h = HeaderOf(block);
  return h ? h->size : 0;
}

BOOL OpenClipboard(HWND owner) {
  bool ok = false;
  win::WithSharedTable([&](win::SharedTable& t) {
    // A holder whose process has gone no longer counts, so a program that ended with the clipboard
    // open does not block the others.
    bool held = t.clipboard_open_pid != 0 && !(t.clipboard_open_pid != win::CurrentProcessId() &&
                                              win::ProcessGone(t.clipboard_open_pid));
    if (held && !(t.clipboard_open_pid == win::CurrentProcessId() && t.clipboard_open_tid == win::CurrentThreadId()))
      return;
    t.clipboard_open_hwnd = win::HandleValue(owner);
    t.clipboard_open_pid = win::CurrentProcessId();
    t.clipboard_open_tid = win::CurrentThreadId();
    ok = true;
  });
  if (!ok) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  auto& p = P();
  std::lock_guard g(p.lock);
  // Opening again from the same thread succeeds too, but starts afresh and drops what was pending.
  p.open = true;
  p.changed = false;
  p.pending.clear();
  return 1;
}

BOOL EmptyClipboard() {
  if (!OpenedHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  auto& p = P();
  std::lock_guard g(p.lock);
  p.pending.clear();
  // Marks the empty set as a change, so that CloseClipboard stores it even if nothing is put in
  // afterwards. Until then the stored data stays as it was.
  p.changed = true;
  // Blocks given to SetClipboardData stay valid after the clipboard is closed and end here, at
  // this process's next EmptyClipboard.
  for (HLOCAL b : p.handed) LocalFree(b);
  p.handed.clear();
  return 1;
}

HLOCAL SetClipboardData(UINT format, HLOCAL data) {
  BlockHeader* h = HeaderOf(data);
  if (!OpenedHere() || !h) {
    SetLastError(!h ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto& p = P();
  std::lock_guard g(p.lock);
  // Without an EmptyClipboard before it, the first change starts from the stored data, so the
  // other formats survive.
  if (!p.changed) p.pending = ReadData();
  // The full size of the block is copied now; later writes to the block do not reach the
  // clipboard.
  p.pending[format] = std::string(static_cast<const char*>(data), h->size);
  p.changed = true;
  p.handed.push_back(data);
  return data;
}

HLOCAL GetClipboardData(UINT format) {
  if (!OpenedHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto& p = P();
  std::lock_guard g(p.lock);
  Formats f = p.changed ? p.pending : ReadData();
  auto it = f.find(format);
  if (it == f.end()) return nullptr;
  // Two zero bytes follow the data, so UTF-16 text is terminated even if it was stored without an
  // end. LocalSize therefore reports 12 for 10 stored bytes.
  HLOCAL b = LocalAlloc(LPTR, it->second.size() + 2);
  if (!b) return nullptr;
  std::memcpy(b, it->second.data(), it->second.size());
  // The clipboard owns this block: CloseClipboard frees it, so a caller that needs the data longer
  // must copy it.
  p.lent.push_back(b);
  return b;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& p = P();
  std::lock_guard g(p.lock);
  // Works without opening the clipboard. Only the thread that has it open sees the pending
  // changes; the others see the stored data.
  Formats f = (p.open && p.changed && OpenedHere()) ? p.pending : ReadData();
  return f.count(format) ? 1 : 0;
}

BOOL CloseClipboard() {
  if (!OpenedHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  auto& p = P();
  bool ok = true;
  std::uint64_t opener = 0;
  {
    std::lock_guard g(p.lock);
    // Stored before the open state is given up below, so the next opener reads the new data.
    if (p.changed) ok = WriteData(p.pending);
    bool changed = p.changed;
    p.open = false;
    p.changed = false;
    p.pending.clear();
    FreeLent(p);
    // The shared table is entered with p.lock held. Code inside WithSharedTable must not take
    // p.lock, or the two could deadlock.
    win::WithSharedTable([&](win::SharedTable& t) {
      opener = t.clipboard_open_hwnd;
      // A session that only read leaves the owner and the sequence number alone.
      if (changed) {
        t.clipboard_owner = opener;
        ++t.clipboard_sequence;
      }
      t.clipboard_open_hwnd = 0;
      t.clipboard_open_pid = 0;
      t.clipboard_open_tid = 0;
    });
  }
  return ok ? 1 : 0;
}

HWND GetClipboardOwner() {
  std::uint64_t owner = 0;
  win::WithSharedTable([&](win::SharedTable& t) { owner = t.clipboard_owner; });
  return win::HandleFromValue(owner);
}

}  // namespace ce
