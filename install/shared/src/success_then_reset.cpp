/*
 * Shows the message on a second thread, so that an unanswered box cannot hold up the reset.
 */
#include "install/success_then_reset.h"

#include <string>

#include "ce/clock.h"
#include "ce/handle.h"
#include "ce/message_box.h"
#include "ce/thread.h"
#include "install/language.h"
#include "qms_client.h"

namespace install {

void ShowSuccessThenReset(ce::HWND owner, const char16_t* text, ce::UINT box_type) {
  // The thread captures this copy, so it does not depend on the caller's text staying valid.
  const std::u16string message(text);
  ce::HANDLE shower = ce::CreateThread(
      [owner, message, box_type]() -> ce::DWORD {
        ce::MessageBox(owner, message, kSetupCaption, box_type);
        return 0;
      },
      0, nullptr);
  // Closing the handle does not end the thread; if none was created, the reset still follows.
  if (shower) ce::CloseHandle(shower);
  ce::Sleep(kResetDelayMs);
  QMSSoftReset();
}

}  // namespace install
