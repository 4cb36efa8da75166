// The working copies that the engine and the job steps keep beside a file in
// its own folder: the backup copy of a file about to be replaced ("WB.TMP")
// and the working copy that appended data goes to ("WB.ADD").
//
// A working copy is always a file made new: its name is the first of "WB",
// "WB1" ... "WB99" (with ".TMP" or ".ADD") that no file had, taken without
// replacing anything. So a user's file of such a name is never replaced,
// deleted or taken for a working copy. Each is entered in the run's recovery
// journal (recovery_journal.h) before it is made and taken out when it is
// deleted or put in its place, so that the next run removes what a run that
// was cut off left.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ce/types.h"
#include "kirp/file_access.h"

namespace kirp {

// MakeTempName's kinds.
inline constexpr int kTempNameCheckFile = 0;         // a folder and a base name
inline constexpr int kTempNameAppend = 1;            // the "WB.ADD" name of the folder
inline constexpr int kTempNameCheckFileOrFolder = 2; // 0 file, 1 folder only
inline constexpr int kTempNameBackup = 3;            // the "WB.TMP" name of the folder
inline constexpr int kTempNameCheckLocalFile = 4;    // as kind 0

inline constexpr std::size_t kTempNamePathLimit = 256;  // paths of fewer characters

// Paths of fewer than 256 characters (longer: -1). Kinds 0 and 4: 0 when
// the path has a folder and a base name, else -1; kind 2: 0 for that, 1 for
// a folder only (ending in a separator), else -1; kinds 1 and 3: when the
// path has a folder and a base name, `path` becomes the first working name
// ("WB.ADD" or "WB.TMP") of its folder, on its drive, and 0; else -1.
int MakeTempName(int kind, std::string& path);

enum class WorkingCopyKind { kBackup, kAppend };

// A copy of the file `path` under a new backup name of its folder (never
// the name `keep_free`: a name that the caller's file is about to take); the
// copy takes the file's attributes and time. Nothing (with the platform's
// last error) when it cannot be made.
std::optional<std::string> MakeBackupCopy(std::string_view path, std::string_view keep_free = {});
// A new, empty working file of the kind in the folder of `path` (never
// `path` itself). With `kept`, the file stays open for writing there (the
// caller closes it), so that its first bytes need no second open.
std::optional<std::string> MakeWorkingFile(std::string_view path, WorkingCopyKind kind, ce::HANDLE* kept = nullptr);

// Clears the attributes of `path` and deletes it: 0, or -1 with the
// platform's last error. A file that is not there counts as deleted.
int DeleteWorkingCopy(std::string_view path);
// Puts a whole working file in the place of `target` in one step
// (PutInPlace, with its move-aside rule): 0, or -1 with the platform's last
// error (the working file and the target then stay as they are). Until it is
// in place, the journal says to give the target `target_attributes` (by
// default the attributes it has) if the run is cut off.
int PutWorkingFileInPlace(std::string_view working, std::string_view target,
                          std::optional<ce::DWORD> target_attributes = std::nullopt,
                          InUseTarget in_use = InUseTarget::kMoveAside);

}  // namespace kirp
