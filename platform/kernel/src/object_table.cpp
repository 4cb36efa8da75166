/*
 * Keeps kernel objects and their holders in shared memory and gives each process one ObjectTable
 * per run folder. Callers get the table from Current, take a Lock, and then find or make a slot;
 * an ObjectRef names it from then on, and Get checks that reference each time. Holder rows count
 * each process's holds, and an object is freed when its last row goes, either through DropHolder
 * or when a search or sweep finds its processes dead. Tables are never deleted, so plain pointers
 * to them stay valid until the process ends.
 */
#include "object_table.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "ce/last_error.h"
#include "ce/own_ids.h"
#include "ce/terminal.h"

namespace ce::kernel {

namespace {

constexpr const char* kTableFile = "kernel-objects";

struct Tables {
  std::mutex lock;
  std::map<std::filesystem::path, ObjectTable*> by_run_dir;
  std::filesystem::path private_dir;
};

Tables& TheTables() {
  static auto* t = new Tables;  // lives to the process's end: threads may still wait at exit
  return *t;
}

void RemovePrivateDir() {
  std::error_code ec;
  std::filesystem::remove_all(TheTables().private_dir, ec);
}

// A run/ folder for a process that belongs to no terminal (library unit tests):
// its objects are its own.
std::filesystem::path PrivateRunDir(Tables& t) {
  // Made once and then reused, so later calls find the same table. mkdtemp makes the folder with
  // access for its owner only.
  if (t.private_dir.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvik-objects-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    t.private_dir = tmpl;
    std::atexit(RemovePrivateDir);
  }
  return t.private_dir;
}

// The table this thread has locked and how many Lock objects are nested on it. There is room for
// one table, so a thread must leave one table's lock before it takes another's.
thread_local ObjectTable* t_held = nullptr;
thread_local int t_depth = 0;

}  // namespace

pid_t CurrentPid() { return ce::OwnPid(); }
pid_t CurrentTid() { return ce::OwnTid(); }

ObjectTable::ObjectTable(std::unique_ptr<SharedRegion> region, std::filesystem::path run_dir)
    : region_(std::move(region)), run_dir_(std::move(run_dir)) {}

ObjectTable* ObjectTable::Current() {
  auto& t = TheTables();
  // Held until the new table is stored, so that two threads cannot open the same folder twice.
  // Lock and the waits compare tables by pointer and rely on there being one for each folder.
  std::lock_guard g(t.lock);
  std::filesystem::path run_dir = Terminal::HasCurrent() ? Terminal::Current().Run() : PrivateRunDir(t);
  if (run_dir.empty()) return nullptr;
  auto it = t.by_run_dir.find(run_dir);
  if (it != t.by_run_dir.end()) return it->second;
  std::error_code ec;
  if (!std::filesystem::exists(run_dir, ec)) {
    std::filesystem::create_directories(run_dir, ec);
    ::chmod(run_dir.c_str(), 0700);
  }
  auto region = SharedRegion::Open(run_dir / kTableFile, sizeof(TableData));
  if (!region) return nullptr;
  auto* table = new ObjectTable(std::move(region), run_dir);
  {
    // Clears out objects left by processes that died before this one opened the table.
    Lock lock(*table);
    table->SweepAll();
  }
  t.by_run_dir.emplace(run_dir, table);
  return table;
}

void ObjectTable::BroadcastAll() {
  auto& t = TheTables();
  std::lock_guard g(t.lock);
  for (auto& [dir, table] : t.by_run_dir) table->Region().Broadcast();
}

ObjectSlot* ObjectTable::Get(const ObjectRef& ref) {
  if (ref.slot >= kMaxObjects) return nullptr;
  ObjectSlot& s = Data().objects[ref.slot];
  // The id tells a reused slot from the old object: a reference to slot 5 with id 12 is stale once
  // slot 5 holds id 40.
  if (s.kind == Kind::kFree || s.id != ref.id) return nullptr;
  return &s;
}

ObjectSlot* ObjectTable::Find(std::u16string_view name, ObjectRef* ref) {
  auto& d = Data();
  for (std::uint32_t i = 0; i < kMaxObjects; ++i) {
    ObjectSlot& s = d.objects[i];
    if (s.kind == Kind::kFree || s.name_len != name.size() || name.empty()) continue;
    if (std::u16string_view(s.name, s.name_len) != name) continue;
    // When all its holders are dead the object is freed and reported as not found, so a create
    // goes on to make a fresh one under that name.
    if (!ClearDeadHolders(i)) {
      Free(i);
      return nullptr;
    }
    *ref = ObjectRef{i, s.id};
    return &s;
  }
  return nullptr;
}

ObjectSlot* ObjectTable::Make(Kind kind, std::u16string_view name, ObjectRef* ref) {
  auto& d = Data();
  // The second attempt follows a sweep, which can free both object slots and holder rows. The name
  // must fit the slot; CreateOrOpen has checked its length.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (std::uint32_t i = 0; i < kMaxObjects; ++i) {
      ObjectSlot& s = d.objects[i];
      if (s.kind != Kind::kFree) continue;
      std::memset(&s, 0, sizeof s);
      // The kind and id must be in place before AddHolder, which looks the slot up through Get.
      s.kind = kind;
      s.id = ++d.next_id;
      s.name_len = static_cast<std::uint32_t>(name.size());
      std::copy(name.begin(), name.end(), s.name);
      *ref = ObjectRef{i, s.id};
      if (!AddHolder(*ref)) {
        Free(i);
        break;
      }
      return &s;
    }
    SweepAll();  // full: objects of dead processes may be in the way
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

bool ObjectTable::AddHolder(const ObjectRef& ref) {
  if (!Get(ref)) return false;
  auto& d = Data();
  const pid_t pid = CurrentPid();
  HolderSlot* free_slot = nullptr;
  // The whole array is searched before a free row is used, since this process's own row may lie
  // behind a free one and must not be doubled.
  for (auto& h : d.holders) {
    if (h.object == ref.slot + 1 && h.pid == pid) {
      ++h.refs;
      return true;
    }
    if (h.object == 0 && free_slot == nullptr) free_slot = &h;
  }
  if (free_slot == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  *free_slot = HolderSlot{ref.slot + 1, pid, 1};
  return true;
}

void ObjectTable::DropHolder(const ObjectRef& ref) {
  if (!Get(ref)) return;
  auto& d = Data();
  const pid_t pid = CurrentPid();
  bool others = false;
  for (auto& h : d.holders) {
    if (h.object != ref.slot + 1) continue;
    if (h.pid == pid) {
      if (--h.refs == 0) h = HolderSlot{};
    }
    // Looked at after the decrement, so holds that this process still has count too: going from 2
    // to 1 keeps the object, from 1 to 0 frees it if no other row is left.
    if (h.object != 0) others = true;
  }
  if (!others) Free(ref.slot);
}

std::filesystem::path ObjectTable::MappingFile(std::uint64_t id) const {
  return run_dir_ / ("mapping-" + std::to_string(id));
}

void ObjectTable::Free(std::uint32_t slot) {
  auto& d = Data();
  ObjectSlot& s = d.objects[slot];
  // The file's name comes from the id, so it is removed before the slot is zeroed.
  if (s.kind == Kind::kMapping) {
    std::error_code ec;
    std::filesystem::remove(MappingFile(s.id), ec);
  }
  // Wakes waiters on the object; they find the reference stale and their wait fails.
  if (s.kind == Kind::kMutex || s.kind == Kind::kEvent) region_->Broadcast();
  std::memset(&s, 0, sizeof s);
  for (auto& h : d.holders)
    if (h.object == slot + 1) h = HolderSlot{};
}

bool ObjectTable::ClearDeadHolders(std::uint32_t slot) {
  bool any = false;
  const pid_t self = CurrentPid();
  for (auto& h : Data().holders) {
    if (h.object != slot + 1) continue;
    // Only clears rows; the caller must free the slot when false comes back.
    if (h.pid != self && !ProcessAlive(h.pid)) {
      h = HolderSlot{};
      continue;
    }
    any = true;
  }
  return any;
}

void ObjectTable::SweepAll() {
  auto& d = Data();
  for (std::uint32_t i = 0; i < kMaxObjects; ++i)
    if (d.objects[i].kind != Kind::kFree && !ClearDeadHolders(i)) Free(i);
}

Lock::Lock(ObjectTable& table) : table_(table) {
  // An inner Lock takes no guard and only raises the depth, from 1 to 2 for instance; the region
  // is unlocked when the depth is back at 0.
  if (t_held == &table_) {
    ++t_depth;
    return;
  }
  guard_ = std::make_unique<SharedRegion::Guard>(table_.Region());
  t_held = &table_;
  t_depth = 1;
}

Lock::~Lock() {
  if (--t_depth == 0) {
    t_held = nullptr;
    guard_.reset();
  }
}

void Lock::Wait(std::chrono::nanoseconds max) {
  // An inner Lock has no guard, so the call returns at once without sleeping.
  if (guard_) table_.Region().Wait(*guard_, max);
}

}  // namespace ce::kernel
