// The send and receive sequences, and the retry around them.
#include <cstdio>

#include "ce/dialog.h"
#include "ce/file.h"
#include "ce/message_box.h"
#include "ce/resource.h"
#include "ce/text.h"
#include "ce/window.h"
#include "mirrel/database_dump.h"
#include "mirrel/registry_dump.h"
#include "mirrel/transfer_script.h"
#include "qms_client.h"
#include "shell.h"

namespace mirrel::shell {

namespace {

using namespace ce;

std::u16string Text(UINT id) { return LoadString(Shell().instance, id); }

// A failure's text in its box: the entry that could not be sent, when one
// failed the send, is named below it with why.
std::u16string FailureText(CopyResult result) {
  const auto& entry = Shell().uncarried;
  if (result != kSendFailed || !entry) return Text(result);
  const bool no_form = entry->why == UncarriedEntry::Why::kNoCodePageForm;
  return Text(result) + u"\n" + entry->path + u"\n" + Text(no_form ? kTextNameNotSendable : kTextPathTooLong);
}

// The same in command-line mode: one line on standard error.
void TellUncarried(const UncarriedEntry& entry) {
  const bool no_form = entry.why == UncarriedEntry::Why::kNoCodePageForm;
  std::fprintf(
      stderr, "Mirrel: sending failed: %s cannot be sent: %s\n", Utf16ToUtf8(entry.path).c_str(),
      no_form ? "its name has characters without a form in code page 932" : "its path is longer than 254 characters");
  std::fflush(stderr);
}

// Repeats a sequence: a success or a cancel ends it; a failure ends it in
// command-line mode, and otherwise asks whether to try again. Once the
// program is asked to close nothing more is asked or shown.
CopyResult WithRetry(CopyResult (*sequence)()) {
  ShellData& shell = Shell();
  for (;;) {
    const CopyResult result = sequence();
    if (result == kCopyDone) break;
    if (result == kCopyCancelled || CommandLineMode() || StopRequested()) return result;
    const int answer = MessageBox(shell.main_window, FailureText(result), Text(kTextTitle),
                                  MB_RETRYCANCEL | MB_ICONSTOP | MB_DEFBUTTON2 | MB_SETFOREGROUND);
    if (answer != IDRETRY) return result;
  }
  if (!CommandLineMode() && !StopRequested())
    MessageBox(shell.main_window, Text(kTextFinished), Text(kTextTitle), MB_OK);
  return kCopyDone;
}

}  // namespace

CopyResult SendWithRetry() { return WithRetry(SendSequence); }

CopyResult ReceiveWithRetry() {
  ShellData& shell = Shell();
  const CopyResult result = WithRetry(ReceiveSequence);
  if (result != kCopyDone || !shell.registry_changed) return result;
  if (CommandLineMode()) return kRegistryRestored;
  if (StopRequested()) return result;
  const int answer = MessageBox(shell.main_window, Text(kTextRestart), Text(kTextTitle),
                                MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND);
  if (answer == IDYES) QMSSoftReset();
  return result;
}

CopyResult SendSequence() {
  ShellData& shell = Shell();
  SelectionFlags& s = shell.selection;
  const DWORD items = shell.command_flags & ((1u << kSelectionCount) - 1);
  if ((shell.command_flags & kSendFlag) && items != 0) {
    for (int i = 0; i < kSelectionCount; ++i) s[i] = (items >> i) & 1;
  } else {
    s.fill(false);
    for (int i : {kRamDisk, kFlashDisk, kDateAndTime, kRegistryAll, kRegistryUser, kRegistrySystem, kDatabases})
      s[i] = true;
    const auto accepted = RunSendSettingsDialog(shell.main_window, &s);
    if (!accepted) return kSendFailed;
    if (!*accepted) return kCopyCancelled;
  }
  if (s[kRegistryAll]) s[kRegistryUser] = s[kRegistrySystem] = false;

  ProgressWindow progress;
  if (!progress.Create(shell.instance, shell.main_window)) return kSendFailed;
  CreateDirectory(shell.paths.temp);
  CopyResult result = WriteRegistryDump(shell.paths, s, progress);
  if (result == kCopyDone) result = WriteDatabaseDump(shell.paths, s, progress);
  shell.uncarried.reset();
  if (result == kCopyDone) {
    result = WriteTransferScript(shell.paths, s, progress, &shell.uncarried);
    if (shell.uncarried && CommandLineMode()) TellUncarried(*shell.uncarried);
  }
  if (result == kCopyDone) {
    progress.SetTexts(kTextSend, kTextSending);
    progress.ShowPercent(0);
    result = RunTransferForSend(shell.paths, s);
    progress.ShowPercent(100);
  }
  CleanUpAfterSend(shell.paths);
  return result;
}

CopyResult ReceiveSequence() {
  ShellData& shell = Shell();
  if (!(shell.command_flags & kReceiveFlag)) {
    const auto accepted = RunReceiveSettingsDialog(shell.main_window);
    if (!accepted) return kReceiveFailed;
    if (!*accepted) return kCopyCancelled;
  }
  ProgressWindow progress;
  if (!progress.Create(shell.instance, shell.main_window)) return kReceiveFailed;
  // What an earlier receive left unrestored is not taken for this one's.
  RemoveTemporaryFiles(shell.paths);
  progress.SetTexts(kTextReceive, kTextReceiving);
  progress.ShowPercent(0);
  CopyResult result = RunTransferForReceive(shell.paths);
  progress.ShowPercent(100);
  TickWait(500);
  if (result == kCopyDone && progress.Cancelled()) {
    // Stopped with everything received and nothing restored yet: the
    // received dumps and start-up files stay until the next receive.
    return kCopyCancelled;
  }
  if (result == kCopyDone) {
    shell.registry_changed = false;
    result = RestoreRegistry(shell.paths, progress, &shell.registry_changed);
    if (result == kCopyDone) result = RestoreDatabases(shell.paths, progress);
  }
  PlaceStartupFiles(shell.paths, result == kCopyDone);
  return result;
}

}  // namespace mirrel::shell
