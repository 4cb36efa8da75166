// Mirrel, the program: one instance, a small main window with Send and
// Receive (or, from a command line, one send or receive without questions),
// the settings dialogs, the progress window, the send and receive sequences
// with their retry, and KIRP_MRL started and waited for on both sides.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "ce/handle.h"
#include "ce/types.h"
#include "ce/window_types.h"
#include "mirrel/copy_result.h"
#include "mirrel/paths.h"
#include "mirrel/progress.h"
#include "mirrel/transfer_script.h"

namespace mirrel::shell {

// Resource and control ids.
inline constexpr int kTextVersion = 11;
inline constexpr int kTextSendButton = 12;
inline constexpr int kTextReceiveButton = 14;
inline constexpr int kTextTitle = 19;
inline constexpr int kTextFinished = 25;
inline constexpr int kTextSendFailed = 28;
inline constexpr int kTextReceiveFailed = 29;
inline constexpr int kTextRestart = 30;
inline constexpr int kTextNameNotSendable = 31;
inline constexpr int kTextPathTooLong = 32;
inline constexpr int kMenu = 1001;
inline constexpr int kAccelerators = 1001;
inline constexpr int kProgramIcon = 2010;
inline constexpr int kCommandBar = 1;
inline constexpr int kCommandSend = 4001;
inline constexpr int kCommandReceive = 4003;
inline constexpr int kCommandCloseRequest = 4020;
inline constexpr int kCommandClose = 4021;

inline constexpr int kSendSettingsDialog = 4033;
inline constexpr int kReceiveSettingsDialog = 4300;
inline constexpr int kSendBitmap = 4043;
inline constexpr int kReceiveBitmap = 4044;
inline constexpr int kStartButton = 3;
inline constexpr int kBoxRamDisk = 4100;
inline constexpr int kBoxFlashDisk = 4101;
inline constexpr int kBoxDateAndTime = 4102;
inline constexpr int kBoxRegistryAll = 4103;
inline constexpr int kBoxRegistryUser = 4104;
inline constexpr int kBoxRegistrySystem = 4105;
inline constexpr int kBoxDatabases = 4106;

inline constexpr int kProgressDialog = 5000;
inline constexpr int kProgressBar = 5001;
inline constexpr int kProgressText = 5002;
inline constexpr int kProgressPercent = 5003;
inline constexpr int kProgressCancel = 5005;

inline constexpr const char16_t* kWindowClass = u"Mirrel";

// Command flags: 0x10000000 send (with bit i for each item index i),
// 0x20000000 receive, 0 dialog mode.
inline constexpr ce::DWORD kSendFlag = 0x10000000;
inline constexpr ce::DWORD kReceiveFlag = 0x20000000;
ce::DWORD ReadCommandFlags(std::u16string_view command_line);

// KIRP_MRL's exit code when the operator stopped it.
inline constexpr ce::DWORD kTransferStopped = 0xF800;

// The program's module data, used on its one thread.
struct ShellData {
  ce::HINSTANCE instance = nullptr;
  ce::HWND main_window = nullptr;
  ce::HWND command_bar = nullptr;
  ce::DWORD command_flags = 0;
  Paths paths;
  SelectionFlags selection{};
  bool registry_changed = false;
  // The entry that failed the last send's script, when one did.
  std::optional<UncarriedEntry> uncarried;
  // A send or receive started from the main window is under way.
  bool run_underway = false;
  // The platform asked the program to close (SIGTERM, SIGINT): a run under
  // way ends as cancelled, and the program ends after it. Set on the
  // platform's thread for close requests.
  std::atomic<bool> stop_requested{false};
  // The process id of the KIRP_MRL that a run waits for, else 0.
  std::atomic<ce::DWORD> transfer_process{0};
  // The single-instance check, held from before the search for a running
  // instance until the main window exists.
  ce::HANDLE instance_check = nullptr;
  void ReleaseInstanceCheck();
};
ShellData& Shell();
inline bool CommandLineMode() { return Shell().command_flags != 0; }
inline bool StopRequested() { return Shell().stop_requested.load(); }

ce::LRESULT MainWndProc(ce::HWND hwnd, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::DWORD WinMain(ce::HINSTANCE instance, const std::u16string& command_line, int show);

// The settings dialogs: true when left with Start; nothing when they cannot be shown.
std::optional<bool> RunSendSettingsDialog(ce::HWND owner, SelectionFlags* selection);
std::optional<bool> RunReceiveSettingsDialog(ce::HWND owner);

// The progress window of a run (modeless, over the main window).
class ProgressWindow : public Progress {
 public:
  // Makes and shows the window; false when it cannot be made.
  bool Create(ce::HINSTANCE instance, ce::HWND parent);
  ~ProgressWindow() override;
  void SetTexts(ce::UINT caption_id, ce::UINT text_id) override;
  void ShowPercent(int percent) override;
  // Cancel, or closing the window, or a close request of the program.
  bool Cancelled() const override { return cancelled_ || StopRequested(); }
  ce::HWND Window() const { return dialog_; }

 private:
  static ce::INT_PTR Procedure(ce::HWND dialog, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
  ce::HINSTANCE instance_ = nullptr;
  ce::HWND dialog_ = nullptr;
  int shown_ = -1;
  bool cancelled_ = false;
};

// The sequences and their retry (kCopyDone, kCopyCancelled, kSendFailed,
// kReceiveFailed; kRegistryRestored after a receive in command-line mode).
CopyResult SendWithRetry();
CopyResult ReceiveWithRetry();
CopyResult SendSequence();
CopyResult ReceiveSequence();

// KIRP_MRL started with the run's command line and waited for: kCopyDone,
// kCopyCancelled, or the failure given. A close request of the program while
// it runs is passed on to it as a close of its windows (its transfer ends
// as stopped); after one, it is not started at all.
CopyResult RunTransferForSend(const Paths& paths, const SelectionFlags& selection);
// Passes a stop on to the KIRP_MRL that runs, if one does (any thread): true
// once it had a window to close.
bool PassStopToTransfer();
CopyResult RunTransferForReceive(const Paths& paths);
// The command lines themselves.
std::u16string SendCommandLine(const Paths& paths, const SelectionFlags& selection);
inline constexpr const char16_t* kReceiveCommandLine = u"/Y={IrDA,,}";

// Starts the platform's help viewer on the program's help page.
void ShowHelp();

}  // namespace mirrel::shell
