// The process's windows and classes, and window handles.
#include <atomic>
#include <unordered_map>

#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/thread.h"
#include "window_system.h"

namespace ce::win {

namespace {

// Keeps two maps, from handle value to window and from upper-cased name to window class, behind
// one recursive lock. Registering a window makes its handle and stores it under that value;
// lookups give out shared pointers, so a window that was found outlives the lock and even the
// erasing of its entry. Class registration stores a private copy of the caller's record, and a
// class can be removed only while no live window uses it.
struct Tables {
  std::recursive_mutex lock;
  std::unordered_map<std::uint64_t, std::shared_ptr<Window>> windows;
  std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // by upper-case name
};

// The tables are never deleted, so code that still runs during static destruction can use them.
Tables& T() {
  static auto* t = new Tables;  // lives to the process's end
  return *t;
}

// Folds ASCII letters only: "Edit" and "EDIT" share the key "EDIT", while accented or full-width
// letters keep their case.
std::u16string ClassKey(std::u16string_view name) {
  std::u16string k(name);
  for (auto& c : k)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return k;
}

}  // namespace

std::recursive_mutex& Lock() { return T().lock; }

DWORD CurrentThreadId() { return GetCurrentThreadId(); }
DWORD CurrentProcessId() { return GetCurrentProcessId(); }

// The process id fills the upper 32 bits and the serial's low 28 bits sit above four zero bits:
// process 5 with serial 1 gives 0x0000000500000010. HandleProcess relies on this layout.
HWND MakeHandle(DWORD pid, std::uint64_t serial) {
  return HandleFromValue((static_cast<std::uint64_t>(pid) << 32) | ((serial & 0x0FFFFFFF) << 4));
}

DWORD HandleProcess(HWND hwnd) { return static_cast<DWORD>(HandleValue(hwnd) >> 32); }

bool IsLocalHandle(HWND hwnd) { return hwnd != nullptr && HandleProcess(hwnd) == CurrentProcessId(); }

std::shared_ptr<Window> Find(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  Guard g(Lock());
  auto it = T().windows.find(HandleValue(StripHandleFlags(hwnd)));
  // A window marked destroyed may still have an entry, but callers see it as gone.
  if (it == T().windows.end() || it->second->destroyed) return nullptr;
  return it->second;
}

std::shared_ptr<Window> FindOrFail(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

std::vector<std::shared_ptr<Window>> AllWindows() {
  Guard g(Lock());
  std::vector<std::shared_ptr<Window>> out;
  for (auto& [k, w] : T().windows)
    if (!w->destroyed) out.push_back(w);
  return out;
}

void Register(const std::shared_ptr<Window>& w) {
  static std::atomic<std::uint64_t> serial{1};
  Guard g(Lock());
  // The handle must be set before the insertion, because it is the key.
  w->hwnd = MakeHandle(CurrentProcessId(), serial++);
  T().windows[HandleValue(w->hwnd)] = w;
}

void Unregister(HWND hwnd) {
  Guard g(Lock());
  T().windows.erase(HandleValue(hwnd));
}

std::shared_ptr<WindowClass> FindClass(std::u16string_view name) {
  Guard g(Lock());
  auto it = T().classes.find(ClassKey(name));
  return it == T().classes.end() ? nullptr : it->second;
}

namespace {
ATOM AddClass(const WNDCLASS& wc, bool system) {
  if (wc.lpszClassName == nullptr || wc.lpszClassName[0] == 0 || wc.lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard g(Lock());
  auto key = ClassKey(wc.lpszClassName);
  if (T().classes.count(key) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  c->wc = wc;
  // The name was copied above; the caller's pointer is dropped because its text may not outlive
  // the call. The menu name is treated alike.
  c->wc.lpszClassName = nullptr;
  if (wc.lpszMenuName) c->menu_name = wc.lpszMenuName;
  c->wc.lpszMenuName = nullptr;
  c->system = system;
  T().classes[key] = c;
  static ATOM next_atom = 0xC000;
  // The counter has no lock of its own and relies on the guard taken above.
  return next_atom++;
}
}  // namespace

void RegisterSystemClass(const WNDCLASS& wc) { AddClass(wc, true); }

}  // namespace ce::win

namespace ce {

void EnsureSystemClasses();

ATOM RegisterClass(const WNDCLASS* wc) {
  EnsureSystemClasses();
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return win::AddClass(*wc, false);
}

BOOL UnregisterClass(std::u16string_view class_name, HINSTANCE) {
  win::Guard g(win::Lock());
  auto key = win::ClassKey(class_name);
  auto it = win::T().classes.find(key);
  // A system class is reported as not found, so it cannot be removed.
  if (it == win::T().classes.end() || it->second->system) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  for (auto& [k, w] : win::T().windows)
    if (!w->destroyed && w->cls == it->second) {
      SetLastError(1412);  // class still has windows
      return 0;
    }
  win::T().classes.erase(it);
  return 1;
}

BOOL GetClassInfo(HINSTANCE, std::u16string_view class_name, WNDCLASS* wc) {
  EnsureSystemClasses();
  auto c = win::FindClass(class_name);
  if (!c || wc == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  *wc = c->wc;
  return 1;
}

std::u16string GetClassName(HWND hwnd) {
  auto w = win::Find(hwnd);
  if (w) return w->cls->name;
  return {};
}

}  // namespace ce
