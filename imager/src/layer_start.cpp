// Start-up (register windows, IntensityShare, the descriptor chains, the wait
// event, the registry settings), the engine driver's queries, and what the
// library gives back when it is unloaded.
#include <atomic>
#include <mutex>

#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/virtual_memory.h"
#include "intensity_share_open.h"
#include "layer.h"

namespace imager {

namespace {

constexpr char16_t kSettingsKey[] = u"Drivers\\ORVIK\\SNSIcmedia";
constexpr DWORD kRevision = 2;
constexpr DWORD kUnknownProperty = 0xFFFFFFFF;

std::mutex g_start_lock;

void ReleaseWindows() {
  LayerState& s = State();
  for (int w = kWindowCount - 1; w >= 0; --w) {
    if (s.window[w]) ce::VirtualFree(s.window[w], 0, ce::MEM_RELEASE);
    s.window[w] = nullptr;
  }
}

bool MakeWindows() {
  LayerState& s = State();
  for (int w = 0; w < kWindowCount; ++w) {
    void* p = ce::VirtualAlloc(nullptr, kWindowBytes, ce::MEM_RESERVE, ce::PAGE_NOACCESS);
    if (!p) {
      ReleaseWindows();
      return false;
    }
    s.window[w] = static_cast<BYTE*>(p);
    if (!ce::VirtualCopy(p, reinterpret_cast<void*>(std::uintptr_t{kWindowKernel[w]}), kWindowBytes,
                         ce::PAGE_READWRITE | ce::PAGE_NOCACHE)) {
      ReleaseWindows();
      return false;
    }
  }
  return true;
}

DWORD LoadWord(std::uint32_t& word) { return std::atomic_ref<std::uint32_t>(word).load(); }
void StoreWord(std::uint32_t& word, DWORD value) { std::atomic_ref<std::uint32_t>(word).store(value); }

void CloseIntensityShare() {
  LayerState& s = State();
  if (s.intensity) ce::UnmapViewOfFile(s.intensity);
  s.intensity = nullptr;
  if (s.intensity_mapping) ce::CloseHandle(s.intensity_mapping);
  s.intensity_mapping = nullptr;
}

// Opens (or creates) IntensityShare. `created` tells whether this layer
// made it.
bool OpenIntensityShare(bool* created) {
  LayerState& s = State();
  return intensity::OpenIntensityShare(&s.intensity_mapping, &s.intensity, created);
}

// The layer's defaults for both intensities and its imager kind. The
// intensities are written only into a block this layer made: a block the
// code reader library made already holds the library's intensities.
bool WriteStartValues(bool created) {
  IntensityShare* b = State().intensity;
  if (created) {
    StoreWord(b->Illumination, 100);
    StoreWord(b->Aimer, 100);
    if (LoadWord(b->Illumination) != 100 || LoadWord(b->Aimer) != 100) return false;
  }
  StoreWord(b->ImagerKind, TheTraits().imager_kind);
  return true;
}

// A DWORD setting of the layer's key: only a 4-byte REG_DWORD counts; a
// value that is missing is written with its default, one of another type is
// left as it is.
bool ReadSetting(ce::HKEY key, const char16_t* name, DWORD* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  const ce::LONG r = ce::RegQueryValueEx(key, name, &type, &data, &size);
  if (r == 0 && type == ce::REG_DWORD && size == sizeof data) {
    *value = data;
    return true;
  }
  if (r == 0 || r == static_cast<ce::LONG>(ce::ERROR_MORE_DATA)) return true;  // another type: the default stands
  return ce::RegSetValueEx(key, name, ce::REG_DWORD, value, sizeof *value) == 0;
}

bool ReadRegistry() {
  LayerState& s = State();
  ce::HKEY key = nullptr;
  DWORD disposition = 0;
  if (ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, ce::KEY_ALL_ACCESS, &key, &disposition) != 0) return false;
  DWORD priority = 10, wait = 1;
  const bool ok = ReadSetting(key, u"VsyncPriority", &priority) && ReadSetting(key, u"VsyncWait", &wait);
  ce::RegCloseKey(key);
  if (!ok) return false;
  s.vsync_priority = priority;
  s.vsync_wait = wait < 1 ? 1 : wait;  // a wait of 0 would spin
  return true;
}

bool LayerInit() {
  LayerState& s = State();
  if (!MakeWindows()) return false;
  auto fail = [&] {
    CloseIntensityShare();
    ReleaseWindows();
    return false;
  };
  bool created = false;
  if (IsIcMedia()) {
    if (!BuildChains() || !OpenIntensityShare(&created) || !WriteStartValues(created)) return fail();
  } else {
    if (!OpenIntensityShare(&created) || !WriteStartValues(created) || !BuildChains()) return fail();
  }
  HANDLE event = ce::CreateEvent(0, 0, u"");
  if (!event) return fail();
  s.vsync_wait_event = event;
  if (!ReadRegistry()) {
    ce::CloseHandle(event);
    s.vsync_wait_event = nullptr;
    return fail();
  }
  s.ready = true;
  return true;
}

}  // namespace

int Revision() {
  // Start-up runs once: a second call answers what the first found.
  std::lock_guard g(g_start_lock);
  if (!State().ready && !LayerInit()) return 0;
  return kRevision;
}

BOOL ImagerProperties(const DWORD* request, DWORD* answer, DWORD request_bytes) {
  // Whole 8-byte entries only: a half entry has no room for its answer.
  const DWORD entries = request_bytes / 8;
  for (DWORD i = 0; i < entries; ++i) {
    const DWORD id = request[2 * i];
    DWORD value = kUnknownProperty;
    switch (id) {
      case 0: value = 0; break;
      case 1: value = TheTraits().property1; break;
      case 2: value = 480; break;
      case 3: value = 640; break;
      case 4: value = 8; break;
      case 5: value = 2; break;
      case 6: value = 320; break;
      case 7: value = 230; break;
      case 8: value = 1; break;
      default: break;
    }
    answer[2 * i] = id;
    answer[2 * i + 1] = value;
  }
  return 1;
}

DWORD ScanHeight() { return 480; }
DWORD ScanWidth() { return 640; }
DWORD LineDataCallbacksPerFrame() { return 30; }
DWORD TimePerLineProcessRunthrough() { return 1; }
void WaitMilliseconds(DWORD ms) { ce::Sleep(ms); }

void DetachCleanUp() {
  LayerState& s = State();
  if (HANDLE e = s.vsync_wait_event.exchange(nullptr)) ce::CloseHandle(e);
  CloseIntensityShare();
  s.ready = false;
  ReleaseWindows();
}

}  // namespace imager
