// The clipboard, shared by a terminal's processes, and the local memory
// blocks that are handed to it.
//
//   HLOCAL block = LocalAlloc(LPTR, (n + 1) * 2);     // zero-filled
//   ... copy the text and its terminator into block ...
//   if (OpenClipboard(hwnd)) {
//     EmptyClipboard();
//     if (!SetClipboardData(CF_UNICODETEXT, block)) LocalFree(block);  // else the clipboard owns it
//     CloseClipboard();
//   }
#pragma once
#include <cstddef>

#include "ce/window_types.h"

namespace ce {

using HLOCAL = void*;
inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
// A block of `bytes` bytes (the handle is its address); null with 8 when
// memory runs out.
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
HLOCAL LocalFree(HLOCAL block);  // null on success, the block on failure
std::size_t LocalSize(HLOCAL block);

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_UNICODETEXT = 13;

// One window (of any process of the terminal) has the clipboard open at a
// time; a second OpenClipboard fails with 5 until it is closed.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Hands a LocalAlloc block to the clipboard (which owns it from then on);
// needs the clipboard open. Null on failure.
HLOCAL SetClipboardData(UINT format, HLOCAL data);
// The clipboard's block of that format (owned by the clipboard, valid until
// the clipboard is closed); needs the clipboard open.
HLOCAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

}  // namespace ce
