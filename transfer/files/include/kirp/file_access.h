// The file access layer: the few file services that the protocol engine and
// the job services use, on paths of 8-bit text in the system code page, with
// one result convention (0 success, -1 failure with the platform's error in
// LastError()).
//
// Each path is converted to UTF-16 (strictly; at most 511 characters) and
// must stay inside the terminal's file tree: a path with a drive or device
// part (any ':'), a wildcard, or a "." or ".." component is refused with
// ERROR_INVALID_NAME before the platform sees it. Callers drop drive parts
// first where the protocol allows them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ce/file.h"
#include "kirp/records.h"

namespace kirp {

// The UTF-16 form of a path, or nullopt with the last error set.
std::optional<std::u16string> ToPlatformPath(std::string_view path);

int GetAttributes(std::string_view path, ce::DWORD* attributes);
// -1 when the file does not exist. With flag 0 it also fills `record` as a
// FileAppendRequest carries it: size, last-write date and time in local time
// (seconds even), the low seven bits of the attributes; the name is left alone.
int FindFileDate(int flag, std::string_view path, FileInfoRecord* record);
// GENERIC_READ opens shared for reading; any other access opens unshared;
// the access value 1 is refused.
int OpenExisting(std::string_view path, ce::DWORD access, ce::HANDLE* handle);
int CloseFile(ce::HANDLE handle);
int SetAttributes(std::string_view path, ce::DWORD attributes);
// Sets a DOS date and time (local time, even seconds) as the file's creation,
// last-access and last-write time. The caller records EsFile from LastError().
int SetFileDate(std::string_view path, std::uint16_t dos_date, std::uint16_t dos_time);
// The same through a handle open for writing (the file stays open).
int SetOpenFileDate(ce::HANDLE handle, std::uint16_t dos_date, std::uint16_t dos_time);
// The platform's last error number (16 bits).
std::uint16_t LastError();
// Creates the file for writing, unshared, replacing an existing one. A file
// that is in use (sharing or lock violation) is moved aside to its
// move-aside name first and created again; a library (".DLL") and the
// programs \Windows\kirp_mrl.exe and \Windows\mirrel.exe are always moved
// aside first. An older file of the move-aside name is deleted; a move that
// fails is no error.
int CreateForWrite(std::string_view path, ce::DWORD attributes, ce::HANDLE* handle);
// What PutInPlace does with a target that is in use.
enum class InUseTarget {
  kMoveAside,  // the move-aside rule of CreateForWrite, as a received file replaces its target
  kRefuse,     // the sharing violation stands
};
// Puts the whole file `working` (beside the target, in its folder) in the
// place of `target` in one step, so that the name holds either the old file
// or the new one at every moment. With kMoveAside a target that is in use, a
// library and the two programs are kept under their move-aside name (an
// older file of that name is deleted first).
int PutInPlace(std::string_view working, std::string_view target, InUseTarget in_use = InUseTarget::kMoveAside);
int WriteBytes(ce::HANDLE handle, const void* buffer, ce::DWORD count, ce::DWORD* written);
int ReadBytes(ce::HANDLE handle, void* buffer, ce::DWORD count, ce::DWORD* read);
// The new position, or -1.
long long SeekFile(ce::HANDLE handle, ce::LONG offset, ce::DWORD origin);
int DeletePath(std::string_view path);
// Fails when the new name exists.
int MovePath(std::string_view old_path, std::string_view new_path);

}  // namespace kirp
