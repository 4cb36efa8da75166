// The engine's frame reader: whatever bytes a peer sends, RunMatrix ends with
// a result and reads or writes nothing outside its buffers. The first byte
// picks where the reading starts (waiting for a request, or for file data)
// and whether an append is being received; the rest is the peer's stream,
// after which the peer drops the link.
#include "fuzz_entry.h"
#include "kirp/engine.h"
#include "kirp/stand_in_handlers.h"
#include "kirp/test_timer_flags.h"
#include "scripted_transport.h"

namespace {

using namespace kirp;

std::size_t g_written = 0;
std::size_t g_offered = 0;

int CountWritten(Engine&, const std::uint8_t*, std::size_t count) {
  g_written += count;
  if (g_written > g_offered) __builtin_trap();  // more file data than came
  return 0;
}

const PhaseEventMatrix& ReadingMatrix() {
  static const PhaseEventMatrix matrix(KeepReadingHandlers());
  return matrix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  fuzz::ScriptedTransport transport({data + 1, size - 1});
  StatusLog log;
  TestTimerFlags flags;
  Engine engine(ReadingMatrix(), log, flags);
  engine.SetLink(&transport);
  engine.write_received_data = &CountWritten;
  engine.append_state = (choice & 2) ? kAppendReceiving : kAppendNone;
  g_written = 0;
  g_offered = size - 1;
  const bool file_data = choice & 1;
  engine.phase = file_data ? FileInformationReceivePhase : WaitEventPhase;
  engine.event = file_data ? HtFileReceive : HtWaitCommand;
  const int result = engine.RunMatrix();
  if (!(result == -1 || (result > 0 && result < kEventCount))) __builtin_trap();
  if (result == -1 && engine.end_status.Value() == 0) __builtin_trap();  // a failure without a status
  if (engine.received_length > kMaxFileDataFrameData) __builtin_trap();
  return 0;
}
