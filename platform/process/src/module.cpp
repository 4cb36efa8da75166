// Modules: the set's shared libraries, loaded by name from the build's
// library folder (or a library file of the tree by its path), with their
// export tables and entry points.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/last_error.h"
#include "ce/module.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "module_table.h"

namespace ce {

namespace {

struct Module {
  link_map* map = nullptr;          // the loaded object
  void* handle = nullptr;           // our dlopen handle (null for a library the program was linked with)
  BOOL (*entry)(DWORD) = nullptr;   // from CE_MODULE_ENTRY
  bool linked = false;              // loaded with the program, lives as long as it
  bool attached = false;
  unsigned loads = 0;               // LoadLibrary calls not yet freed
  unsigned dependents = 0;          // loaded modules that brought this one along
  std::vector<Module*> brought;     // modules this one's load brought along
  const ModuleExport* exports = nullptr;
  std::size_t export_count = 0;
  bool exports_known = false;
};

struct Modules {
  std::recursive_mutex lock;  // entries may load libraries themselves
  std::vector<std::unique_ptr<Module>> all;  // in load order
  std::vector<Module*> attach_order;
};

Modules& TheModules() {
  static auto* m = new Modules;
  return *m;
}

thread_local bool t_loading = false;

Module* FindByMap(link_map* map) {
  for (auto& m : TheModules().all)
    if (m->map == map) return m.get();
  return nullptr;
}

Module* FindByHandle(HMODULE h) {
  for (auto& m : TheModules().all)
    if (reinterpret_cast<HMODULE>(m.get()) == h) return m.get();
  return nullptr;
}

bool Attach(Module& m) {
  if (m.attached) return true;
  if (m.entry && !m.entry(DLL_PROCESS_ATTACH)) return false;
  m.attached = true;
  TheModules().attach_order.push_back(&m);
  return true;
}

void Detach(Module& m) {
  if (!m.attached) return;
  m.attached = false;
  auto& order = TheModules().attach_order;
  order.erase(std::remove(order.begin(), order.end(), &m), order.end());
  if (m.entry) m.entry(DLL_PROCESS_DETACH);
}

void Forget(Module* m) {
  auto& all = TheModules().all;
  all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == m; }), all.end());
}

constexpr char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};

