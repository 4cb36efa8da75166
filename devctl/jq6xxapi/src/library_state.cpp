/*
 * Acquires and releases all that the exported functions work with, kept in one static object that
 * they reach through State(). Attach fills it step by step, and on a failure Detach gives back
 * whatever was obtained so far. The exported functions use the members unchecked, so they may run
 * only between a successful Attach and Detach.
 */
#include "library_state.h"

#include "ce/file.h"
#include "ce/sync.h"

namespace jq6xx {

LibraryState& State() {
  static LibraryState state;
  return state;
}

namespace {

// An invalid handle becomes null, so Attach can test every member in the same way.
ce::HANDLE OpenDriver(const char16_t* name) {
  ce::HANDLE h = ce::CreateFile(name, ce::GENERIC_READ | ce::GENERIC_WRITE, ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE,
                                ce::OPEN_EXISTING, 0);
  return ce::IsValidHandle(h) ? h : nullptr;
}

void CloseIf(ce::HANDLE& h) {
  if (ce::IsValidHandle(h)) ce::CloseHandle(h);
  h = nullptr;
}

}  // namespace

bool Attach() {
  LibraryState& s = State();
  s.buzzer = OpenDriver(u"BUZ1:");
  if (!s.buzzer) return false;
  s.led = OpenDriver(u"LED1:");
  if (!s.led) {
    Detach();  // the buzzer open made above is not kept
    return false;
  }
  s.mapping = ce::CreateFileMapping(sizeof(KbdmouseInfo), kKbdmouseInfoName);
  if (ce::IsValidHandle(s.mapping)) {
    s.info = static_cast<KbdmouseInfo*>(ce::MapViewOfFile(s.mapping));
  } else {
    s.mapping = nullptr;
  }
  auto event = [](const char16_t* name) {
    ce::HANDLE h = ce::CreateEvent(0, 0, name);
    return ce::IsValidHandle(h) ? h : nullptr;
  };
  auto mutex = [](const char16_t* name) {
    ce::HANDLE h = ce::CreateMutex(0, name);
    return ce::IsValidHandle(h) ? h : nullptr;
  };
  // The names are what join processes: creating an object whose name exists opens that same
  // object.
  s.key_mode.request_event = event(kSetKeyModeEventName);
  s.key_mode.return_event = event(kSetKeyModeReturnEventName);
  s.key_mode.mutex = mutex(kSetKeyModeMutexName);
  s.enable_bits.request_event = event(kSetEnableBitsEventName);
  s.enable_bits.return_event = event(kSetEnableBitsReturnEventName);
  s.enable_bits.mutex = mutex(kSetEnableBitsMutexName);
  // Checked once after all the creations, since Detach copes with any mix of set and null members.
  bool all = s.mapping && s.info && s.key_mode.request_event && s.key_mode.return_event && s.key_mode.mutex &&
             s.enable_bits.request_event && s.enable_bits.return_event && s.enable_bits.mutex;
  if (!all) {
    Detach();
    return false;
  }
  return true;
}

void Detach() {
  LibraryState& s = State();
  CloseIf(s.enable_bits.mutex);
  CloseIf(s.enable_bits.return_event);
  CloseIf(s.enable_bits.request_event);
  CloseIf(s.key_mode.mutex);
  CloseIf(s.key_mode.return_event);
  CloseIf(s.key_mode.request_event);
  // The view is unmapped before its mapping is closed. Each member is null afterwards, so a
  // repeated Detach does nothing.
  if (s.info) ce::UnmapViewOfFile(s.info);
  s.info = nullptr;
  CloseIf(s.mapping);
  CloseIf(s.led);
  CloseIf(s.buzzer);
}

}  // namespace jq6xx
