// The installation journal of the CAB installer (wceload): an installation is
// one step, whole or not at all, also when a process is killed at any moment.
//
// While an installation runs, every change it makes to the terminal's files
// and registry, the installer's own and those its setup library makes through
// the Journaled* calls below, is first recorded in the journal
// (\Temp\wceload\journal), with what undoes it: a replaced or deleted file is
// kept under a second name beside it (<name>.~old<n>), a registry value's
// old data and a deleted key's values are written down. The installation is
// complete when the journal says "commit"; only then are the kept copies let
// go. Whoever finds a journal at its start (the next wceload, AutoSetup or
// Sweeplet, or the terminal's device host at the terminal's next start,
// before it loads a driver) finishes it: a committed one is cleaned up, any other is
// undone, last change first. Undoing and cleaning up can themselves be cut
// short and are simply done again. A record is one line, written whole before
// its change is made; a line cut short by a kill was never acted on.
//
// One installation runs at a time: the named mutex kInstallMutex is held by
// the process that installs or finishes a journal.
//
// Outside an installation (no journal, or a committed one) the Journaled*
// calls are the plain calls.
#pragma once
#include <string>
#include <string_view>

#include "ce/handle.h"
#include "ce/registry.h"
#include "ce/types.h"

namespace ce {

inline constexpr char16_t kInstallWorkFolder[] = u"\\Temp\\wceload";
inline constexpr char16_t kInstallJournalFile[] = u"\\Temp\\wceload\\journal";
inline constexpr char16_t kInstallMutex[] = u"wceload installation";

// The installers' lock, held while it lives.
class InstallLock {
 public:
  InstallLock();  // waits while another process installs
  ~InstallLock();
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
};

// Finishes (committed) or undoes (not committed) the journal that an
// installation cut short left, if any. The caller holds the lock.
void FinishJournal();
// Takes the lock, finishes a journal left behind and lets the lock go.
void FinishCutShortInstallation();

// The installer's steps (the caller holds the lock and has finished any old
// journal): a new journal in an empty work folder; false when it cannot be
// written.
bool BeginJournal();
// Marks the installation complete; a setup library calls it before it resets
// the terminal from Install_Exit (the reset ends the installer before
// Install_Exit returns). True when there is no journal.
bool CommitJournal();

// Journaled changes: each records what undoes it, then makes it, and answers
// as the plain call does. A move replaces a file at `to` (its old copy kept
// until the end); moving a file that is missing fails with 2 and records
// nothing.
BOOL JournaledMoveFile(std::u16string_view from, std::u16string_view to);
BOOL JournaledDeleteFile(std::u16string_view path);
BOOL JournaledCreateDirectory(std::u16string_view path);
BOOL JournaledRemoveDirectory(std::u16string_view path);
// Records that `path`, missing now, is about to be made; undone by deleting it.
bool JournalNewFile(std::u16string_view path);
// Sets a value, creating its key when missing.
LONG JournaledRegSetValue(HKEY root, std::u16string_view key, std::u16string_view name, DWORD type, const void* data,
                          DWORD size);
// Deletes a key with its subkeys and values.
LONG JournaledRegDeleteKey(HKEY root, std::u16string_view key);

// Test support: the moments at which a test kills an installation. When
// terminal.conf has `install_pause = <moment>`, the process that reaches that
// moment writes "<moment> <pid>" to run/install-paused and waits there until
// it is killed.
void InstallPausePointForTest(std::string_view moment);

}  // namespace ce
