// Files and folders of the terminal's file tree (the root's fs/ folder).
//
// Paths are the platform's: rooted at '\', no drives, no current folder,
// compared without regard to ASCII case and kept as written. A path that would
// lead outside the tree ("..", a link that leaves it, a drive or device form)
// is refused with ERROR_INVALID_NAME or ERROR_ACCESS_DENIED; so are names
// with < > : " | or control characters, and '*' or '?' outside find. '/'
// separates like '\'. Attributes that the host has no place for (hidden,
// system, ROM, ...) are kept in a side table beside the files. Share modes hold across the terminal's processes: a file
// opened by one process is refused to another with ERROR_SHARING_VIOLATION
// when the modes clash; the program file of a running program is open for
// reading in its process.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/clock.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/types.h"

namespace ce {

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_INROM = 0x40;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;  // also marks a mount (storage card)
inline constexpr DWORD FILE_ATTRIBUTE_ROMMODULE = 0x2000;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;  // SetFilePointer before the start
inline constexpr DWORD ERROR_DIRECTORY = 267;      // RemoveDirectory of a file

// CreateFile: a file of the tree, or a device name (see io_object.h).
// Dispositions 1..5; for a new file, `attributes` are kept (NORMAL = none);
// CREATE_ALWAYS over a file gives it the new attributes. On success the last
// error is 183 when CREATE_ALWAYS or OPEN_ALWAYS found the file, else 0.
// Errors: 2 missing file, 3 missing folder, 5 read-only (or ROM) file opened
// for writing or emptied, a folder, 32 share-mode clash with an open of any
// process of the terminal, 80 CREATE_NEW on an existing file, 87 bad
// disposition (or TRUNCATE_EXISTING without GENERIC_WRITE), 123 a name
// outside the tree.
HANDLE CreateFile(std::u16string_view path, DWORD access, DWORD share, DWORD disposition, DWORD attributes);

// Plain file handles (ReadFile/WriteFile/SetFilePointer are in io_object.h).
// Reading at the end gives TRUE with 0 bytes; a write that fills the disk
// gives FALSE with 112 and the count written. SetFilePointer without a high
// word fails (87) for a position beyond 4 GB, and with 131 before the start.
// Times are UTC; a file written while the terminal's clock differs from the
// host's gets the terminal's time as its last-write time when it is closed.
DWORD GetFileSize(HANDLE h, DWORD* size_high);  // 0xFFFFFFFF with the last error on failure
BOOL SetEndOfFile(HANDLE h);
BOOL FlushFileBuffers(HANDLE h);
BOOL GetFileTime(HANDLE h, FILETIME* creation, FILETIME* last_access, FILETIME* last_write);
BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* last_access, const FILETIME* last_write);

// Attributes: NORMAL (0x80) when an entry has none; a mount reports 0x110.
// Read-only, hidden, system, archive and (files) temporary can be set; ROM
// bits stay as they are.
DWORD GetFileAttributes(std::u16string_view path);  // INVALID_FILE_ATTRIBUTES when missing
BOOL SetFileAttributes(std::u16string_view path, DWORD attributes);
BOOL DeleteFile(std::u16string_view path);  // 5 read-only or a folder, 32 open anywhere
// Fails with 183 when the new name exists (another case of the same name is
// allowed: it renames). An open file can be moved (its opens follow it), as a
// running program's file can. A mount or a ROM file cannot be moved (5).
BOOL MoveFile(std::u16string_view from, std::u16string_view to);
// Moves the file `from` to the name `to` in one step, replacing a file of
// that name: whoever looks, even after a process was killed at any moment,
// finds under `to` either the file that was there or the whole of `from`,
// never neither and never part of one. The file keeps its attributes (the
// replaced file's go with it). A replaced file that is open anywhere is
// refused (32), unless `aside` names where it is to stay: then it is kept
// under that name (its opens follow it, as a running program's file may be
// moved aside) in the same step. Errors: 2 `from` missing, 5 `from` a folder,
// a mount or ROM, or `to` a folder, read-only or ROM, 32 as above, 183
// `aside` exists. The replaced name's case is kept.
BOOL MoveFileOver(std::u16string_view from, std::u16string_view to, std::u16string_view aside = {});
// The copy takes the source's attributes and last-write time; it replaces an
// existing target only when complete. 80 with fail_if_exists and an existing
// target; 5 read-only target; 32 target open anywhere, or source open
// without sharing reading.
BOOL CopyFile(std::u16string_view from, std::u16string_view to, BOOL fail_if_exists);
BOOL CreateDirectory(std::u16string_view path);  // 183 when it exists
// 145 unless empty, 267 a file, 5 read-only, the root or a mount.
BOOL RemoveDirectory(std::u16string_view path);

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  std::u16string cFileName;  // the name alone
};

// Find: the last component may hold '*' and '?' ("*.*" also matches names
// without a dot); entries come in a stable order (by name, case-insensitive),
// never "." or ".."; a search is not disturbed by deletions made while it runs
// (an entry deleted before its turn is passed over). FindFirstFile returns
// InvalidHandle() with 2 when nothing matches, 3 when the folder is missing.
HANDLE FindFirstFile(std::u16string_view pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE h, WIN32_FIND_DATA* data);  // FALSE with 18 at the end
BOOL FindClose(HANDLE h);

// True when `name` matches `pattern` ('*', '?', ASCII case-insensitive).
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name);

// Mounts are the top-level folders that stand for storage (the flash disk,
// storage cards); terminal.conf `mounts` lists them by name, comma-separated
// (e.g. "mounts = FlashDisk,ﾒﾓﾘ ｶｰﾄﾞ"). A listed folder that exists reports
// the attributes 0x110 (folder and temporary); removing it from the list
// takes the card out.
std::vector<std::u16string> Mounts();
// Makes the top-level folder `name` (when missing) and lists it as a mount.
BOOL AddMount(std::u16string_view name);

// Free space of the mount that holds `path` (an existing entry: 3 when it is
// missing): a mount folder such as \FlashDisk, or the root's store for the
// rest. Sizes are the host's unless terminal.conf gives them, keyed by the
// mount's path: `space.\FlashDisk.free`, `space.\FlashDisk.total`
// (`space.\.free` for the root; bytes, above 4 GB too), and
// `space.\FlashDisk.fail = 1` makes the call fail with 21 (not ready).
BOOL GetDiskFreeSpaceEx(std::u16string_view path, std::uint64_t* free_to_caller, std::uint64_t* total,
                        std::uint64_t* total_free);

// The host path of a path of the tree, or nullopt (with the last error) when
// the path is refused. Tools and tests use it; the set's code never does.
std::optional<std::filesystem::path> HostPathOf(std::u16string_view path);

// Paths are resolved from the descriptor of fs/: the folders on the way in
// one openat2 call where the kernel has it, else (and with false here, for
// tests) one folder after the other. Both refuse every link that leads out.
void UseOpenat2ForTest(bool use);

}  // namespace ce
