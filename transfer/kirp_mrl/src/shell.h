// KIRP_MRL's shell: the process around the transfer. It allows one
// instance, makes an empty main window, takes the command line (or asks for
// one in the "Input Command Line" dialog), has it parsed into the JobTable,
// runs the transfer dialog, which starts the transfer thread and waits for
// it with a timer, relays Cancel and timer 1 to the transports through the
// transfer flags, and ends the process with the thread's exit code.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ce/handle.h"
#include "ce/types.h"
#include "ce/window_types.h"
#include "kirp/job_table.h"
#include "kirp/status_log.h"
#include "kirp/transfer_dialog_fields.h"
#include "kirp/transfer_flags.h"

namespace kirp::shell {

// Resource and control ids.
inline constexpr int kTransferDialog = 103;
inline constexpr int kCommandLineDialog = 107;
inline constexpr int kProgramIcon = 105;
inline constexpr int kCommandLineEdit = 1001;
inline constexpr int kCommandBar = 1;
inline constexpr int kRunTransferCommand = 100;
inline constexpr const char16_t* kAccelerators = u"KIRP";

inline constexpr const char16_t* kMainWindowClass = u"UpDownWClass";
inline constexpr const char16_t* kMainWindowTitle = u"KIRP";

// Timers of the transfer dialog: 1 is the transports' time-out, 2 watches the thread.
inline constexpr ce::UINT_PTR kTimeoutTimer = 1;
inline constexpr ce::UINT_PTR kThreadWatchTimer = 2;
inline constexpr ce::UINT kThreadWatchPeriodMs = 500;

// Timer 1 as the transfer dialog's window timer: armed and stopped from the
// transfer thread, fired on the main thread, where it sets the time-out flag.
class DialogTimerFlags : public TransferFlags {
 public:
  void StartTimer(std::uint32_t ms) override;
  void StopTimer() override;
};

// The transfer dialog's fields as the status display writes them from the
// transfer thread: the writes of a step are gathered and handed to the
// dialog's thread at its end (a file's start with its first bytes) through a
// mailbox, with one message posted when the mailbox was empty. The transfer
// thread never waits for the dialog.
class DialogFields : public TransferDialogFields {
 public:
  struct Write {
    int field;  // kFieldProgressBar: `position`
    std::u16string text;
    int position = 0;
  };
  void SetFieldText(int field, std::u16string_view text) override;
  void SetProgressBar(int position) override;
  void EndOfWrites(bool more_soon) override;
  // The writes handed over so far, taken out (on the dialog's thread).
  std::vector<Write> Take();

 private:
  static void Gather(std::vector<Write>& into, Write write);
  std::vector<Write> pending_;  // the transfer thread's own
  std::mutex lock_;
  std::vector<Write> mailbox_;
};

// The shell's module data; written on the main thread, but for the flags.
struct ShellData {
  ce::HINSTANCE instance = nullptr;
  ce::HWND main_window = nullptr;
  ce::HWND command_bar = nullptr;
  std::string command_line;        // the line in the system code page
  std::u16string dialog_text;      // what the command-line dialog's OK took
  ce::HWND transfer_dialog = nullptr;
  ce::HWND progress_bar = nullptr;
  ce::HANDLE transfer_thread = nullptr;
  ce::DWORD exit_code = 0;
  DialogTimerFlags flags;
  DialogFields fields;
  JobTable table;
  StatusLog log;
  // Display mode 17: the dialog's rectangle and how often it was activated.
  ce::RECT remembered_rect{};
  int activations = 0;
};
ShellData& Shell();

// The window and dialog procedures.
ce::LRESULT MainWndProc(ce::HWND hwnd, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR TransferDlgProc(ce::HWND dialog, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR CommandLineDlgProc(ce::HWND dialog, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);

// The program: the exit code of the run.
ce::DWORD WinMain(ce::HINSTANCE instance, ce::HINSTANCE previous, const std::u16string& command_line, int show);

// The 8-bit form of a command line (the line taken or the dialog's text):
// nothing when it has 256 characters or more, or when a non-empty line
// cannot be converted to the system code page.
inline constexpr std::size_t kCommandLineCharactersMax = 255;
std::optional<std::string> ConvertCommandLine(std::u16string_view line);

// Starts the platform's help viewer on the program's help page.
void ShowHelp(const char16_t* viewer);

}  // namespace kirp::shell
