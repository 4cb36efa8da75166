/*
 * Carries out file operations on 8-bit paths by turning each path into a checked UTF-16 one and
 * passing it to the platform. Results are mostly 0 or -1, with the reason left in the platform's
 * last error, so steps that clean up or retry save that error and put it back. A file that is in
 * use can be renamed to its move-aside name, which frees its own name for the new file;
 * CreateForWrite and PutInPlace both rely on this.
 */
#include "kirp/file_access.h"

#include "ce/last_error.h"
#include "ce/text.h"
#include "kirp/dos_time.h"
#include "kirp/split_path.h"

namespace kirp {

namespace {

constexpr std::size_t kPlatformPathMax = 511;  // UTF-16 characters, as the 512-character buffer holds

// True when a component of the UTF-16 path is "." or "..".
bool HasDotComponent(std::u16string_view path) {
  // The bound is inclusive so that the part after a final separator is looked at too; "a\.."
  // yields "a", then "..", and start becomes 5, past the size of 4.
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    if (part == u"." || part == u"..") return true;
    start = end + 1;
  }
  return false;
}

int Result(ce::BOOL ok) { return ok ? 0 : -1; }

// Moves a file that is in the way aside to its move-aside name; a failure is
// no error, and the caller's last error is kept.
void MoveAside(std::string_view path) {
  const std::string aside = MoveAsideName(path);
  const ce::DWORD error = ce::GetLastError();
  auto from = ToPlatformPath(path);
  auto to = ToPlatformPath(aside);
  // A path that already ends in the move-aside extension is its own aside name; without this test
  // the delete below would destroy the file itself.
  if (from && to && !ce::EqualsNoCase(*from, *to)) {
    // MoveFile does not replace, so the aside file of an earlier round has to go first.
    ce::DeleteFile(*to);
    ce::MoveFile(*from, *to);
  }
  ce::SetLastError(error);
}

// A DLL matches by its extension in any folder, the two programs only by their full path, both
// without regard to case.
bool AlwaysMovedAside(std::string_view path) {
  const PathParts parts = SplitPath(path);
  if (ce::CompareNoCaseCp932(parts.extension, ".DLL") == 0) return true;
  return ce::CompareNoCaseCp932(path, "\\Windows\\kirp_mrl.exe") == 0 ||
         ce::CompareNoCaseCp932(path, "\\Windows\\mirrel.exe") == 0;
}

}  // namespace

