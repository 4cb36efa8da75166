// The version page: KXSet's version and the library's revision text.
#include <array>

#include "ce/dialog.h"
#include "kxset.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kRevisionText = 1072;
constexpr std::size_t kRevisionChars = 1000;

}  // namespace

INT_PTR VersionPageProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Zeroed, so the text is empty if nothing is written to it.
      std::array<char16_t, kRevisionChars> revision{};
      KXGetAPIRevision(revision.data());
      // Guarantees an end within the array, so at most 999 characters are shown.
      revision.back() = u'\0';
      SetDlgItemText(page, kRevisionText, revision.data());
      // Returning 1 lets the system set the initial keyboard focus.
      return 1;
    }
    case WM_COMMAND:
      // The low word holds the control's id; other commands are left unhandled.
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(page, IDCANCEL);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace kxset
