// A still image on the trigger: captured whole, drawn into the drawing area
// and, in the saving mode, written as the next numbered picture file.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "ce/file.h"
#include "kxdemo.h"

namespace kxdemo {

namespace {

using namespace ce;

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr char16_t kPictureFolder[] = u"\\My Documents\\KXDemo";
constexpr std::u16string_view kPicturePrefix = u"Picture";
constexpr std::u16string_view kPictureSuffix = u".bmp";
// Numbers beyond this are not taken from the folder (and never reached).
constexpr int kMaxPictureNumber = 99999999;

// The drawing area's picture.
constexpr int kImageLeft = 0;
constexpr int kImageTop = 60;
constexpr int kImageWidth = 240;
constexpr int kImageHeight = 180;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameLetters(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// The number of a picture file's name ("Picture07.bmp" gives 7), or 0.
int PictureNumber(std::u16string_view name) {
  if (name.size() <= kPicturePrefix.size() + kPictureSuffix.size()) return 0;
  if (!SameLetters(name.substr(0, kPicturePrefix.size()), kPicturePrefix) ||
      !SameLetters(name.substr(name.size() - kPictureSuffix.size()), kPictureSuffix))
    return 0;
  const std::u16string_view digits =
      name.substr(kPicturePrefix.size(), name.size() - kPicturePrefix.size() - kPictureSuffix.size());
  long long n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
    if (n > kMaxPictureNumber) return 0;
  }
  return static_cast<int>(n);
}

// The highest number of the pictures already in the folder, 0 when none.
int HighestSavedPicture() {
  WIN32_FIND_DATA found{};
  HANDLE search = FindFirstFile(std::u16string(kPictureFolder) + u"\\Picture*.bmp", &found);
  if (!IsValidHandle(search)) return 0;
  int highest = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) highest = std::max(highest, PictureNumber(found.cFileName));
  } while (FindNextFile(search, &found));
  FindClose(search);
  return highest;
}

// The next picture's path: the counter's number, or past every picture the
// folder holds already (earlier runs' pictures are never written over).
std::u16string NextPicturePath(int* counter) {
  const int number = std::min(std::max(*counter, HighestSavedPicture() + 1), kMaxPictureNumber);
  *counter = number + 1;
  char name[32];
  std::snprintf(name, sizeof name, "\\Picture%.2d.bmp", number);
  std::u16string path(kPictureFolder);
  for (const char* c = name; *c; ++c) path.push_back(static_cast<char16_t>(*c));
  return path;
}

}  // namespace

void CaptureImage(bool save) {
  DemoData& d = Demo();
  const int subsample = save ? 2 : 1;
  const int width = kFrameWidth / subsample;
  const int height = kFrameHeight / subsample;
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width) * height]());
  if (!image) {
    ShowError(kStringNoMemory);
    return;
  }
  std::uint32_t size = 0;
  KXGetImage(image.get(), &size, 0, 0, kFrameWidth, kFrameHeight, static_cast<std::uint16_t>(subsample), 8, 1, 0, 5,
             1, 0, 0);
  // Only the rows the library delivered are drawn (none after a failed capture).
  const int rows = DeliveredRows(size, width, height);
  DrawGrayImageStretched(kImageLeft, kImageTop, kImageWidth, kImageHeight * rows / height, width, rows, image.get());
  if (save) {
    const std::u16string path = NextPicturePath(&d.picture_number);
    // The library makes the folder when it is missing; a failed capture's
    // size is refused there, and no file is made.
    KXMakeImageFile(path.c_str(), image.get(), size, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0);
  }
}

}  // namespace kxdemo
