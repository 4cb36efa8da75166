// Each process's endpoint: how the terminal's other processes reach its
// windows (posting, sending, bringing forward, operating them).
#include "remote.h"
#include "ce/last_error.h"
#include "window_system.h"

namespace ce::win {

void EnsureEndpoint() {}

BOOL RemotePost(HWND, UINT, WPARAM, LPARAM) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

LRESULT RemoteSend(HWND, UINT, WPARAM, LPARAM) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL RemoteForeground(HWND) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

}  // namespace ce::win
