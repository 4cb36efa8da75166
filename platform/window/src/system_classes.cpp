// The classes the platform registers for every process: dialogs and the
// standard and common controls.
#include <mutex>

#include "window_system.h"

namespace ce {

void EnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {});
}

}  // namespace ce
