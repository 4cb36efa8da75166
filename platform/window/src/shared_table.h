// The table that a terminal's processes share for their windows: the
// top-level windows with their z-order, the foreground window, the keys that
// are down, the hot keys and the task bar's icons. It lives in a
// SharedRegion in the terminal's run/ folder (a process outside any terminal
// keeps a private one).
#pragma once
#include <cstdint>
#include <functional>

#include "ce/types.h"

namespace ce::win {

inline constexpr int kMaxTopLevel = 128;
inline constexpr int kMaxHotKeys = 64;
inline constexpr int kMaxTrayIcons = 16;
inline constexpr int kTrayIconSize = 16;

struct SharedTopLevel {
  std::uint64_t hwnd;  // 0: free
  std::uint64_t owner;
  std::uint32_t pid;
  std::uint32_t tid;
  std::uint64_t z;
  std::uint32_t style;
  std::uint32_t ex_style;
  std::int32_t rect[4];
  std::uint32_t flags;  // kFlagMessageBox
  char16_t class_name[64];
  char16_t title[128];
};
inline constexpr std::uint32_t kFlagMessageBox = 1;

struct SharedHotKey {
  std::uint64_t hwnd;  // 0: free
  std::uint32_t pid;
  std::int32_t id;
  std::uint32_t modifiers;
  std::uint32_t vk;
};

struct SharedTrayIcon {
  std::uint64_t hwnd;  // 0: free
  std::uint32_t pid;
  std::uint32_t id;
  std::uint32_t callback_message;
  std::uint32_t has_icon;
  char16_t tip[64];
  char16_t icon[32];                                    // the icon resource it shows (IconObject::resource)
  std::uint32_t pixels[kTrayIconSize * kTrayIconSize];  // 0xAARRGGBB, alpha 0 transparent
};

struct SharedTable {
  std::uint64_t z_counter;
  std::uint64_t foreground;
  SharedTopLevel windows[kMaxTopLevel];
  std::uint8_t key_down[256];
  SharedHotKey hotkeys[kMaxHotKeys];
  SharedTrayIcon tray[kMaxTrayIcons];
  // The clipboard: who has it open, who filled it last, and a counter of its
  // changes (its data is a file beside the table).
  std::uint64_t clipboard_open_hwnd;
  std::uint32_t clipboard_open_pid;
  std::uint32_t clipboard_open_tid;
  std::uint64_t clipboard_owner;
  std::uint64_t clipboard_sequence;
  std::uint32_t input_panel_shown;
  std::uint32_t pad;
  std::uint64_t reserved[59];
};

// Runs `fn` with the table locked.
void WithSharedTable(const std::function<void(SharedTable&)>& fn);
// True when the process of an entry is gone (its entries are stale).
bool ProcessGone(std::uint32_t pid);

}  // namespace ce::win
