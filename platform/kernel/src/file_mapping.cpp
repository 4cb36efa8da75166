// File mappings backed by memory: each is an owner-only file in the
// terminal's run/ folder, mapped shared by every process that views it. A view
// holds its object like a handle does.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "ce/last_error.h"
#include "ce/sync.h"
#include "kernel_object.h"

namespace ce {

using kernel::Kind;
using kernel::Lock;
using kernel::ObjectRef;
using kernel::ObjectSlot;
using kernel::ObjectTable;

namespace {

// What UnmapViewOfFile needs to undo one view: the length for munmap, and the table and reference
// of the hold to drop.
struct View {
  ObjectTable* table;
  ObjectRef ref;
  std::size_t size;
};

// The views mapped by this process, keyed by start address, since the address is all that
// UnmapViewOfFile is given.
struct Views {
  std::mutex lock;
  std::map<void*, View> by_address;
};

Views& TheViews() {
  static auto* v = new Views;
  return *v;
}

}  // namespace

HANDLE CreateFileMapping(DWORD size, std::u16string_view name) {
  // mmap refuses a length of zero, so an empty mapping is turned down before an object is made for
  // it.
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Runs with the table locked and only for a new object; a name that exists keeps its size and
  // contents. Returning false makes CreateOrOpen drop the only hold, which frees the slot and
  // removes the file.
  return kernel::CreateKernelObject(Kind::kMapping, name, [&](ObjectTable& table, ObjectSlot& s, const ObjectRef&) {
    s.size = size;
    auto file = table.MappingFile(s.id);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (!ok) SetLastError(ErrorFromErrno(errno));
    ::close(fd);
    return ok;
  });
}

HANDLE OpenFileMapping(std::u16string_view name) { return kernel::OpenKernelObject(Kind::kMapping, name); }

void* MapViewOfFile(HANDLE mapping) {
  auto obj = kernel::KernelObjectOf(mapping, Kind::kMapping);
  if (!obj) return nullptr;
  ObjectTable& table = obj->Table();
  Lock lock(table);
  ObjectSlot* s = table.Get(obj->Ref());
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::size_t size = s->size;
  int fd = ::open(table.MappingFile(s->id).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The view is a hold of its own, so the object and its file outlast the closing of the handle
  // until the view is unmapped.
  if (!table.AddHolder(obj->Ref())) {
    ::munmap(view, size);
    return nullptr;
  }
  auto& views = TheViews();
  std::lock_guard g(views.lock);
  views.by_address[view] = View{&table, obj->Ref(), size};
  return view;
}

BOOL UnmapViewOfFile(void* address) {
  View view{};
  {
    // The entry goes before munmap: once the range is free, another thread's mmap may get the same
    // address and store its own entry there. The views lock is left before the table's is taken,
    // because MapViewOfFile locks the table first and the views second.
    auto& views = TheViews();
    std::lock_guard g(views.lock);
    auto it = views.by_address.find(address);
    if (it == views.by_address.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    view = it->second;
    views.by_address.erase(it);
  }
  ::munmap(address, view.size);
  Lock lock(*view.table);
  view.table->DropHolder(view.ref);
  return 1;
}

std::size_t FileMappingSize(HANDLE mapping) {
  auto obj = kernel::KernelObjectOf(mapping, Kind::kMapping);
  if (!obj) return 0;
  Lock lock(obj->Table());
  ObjectSlot* s = obj->Table().Get(obj->Ref());
  return s ? static_cast<std::size_t>(s->size) : 0;
}

BOOL FileMappingIsPrivate(HANDLE mapping) {
  auto obj = kernel::KernelObjectOf(mapping, Kind::kMapping);
  if (!obj) return 0;
  ObjectTable& table = obj->Table();
  Lock lock(table);
  ObjectSlot* s = table.Get(obj->Ref());
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The memory's file and the folder that holds it are the user's alone.
  auto owner_only = [](const std::filesystem::path& path, bool folder) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in either place fails the type test. The
    // mask 077 covers the group and other bits: mode 0600 gives 0 and passes, 0640 gives 040 and
    // fails.
    if (::lstat(path.c_str(), &st) != 0) return false;
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
  };
  const bool mine = owner_only(table.RunDir(), true) && owner_only(table.MappingFile(s->id), false);
  if (!mine) SetLastError(ERROR_ACCESS_DENIED);
  return mine ? 1 : 0;
}

}  // namespace ce