// A path of the terminal's tree that names a shared library itself (a file
// that begins as an ELF object does), as a package's own library is after it
// was taken out of its Cabinet file; nullopt for a bare name, a missing file
// or the set's library files in the tree, which stand for the build's.
std::optional<std::filesystem::path> TreeLibraryFile(std::u16string_view name) {
  if (name.find_first_of(u"\\/") == std::u16string_view::npos || !Terminal::HasCurrent()) return std::nullopt;
  const DWORD attributes = GetFileAttributes(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  UniqueHandle file(CreateFile(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
  char magic[4] = {};
  DWORD got = 0;
  if (!IsValidHandle(file.get()) || !ReadFile(file.get(), magic, sizeof magic, &got) || got != sizeof magic ||
      std::memcmp(magic, kElfMagic, sizeof magic) != 0)
    return std::nullopt;
  return HostPathOf(name);
}

// The file of build/lib that a module name stands for ("\Windows\KXdecodece.dll"
// -> libKXdecodece.so), matched without regard to case.
std::optional<std::filesystem::path> LibraryFile(std::u16string_view name) {
  if (auto own = TreeLibraryFile(name)) return own;
  auto slash = name.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  auto dot = name.find_last_of(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  if (name.empty()) return std::nullopt;
  const std::u16string wanted = AsciiUpper(u"lib" + std::u16string(name) + u".so");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(LibraryDir(), ec)) {
    if (AsciiUpper(Utf8ToUtf16(entry.path().filename().string())) == wanted && entry.is_regular_file(ec))
      return entry.path();
  }
  return std::nullopt;
}

// A symbol that the module itself defines (not one of a library it depends on).
void* OwnSymbol(Module& m, const char* symbol) {
  if (!m.handle) return nullptr;
  void* addr = ::dlsym(m.handle, symbol);
  if (!addr) return nullptr;
  Dl_info info;
  link_map* map = nullptr;
  if (::dladdr1(addr, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map != m.map) return nullptr;
  return addr;
}

void LearnExports(Module& m) {
  if (m.exports_known) return;
  m.exports_known = true;
  using ExportsFn = const ModuleExport* (*)(std::size_t*);
  if (auto fn = reinterpret_cast<ExportsFn>(OwnSymbol(m, "ce_module_exports"))) m.exports = fn(&m.export_count);
}

}  // namespace

void RegisterModuleEntry(BOOL (*entry)(DWORD)) {
  Dl_info info;
  link_map* map = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(entry), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return;
  auto& mods = TheModules();
  std::lock_guard g(mods.lock);
  Module* m = FindByMap(map);
  if (!m) {
    mods.all.push_back(std::make_unique<Module>());
    m = mods.all.back().get();
    m->map = map;
  }
  m->entry = entry;
  m->linked = !t_loading;
}

HMODULE LoadLibrary(std::u16string_view name) {
  auto file = LibraryFile(name);
  if (!file) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto& mods = TheModules();
  std::lock_guard g(mods.lock);
  const std::size_t known_before = mods.all.size();
  t_loading = true;
  void* handle = ::dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  t_loading = false;
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  link_map* map = nullptr;
  ::dlinfo(handle, RTLD_DI_LINKMAP, &map);
  Module* m = FindByMap(map);
  if (!m) {
    mods.all.push_back(std::make_unique<Module>());
    m = mods.all.back().get();
    m->map = map;
  }
  m->handle = handle;
  ++m->loads;
  // Libraries that came in with this one (in load order, dependencies first).
  std::vector<Module*> brought;
  for (std::size_t i = known_before; i < mods.all.size(); ++i)
    if (mods.all[i].get() != m) brought.push_back(mods.all[i].get());
  std::vector<Module*> attached_now;
  bool ok = true;
  for (Module* b : brought) {
    if (!b->attached && !Attach(*b)) {
      ok = false;
      break;
    }
    attached_now.push_back(b);
  }
  if (ok && !m->attached) {
    ok = Attach(*m);
    if (ok) attached_now.push_back(m);
  }
  if (!ok) {
    for (auto it = attached_now.rbegin(); it != attached_now.rend(); ++it) Detach(**it);
    --m->loads;
    if (m->loads == 0 && !m->linked && m->dependents == 0) Forget(m);
    for (Module* b : brought) Forget(b);
    ::dlclose(handle);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  for (Module* b : brought) {
    ++b->dependents;
    m->brought.push_back(b);
  }
  return reinterpret_cast<HMODULE>(m);
}

namespace {

// Detaches and forgets a module no one holds any more, and then what its load
// brought along.
void Release(Module* m) {
  if (m->loads > 0 || m->dependents > 0 || m->linked) return;
  Detach(*m);
  auto brought = std::move(m->brought);
  Forget(m);
  for (auto it = brought.rbegin(); it != brought.rend(); ++it) {
    --(*it)->dependents;
    Release(*it);
  }
}

}  // namespace

BOOL FreeLibrary(HMODULE module) {
  auto& mods = TheModules();
  std::lock_guard g(mods.lock);
  Module* m = FindByHandle(module);
  if (!m || m->loads == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  void* handle = m->handle;
  --m->loads;
  Release(m);  // the detach runs while the code is still loaded
  ::dlclose(handle);
  return 1;
}

namespace {

// The address of the first export of a module that `match` accepts.
template <class Match>
void* FindExport(HMODULE module, Match match) {
  auto& mods = TheModules();
  std::lock_guard g(mods.lock);
  Module* m = FindByHandle(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  LearnExports(*m);
  for (std::size_t i = 0; i < m->export_count; ++i)
    if (match(m->exports[i])) return m->exports[i].address;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

}  // namespace

void* GetProcAddress(HMODULE module, std::string_view name) {
  return FindExport(module, [&](const ModuleExport& e) { return e.name && name == e.name; });
}

void* GetProcAddressByOrdinal(HMODULE module, std::uint32_t ordinal) {
  return FindExport(module, [&](const ModuleExport& e) { return e.ordinal == ordinal; });
}

namespace process {

bool AttachLinkedModules() {
  auto& mods = TheModules();
  std::lock_guard g(mods.lock);
  for (std::size_t i = 0; i < mods.all.size(); ++i) {
    Module& m = *mods.all[i];
    if (m.linked && !Attach(m)) return false;
  }
  return true;
}

void DetachAllModules() {
  auto& mods = TheModules();
  std::lock_guard g(mods.lock);
  while (!mods.attach_order.empty()) Detach(*mods.attach_order.back());
}

}  // namespace process

}  // namespace ce
