/*
 * Turns byte counts and request kinds into the texts and bar positions of the transfer dialog. A
 * file start writes the kind's text and the name; the byte steps after it compute the percent each
 * time, but write it only when the refresh interval has passed or the percent is 100. The percent,
 * bar position and refresh tick carry over between calls, so a 100 left by one file makes the next
 * byte step begin again at 0. A step that writes ends with EndOfWrites.
 */
#include "kirp/status_display.h"

#include <string>

#include "ce/clock.h"
#include "kirp/text_convert.h"

namespace kirp {

namespace {

constexpr std::string_view kTransferTexts[] = {
    "",
    "( Sending : VANTO -----> HOST )",
    "( Receive : VANTO <----- HOST )",
    "( Append : VANTO -----> HOST )",
    "( Append : VANTO <----- HOST )",
};

// Indexed by kind: the blank entries at 0, 5 and 9 keep the later texts in their places.
constexpr std::string_view kCommandTexts[] = {
    "",
    "( Delete : VANTO -----> HOST )",
    "( Delete : VANTO <----- HOST )",
    "( Move/Change : VANTO ---> HOST )",
    "( Move/Change : VANTO <--- HOST )",
    "",
    "(System Time:VANTO --> HOST)",
    "(Set Sys.Time:VANTO <-- HOST)",
    "(Get Sys.Time:VANTO <-- HOST)",
    "",
    "( Beep : VANTO <----- HOST )",
    "(Get FileInfo.:VANTO <-- HOST)",
    "(Set FileInfo.:VANTO <-- HOST)",
    "(Get DiskInfo.:VANTO <-- HOST)",
};

template <std::size_t N>
std::string_view TextOf(const std::string_view (&table)[N], int kind) {
  // Kinds outside the table, such as 14 with its 14 entries, give the same empty text as its blank
  // ones.
  return kind > 0 && static_cast<std::size_t>(kind) < N ? table[kind] : std::string_view();
}

// The percent of a file done, in 64 bits: 100 for a file announced as empty
// (or one that has grown past its announced size).
int FilePercent(std::uint32_t size, std::uint32_t done) {
  // Also keeps a size of 0 from the division below.
  if (done >= size) return 100;
  return static_cast<int>(static_cast<std::uint64_t>(done) * 100 / size);
}

}  // namespace

std::string_view TransferFunctionText(int transfer_kind) { return TextOf(kTransferTexts, transfer_kind); }
std::string_view CommandFunctionText(int command_kind) { return TextOf(kCommandTexts, command_kind); }

void StatusDisplay::SetText(int field, std::string_view text) {
  auto wide = ToWide(kFailOnInvalid, text);
  // A text that cannot be converted blanks the field. The view points into `wide` and ends with
  // this call.
  fields_.SetFieldText(field, wide ? std::u16string_view(*wide) : std::u16string_view());
}

void StatusDisplay::MoveBar(int position) {
  bar_ = position;
  fields_.SetProgressBar(position);
}

void StatusDisplay::ShowProgress(int step, int transfer_kind, const TransferProgress& progress) {
  if (step == kProgressFileStarts) {
    SetText(kFieldFunction, TransferFunctionText(transfer_kind));
    SetText(kFieldFileName, progress.name);
    bar_ = 0;
    fields_.EndOfWrites(true);
    return;
  }
  if (step != kProgressBytes) return;
  ShowBytes(progress);
  fields_.EndOfWrites(false);
}

void StatusDisplay::ShowBytes(const TransferProgress& progress) {
  if (percent_ == 100) {  // a new file began
    percent_ = 0;
    MoveBar(0);
  }
  // A nonempty file without bytes yet keeps the percent as it stands.
  if (progress.file_bytes_done != 0 || progress.file_size == 0) {
    percent_ = FilePercent(progress.file_size, progress.file_bytes_done);
  }
  const ce::DWORD now = ce::GetTickCount();
  const ce::DWORD interval = progress.total_bytes / 1024;
  // The unsigned difference holds when the tick count wraps. With a total of 1048576 the interval
  // is 1024: 1024 ms after the last refresh is too soon, 1025 is not.
  if (static_cast<ce::DWORD>(now - last_refresh_) <= interval && percent_ != 100) return;
  SetText(kFieldStatus,
          std::to_string(progress.bytes_done) + "Bytes of " + std::to_string(progress.total_bytes) + "Bytes");
  SetText(kFieldPercent, std::to_string(percent_));
  if (percent_ != bar_) MoveBar(percent_);
  last_refresh_ = now;
}

void StatusDisplay::ShowFunctionText(int kind, std::string_view name) {
  ShowCommand(kind, name);
  fields_.EndOfWrites(false);
}

void StatusDisplay::ShowCommand(int kind, std::string_view name) {
  if (kind == kFunctionPercent100) {
    SetText(kFieldPercent, "100");
    return;
  }
  SetText(kFieldFileName, " ");
  SetText(kFieldStatus, " ");
  SetText(kFieldMessage, " ");
  SetText(kFieldPercent, "  0");
  MoveBar(0);
  const std::string_view text = CommandFunctionText(kind);
  // The function field keeps its earlier text here.
  if (text.empty()) return;
  SetText(kFieldFunction, text);
  if (kind == kFunctionDeleteHere || kind == kFunctionMoveHere) {
    SetText(kFieldFileName, WholeCharacters(name, kFunctionNameBytes));
  }
}

}  // namespace kirp
