// What the outside-driver stand-ins share: the record of requests, the state
// text, and their stream entry points.
#pragma once
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "ce/last_error.h"
#include "ce/module.h"
#include "ce/standin_devices.h"
#include "ce/stream_driver.h"

namespace ce::standin {

class StandInDevice {
 public:
  virtual ~StandInDevice() = default;

  void Opened() { ++opens_; }
  void Closed() { --opens_; }

  BOOL IoControl(DWORD code, BYTE* in, DWORD in_size, BYTE* out, DWORD out_size, DWORD* returned) {
    // Zeroed before the switch, so a refused request reports no bytes unless its handler sets a
    // size.
    if (returned) *returned = 0;
    switch (code) {
      case STANDIN_CODE_DESCRIBE: return AnswerText(Describe(), out, out_size, returned);
      case STANDIN_CODE_REQUESTS: return AnswerText(Requests(), out, out_size, returned);
      case STANDIN_CODE_CLEAR_REQUESTS: {
        std::lock_guard g(log_lock_);
        log_.clear();
        return 1;
      }
      case STANDIN_CODE_OPENS: return OutWord(out, out_size, opens_, returned);
      default: return Control(code, in, in_size, out, out_size, returned);
    }
  }

 protected:
  // Gets the codes that IoControl does not take, with log_lock_ free, so it may call Record.
  virtual BOOL Control(DWORD code, BYTE* in, DWORD in_size, BYTE* out, DWORD out_size, DWORD* returned) = 0;
  virtual std::string Describe() = 0;

  // Trims after adding: the 1001st line pushes out the oldest, leaving 1000.
  void Record(std::string line) {
    std::lock_guard g(log_lock_);
    log_.push_back(std::move(line));
    if (log_.size() > 1000) log_.pop_front();
  }

  // A u32 of the input buffer, or false (ERROR_INVALID_PARAMETER) when there
  // is none.
  static bool InWord(const BYTE* in, DWORD in_size, DWORD* value) {
    // A longer input is accepted and its tail ignored. The copy by memcpy puts no alignment demand
    // on the caller's buffer.
    if (in == nullptr || in_size < sizeof(DWORD)) return Refuse();
    std::memcpy(value, in, sizeof(DWORD));
    return true;
  }
  // The type must be trivially copyable, since its bytes are copied straight from the input.
  template <class Record>
  static bool InRecord(const BYTE* in, DWORD in_size, Record* r) {
    if (in == nullptr || in_size < sizeof(Record)) return Refuse();
    std::memcpy(r, in, sizeof(Record));
    return true;
  }
  // With three opens and a 4-byte buffer it writes 3 and reports 4 bytes; a 3-byte buffer is
  // refused untouched.
  static BOOL OutWord(BYTE* out, DWORD out_size, DWORD value, DWORD* returned) {
    if (out == nullptr || out_size < sizeof(DWORD)) return Refuse();
    std::memcpy(out, &value, sizeof value);
    if (returned) *returned = sizeof value;
    return 1;
  }
  static bool Refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }

 private:
  // Builds the text under the lock, so the later copy to the caller needs none.
  std::string Requests() {
    std::lock_guard g(log_lock_);
    std::string text;
    for (const auto& l : log_) text += l + "\n";
    return text;
  }
  // The size is reported before the buffer is checked, so a caller can ask with a null buffer and
  // call again. The log may grow in between, so the second call can fail too. No terminating zero
  // is written: lines "a" and "b" give 4 bytes, "a\nb\n".
  static BOOL AnswerText(const std::string& text, BYTE* out, DWORD out_size, DWORD* returned) {
    if (returned) *returned = static_cast<DWORD>(text.size());
    if (out == nullptr || out_size < text.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(out, text.data(), text.size());
    return 1;
  }

  std::mutex log_lock_;
  std::deque<std::string> log_;
  std::atomic<DWORD> opens_{0};
};

// The stream entry points of a stand-in whose device is `Device` (made by
// Init from the driver's registry key, gone with Deinit). Every open is the
// device itself, counted until it is closed.
template <class Device>
struct Entries {
  static DriverContext Init(const char16_t* key, const void*) {
    return reinterpret_cast<DriverContext>(new Device(key ? key : u""));
  }
  // Contexts from Open are this same pointer, so none may be used after this.
  static BOOL Deinit(DriverContext device) {
    delete reinterpret_cast<Device*>(device);
    return 1;
  }
  static DriverContext Open(DriverContext device, DWORD, DWORD) {
    reinterpret_cast<Device*>(device)->Opened();
    return device;
  }
  static BOOL Close(DriverContext open) {
    reinterpret_cast<Device*>(open)->Closed();
    return 1;
  }
  static BOOL IOControl(DriverContext open, DWORD code, BYTE* in, DWORD in_size, BYTE* out, DWORD out_size,
                        DWORD* returned) {
    return reinterpret_cast<Device*>(open)->IoControl(code, in, in_size, out, out_size, returned);
  }
  static void Power(DriverContext) {}
};

}  // namespace ce::standin

// PREFIX is a bare token that is turned into text: BUZ gives "BUZ_Init". The casts drop the
// signatures, so those in Entries must match what the loader calls.
#define CE_STANDIN_DRIVER(PREFIX, Device)                                                             \
  CE_MODULE_EXPORTS({#PREFIX "_Init", 0, reinterpret_cast<void*>(&::ce::standin::Entries<Device>::Init)}, \
                    {#PREFIX "_Deinit", 0, reinterpret_cast<void*>(&::ce::standin::Entries<Device>::Deinit)}, \
                    {#PREFIX "_Open", 0, reinterpret_cast<void*>(&::ce::standin::Entries<Device>::Open)}, \
                    {#PREFIX "_Close", 0, reinterpret_cast<void*>(&::ce::standin::Entries<Device>::Close)}, \
                    {#PREFIX "_IOControl", 0, reinterpret_cast<void*>(&::ce::standin::Entries<Device>::IOControl)}, \
                    {#PREFIX "_PowerDown", 0, reinterpret_cast<void*>(&::ce::standin::Entries<Device>::Power)}, \
                    {#PREFIX "_PowerUp", 0, reinterpret_cast<void*>(&::ce::standin::Entries<Device>::Power)})
