/*
 * Loads a named bitmap afresh on each call, either to copy it to a device context or to measure
 * it, and frees it before returning, so nothing is cached.
 */
#include "resource_bitmap.h"

#include "ce/resource.h"

namespace contrast {

bool DrawResourceBitmap(ce::HDC dc, const char16_t* name, int x, int y) {
  ce::HBITMAP bitmap = ce::LoadBitmap(ce::ProgramInstance(), name);
  if (!bitmap) return false;
  ce::BITMAP info{};
  ce::GetObject(bitmap, sizeof info, &info);
  ce::HDC memory = ce::CreateCompatibleDC(dc);
  ce::HGDIOBJ old = ce::SelectObject(memory, bitmap);
  ce::BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, ce::SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the previous one goes back first.
  ce::SelectObject(memory, old);
  ce::DeleteDC(memory);
  ce::DeleteObject(bitmap);
  return true;
}

ce::SIZE ResourceBitmapSize(const char16_t* name) {
  ce::HBITMAP bitmap = ce::LoadBitmap(ce::ProgramInstance(), name);
  if (!bitmap) return ce::SIZE{0, 0};
  ce::BITMAP info{};
  ce::GetObject(bitmap, sizeof info, &info);
  ce::DeleteObject(bitmap);
  return ce::SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace contrast
