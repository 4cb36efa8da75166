// What every engine operation does around its own work.
#pragma once
#include <cstring>
#include <span>
#include <string_view>

#include "kirp/engine.h"

namespace kirp::operation {

// A fresh start: what an earlier operation left for its handlers (data,
// kinds, the caller's buffers) goes.
inline void Begin(Engine& e) { e.args = OperationArguments{}; }

// Arguments refused: nothing is sent, the phase stays.
inline int Refuse(Engine& e) {
  e.SetEndStatus(EsParameter, kParamNotValid);
  return -1;
}

inline int Run(Engine& e, int event) {
  e.event = event;
  return e.RunMatrix();
}

// For the operations that give 0 or -1: any result but 0 is a failure. A
// request that came where the peer owed an answer was not expected there
// (an EndIndication brings the peer's own status).
inline int DoneOrFailed(Engine& e, int result) {
  if (result == 0) return 0;
  if (result > 1 && e.end_status.Value() == kStatusSuccess) e.SetEndStatus(EsProtocol, kProtoNotExpected);
  return -1;
}

// `text` and `zeros` NUL bytes behind it as the data to send; false when
// that does not fit a frame.
inline bool SetText(Engine& e, std::string_view text, std::size_t zeros = 1) {
  if (text.size() + zeros > e.args.data.size()) return false;
  std::memcpy(e.args.data.data(), text.data(), text.size());
  std::memset(e.args.data.data() + text.size(), 0, zeros);
  e.args.length = text.size() + zeros;
  return true;
}

// The bytes of `record` and one NUL behind them (a FileInfoRecord whose
// name has no NUL yet).
inline bool SetRecordWithNul(Engine& e, std::span<const std::uint8_t> record) {
  return SetText(e, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
}

}  // namespace kirp::operation
