// The terminal's top-level window list and foreground window.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "ce/shared_region.h"
#include "ce/terminal.h"
#include "remote.h"
#include "shared_table.h"
#include "window_system.h"

namespace ce::win {

namespace {

// The table of the process's terminal. A process belongs to one terminal;
// when a test moves the process to another terminal, the table follows.
struct TableHolder {
  // Guards the holder's members, and the contents of the private table too; a region's contents
  // have the region's own guard.
  std::mutex lock;
  // The terminal folder the open table belongs to; empty outside any terminal.
  std::filesystem::path root;
  std::unique_ptr<SharedTable> private_table;
  std::unique_ptr<SharedRegion> region;
  // Tables of terminals the process has left; kept, as a thread may still be
  // using one.
  std::vector<std::unique_ptr<SharedRegion>> left;
};

// Never destroyed, so the exit handler can still reach the table while the process ends.
TableHolder& Holder() {
  static auto* h = new TableHolder;
  return *h;
}

// Opens (or re-opens) the table for the current terminal; Holder().lock held.
void Follow(TableHolder& h) {
  std::filesystem::path root = Terminal::HasCurrent() ? Terminal::Current().Root() : std::filesystem::path();
  if ((h.region || h.private_table) && root == h.root) return;
  h.root = root;
  // Moved aside rather than closed, because WithSharedTable uses a region after it has let go of
  // the holder's lock.
  if (h.region) h.left.push_back(std::move(h.region));
  // The private table can be freed at once: its users hold the lock for as long as they touch it.
  h.private_table.reset();
  if (!root.empty()) {
    auto run = Terminal::Current().Run();
    std::error_code ec;
    std::filesystem::create_directories(run, ec);
    ::chmod(run.c_str(), 0700);
    h.region = SharedRegion::Open(run / "windows.v2", sizeof(SharedTable));
  }
  // Without a terminal, or when the region does not open, the process sees only its own windows.
  // The new table is all zero, which means every entry is free.
  if (!h.region) h.private_table = std::make_unique<SharedTable>();
}

// The last place is kept for the terminator, so a 64-character field holds 63 characters of text.
// A cap of 0 is not allowed.
void CopyText(char16_t* dst, std::size_t cap, std::u16string_view src) {
  std::size_t n = std::min(cap - 1, src.size());
  std::copy_n(src.begin(), n, dst);
  dst[n] = 0;
}

// The z value is left out; SharedWindows takes it from the entry for sorting.
SharedWindowInfo InfoOf(const SharedTopLevel& e) {
  SharedWindowInfo i;
  i.hwnd = HandleFromValue(e.hwnd);
  i.owner = HandleFromValue(e.owner);
  i.pid = e.pid;
  i.tid = e.tid;
  i.style = e.style;
  i.ex_style = e.ex_style;
  i.rect = RECT{e.rect[0], e.rect[1], e.rect[2], e.rect[3]};
  i.message_box = (e.flags & kFlagMessageBox) != 0;
  i.class_name = e.class_name;
  i.title = e.title;
  return i;
}

SharedTopLevel* Entry(SharedTable& t, std::uint64_t hwnd) {
  for (auto& e : t.windows)
    if (e.hwnd == hwnd) return &e;
  return nullptr;
}

// Clears the entries of processes that have gone.
void Purge(SharedTable& t) {
  // This process is plainly alive, so its own entries are skipped without asking.
  std::uint32_t me = CurrentProcessId();
  for (auto& e : t.windows)
    if (e.hwnd && e.pid != me && ProcessGone(e.pid)) {
      // The foreground goes with its entry, or it would name a window that is no longer listed.
      if (t.foreground == e.hwnd) t.foreground = 0;
      e = SharedTopLevel{};
    }
  for (auto& h : t.hotkeys)
    if (h.hwnd && h.pid != me && ProcessGone(h.pid)) h = SharedHotKey{};
  for (auto& i : t.tray)
    if (i.hwnd && i.pid != me && ProcessGone(i.pid)) i = SharedTrayIcon{};
}

void Raise(SharedTable& t, std::uint64_t hwnd, int depth) {
  auto* e = Entry(t, hwnd);
  // The depth limit ends the recursion if owners form a ring.
  if (!e || depth > 16) return;
  // A higher z is nearer the front. Owned windows are numbered after their owner: with the counter
  // at 7, the owner gets 8 and its dialog 9.
  e->z = ++t.z_counter;
  // Owned windows stay above their owner.
  for (auto& o : t.windows)
    if (o.hwnd && o.owner == hwnd) Raise(t, o.hwnd, depth + 1);
}

// Removes this process's entries when it ends.
void WithdrawAllAtExit() {
  std::uint32_t me = CurrentProcessId();
  WithSharedTable([&](SharedTable& t) {
    for (auto& e : t.windows)
      if (e.hwnd && e.pid == me) {
        if (t.foreground == e.hwnd) t.foreground = 0;
        e = SharedTopLevel{};
      }
    for (auto& h : t.hotkeys)
      if (h.hwnd && h.pid == me) h = SharedHotKey{};
    for (auto& i : t.tray)
      if (i.hwnd && i.pid == me) i = SharedTrayIcon{};
  });
}

}  // namespace

bool ProcessGone(std::uint32_t pid) { return !ProcessAlive(static_cast<pid_t>(pid)); }

// Follows the process's current terminal on each call. `fn` must not call this function again:
// with the private table the holder's lock, which is not recursive, is still held while it runs.
void WithSharedTable(const std::function<void(SharedTable&)>& fn) {
  auto& h = Holder();
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit(WithdrawAllAtExit); });
  std::unique_lock g(h.lock);
  Follow(h);
  if (h.region) {
    SharedRegion* region = h.region.get();
    // Released before waiting for the region, so a wait for another process does not hold up the
    // holder. The pointer stays good because Follow keeps the regions it leaves.
    g.unlock();
    SharedRegion::Guard rg(*region);
    fn(*static_cast<SharedTable*>(region->Payload()));
    return;
  }
  fn(*h.private_table);
}

