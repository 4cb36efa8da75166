// A reader program's hold on its named mutex while it looks for a running
// instance of itself and, finding none, makes its own window: held from the
// look until the window exists, so that two starts at the same moment cannot
// both find none. A start that cannot take the mutex in time goes on
// without it rather than hang.
#pragma once
#include <string_view>

#include "ce/handle.h"
#include "ce/types.h"

namespace readerapps {

class InstanceCheck {
 public:
  InstanceCheck(std::u16string_view mutex_name, ce::DWORD wait_ms);
  ~InstanceCheck() { Release(); }
  InstanceCheck(const InstanceCheck&) = delete;
  InstanceCheck& operator=(const InstanceCheck&) = delete;
  // Lets the next start look (once the window can be found).
  void Release();

 private:
  ce::UniqueHandle mutex_;
  bool held_ = false;
};

}  // namespace readerapps
