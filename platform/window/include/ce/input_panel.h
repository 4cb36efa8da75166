// The input panel (the soft keyboard at the bottom of the screen): shown and
// hidden by programs, and the part of the desktop it leaves visible.
#pragma once
#include "ce/window_types.h"

namespace ce {

inline constexpr DWORD SIPF_OFF = 0x0;
inline constexpr DWORD SIPF_ON = 0x1;
inline constexpr int kInputPanelHeight = 80;

struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;  // SIPF_ON while shown
  RECT rcVisibleDesktop;  // the work area above the panel (all of it while hidden)
  RECT rcSipRect;         // where the panel is
  DWORD dwImDataSize;
  void* pvImData;
};

BOOL SipShowIM(DWORD flags);
BOOL SipGetInfo(SIPINFO* info);

}  // namespace ce
