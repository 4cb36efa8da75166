/*
 * Passes each key event to one process-wide sink that can be replaced at any time; without a sink
 * the event is dropped.
 */
#include "ce/key_event.h"

#include <mutex>

namespace ce {

namespace {
std::mutex g_sink_lock;
KeyEventSink& Sink() {
  static auto* sink = new KeyEventSink;
  return *sink;
}
}  // namespace

void SetKeyEventSink(KeyEventSink sink) {
  std::lock_guard g(g_sink_lock);
  Sink() = std::move(sink);
}

void keybd_event(BYTE virtual_key, BYTE scan_code, DWORD flags, DWORD extra_info) {
  KeyEventSink sink;
  {
    // Only the copy is made under the lock, so a sink may call SetKeyEventSink without a deadlock.
    std::lock_guard g(g_sink_lock);
    sink = Sink();
  }
  if (sink) sink(virtual_key, scan_code, flags, extra_info);
}

}  // namespace ce
