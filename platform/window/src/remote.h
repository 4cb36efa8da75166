// Reaching windows of the terminal's other processes (shared_windows.cpp and
// window_endpoint.cpp): the shared top-level list and each process's endpoint.
#pragma once
#include <string>
#include <vector>

#include "ce/window.h"

namespace ce::win {

// Top-level windows of the whole terminal, topmost first.
std::vector<HWND> TopLevelWindowsOfTerminal();

// One top-level window as the shared list has it.
struct SharedWindowInfo {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  DWORD pid = 0;
  DWORD tid = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};
  bool message_box = false;
  std::u16string class_name;
  std::u16string title;
};
bool SharedWindow(HWND hwnd, SharedWindowInfo* info);
std::vector<SharedWindowInfo> SharedWindows();  // topmost first

HWND SharedForeground();
void SetSharedForeground(HWND hwnd);

// Messages to another process's window.
BOOL RemotePost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// A key going down or up (or a character) for another process's foreground window.
BOOL RemoteKey(HWND hwnd, BYTE vk, bool up);
BOOL RemoteChar(HWND hwnd, char16_t c);
// Tells the owner of `hwnd` that its window lost the foreground.
BOOL RemoteDeactivate(HWND hwnd);
// Asks the owner of `hwnd` to bring it to the foreground.
BOOL RemoteForeground(HWND hwnd);

// Makes a window of this process the foreground (its owner thread activates it).
void LocalForeground(HWND hwnd);

// Starts this process's endpoint (once) so that other processes reach it.
void EnsureEndpoint();

}  // namespace ce::win
