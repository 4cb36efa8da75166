// The status display: what kind of transfer or request runs, which file, how
// many bytes of how many, and the percent with its progress bar, written into
// the transfer dialog's fields from the transfer thread.
#pragma once
#include <cstdint>
#include <string_view>

#include "ce/types.h"
#include "kirp/transfer_dialog_fields.h"

namespace kirp {

// The transfer kinds (the function text of a file transfer), kept by the engine.
inline constexpr int kTransferSending = 1;          // files sent
inline constexpr int kTransferReceiving = 2;        // files received
inline constexpr int kTransferAppendToPeer = 3;     // appending to the peer's file
inline constexpr int kTransferAppendFromPeer = 4;   // the peer appending to a file here

// ShowProgress's steps.
inline constexpr int kProgressTransferStarts = 1;
inline constexpr int kProgressFileStarts = 2;
inline constexpr int kProgressBytes = 3;

// ShowFunctionText's kinds: the commands 1 to 13 (5 and 9 have no text) and 100.
inline constexpr int kFunctionDeleteOnPeer = 1;
inline constexpr int kFunctionDeleteHere = 2;
inline constexpr int kFunctionMoveOnPeer = 3;
inline constexpr int kFunctionMoveHere = 4;
inline constexpr int kFunctionTimeSend = 6;
inline constexpr int kFunctionTimeSet = 7;
inline constexpr int kFunctionTimeGet = 8;
inline constexpr int kFunctionBeep = 10;
inline constexpr int kFunctionFileInfoGet = 11;
inline constexpr int kFunctionFileInfoSet = 12;
inline constexpr int kFunctionDiskInfoGet = 13;
inline constexpr int kFunctionPercent100 = 100;

// The texts of field 401; empty for a kind without one.
std::string_view TransferFunctionText(int transfer_kind);
std::string_view CommandFunctionText(int command_kind);

// Where a transfer stands.
struct TransferProgress {
  std::uint32_t total_bytes = 0;  // of the whole transfer
  std::uint32_t bytes_done = 0;   // of all its files so far
  std::uint32_t file_size = 0;    // the current file's announced size
  std::uint32_t file_bytes_done = 0;
  std::string_view name;          // the current file, 8-bit text
};

inline constexpr std::size_t kFunctionNameBytes = 25;  // of a name beside a command text

class StatusDisplay {
 public:
  explicit StatusDisplay(TransferDialogFields& fields) : fields_(fields) {}

  // Step 2 (a file starts) shows the function text of the transfer kind and
  // the file's name; step 3 (bytes moved) the bytes and the percent, at most
  // once per total/1024 milliseconds unless the file is complete; other steps
  // do nothing.
  void ShowProgress(int step, int transfer_kind, const TransferProgress& progress);
  // Kind 100 shows the percent "100"; any other kind clears the fields, and
  // kinds 1 to 13 then show their command text (kinds 2 and 4 with the first
  // 25 bytes of `name`).
  void ShowFunctionText(int kind, std::string_view name = {});

  // The percent last computed.
  int Percent() const { return percent_; }

 private:
  void ShowBytes(const TransferProgress& progress);
  void ShowCommand(int kind, std::string_view name);
  void SetText(int field, std::string_view text);
  void MoveBar(int position);

  TransferDialogFields& fields_;
  int percent_ = 0;
  int bar_ = 0;
  ce::DWORD last_refresh_ = 0;
};

}  // namespace kirp
