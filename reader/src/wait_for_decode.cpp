// The two reads the reader programs call: KXWaitForDecode (the message in
// UTF-16) and KXWaitForDecodeRaw (the bytes as the kit gave them), in the
// current Read Mode, with the good-read LED and sound.
#include "caller_memory.h"
#include "ce/clock.h"
#include "good_read_indication.h"
#include "kit_read.h"
#include "kxdecodece.h"
#include "message_text.h"
#include "multi_code_read.h"
#include "reader_state.h"

using namespace kx;

namespace {

constexpr ce::DWORD kMultiStepPauseMs = 150;  // spaces the reads of a series

// The values are compared with ReadMode from the shared reader state; KXWaitForDecodeRaw performs
// a read just for the first two.
enum ReadMode : uint16_t { kSingleRead = 0, kMultiStep = 1, kMultiCode = 2 };

// After each read: a series that has its codes ends; a failed read is
// checked with the caller's keep-going function, which may turn it into 20.
int FinishRead(int result, KXKeepGoingFn keep_going) {
  // This runs after the read and before results are handed out, so a series whose counter has
  // reached ReadTimes (3 of 3, say) is closed even when the copy to the caller fails afterwards.
  ReaderState& s = State();
  if (s.series_counter >= s.decode_mode.ReadTimes) EndSeries();
  // The function is asked on failure only and may be null; a false answer replaces the original
  // error code.
  if (result != KX_SUCCESS && keep_going && !keep_going()) result = KX_STOPPED;
  return result;
}

// A stopped read gets no failure signal. The pause follows successes and failures alike, but a
// return with KX_NO_MEMORY in the callers skips this step.
void AfterRead(int result, uint16_t mode, const IndicatorWishes& wishes) {
  if (result != KX_SUCCESS && result != KX_STOPPED) IndicateFailedRead(wishes);
  if (mode == kMultiStep) ce::Sleep(kMultiStepPauseMs);
}

}  // namespace

int KXWaitForDecode(uint32_t timeLimit, char16_t* message, char16_t* codeId, char16_t* aimId, char16_t* aimModifier,
                    uint16_t* length, KXKeepGoingFn keepGoing) {
  ReaderState& s = State();
  KitRead& read = s.read;
  // Both buffers outlive the call, so the previous message is cut off before a new read can fail.
  read.message[0] = 0;
  s.text[0] = 0;
  const IndicatorWishes wishes = PrepareIndication();
  const uint16_t mode = s.decode_mode.ReadMode;
  int result = KX_SUCCESS;
  switch (mode) {
    case kSingleRead: result = ReadOnce(read, timeLimit, keepGoing); break;
    case kMultiStep: result = MultiStepRead(s.steps, read, timeLimit, keepGoing); break;
    default:
      // This path gets the caller's pointers and the indicator wishes directly, so the widening,
      // hand-over and good-read signal below are left out for kMultiCode.
      result = MultiCodeRead(timeLimit, message, codeId, aimId, aimModifier, length, keepGoing, wishes);
      if (result == KX_NO_MEMORY) return result;
      break;
  }
  std::size_t chars = 0;
  if (mode != kMultiCode && result == KX_SUCCESS)
    chars = WidenMessage(read.message, read.length, s.text, kMaxMessageBytes + 1);
  result = FinishRead(result, keepGoing);
  if (mode != kMultiCode && result == KX_SUCCESS) {
    const char16_t code = read.code_letter, aim = read.aim_letter, modifier = read.modifier;
    // The chain stops at the first failed write, and length comes last, after the message is in
    // place. One unit beyond chars is copied too: 5 characters take 12 bytes. The length reported
    // is read.length, not chars.
    const bool handed = PutToCaller(codeId, code) && PutToCaller(aimId, aim) && PutToCaller(aimModifier, modifier) &&
                        CopyToCaller(message, s.text, (chars + 1) * sizeof(char16_t)) &&
                        PutToCaller(length, read.length);
    if (!handed) {
      // Some outputs may already be written by now, so the length is set to zero to mark the
      // message as unusable.
      PutToCaller(length, uint16_t{0});
      return KX_NO_MEMORY;
    }
    IndicateGoodRead(wishes);
  }
  AfterRead(result, mode, wishes);
  return result;
}

int KXWaitForDecodeRaw(uint32_t timeLimit, uint8_t* message, uint16_t* codeId, uint16_t* aimId, uint16_t* aimModifier,
                       uint16_t* length, KXKeepGoingFn keepGoing) {
  ReaderState& s = State();
  KitRead& read = s.raw_read;
  read.message[0] = 0;
  read.code_letter = read.aim_letter = read.modifier = 0;
  const IndicatorWishes wishes = PrepareIndication();
  const uint16_t mode = s.decode_mode.ReadMode;
  // Multi-code mode matches neither branch below and keeps this result, which still passes through
  // FinishRead and the failure signal.
  int result = KX_NOT_SUPPORTED;
  if (mode == kSingleRead) result = ReadOnce(read, timeLimit, keepGoing);
  if (mode == kMultiStep) result = MultiStepRead(s.raw_steps, read, timeLimit, keepGoing);
  result = FinishRead(result, keepGoing);
  // Identifiers are handed over whatever the result, which is why they were zeroed before the
  // read.
  const bool identified = PutToCaller(codeId, uint16_t{read.code_letter}) &&
                          PutToCaller(aimId, uint16_t{read.aim_letter}) &&
                          PutToCaller(aimModifier, uint16_t{read.modifier});
  if (!identified) return KX_NO_MEMORY;
  if (result == KX_SUCCESS) {
    // Exactly read.length bytes are copied with no terminator added, so the caller must rely on
    // length.
    if (!CopyToCaller(message, read.message, read.length) || !PutToCaller(length, read.length)) return KX_NO_MEMORY;
    IndicateGoodRead(wishes);
  }
  AfterRead(result, mode, wishes);
  return result;
}
