// The system library driver's state (one instance, from QMS_Init to
// QMS_Deinit) and the shape of one control request.
#pragma once
#include <atomic>
#include <cstring>
#include <mutex>

#include "ce/handle.h"
#include "ce/types.h"
#include "jq6xx_binding.h"

namespace qmsdrv {

struct QmsDriver {
  Jq6xxApi api;  // bound when the library is loaded

  // The two nesting counters. Handlers change them under `counter_lock`, so that
  // two requests at once act as if one went first; the keep-alive thread only
  // reads the inhibit counter.
  std::mutex counter_lock;
  std::atomic<ce::DWORD> inhibit_count{0};
  std::atomic<ce::DWORD> power_key_count{0};

  ce::HANDLE keep_alive_thread = nullptr;
  std::atomic<bool> keep_alive_stop{false};

  // Reads of the flash information block, one at a time (besides EromMutex,
  // which orders them with other processes).
  std::mutex flash_lock;
  // Changes of the backup-life thresholds, one at a time: the shared RAM's
  // lock byte is only a flag.
  std::mutex backup_lock;
};

QmsDriver& TheDriver();

// One control request as QMS_IOControl hands it to a handler; the buffers are at
// least as long as the code's records (the frame has checked).
struct QmsRequest {
  ce::DWORD code;
  ce::BYTE* in;
  ce::BYTE* out;
};

// Records are read and written through copies: the caller's buffers need not be
// aligned.
template <class Record>
Record ReadRecord(const ce::BYTE* buffer) {
  Record r;
  std::memcpy(&r, buffer, sizeof r);
  return r;
}
template <class Record>
void WriteRecord(ce::BYTE* buffer, const Record& r) {
  std::memcpy(buffer, &r, sizeof r);
}
inline ce::DWORD ReadWord(const ce::BYTE* buffer, int index) {
  return ReadRecord<ce::DWORD>(buffer + 4 * index);
}
inline void WriteWord(ce::BYTE* buffer, int index, ce::DWORD value) { WriteRecord(buffer + 4 * index, value); }

// QMS_IOControl's work after the handle check: the buffer checks, then the
// handler of the code's group.
ce::BOOL Dispatch(QmsDriver& driver, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                  ce::DWORD out_size);

// The handlers of the code groups.
ce::BOOL HandlePowerCode(QmsDriver& driver, const QmsRequest& r);
ce::BOOL HandleKeyLedBuzzerCode(QmsDriver& driver, const QmsRequest& r);
ce::BOOL HandleCardChargerCode(QmsDriver& driver, const QmsRequest& r);
// On unloading: asks every charger watch still running to stop and waits for it.
void StopChargerWatches();
ce::BOOL HandleIdentityCode(QmsDriver& driver, const QmsRequest& r);

// The automatic power-off inhibit: while the inhibit counter is not 0, the
// thread posts a silent key press every 30 s on the terminal's clock.
ce::DWORD KeepAliveThread(QmsDriver& driver);
inline constexpr ce::DWORD kKeepAliveIntervalMs = 30000;

}  // namespace qmsdrv
