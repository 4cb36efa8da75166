// A modal dialog driven by an operator: the dialog runs on the test's thread
// while a script, on a thread of its own, works on it as a person would once
// it shows, then closes it with OK.
#pragma once
#include <functional>
#include <string_view>
#include <thread>

#include "ce/dialog.h"
#include "ce/message.h"
#include "ce/operate.h"

namespace ce::test {

inline void RunDialogWithOperator(std::u16string_view caption, const DialogTemplate& dialog, DLGPROC proc,
                                  const std::function<void(HWND)>& script) {
  std::thread op([&] {
    HWND d = operate::WaitForWindow(u"Dialog", caption, 10000);
    if (!d) return;
    script(d);
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  DialogBoxIndirectParam(nullptr, dialog, nullptr, proc, 0);
  op.join();
}

// Control `id` of a window as the operator reads it (empty when none).
inline operate::ControlInfo ControlOf(HWND window, int id) {
  auto w = operate::DescribeWindow(window);
  if (w)
    for (auto& c : w->controls)
      if (c.id == id) return c;
  return {};
}

}  // namespace ce::test