std::optional<std::u16string> ToPlatformPath(std::string_view path) {
  // Everything after a NUL is dropped, so a fixed-size buffer may be passed whole.
  path = path.substr(0, path.find('\0'));
  auto wide = ce::Cp932ToUtf16(path, ce::Cp932Mode::kStrict);
  if (!wide) {
    ce::SetLastError(ce::ERROR_INVALID_NAME);
    return std::nullopt;
  }
  if (wide->size() > kPlatformPathMax) {
    ce::SetLastError(ce::ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  // With "*" or "?" refused, a path can only mean one file, which FindFileDate depends on. The
  // colon rule means that a path still carrying a drive, such as "C:\A", fails here and must have
  // lost it beforehand.
  if (wide->empty() || wide->find_first_of(u":*?") != std::u16string::npos || HasDotComponent(*wide)) {
    ce::SetLastError(ce::ERROR_INVALID_NAME);
    return std::nullopt;
  }
  return wide;
}

int GetAttributes(std::string_view path, ce::DWORD* attributes) {
  auto wide = ToPlatformPath(path);
  if (!wide) return -1;
  const ce::DWORD found = ce::GetFileAttributes(*wide);
  if (found == ce::INVALID_FILE_ATTRIBUTES) return -1;
  *attributes = found;
  return 0;
}

int FindFileDate(int flag, std::string_view path, FileInfoRecord* record) {
  auto wide = ToPlatformPath(path);
  if (!wide) return -1;
  ce::WIN32_FIND_DATA data{};
  const ce::HANDLE find = ce::FindFirstFile(*wide, &data);
  if (!ce::IsValidHandle(find)) return -1;
  // The first match is the only one possible, so the search ends at once.
  ce::FindClose(find);
  // A nonzero flag or a null record makes this a plain test for existence.
  if (flag != 0 || record == nullptr) return 0;
  ce::FILETIME local{};
  ce::SYSTEMTIME st{};
  if (!ce::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !ce::FileTimeToSystemTime(&local, &st)) {
    return -1;
  }
  record->size = data.nFileSizeLow;
  record->time.day = static_cast<std::uint8_t>(st.wDay);
  record->time.month = static_cast<std::uint8_t>(st.wMonth);
  record->time.year = st.wYear;
  // DOS times count seconds in twos, so 37 is reported as 36 and compares equal to a time that
  // went through the packed form.
  record->time.second = static_cast<std::uint8_t>(st.wSecond & ~1u);
  record->time.minute = static_cast<std::uint8_t>(st.wMinute);
  record->time.hour = static_cast<std::uint8_t>(st.wHour);
  // FILE_ATTRIBUTE_NORMAL is 0x80 and falls away, so a plain file reports 0.
  record->attributes = static_cast<std::uint8_t>(data.dwFileAttributes & 0x7F);
  return 0;
}

int OpenExisting(std::string_view path, ce::DWORD access, ce::HANDLE* handle) {
  if (access == 1) {
    ce::SetLastError(ce::ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto wide = ToPlatformPath(path);
  if (!wide) return -1;
  // Readers admit other readers; with any other access the file is opened for this caller alone.
  const ce::DWORD share = access == ce::GENERIC_READ ? ce::FILE_SHARE_READ : 0;
  const ce::HANDLE h = ce::CreateFile(*wide, access, share, ce::OPEN_EXISTING, 0);
  if (!ce::IsValidHandle(h)) return -1;
  *handle = h;
  return 0;
}

int CloseFile(ce::HANDLE handle) { return Result(ce::CloseHandle(handle)); }

int SetAttributes(std::string_view path, ce::DWORD attributes) {
  auto wide = ToPlatformPath(path);
  return wide ? Result(ce::SetFileAttributes(*wide, attributes)) : -1;
}

int SetOpenFileDate(ce::HANDLE handle, std::uint16_t dos_date, std::uint16_t dos_time) {
  ce::FILETIME local{};
  ce::FILETIME utc{};
  if (!FileTimeFromDos(dos_date, dos_time, &local)) {
    ce::SetLastError(ce::ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The DOS values are local time while the file system stores UTC. Creation, access and write
  // time all get the same value.
  return ce::LocalFileTimeToFileTime(&local, &utc) && ce::SetFileTime(handle, &utc, &utc, &utc) ? 0 : -1;
}

int SetFileDate(std::string_view path, std::uint16_t dos_date, std::uint16_t dos_time) {
  ce::HANDLE h = nullptr;
  if (OpenExisting(path, ce::GENERIC_READ | ce::GENERIC_WRITE, &h) != 0) return -1;
  const int result = SetOpenFileDate(h, dos_date, dos_time);
  // Closing may change the last error, so the one from setting the date is kept. A failed close is
  // reported only when the date itself was set.
  const ce::DWORD error = ce::GetLastError();
  if (!ce::CloseHandle(h) && result == 0) return -1;
  ce::SetLastError(error);
  return result;
}

std::uint16_t LastError() { return static_cast<std::uint16_t>(ce::GetLastError()); }

int CreateForWrite(std::string_view path, ce::DWORD attributes, ce::HANDLE* handle) {
  auto wide = ToPlatformPath(path);
  if (!wide) return -1;
  // These files are moved away even when nobody has them open, so the new file never overwrites
  // the old one's contents unless that move fails.
  if (AlwaysMovedAside(path)) MoveAside(path);
  ce::HANDLE h = ce::CreateFile(*wide, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, attributes);
  if (!ce::IsValidHandle(h)) {
    const ce::DWORD error = ce::GetLastError();
    // Only a file in use earns a second try; other failures return at once with their own error.
    if (error != ce::ERROR_SHARING_VIOLATION && error != ce::ERROR_LOCK_VIOLATION) return -1;
    MoveAside(path);
    h = ce::CreateFile(*wide, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, attributes);
    if (!ce::IsValidHandle(h)) return -1;
  }
  *handle = h;
  return 0;
}

int PutInPlace(std::string_view working, std::string_view target, InUseTarget in_use) {
  auto from = ToPlatformPath(working);
  // When the first path is refused the second is not converted, so the last error still belongs to
  // the first.
  auto to = from ? ToPlatformPath(target) : std::nullopt;
  if (!to) return -1;
  // The file in the way stays under its move-aside name.
  auto moving_aside = [&]() -> int {
    auto aside = ToPlatformPath(MoveAsideName(target));
    // If the target is its own aside name there is nowhere to move it, and deleting that name
    // would remove the target.
    if (!aside || ce::EqualsNoCase(*aside, *to)) return -1;
    ce::DeleteFile(*aside);
    return Result(ce::MoveFileOver(*from, *to, *aside));
  };
  const bool aside = in_use == InUseTarget::kMoveAside;
  // A target that does not exist has nothing to move aside. If the move fails, the plain
  // replacement below is still tried.
  if (aside && AlwaysMovedAside(target) && ce::GetFileAttributes(*to) != ce::INVALID_FILE_ATTRIBUTES &&
      moving_aside() == 0) {
    return 0;
  }
  if (ce::MoveFileOver(*from, *to)) return 0;
  const ce::DWORD error = ce::GetLastError();
  if (!aside || (error != ce::ERROR_SHARING_VIOLATION && error != ce::ERROR_LOCK_VIOLATION)) return -1;
  if (moving_aside() == 0) return 0;
  // The failed attempt to move aside may have left another error; the caller gets the one that
  // says the target was in use.
  ce::SetLastError(error);
  return -1;
}

int WriteBytes(ce::HANDLE handle, const void* buffer, ce::DWORD count, ce::DWORD* written) {
  // Success alone does not prove that all bytes went out; callers compare `written` with what they
  // asked for.
  return Result(ce::WriteFile(handle, buffer, count, written));
}

int ReadBytes(ce::HANDLE handle, void* buffer, ce::DWORD count, ce::DWORD* read) {
  // At the end of a file the read succeeds with a count of 0.
  return Result(ce::ReadFile(handle, buffer, count, read));
}

long long SeekFile(ce::HANDLE handle, ce::LONG offset, ce::DWORD origin) {
  const ce::DWORD position = ce::SetFilePointer(handle, offset, nullptr, origin);
  // The wider type keeps positions above 2 GiB positive, so they cannot be mistaken for -1.
  return position == ce::INVALID_SET_FILE_POINTER ? -1 : static_cast<long long>(position);
}

int DeletePath(std::string_view path) {
  auto wide = ToPlatformPath(path);
  return wide ? Result(ce::DeleteFile(*wide)) : -1;
}

int MovePath(std::string_view old_path, std::string_view new_path) {
  auto from = ToPlatformPath(old_path);
  auto to = from ? ToPlatformPath(new_path) : std::nullopt;
  // MoveFile fails when the new name exists; replacing a file is the task of PutInPlace.
  return to ? Result(ce::MoveFile(*from, *to)) : -1;
}

}  // namespace kirp
