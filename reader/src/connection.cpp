// Connecting this process to the imaging engine. The named mutex
// "KXDecodeceMutex" marks that some process of the terminal is connected
// through this library: whoever creates it connects the decoder kit; a
// process that finds it existing stays unconnected. Nobody waits on it. Like
// every named object of the terminal it lives in the terminal's owner-only
// run folder, and it goes with its holder, also one that was killed.
#include "ce/last_error.h"
#include "ce/sync.h"
#include "decoder_kit.h"
#include "intensity_block.h"
#include "kxdecodece.h"
#include "reader_state.h"

namespace kx {

namespace {

constexpr char16_t kConnectionMutexName[] = u"KXDecodeceMutex";

enum class MutexOutcome { kCreated, kAlreadyExists, kFailed };

MutexOutcome CreateConnectionMutex() {
  ce::HANDLE h = ce::CreateMutex(0, kConnectionMutexName);
  if (!h) return MutexOutcome::kFailed;
  if (ce::GetLastError() == ce::ERROR_ALREADY_EXISTS) {
    // Another process is connected, or this one already is (the handle it
    // holds stays held).
    ce::CloseHandle(h);
    return MutexOutcome::kAlreadyExists;
  }
  State().connection_mutex = h;
  return MutexOutcome::kCreated;
}

void ForgetConnectionMutex() {
  ReaderState& s = State();
  if (s.connection_mutex) ce::CloseHandle(s.connection_mutex);
  s.connection_mutex = nullptr;
}

}  // namespace

}  // namespace kx

using namespace kx;

int KXConnect(void) {
  OpenIntensityShare();  // the library goes on without the block
  switch (CreateConnectionMutex()) {
    case MutexOutcome::kAlreadyExists:
      return KX_SUCCESS;
    case MutexOutcome::kFailed:
      return KX_NO_MEMORY;
    case MutexOutcome::kCreated:
      break;
  }
  const KitCalls& kit = Kit();
  const int connected = kit.Connect();
  if (connected != KX_SUCCESS) {
    // Not connected: the marker goes, so that a retry (here or in another
    // process) can connect.
    ForgetConnectionMutex();
    return connected;
  }
  kit.SetDecodeAttemptLimit(1, 700);
  kit.SetSearchTimeLimit(1, 600);
  ReaderState& s = State();
  s.illumination = 100;
  s.aimer = 100;
  WriteIntensityPair();
  KXSetScanMode(0);
  return KX_SUCCESS;
}

int KXDisconnect(void) {
  CloseIntensityShare();
  if (!State().connection_mutex) return KX_SUCCESS;
  const int result = Kit().Disconnect();
  ForgetConnectionMutex();
  return result;
}
