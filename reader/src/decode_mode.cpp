// The decode mode (single read, multi-step reading, multi-code reading) and
// the two small queries passed to the decoder kit.
#include "decoder_kit.h"
#include "kxdecodece.h"
#include "reader_state.h"

using namespace kx;

int KXGetDecodeMode(uint16_t* readMode, uint16_t* readTimes, uint16_t* separator) {
  if (!readMode || !readTimes || !separator) return KX_BAD_PARAMETER;
  const DecodeModeSettings& m = State().decode_mode;
  *readMode = m.ReadMode;
  *readTimes = m.ReadTimes;
  *separator = m.Separator[0];
  return KX_SUCCESS;
}

int KXSetDecodeMode(uint16_t readMode, uint16_t readTimes, uint16_t separator) {
  if (readMode > 2) return KX_BAD_PARAMETER;
  if (readMode != 0 && (readTimes < 1 || readTimes > kStoreEntries)) return KX_BAD_PARAMETER;
  DecodeModeSettings& m = State().decode_mode;
  // A single read is one code; only the multi-code read joins codes. The
  // series under way goes on.
  m.ReadTimes = readMode == 0 ? 1 : readTimes;
  m.Separator[0] = readMode == 2 ? separator : 0;
  m.Separator[1] = 0;
  m.ReadMode = readMode;
  return KX_SUCCESS;
}

int KXGetMaxMessageChars(uint16_t* chars) { return Kit().GetMaxMessageChars(chars); }

int KXGetDecodeTime(uint32_t* time) { return Kit().GetDecodeTime(time); }
