/*
 * Posts a power event to the terminal's top-level windows and counts the successful posts.
 */
#include "ce/power_broadcast.h"

#include "ce/message.h"
#include "remote.h"

namespace ce {

int BroadcastPowerEvent(WPARAM event) {
  int reached = 0;
  for (HWND h : win::TopLevelWindowsOfTerminal())
    if (PostMessage(h, WM_POWERBROADCAST, event, 0)) ++reached;
  return reached;
}

}  // namespace ce
