// Where the settings file lies: the ORVIK folder of the flash disk.
#include "ce/file.h"
#include "readerapps/reader_program_settings.h"

namespace readerapps {

namespace {

constexpr std::u16string_view kFlashDiskPrefix = u"FlashDisk";

bool IsFlashDisk(const ce::WIN32_FIND_DATA& entry) {
  constexpr ce::DWORD kMount = ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_TEMPORARY;
  return (entry.dwFileAttributes & kMount) == kMount && entry.cFileName.starts_with(kFlashDiskPrefix);
}

}  // namespace

bool FindSettingsPath(std::u16string* path) {
  ce::WIN32_FIND_DATA entry;
  ce::HANDLE find = ce::FindFirstFile(u"\\*.*", &entry);
  if (!ce::IsValidHandle(find)) return false;
  std::u16string folder;
  do {
    // A name too long for the programs' folder-name buffer is passed over
    // rather than cut: a cut name would lead to another folder.
    if (IsFlashDisk(entry) && entry.cFileName.size() <= kFlashDiskNameMaxChars) {
      folder = entry.cFileName;
      break;
    }
  } while (ce::FindNextFile(find, &entry));
  ce::FindClose(find);
  if (folder.empty()) return false;
  *path = u"\\" + folder + u"\\ORVIK\\KXSet.ini";
  return true;
}

}  // namespace readerapps
