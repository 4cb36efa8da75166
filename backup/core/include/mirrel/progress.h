// How the dump, script and restore steps report their progress and learn of
// a cancel: through the progress window of the run (a test gives its own).
// Showing progress is also when the program's one thread handles a waiting
// window message, which is how a tap on Cancel is noticed.
#pragma once
#include "ce/types.h"

namespace mirrel {

// Caption and text ids of the progress texts (string table).
inline constexpr ce::UINT kTextSend = 4210;
inline constexpr ce::UINT kTextScanningRegistry = 4211;
inline constexpr ce::UINT kTextScanningDatabases = 4212;
inline constexpr ce::UINT kTextScanningFiles = 4213;
inline constexpr ce::UINT kTextSending = 4214;
inline constexpr ce::UINT kTextReceive = 4220;
inline constexpr ce::UINT kTextReceiving = 4221;
inline constexpr ce::UINT kTextChangingRegistry = 4222;
inline constexpr ce::UINT kTextChangingDatabases = 4223;

class Progress {
 public:
  virtual ~Progress() = default;
  // Loads both texts (an id of 0 gives an empty text) and shows them.
  virtual void SetTexts(ce::UINT caption_id, ce::UINT text_id) = 0;
  // Handles one waiting message, then shows p (0 to 100) unless cancelled.
  virtual void ShowPercent(int percent) = 0;
  // True once the operator cancelled.
  virtual bool Cancelled() const = 0;
};

// Returns after `ms` milliseconds of the platform's tick count (a wrap of the
// counter does not lengthen it); it neither sleeps nor handles messages.
void TickWait(ce::DWORD ms);

}  // namespace mirrel
