/*
 * Takes a named mutex on construction and gives it back once.
 */
#include "readerapps/instance_check.h"

#include "ce/sync.h"

namespace readerapps {

namespace {
constexpr ce::DWORD kInstanceCheckWaitMs = 5000;
}  // namespace

InstanceCheck::InstanceCheck(std::u16string_view mutex_name) : mutex_(ce::CreateMutex(0, mutex_name)) {
  const ce::DWORD taken = mutex_ ? ce::WaitForSingleObject(mutex_.get(), kInstanceCheckWaitMs) : ce::WAIT_FAILED;
  // An abandoned mutex is owned too, so it must be released as well.
  held_ = taken == ce::WAIT_OBJECT_0 || taken == ce::WAIT_ABANDONED;
}

void InstanceCheck::Release() {
  if (held_) ce::ReleaseMutex(mutex_.get());
  // Makes the destructor's second call harmless.
  held_ = false;
}

}  // namespace readerapps