// Adds the window's entry or refreshes it. The entry is built before the table is locked, which
// keeps the locked part short.
void PublishTopLevel(const Window& w) {
  EnsureEndpoint();
  std::uint64_t hwnd = HandleValue(w.hwnd);
  SharedTopLevel copy{};
  copy.hwnd = hwnd;
  copy.owner = HandleValue(w.owner);
  copy.pid = CurrentProcessId();
  copy.tid = w.queue ? w.queue->thread_id : 0;
  copy.style = w.style;
  copy.ex_style = w.ex_style;
  copy.rect[0] = w.rect.left;
  copy.rect[1] = w.rect.top;
  copy.rect[2] = w.rect.right;
  copy.rect[3] = w.rect.bottom;
  copy.flags = w.message_box ? kFlagMessageBox : 0;
  CopyText(copy.class_name, 64, w.cls ? std::u16string_view(w.cls->name) : std::u16string_view());
  CopyText(copy.title, 128, w.text);
  WithSharedTable([&](SharedTable& t) {
    auto* e = Entry(t, hwnd);
    if (!e) {
      // Done only for a new window, to win back the slots of ended processes before looking for a
      // free one.
      Purge(t);
      for (auto& f : t.windows)
        if (f.hwnd == 0) {
          e = &f;
          // A new window starts at the front of the z-order.
          copy.z = ++t.z_counter;
          break;
        }
      if (!e) return;  // the list is full: the window works but others cannot find it
    } else {
      // A refresh keeps its place, so a new title or style does not raise the window.
      copy.z = e->z;
    }
    *e = copy;
  });
}

void WithdrawTopLevel(HWND hwnd) {
  WithSharedTable([&](SharedTable& t) {
    auto* e = Entry(t, HandleValue(hwnd));
    if (!e) return;
    // Compared before the entry is cleared, as clearing it wipes the handle.
    if (t.foreground == e->hwnd) t.foreground = 0;
    *e = SharedTopLevel{};
  });
}

void RaiseTopLevel(HWND hwnd) {
  WithSharedTable([&](SharedTable& t) { Raise(t, HandleValue(StripHandleFlags(hwnd)), 0); });
}

std::vector<SharedWindowInfo> SharedWindows() {
  std::vector<std::pair<std::pair<bool, std::uint64_t>, SharedWindowInfo>> list;
  WithSharedTable([&](SharedTable& t) {
    Purge(t);
    for (auto& e : t.windows)
      if (e.hwnd) list.push_back({{(e.ex_style & WS_EX_TOPMOST) != 0, e.z}, InfoOf(e)});
  });
  // Front to back: topmost windows come first, then the higher z, so a topmost window with z 3
  // precedes an ordinary one with z 9.
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first > b.first; });
  std::vector<SharedWindowInfo> out;
  for (auto& [k, v] : list) out.push_back(v);
  return out;
}

std::vector<HWND> TopLevelWindowsOfTerminal() {
  std::vector<HWND> out;
  for (auto& i : SharedWindows()) out.push_back(i.hwnd);
  return out;
}

bool SharedWindow(HWND hwnd, SharedWindowInfo* info) {
  bool found = false;
  std::uint64_t v = HandleValue(StripHandleFlags(hwnd));
  WithSharedTable([&](SharedTable& t) {
    auto* e = Entry(t, v);
    if (!e) return;
    // An entry left by an ended process is cleared on the spot and reported as not found. `info`
    // may be null when only the answer matters.
    if (e->pid != CurrentProcessId() && ProcessGone(e->pid)) {
      *e = SharedTopLevel{};
      return;
    }
    found = true;
    if (info) *info = InfoOf(*e);
  });
  return found;
}

HWND SharedForeground() {
  std::uint64_t fg = 0;
  WithSharedTable([&](SharedTable& t) {
    auto* e = Entry(t, t.foreground);
    // A foreground window that is no longer listed, or whose process has ended, is forgotten, and
    // the caller gets a null handle.
    if (!e || (e->pid != CurrentProcessId() && ProcessGone(e->pid))) {
      t.foreground = 0;
      return;
    }
    fg = t.foreground;
  });
  return HandleFromValue(fg);
}

void SetSharedForeground(HWND hwnd) {
  hwnd = StripHandleFlags(hwnd);
  std::uint64_t old = 0;
  WithSharedTable([&](SharedTable& t) {
    // The old value is read and replaced under one lock, so two callers cannot both take the same
    // window for their predecessor. The deactivation follows after the lock is released.
    old = t.foreground;
    t.foreground = HandleValue(hwnd);
  });
  // The window that had the foreground loses its activation when a window of
  // another thread takes it.
  HWND was = HandleFromValue(old);
  if (!was || was == hwnd) return;
  if (IsLocalHandle(was)) {
    auto a = Find(was);
    auto b = Find(hwnd);
    // Windows that share a queue are left alone here; the old one is deactivated only when the new
    // one is on another queue or is not found in this process.
    if (a && (!b || a->queue != b->queue)) DeactivateLocal(was);
  } else if (!hwnd || HandleProcess(was) != HandleProcess(hwnd)) {
    // The old window's process is told only when the foreground leaves it, or when no window takes
    // over.
    RemoteDeactivate(was);
  }
}

}  // namespace ce::win
