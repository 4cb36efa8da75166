// The touch calibration kept on the flash disk: when the flash disk has no
// Calibrate.dat and a calibration is made, its text is saved there.
#include <string>

#include "auto_setup.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/registry.h"
#include "ce/touch.h"

namespace autosetup {

namespace {

// Runs the touch calibration when the flash disk has no Calibrate.dat and stores the resulting
// text there. KeepTouchCalibration looks for the mounted folder and the file, and only after a
// successful calibration does SaveCalibration read the text from the registry, frame it with its
// length and digit sum, and write it by way of a second file.
constexpr char16_t kCalibrate[] = u"\\FlashDisk\\Calibrate.dat";
constexpr char16_t kCalibrateNew[] = u"\\FlashDisk\\CalibrateB.dat";
constexpr char16_t kCalibrateOld[] = u"\\FlashDisk\\CalibrateC.dat";
// Counted in bytes of UTF-16, so the finished line, frame included, needs at least 20 characters
// to be saved.
constexpr std::size_t kMinLineBytes = 40;

// The first folder of the root that is a mount (directory and temporary)
// whose name begins with "FlashDisk".
std::u16string FlashDiskFolder() {
  ce::WIN32_FIND_DATA found;
  ce::HANDLE search = ce::FindFirstFile(u"\\*.*", &found);
  if (!ce::IsValidHandle(search)) return {};
  std::u16string folder;
  do {
    const ce::DWORD want = ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_TEMPORARY;
    if ((found.dwFileAttributes & want) == want && found.cFileName.starts_with(u"FlashDisk")) folder = found.cFileName;
  } while (folder.empty() && ce::FindNextFile(search, &found));
  ce::FindClose(search);
  return folder;
}

std::u16string ReadCalibrationText() {
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, ce::kTouchKey, 0, &key) != ce::ERROR_SUCCESS) return {};
  char16_t text[128] = {};  // 127 characters and the terminator: 256 bytes
  ce::DWORD type = 0, size = sizeof text;
  const ce::LONG r = ce::RegQueryValueEx(key, ce::kCalibrationValue, &type, text, &size);
  ce::RegCloseKey(key);
  if (r != ce::ERROR_SUCCESS || type != ce::REG_SZ) return {};
  // A value that fills the buffer may come without a terminator, and the conversion to a string
  // needs one.
  text[127] = u'\0';
  return text;
}

// The line kept: "<bytes>:<text>:<digit sum>:".
std::u16string CalibrationLine(const std::u16string& text) {
  unsigned digits = 0;
  for (char16_t c : text)
    if (c >= u'0' && c <= u'9') digits += c - u'0';
  std::u16string line;
  // The length is that of the text alone, two bytes a character: "12,35" has 10 bytes and the
  // digit sum 11, which gives "10:12,35:11:".
  for (char c : std::to_string(text.size() * 2)) line += static_cast<char16_t>(c);
  line += u":" + text + u":";
  for (char c : std::to_string(digits)) line += static_cast<char16_t>(c);
  return line + u":";
}

void SaveCalibration() {
  const std::u16string text = ReadCalibrationText();
  if (text.empty()) return;
  const std::u16string line = CalibrationLine(text);
  const std::size_t bytes = line.size() * sizeof(char16_t);
  if (bytes < kMinLineBytes) return;
  std::string le;
  for (char16_t c : line) {
    // Low byte first, so the file is little-endian whatever the machine's byte order; no byte
    // order mark is put in front.
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
  }
  {
    // Opened without sharing, so the handle has to be closed at the end of this block before the
    // file can be copied.
    ce::UniqueHandle file(ce::CreateFile(kCalibrateNew, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, ce::FILE_ATTRIBUTE_NORMAL));
    if (!ce::IsValidHandle(file.get())) return;
    ce::DWORD written = 0;
    if (!ce::WriteFile(file.get(), le.data(), static_cast<ce::DWORD>(le.size()), &written) || written != le.size()) {
      // Closed first, because an open file cannot be deleted; Calibrate.dat has not been touched
      // yet.
      file.reset();
      ce::DeleteFile(kCalibrateNew);
      return;
    }
  }
  ce::CopyFile(kCalibrate, kCalibrateOld, 0);
  ce::CopyFile(kCalibrateNew, kCalibrate, 0);
  ce::DeleteFile(kCalibrateNew);
  ce::DeleteFile(kCalibrateOld);
}

}  // namespace

void KeepTouchCalibration() {
  const std::u16string flash = FlashDiskFolder();
  if (flash.empty()) return;
  if (ce::GetFileAttributes(u"\\" + flash + u"\\Calibrate.dat") != ce::INVALID_FILE_ATTRIBUTES) return;
  if (ce::TouchCalibrate()) SaveCalibration();
}

}  // namespace autosetup
