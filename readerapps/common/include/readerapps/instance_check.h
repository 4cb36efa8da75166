// One running copy of a reader program: a named mutex is held from the look
// for a running copy's window until this copy's own window exists, so that
// two starts at the same moment (the start-up folder and the operator)
// cannot both find none.
#pragma once
#include <string_view>

#include "ce/handle.h"

namespace readerapps {

class InstanceCheck {
 public:
  // Waits (a few seconds at most) for the mutex of that name.
  explicit InstanceCheck(std::u16string_view mutex_name);
  ~InstanceCheck() { Release(); }
  InstanceCheck(const InstanceCheck&) = delete;
  InstanceCheck& operator=(const InstanceCheck&) = delete;
  void Release();

 private:
  ce::UniqueHandle mutex_;
  bool held_ = false;
};

}  // namespace readerapps
